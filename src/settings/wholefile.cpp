/*
 * Writes text files as UTF-8 by replacing them through kSaveFileAtomically. Reads whole files as
 * bytes and keeps them as UTF-8, or takes them as Latin-1 re-encoded to UTF-8. readTextBytes reads
 * in kFilePieceBytes pieces and checks an optional stop callback before each piece. Utf8BytesOf
 * checks the same callback again between conversion pieces. The last functions report open errors
 * and whether a path exists, using POSIX calls.
 */
#include "settings/wholefile.h"

#include "framework/kfile.h"
#include "framework/klog.h"
#include "settings/piecereader.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A failed write callback or save is logged with the path and the reason and gives 0; success
// gives 1.
int saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QString error;
    if (!kSaveFileAtomically(path, write, &error)) {
        kDebugLog(u"WRITE FAILED: %s (%s)", path, error);
        return 0;
    }
    return 1;
}

int writeUtf8Atomically(const QString& path, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure.
    return saveAtomically(
        path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

// Whether the read is to end now.
bool stopped(const std::function<bool()>& stop) {
    // An empty callback never asks to stop.
    return stop && stop();
}

// Reads the whole file in text mode; false (with the log line the callers
// share) when it cannot be opened, or once `stop` says so.
bool readTextBytes(const QString& path, QByteArray& bytes, const std::function<bool()>& stop = {}) {
    KFILE file;
    // An empty path fails before any open, with the same log line.
    if (path.isEmpty() || !file.Open(u"%s", u"r", path)) {
        kDebugLog(u"READ FAILED: %s\n", path);
        return false;
    }
    for (;;) {
        if (stopped(stop)) {
            return false;
        }
        const QByteArray piece = file.Stream()->read(kFilePieceBytes);
        if (piece.isEmpty()) {
            return true;
        }
        bytes += piece;
    }
}

// Whether the bytes are UTF-8; the log tells when they are not, and are
// read as Latin-1 instead.
bool isUtf8(const QByteArray& bytes) {
    // Valid UTF-8 is handed on byte for byte, with no conversion.
    if (QByteArrayView(bytes).isValidUtf8()) {
        return true;
    }
    kDebugLog(u"ReadEntireUTF8File(): MultiByteToWideChar() failed: %s\n",
              u"not valid UTF-8, read as Latin-1");
    return false;
}

}  // namespace

int WriteStringToFile(const QString& path, const QString& text) {
    return writeUtf8Atomically(path, text);
}

int WriteEntireFile(const QString& path, const QString& text) {
    return writeUtf8Atomically(path, text);
}

int WriteFileInPieces(const QString& path, const std::function<void(const TextPieces&)>& write) {
    return saveAtomically(path, [&write](QIODevice& device) {
        bool written = true;
        // Once a piece fails to write, later pieces are only emptied and the result is false, so
        // the whole save fails.
        write([&device, &written](QString& piece) {
            // After a failed write the rest is only emptied.
            if (written) {
                const QByteArray bytes = piece.toUtf8();
                written = device.write(bytes) == bytes.size();
            }
            // Emptied, it keeps its room for the next piece.
            piece.resize(0);
        });
        return written;
    });
}

int ReadTextFile(const QString& path, QString& output) {
    output.clear();
    QByteArray bytes;
    if (!readTextBytes(path, bytes)) {
        return 0;
    }
    // QString::fromUtf8 replaces invalid sequences instead of falling back to Latin-1 as the UTF-8
    // readers do.
    output = QString::fromUtf8(bytes);
    return 1;
}

int ReadEntireUTF8File(const QString& path, QString& output) {
    output.clear();
    QByteArray utf8;
    if (ReadEntireUTF8Bytes(path, utf8) == 0) {
        return 0;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // Utf8BytesOf has already made the bytes UTF-8, and ConvertInitialBom keeps a leading mark as
    // U+FEFF.
    output = decoder(utf8);
    return 1;
}

int ReadEntireUTF8Bytes(const QString& path, QByteArray& output,
                        const std::function<bool()>& stop) {
    output.clear();
    QByteArray bytes;
    if (!readTextBytes(path, bytes, stop)) {
        return 0;
    }
    return Utf8BytesOf(std::move(bytes), output, stop);
}

int Utf8BytesOf(QByteArray bytes, QByteArray& output, const std::function<bool()>& stop) {
    output.clear();
    if (isUtf8(bytes)) {
        output = std::move(bytes);
        return 1;
    }
    // Latin-1 maps each byte to one character, so a piece may end anywhere; byte 0xE9 becomes the
    // two bytes C3 A9. A stop clears what was already converted.
    for (qsizetype at = 0; at < bytes.size(); at += kFilePieceBytes) {
        if (stopped(stop)) {
            output.clear();
            return 0;
        }
        const qsizetype count = std::min(kFilePieceBytes, bytes.size() - at);
        output += QString::fromLatin1(QByteArrayView(bytes).sliced(at, count)).toUtf8();
    }
    return 1;
}

QString FileErrorText(int error) {
    // EISDIR gets the program's own wording; every other number gets the system's text.
    return error == EISDIR ? QStringLiteral("It is a folder, not a file.") : qt_error_string(error);
}

int FileOpenError(const QString& path) {
    // Not blocking: a pipe without a writer opens all the same.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return errno;
    }
    struct stat info {};
    // A folder opens read-only but is reported as EISDIR; if fstat fails, the path counts as
    // openable.
    const bool folder = ::fstat(file, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(file);
    return folder ? EISDIR : 0;
}

QString FileOpenErrorText(const QString& path) {
    const int error = FileOpenError(path);
    // A path that now opens without error still gets EIO's text, since the caller's read failed.
    return FileErrorText(error != 0 ? error : EIO);
}

int PathExists(const QString& path) {
    if (path.isEmpty()) {
        return 0;
    }
    struct stat info {};
    // lstat does not follow a final symbolic link, so a dangling link counts as existing.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        return 1;
    }
    // Only these three errors mean the path is missing; others, such as EACCES, give 1.
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? 0 : 1;
}
