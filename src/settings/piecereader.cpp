/*
 * Reads a file through a non-blocking descriptor polled in 100 ms waits, so a reader of a pipe or
 * other slow source can give up when its stop callback says so. ReadWholeFile grows a buffer one
 * piece at a time with CPieceReader::Read until end of file, an error or a stop.
 */
#include "settings/piecereader.h"

#include "settings/wholefile.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// O_NONBLOCK keeps the open from blocking on a FIFO that has no writer, and makes read report
// EAGAIN instead of waiting. A failed open leaves m_fd at -1 and errno set.
CPieceReader::CPieceReader(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

CPieceReader::~CPieceReader() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

qint64 CPieceReader::Read(char* into, qsizetype size, const std::function<bool()>& stop,
                          int& error) const {
    error = 0;
    for (;;) {
        pollfd readable{m_fd, POLLIN, 0};
        // An EINTR from poll is treated like a timed-out wait: stop is asked and the wait retried.
        const int ready = ::poll(&readable, 1, kWaitMs);
        if (ready < 0 && errno != EINTR) {
            error = errno;
            return -1;
        }
        if (ready <= 0) {
            if (stop()) {
                return -1;
            }
            continue;
        }
        const ssize_t count = ::read(m_fd, into, static_cast<size_t>(size));
        if (count >= 0) {
            return count;
        }
        // EAGAIN or EINTR from read goes back to waiting.
        if (errno != EAGAIN && errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, const std::function<bool()>& stop,
                   QString& failure) {
    bytes.clear();
    failure.clear();
    const CPieceReader file(path);
    if (!file.IsOpen()) {
        failure = FileErrorText(errno);
        return false;
    }
    for (;;) {
        // A file that keeps coming is stopped between its pieces too.
        if (stop()) {
            return false;
        }
        const qsizetype size = bytes.size();
        // Grows by a whole piece before reading and then shrinks to what arrived, so the bytes
        // land in place.
        bytes.resize(size + kFilePieceBytes);
        int error = 0;
        const qint64 count = file.Read(bytes.data() + size, kFilePieceBytes, stop, error);
        bytes.resize(size + std::max<qint64>(count, 0));
        if (count == 0) {
            bytes.squeeze();
            return true;
        }
        if (count < 0) {
            // A stop inside Read leaves error at 0, so failure stays empty, as for a stop seen in
            // this loop.
            failure = error != 0 ? FileErrorText(error) : QString();
            bytes.clear();
            return false;
        }
    }
}
