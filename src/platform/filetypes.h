#pragma once

// Tells the desktop that the program opens action scripts (".curl") and
// World Views (".zwv"): a desktop entry and a shared-mime-info package under
// $XDG_DATA_HOME (default ~/.local/share). This is what the file-type keys
// under HKEY_CLASSES_ROOT do on the original platform.
//
// An installed program has its entry, MIME package and icon from
// `cmake --install`; a program run where it was built has none, and its
// user gets them here, naming the program that runs. A per-user entry of the
// same name would hide an installed one, so none is written while one is
// installed, and one written before is taken away.

#include <QByteArray>
#include <QString>

// The name of the program's desktop entry, without ".desktop": the desktop
// file name the program tells the desktop, so that docks match its windows
// to the entry.
QString DesktopEntryId();

// The argument quoted for the Exec line of a desktop entry: inside double
// quotes, with the characters that stay special there escaped, and with the
// entry's own escapes for backslash and percent.
QString DesktopExecArgument(const QString& argument);

// The files the program gives the desktop, as it ships them.
struct CDesktopFiles {
    // The desktop entry, with kExecPlaceholder where its Exec line names the
    // program.
    QString entryTemplate;
    QByteArray mimePackage;
    QByteArray scalableIcon;

    static constexpr QStringView kExecPlaceholder = u"@QUILLEX_EXEC@";
};

class CDesktopFileTypes {
public:
    CDesktopFileTypes(QString programPath, CDesktopFiles files);

    // Writes the MIME package, and, unless an installed entry exists, the
    // desktop entry and the icon, each when it differs from what is there;
    // takes away a per-user entry written before when an installed one
    // exists. Then asks the desktop's tools, when installed, to refresh their
    // caches. False with an error text when a file cannot be written.
    bool Register();
    QString ErrorText() const { return m_error; }

    QString DesktopEntryPath() const;
    QString MimePackagePath() const;
    QString IconPath() const;
    // The per-user entry: the template naming the running program, marked as
    // written by the program.
    QString DesktopEntryText() const;
    // The program's entry installed in a data folder of the desktop
    // ($XDG_DATA_DIRS, or $XDG_DATA_HOME when installed there), not one
    // written by a registration; empty when there is none.
    static QString InstalledEntryPath();

private:
    // 1 written, 0 unchanged, -1 failed.
    int writeIfChanged(const QString& path, const QByteArray& bytes);
    // 1 taken away, 0 none there, -1 failed.
    int removeWrittenEntry();

    QString m_programPath;
    CDesktopFiles m_files;
    QString m_error;
};
