#pragma once

// The settings as they stood at one moment, so that a dialog whose pages
// write settings as the user goes along (the options dialog's World View
// preview, its language-pack editor) can put everything back when the user
// cancels: the settings list, the remembered credentials and, when something
// saved the ini file meanwhile, the file's entries for what was put back.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class CPreferences;
class KPROPS;

class CPreferencesSnapshot {
public:
    explicit CPreferencesSnapshot(CPreferences& preferences);

    // Takes the current state; the constructor takes the first.
    void Take();
    // Puts the state of the last Take back. When the ini file changed since
    // (or appeared or vanished), the settings and credentials put back are
    // saved over it; false when that save failed.
    bool Restore();

private:
    struct Entry {
        QString name;
        QString value;
        QString extra1;
        QString extra2;
    };
    using Entries = std::vector<Entry>;

    static Entries entriesOf(const KPROPS& list);
    static void putBack(KPROPS& list, const Entries& entries);
    // The names whose entry the list has not as the kept entries have it.
    static QSet<QString> differingNames(const KPROPS& list, const Entries& entries);

    CPreferences& m_preferences;
    Entries m_settings;
    Entries m_credentials;
    QSet<QString> m_changedKeys;
    QSet<QString> m_changedCredentials;
    bool m_forgetStoredCredentials = false;
    bool m_dirty = false;
    std::optional<QByteArray> m_iniBytes;  // empty when there was no file
};
