#include "framework/kfile.h"

#include "framework/kcrash.h"
#include "framework/klog.h"

#include <QSaveFile>

#include <optional>

namespace {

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

bool kFlushedWhole(QSaveFile& file) {
    return file.flush() && file.error() == QFileDevice::NoError;
}

bool kSaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error) {
    QSaveFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly) && write(file) && kFlushedWhole(file) &&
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
    if (mode != u"r" && mode != u"w" && mode != u"rw" && mode != u"a") {
        kWarningLog(u"KFILE::Open(): suspicious Mode '%s'", mode);
    }
    if (kDebugLevel(0) > 2) {
        kDebugLog(u"KFILE::Open(): '%s' for '%s'", path, mode);
    }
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
