/*
 * Atomic file replacement and a small C-style file handle built on Qt. KSaveFile passes the rest
 * of a short write again, so a disk that takes only part of it reports its own reason through
 * error() and errorString(). kSaveFileAtomically opens a KSaveFile, lets the caller write, checks
 * FlushWhole and only then commits. kCopyFileAtomically reads the whole source and sends it the
 * same way. KFILE turns a C mode into Qt open flags and holds at most one open QFile.
 */
#include "framework/kfile.h"

#include "framework/kcrash.h"
#include "framework/klog.h"

#include <optional>

namespace {

// Turns a C fopen mode into Qt flags. "r+" and "rw" give ReadWrite, "w" adds Truncate and "a" adds
// Append. Text is set unless the mode has "b", so "rb" gives ReadOnly alone and "w+" gives
// ReadWrite|Truncate|Text. A mode that starts with anything but r, w or a gives nullopt.
std::optional<QIODevice::OpenMode> openModeOf(QStringView mode) {
    QIODevice::OpenMode flags;
    const bool update = mode.contains(u'+') || mode.contains(u"rw");
    if (mode.startsWith(u'r')) {
        flags = update ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    } else if (mode.startsWith(u'w')) {
        flags = (update ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Truncate;
    } else if (mode.startsWith(u'a')) {
        flags = (update ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append;
    } else {
        return std::nullopt;
    }
    if (!mode.contains(u'b')) {
        flags |= QIODevice::Text;
    }
    return flags;
}

}  // namespace

bool KSaveFile::FlushWhole() {
    if (!flush()) {
        // What the disk did not take stays in the buffer; a flush it took
        // only a part of gives no reason, the flush of the rest gives the
        // disk's.
        flush();
        return false;
    }
    return error() == QFileDevice::NoError;
}

qint64 KSaveFile::writeData(const char* data, qint64 length) {
    qint64 written = 0;
    // The base writeData may take fewer bytes than asked; the rest is passed again until all of it
    // has gone or a call takes nothing.
    while (written < length) {
        const qint64 piece = QSaveFile::writeData(data + written, length - written);
        if (piece <= 0) {
            // Perhaps refused by the flush of a full buffer, which the disk
            // took in part: the disk's reason comes with the rest.
            FlushWhole();
            return -1;
        }
        written += piece;
    }
    return written;
}

bool kSaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error) {
    KSaveFile file(path);
    // The order matters. An empty path is never opened, `write` runs only on an open file, and
    // commit comes only after FlushWhole. A KSaveFile that goes out of scope uncommitted is
    // discarded, so the old file stays.
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly) && write(file) && file.FlushWhole() &&
        file.commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = path.isEmpty() ? QStringLiteral("no file name") : file.errorString();
    }
    return false;
}

bool kSaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    return kSaveFileAtomically(
        path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); }, error);
}

bool kCopyFileAtomically(const QString& source, const QString& target, QString* error) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    // The whole source is held in memory; a read failure shows only in error(), which is checked
    // next.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return kSaveFileAtomically(target, bytes, error);
}

KFILE::KFILE() = default;
KFILE::~KFILE() = default;

int KFILE::openPath(const QString& path, QStringView mode) {
    kRequireInit(u"KFILE::Open");
    // The warning does not stop the open: "rb" and "r+" are warned about, yet openModeOf accepts
    // them.
    if (mode != u"r" && mode != u"w" && mode != u"rw" && mode != u"a") {
        kWarningLog(u"KFILE::Open(): suspicious Mode '%s'", mode);
    }
    if (kDebugLevel(0) > 2) {
        kDebugLog(u"KFILE::Open(): '%s' for '%s'", path, mode);
    }
    // Closing first means a failed open leaves no stream at all, not the previous one.
    Close();
    const std::optional<QIODevice::OpenMode> flags = openModeOf(mode);
    auto file = std::make_unique<QFile>(path);
    if (path.isEmpty() || !flags || !file->open(*flags)) {
        if (kDebugLevel(0) != 0) {
            kWarningLog(u"KFILE::Open(): FAILED on '%s' for '%s'", path, mode);
        }
        return 0;
    }
    if (kDebugLevel(0) > 2) {
        kWarningLog(u"KFILE::Open(): succeeded on '%s' for '%s'", path, mode);
    }
    m_file = std::move(file);
    return 1;
}

int KFILE::Write(QStringView text) {
    if (!m_file) {
        return 0;
    }
    const QByteArray bytes = text.toUtf8();
    return m_file->write(bytes) == bytes.size() ? 1 : 0;
}

void KFILE::Close() {
    m_file.reset();
}
