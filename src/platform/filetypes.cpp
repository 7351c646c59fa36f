/*
 * Registers the program's file types with an XDG desktop for the current user. It always writes a
 * MIME package, and writes an icon and a desktop entry naming the running program only when no
 * installed entry exists. Each file is rewritten only when its bytes differ, and a changed package
 * or entry starts the matching cache tool in the background. Entries written here carry a marker
 * line, which is how they are told apart from installed ones and taken away again.
 */
#include "platform/filetypes.h"

#include "framework/kfile.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "platform/detachedprogram.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace {

constexpr QStringView kEntryName = u"zorvic-quillex";
// The line that marks an entry as written for the user by a registration,
// not installed with the program.
constexpr QStringView kWrittenMark = u"X-Quillex-Registered-For-User=true";

// Where a data folder holds the program's desktop entry.
QString entryPathIn(const QString& dataFolder) {
    return PathJoin(dataFolder, kFormat(u"applications/%s.desktop", kEntryName));
}

bool isWrittenEntry(const QByteArray& entry) {
    // The marker counts only as a whole line; one with trailing text or a carriage return does not
    // match.
    return entry.split('\n').contains(kWrittenMark.toLatin1());
}

// Starts a cache refresh without waiting for it: the caches only matter for
// the next file manager that looks, and start-up must not wait on them.
void refreshWith(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    // A tool that is not on the PATH is only logged, and the registration's result does not depend
    // on it.
    if (program.isEmpty()) {
        kDebugLog(u"CDesktopFileTypes: %s not installed, cache not refreshed\n", tool);
        return;
    }
    if (!StartDetachedProgram(program, {folder})) {
        kWarningLog(u"CDesktopFileTypes: could not start %s", program);
    }
}

}  // namespace

QString DesktopEntryId() {
    return kEntryName.toString();
}

QString DesktopExecArgument(const QString& argument) {
    QString quoted;
    // The extra room covers a few escapes; more simply grow the string. Example: /opt/a$b%c
    // becomes "/opt/a\$b%%c".
    quoted.reserve(argument.size() + 8);
    for (const QChar character : argument) {
        switch (character.unicode()) {
            case u'"':
            case u'`':
            case u'$':
                quoted += u'\\';
                quoted += character;
                break;
            case u'\\':
                // Escaped once for the quoting and once more for the entry's string.
                quoted += QStringLiteral("\\\\\\\\");
                break;
            case u'%':
                // A percent sign starts a field code in Exec, so a literal one is doubled.
                quoted += QStringLiteral("%%");
                break;
            default:
                quoted += character;
                break;
        }
    }
    return u'"' + quoted + u'"';
}

CDesktopFileTypes::CDesktopFileTypes(QString programPath, CDesktopFiles files)
    : m_programPath(std::move(programPath)), m_files(std::move(files)) {}

QString CDesktopFileTypes::DesktopEntryPath() const {
    return entryPathIn(XdgDataHome());
}

QString CDesktopFileTypes::MimePackagePath() const {
    return PathJoin(XdgDataHome(), kFormat(u"mime/packages/%s.xml", kEntryName));
}

QString CDesktopFileTypes::IconPath() const {
    return PathJoin(XdgDataHome(), kFormat(u"icons/hicolor/scalable/apps/%s.svg", kEntryName));
}

QString CDesktopFileTypes::DesktopEntryText() const {
    QString text = m_files.entryTemplate;
    // Every occurrence of the placeholder is replaced; a template without one gives an entry that
    // does not name the program.
    text.replace(CDesktopFiles::kExecPlaceholder.toString(), DesktopExecArgument(m_programPath));
    if (!text.endsWith(u'\n')) {
        text += u'\n';
    }
    // The marker goes last, on a line of its own, which is what isWrittenEntry looks for.
    return text + kWrittenMark.toString() + u'\n';
}

QString CDesktopFileTypes::InstalledEntryPath() {
    // The data folders in the order the desktop searches them: the user's
    // own (where a program installed for the user alone has its entry), then
    // the system's.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The first standard location is the user's writable folder; XdgDataHome takes its place so
    // the search starts where this code writes.
    if (!folders.isEmpty()) {
        folders.removeFirst();
    }
    folders.prepend(XdgDataHome());
    for (const QString& folder : folders) {
        const QString path = entryPathIn(folder);
        QFile entry(path);
        // A missing, unreadable or marked entry is skipped; the first unmarked one found is the
        // installed entry.
        if (entry.open(QIODevice::ReadOnly) && !isWrittenEntry(entry.readAll())) {
            return path;
        }
    }
    return {};
}

int CDesktopFileTypes::writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile current(path);
    // A missing or unreadable file counts as changed and is written.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes) {
        return 0;
    }
    // The parent folders may not exist in a fresh data home; a failed mkpath shows up as the
    // save's error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!kSaveFileAtomically(path, bytes, &error)) {
        m_error = kFormat(u"cannot write '%s': %s", path, error);
        return -1;
    }
    return 1;
}

int CDesktopFileTypes::removeWrittenEntry() {
    const QString path = DesktopEntryPath();
    QFile entry(path);
    // Only a marked entry is removed; an unmarked entry in the user's own folder is the installed
    // one and stays.
    if (!entry.open(QIODevice::ReadOnly) || !isWrittenEntry(entry.readAll())) {
        return 0;
    }
    entry.close();
    if (!entry.remove()) {
        m_error = kFormat(u"cannot remove '%s': %s", path, entry.errorString());
        return -1;
    }
    return 1;
}

bool CDesktopFileTypes::Register() {
    m_error.clear();
    // A line break would end the Exec line early, so such a path fails before any file is touched.
    if (m_programPath.contains(u'\n') || m_programPath.contains(u'\r')) {
        m_error =
            kFormat(u"the program path '%s' cannot be named in a desktop entry", m_programPath);
        return false;
    }
    // A failure here does not stop the other files; it only makes the result false, and m_error
    // keeps the text of the last failure.
    const int package = writeIfChanged(MimePackagePath(), m_files.mimePackage);
    int icon = 0;
    int entry = 0;
    const QString installed = InstalledEntryPath();
    if (installed.isEmpty()) {
        icon = writeIfChanged(IconPath(), m_files.scalableIcon);
        entry = writeIfChanged(DesktopEntryPath(), DesktopEntryText().toUtf8());
    } else {
        kDebugLog(u"CDesktopFileTypes: the program's entry is installed: %s\n", installed);
        // With an installed entry the icon is left as it is and icon stays 0.
        entry = removeWrittenEntry();
    }
    if (package == 1) {
        refreshWith(QStringLiteral("update-mime-database"), PathJoin(XdgDataHome(), u"mime"));
    }
    // A removal also returns 1, so the desktop database is refreshed after taking an entry away.
    if (entry == 1) {
        refreshWith(QStringLiteral("update-desktop-database"),
                    PathJoin(XdgDataHome(), u"applications"));
    }
    return package >= 0 && icon >= 0 && entry >= 0;
}
