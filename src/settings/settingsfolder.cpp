/*
 * Finds the per-user settings folder, creating it and its two parent folders when missing. On the
 * run that first creates it, the folder is filled from older locations. The maker folder and the
 * application-data folder are the parent and grandparent of AppDataFolder(). fillOnFirstRun copies
 * the preferences file from the maker folder without overwriting an existing one. It then copies
 * every file of a former folder under the application-data folder, replacing existing copies.
 */
#include "settings/settingsfolder.h"

#include "framework/kfile.h"
#include "framework/klog.h"
#include "framework/kmachine.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kPreferencesFile = QStringLiteral("Quillex.ini");
const QString kFormerCompanyFolder = QStringLiteral("Pelwick Communications");

// The settings hold the stored credentials: only the user may look inside.
constexpr QFile::Permissions kPrivateFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString withoutTrailingSlash(QString path) {
    // Trailing slashes are chopped, but a lone "/" is kept, so "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

bool createFolder(const QString& path) {
    // Only the owner's permissions are set. A failure is logged and reported, and the caller
    // decides what it skips.
    if (QDir().mkdir(path, kPrivateFolder)) {
        return true;
    }
    kDebugLog(u"Could not create directory - Getlocalsettingsdir.");
    return false;
}

void copyReplacing(const QString& source, const QString& target) {
    QString error;
    if (!kCopyFileAtomically(source, target, &error)) {
        kDebugLog(u"Could not copy %s to %s: %s", source, target, error);
    }
}

void fillOnFirstRun(const QString& makerFolder, const QString& settingsFolder,
                    const QString& appDataFolder) {
    const QString makerPreferences = PathJoin(makerFolder, kPreferencesFile);
    if (kFileExists(makerPreferences)) {
        // QFile::copy never overwrites: an existing copy stays untouched.
        QFile::copy(makerPreferences, PathJoin(settingsFolder, kPreferencesFile));
    }
    const QDir former(PathJoin(appDataFolder, kFormerCompanyFolder));
    if (!former.exists()) {
        return;
    }
    // Only plain files are copied, hidden and system ones included; subfolders are not.
    const QFileInfoList files = former.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        copyReplacing(file.filePath(), PathJoin(settingsFolder, file.fileName()));
    }
}

}  // namespace

QString Getlocalsettingsdir() {
    const QString settingsFolder = withoutTrailingSlash(AppDataFolder());
    // "/home/u/.config/M/A" gives the maker folder "/home/u/.config/M" and the application-data
    // folder "/home/u/.config".
    const QString makerFolder = QFileInfo(settingsFolder).path();
    const QString appDataFolder = QFileInfo(makerFolder).path();

    if (!kIsDirectory(appDataFolder)) {
        // mkpath makes every missing level here; the two lower folders use mkdir, so they get the
        // owner-only permissions.
        QDir().mkpath(appDataFolder);
    }
    if (!kIsDirectory(makerFolder)) {
        createFolder(makerFolder);
    }
    // Filling happens only when this call created the settings folder, so an existing folder is
    // never refilled, and nothing is copied if creation fails.
    if (!kIsDirectory(settingsFolder) && createFolder(settingsFolder)) {
        fillOnFirstRun(makerFolder, settingsFolder, appDataFolder);
    }
    return settingsFolder;
}

QString GetDesktopDir() {
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}
