#pragma once

// A file that is open for one job and closed when the object goes away. Text
// is read and written as UTF-8; in text mode ("r", "w", "a" without "b") a
// carriage return before a line feed is dropped on reading.

#include "framework/kformat.h"

#include <QFile>
#include <QSaveFile>

#include <functional>
#include <memory>

// A file that replaces another once committed, for which a write the disk
// takes only a part of is the error it is. Qt's file counts such a write
// short without an error, and a writer that does not check the count (the
// PDF writer's stream) then drops every later write without a word; a
// buffer flushed in part has no reason at all. Here the rest is tried once
// more, so that the disk either takes it or refuses it with its own reason,
// which the file's error() and errorString() then give.
class KSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    // Whether every byte written so far reached the file. Small writes stay
    // in the buffer until a flush, and QSaveFile::commit() renames the new
    // file into place even when the flush it makes meets a full disk: only
    // a flush of one's own, before the commit, tells. The file's error says
    // why not.
    bool FlushWhole();

protected:
    qint64 writeData(const char* data, qint64 length) override;
};

// Replaces the file with the bytes atomically, so a failed write keeps the
// old file. False, with the reason in `error` when given, on any failure.
bool kSaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a file written piece by piece: `write` writes all of it to
// the device it is given and says whether every piece went; it is not
// called when the new file cannot be made.
bool kSaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error = nullptr);
// Replaces the target with a copy of the source the same way; false when the
// source cannot be read or the copy not written.
bool kCopyFileAtomically(const QString& source, const QString& target, QString* error = nullptr);

class KFILE {
public:
    KFILE();
    ~KFILE();
    KFILE(const KFILE&) = delete;
    KFILE& operator=(const KFILE&) = delete;

    // Formats the path, closes any open stream and opens the path with the C
    // mode ("r", "w", "rw", "a", optionally with "b" or "+"); 1 when open. The
    // framework must have been started.
    template <typename... Args>
    int Open(QStringView pathFormat, QStringView mode, const Args&... args) {
        const std::array<KFormatArg, sizeof...(Args)> list{KFormatArg(args)...};
        return openPath(kFormatArgs(pathFormat, list), mode);
    }
    // The open stream, or null.
    QFile* Stream() const { return m_file.get(); }
    // Writes the text as UTF-8; 1 when all of it was written.
    int Write(QStringView text);
    void Close();

private:
    int openPath(const QString& path, QStringView mode);

    std::unique_ptr<QFile> m_file;
};
