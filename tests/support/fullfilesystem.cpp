/*
 * Mounts a 64 KiB tmpfs over a folder so that writes there run out of space, and unmounts it with
 * the object. The constructor sets m_mounted or stores why the mount failed. Fill and freeBlocks
 * do nothing useful unless mounted. Fill writes one unbuffered file of 4096-byte blocks until the
 * free count or a refused write stops it.
 */
#include "support/fullfilesystem.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

FullFileSystem::FullFileSystem(const QString& folder) : m_folder(folder) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        // A failed mount leaves m_mounted false, so Fill returns false and freeBlocks returns 0.
        m_reason = QStringLiteral("cannot mount a tmpfs (needs root): ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

FullFileSystem::~FullFileSystem() {
    if (m_mounted) {
        // Detached, so a file a failed test left open cannot keep it mounted.
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
}

bool FullFileSystem::Fill(int blocksLeft) {
    QFile filler(m_folder + QStringLiteral("/.filler"));
    // Unbuffered, so a full disk shows in each write()'s return and not at a later flush.
    if (!m_mounted || !filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    const QByteArray block(4096, 'f');
    if (blocksLeft > 0) {
        // Stops once only blocksLeft blocks stay free or a write falls short. With 16 free and
        // blocksLeft 2, fourteen writes must leave exactly 2 for a true result.
        while (freeBlocks() > blocksLeft && filler.write(block) == block.size()) {
        }
        return freeBlocks() == blocksLeft;
    }
    // Until the disk refuses a write, which is what makes it full.
    while (filler.write(block) == block.size()) {
    }
    // True only when the last write failed with ResourceError; any other error gives false.
    return filler.error() == QFileDevice::ResourceError;
}

long long FullFileSystem::freeBlocks() const {
    struct statvfs usage {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_folder).constData(), &usage) != 0) {
        return 0;
    }
    return static_cast<long long>(usage.f_bavail);
}
