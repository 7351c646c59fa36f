/*
 * Takes an exclusive, non-blocking flock on a file, retrying every few milliseconds until the
 * deadline passes, and records why it failed. The descriptor stays open while the lock is held;
 * Release or the destructor unlocks and closes it.
 */
#include "platform/filelock.h"

#include "framework/kformat.h"

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// How often a held lock is asked for again while the wait lasts.
constexpr std::chrono::milliseconds kRetry{5};

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

CFileLock::CFileLock(const QString& path, std::chrono::milliseconds wait) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = kFormat(u"cannot open %s: %s", path, systemError());
        return;
    }
    const QDeadlineTimer deadline(wait);
    // EWOULDBLOCK and EINTR are retried, and any other error fails at once. With a zero wait the
    // deadline has already passed at the first refusal, so the lock is tried only once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = kFormat(u"cannot lock %s: %s", path, systemError());
            ::close(fd);
            return;
        }
        if (deadline.hasExpired()) {
            m_busy = true;
            m_error = kFormat(u"%s is locked by another process", path);
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(kRetry);
    }
    m_fd = fd;
}

CFileLock::~CFileLock() {
    Release();
}

void CFileLock::Release() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // Reset so that a second Release, or the destructor after one, does nothing.
        m_fd = -1;
    }
}
