/*
 * Runs a Python FUSE script as a child process and so mounts a pass-through file system over a
 * folder. The script gets the mount point, a temporary backing folder, a temporary control folder
 * and the hold limit in seconds. The mount counts only once the script prints ready. Tests hold
 * and release writes or syncs by making and removing files in the control folder, and IsHolding
 * checks for a file named holding there.
 */
#include "support/heldfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>

namespace {

// Total wait for the script's ready line.
constexpr int kMountLimitMs = 20000;

}  // namespace

HeldFolder::HeldFolder(const QString& folder, int limitMs) : m_folder(folder) {
    QDir().mkpath(folder);
    // Both temporary folders exist before the body runs; if either is missing, there is no place
    // for the passed-through files or the control files.
    if (!m_backing.isValid() || !m_control.isValid()) {
        m_reason = QStringLiteral("cannot make the folders behind the held folder");
        return;
    }
    // fusepy comes from Debian's packages, which serve Debian's Python.
    const QString debianPython = QStringLiteral("/usr/bin/python3");
    // The limit goes in seconds as a decimal, so 2500 ms becomes 2.5.
    if (!m_process.Start(QFileInfo::exists(debianPython) ? debianPython : QStringLiteral("python3"),
                         {QStringLiteral(QUILLEX_HELD_FOLDER_SCRIPT), folder, m_backing.path(),
                          m_control.path(), QString::number(limitMs / 1000.0)},
                         ChildProcess::Output::Captured)) {
        m_reason = m_process.ErrorText();
        return;
    }
    QString output;
    const QDeadlineTimer deadline(kMountLimitMs);
    while (!deadline.hasExpired()) {
        // Each read waits only for what is left of the deadline, so all reads together end within
        // kMountLimitMs.
        const QByteArray read = m_process.Read(static_cast<int>(deadline.remainingTime()));
        if (read.isEmpty()) {
            break;  // the file system could not mount, or stayed silent
        }
        output += QString::fromUtf8(read);
        // Output is gathered across reads, since the ready line may arrive split.
        if (output.contains(u"ready\n")) {
            m_mounted = true;
            return;
        }
    }
    m_reason = QStringLiteral("cannot mount a FUSE file system (needs root and python3-fusepy): ") +
               output.trimmed();
}

HeldFolder::~HeldFolder() {
    // Released first, so an operation still held goes on before the unmount.
    Release();
    if (m_mounted) {
        // Detached, so a file a failed test left open cannot keep it mounted;
        // the file system's program ends with it.
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
}

bool HeldFolder::Hold(Operation operation) {
    QFile gate(controlFile(operation == Operation::Writes ? QStringLiteral("hold-writes")
                                                          : QStringLiteral("hold-syncs")));
    // Making the file is the hold; it is closed when the QFile goes, and false means the file
    // could not be made.
    return gate.open(QIODevice::WriteOnly);
}

bool HeldFolder::IsHolding() const {
    return QFileInfo::exists(controlFile(QStringLiteral("holding")));
}

void HeldFolder::Release() {
    // Both files are removed whichever was held; a missing file is not an error here.
    QFile::remove(controlFile(QStringLiteral("hold-writes")));
    QFile::remove(controlFile(QStringLiteral("hold-syncs")));
}

QString HeldFolder::controlFile(const QString& name) const {
    return m_control.filePath(name);
}
