/*
 * Keeps a copy of a CPreferences store's settings, credentials, change sets, forget flag and dirty
 * flag, plus the ini file's raw bytes, and puts them back later through its friend access to the
 * store's private members. Take copies each list entry by entry. Restore rebuilds both lists from
 * those copies and then compares the file's current bytes with the kept ones. When the bytes
 * differ, the names reverted in memory join the change sets, so storeChanges writes them over the
 * newer file.
 */
#include "settings/preferencessnapshot.h"

#include "framework/klog.h"
#include "settings/preferences.h"

#include <QFile>
#include <QHash>

namespace {

// Gives nullopt when the file cannot be opened, so a file that is still absent compares equal to a
// kept absent file.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

CPreferencesSnapshot::CPreferencesSnapshot(CPreferences& preferences) : m_preferences(preferences) {
    Take();
}

CPreferencesSnapshot::Entries CPreferencesSnapshot::entriesOf(const KPROPS& list) {
    Entries entries;
    entries.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const KPROP* entry = list.At(i);
        entries.push_back({entry->name, entry->value, entry->extra1, entry->extra2});
    }
    return entries;
}

void CPreferencesSnapshot::putBack(KPROPS& list, const Entries& entries) {
    list.Clear();
    for (const Entry& entry : entries) {
        list.Add(entry.name, entry.value, entry.extra1, entry.extra2);
    }
}

// Collects names missing on either side or differing in value or extra1; extra2 is not compared.
// Example: list {A=1, B=2} against kept {A=1, B=3, C=4} gives {B, C}.
QSet<QString> CPreferencesSnapshot::differingNames(const KPROPS& list, const Entries& entries) {
    QSet<QString> names;
    QHash<QString, const Entry*> kept;
    for (const Entry& entry : entries) {
        kept.insert(entry.name, &entry);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const KPROP& entry = *list.At(i);
        const Entry* before = kept.value(entry.name);
        if (before == nullptr || before->value != entry.value || before->extra1 != entry.extra1) {
            names.insert(entry.name);
        }
    }
    for (const Entry& entry : entries) {
        if (list.FindIndex(entry.name, false) < 0) {
            names.insert(entry.name);
        }
    }
    return names;
}

void CPreferencesSnapshot::Take() {
    m_settings = entriesOf(m_preferences.m_settings);
    m_credentials = entriesOf(m_preferences.m_credentials);
    m_changedKeys = m_preferences.m_changedKeys;
    m_changedCredentials = m_preferences.m_changedCredentials;
    m_forgetStoredCredentials = m_preferences.m_forgetStoredCredentials;
    m_dirty = m_preferences.IsDirty();
    m_iniBytes = readFile(CPreferences::GetIniPath());
}

bool CPreferencesSnapshot::Restore() {
    CPreferences& prefs = m_preferences;
    // Computed before putBack, because afterwards the lists match the kept entries and no
    // difference would remain.
    const QSet<QString> revertedKeys = differingNames(prefs.m_settings, m_settings);
    const QSet<QString> revertedCredentials = differingNames(prefs.m_credentials, m_credentials);
    putBack(prefs.m_settings, m_settings);
    putBack(prefs.m_credentials, m_credentials);
    prefs.m_changedKeys = m_changedKeys;
    prefs.m_changedCredentials = m_changedCredentials;
    prefs.m_forgetStoredCredentials = m_forgetStoredCredentials;
    prefs.m_dirty = m_dirty ? 1 : 0;
    // Unchanged bytes mean no save happened meanwhile, so the restored memory state and old change
    // sets suffice.
    if (readFile(CPreferences::GetIniPath()) == m_iniBytes) {
        return true;
    }
    // The file was saved since: what was put back is saved over it, and
    // whatever another instance saved meanwhile stays.
    prefs.m_changedKeys += revertedKeys;
    prefs.m_changedCredentials += revertedCredentials;
    // On failure the memory state stays restored, but the file keeps its newer contents.
    if (prefs.storeChanges() == 0) {
        kErrorLog(u"Could not put the settings file back: %s\n", CPreferences::GetIniPath());
        return false;
    }
    return true;
}
