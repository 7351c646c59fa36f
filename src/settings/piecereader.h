#pragma once

// A file's bytes as they come, without waiting for ever on a file that is
// slow to come: a pipe whose writer holds it open may never send more. The
// reader waits in short waits, between which it asks whether to stop.

#include <QByteArray>
#include <QString>

#include <functional>

// How many bytes a file of hundreds of megabytes is read, or converted, at a
// time, so that a stop is seen between two pieces.
inline constexpr qsizetype kFilePieceBytes = 256 * 1024;

class CPieceReader {
public:
    explicit CPieceReader(const QString& path);
    ~CPieceReader();
    CPieceReader(const CPieceReader&) = delete;
    CPieceReader& operator=(const CPieceReader&) = delete;

    // False when the file could not be opened; errno says why.
    bool IsOpen() const { return m_fd >= 0; }

    // Up to `size` bytes; 0 at the file's end; -1 on an error (its errno
    // in `error`), or once `stop` says so while the reader waits (`error`
    // 0).
    qint64 Read(char* into, qsizetype size, const std::function<bool()>& stop, int& error) const;

private:
    // How long one wait for the file lasts.
    static constexpr int kWaitMs = 100;
    int m_fd;
};

// Reads the file whole, a piece at a time, as the reader above; false when
// it could not be read (`failure` says why, in the words of FileErrorText)
// or when `stop` said so (`failure` empty).
bool ReadWholeFile(const QString& path, QByteArray& bytes, const std::function<bool()>& stop,
                   QString& failure);
