#pragma once

// A named pipe whose writing end the test holds open: whatever reads it
// waits for more until the test writes it, or lets it go and so ends it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

class HeldPipe {
public:
    // Makes the pipe at the path. Opened for reading and writing, it needs
    // no reader to open.
    explicit HeldPipe(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0) {
            m_writer = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        }
    }
    ~HeldPipe() { LetGo(); }
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;

    bool IsHeld() const { return m_writer >= 0; }
    // True when all the bytes went into the pipe.
    bool Write(const QByteArray& bytes) const {
        return IsHeld() && ::write(m_writer, bytes.constData(),
                                   static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Closes the writing end: the reader comes to the pipe's end.
    void LetGo() {
        if (m_writer >= 0) {
            ::close(std::exchange(m_writer, -1));
        }
    }

private:
    int m_writer = -1;
};
