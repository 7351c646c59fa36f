#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Qt hands a relative $XDG_CONFIG_HOME or $XDG_DATA_HOME back as it is; the
// base directory rules call such a value invalid, to be ignored, so the
// default under the home folder stands in for it.
QString xdgBaseFolder(QStandardPaths::StandardLocation location, QStringView defaultUnderHome) {
    const QString folder = QStandardPaths::writableLocation(location);
    return QDir::isAbsolutePath(folder) ? folder : PathJoin(QDir::homePath(), defaultUnderHome);
}

}  // namespace

QString XdgConfigHome() {
    return xdgBaseFolder(QStandardPaths::GenericConfigLocation, u".config");
}

QString XdgDataHome() {
    return xdgBaseFolder(QStandardPaths::GenericDataLocation, u".local/share");
}

QString AppDataFolder() {
    return PathJoin(XdgConfigHome(), u"Zorvic/QVX");
}

bool IsLocalPath(QStringView path) {
    if (path.startsWith(u'/')) {
        return true;
    }
    const qsizetype colon = path.indexOf(u':');
    if (colon < 2) {
        return true;
    }
    const auto isAsciiLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (!isAsciiLetter(path.front())) {
        return true;
    }
    for (const QChar c : path.first(colon)) {
        const bool schemeCharacter =
            isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeCharacter) {
            return true;
        }
    }
    return false;
}

bool IsReadOnce(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode));
}
