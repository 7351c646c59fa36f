/*
 * Holds the program's settings in one KPROPS list and loads and saves them as the ini file.
 * RestorePrefs sets the built-in defaults, reads the ini file over them, restores the credentials
 * and clears the change sets. Setters go through SetString, which marks a key changed and the
 * store dirty only when its value differs. SavePrefs takes a lock file and rereads the file. It
 * merges what the file holds with this store's changes, guided by m_changedKeys and m_storedKeys,
 * writes the credential chunks and stores the sorted list.
 */
#include "settings/preferences.h"

#include "framework/kfile.h"
#include "framework/klog.h"
#include "framework/kmachine.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "settings/credentials.h"
#include "settings/settingsfolder.h"
#include "settings/texttools.h"
#include "settings/worldviewaddress.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// The allowed formats, in the order the options dialog lists them.
constexpr std::array<const char16_t*, 4> kTimeFormats{
    u"%H:%M",
    u"%H:%M:%S",
    u"%I:%M %p",
    u"%I:%M:%S %p",
};
constexpr std::array<const char16_t*, 32> kDateFormats{
    u"%m/%d/%y",
    u"%m/%d/%y %a",
    u"%m/%d/%Y",
    u"%m/%d/%Y %a",
    u"%b %d",
    u"%b %d %y",
    u"%b %d %Y",
    u"%d %b",
    u"%d %b %y",
    u"%d %b %Y",
    u"%b %d (%a)",
    u"%b %d %y (%a)",
    u"%b %d %Y (%a)",
    u"%d %b (%a)",
    u"%d %b %y (%a)",
    u"%d %b %Y (%a)",
    u"%m.%d.%y",
    u"%m.%d.%y %a",
    u"%m.%d.%Y",
    u"%m.%d.%Y %a",
    u"%y-%m-%d",
    u"%y-%m-%d %a",
    u"%Y-%m-%d",
    u"%Y-%m-%d %a",
    u"%Y-%m-%d %a (Week %U)",
    u"%Y-%m-%d %a (Day %j)",
    u"%y.%m.%d",
    u"%y.%m.%d %a",
    u"%Y.%m.%d",
    u"%Y.%m.%d %a",
    u"%Y.%m.%d %a (Week %U)",
    u"%Y.%m.%d %a (Day %j)",
};

struct ColourDefault {
    const char16_t* key;
    quint32 colour;  // 0x00BBGGRR
};
constexpr std::array<ColourDefault, 12> kColourDefaults{{
    {u"RGB_ColHeadBack", 0xC0C0C0},
    {u"RGB_ColHeadFore", 0},
    {u"RGB_GridCellBack", 0xFFFFFF},
    {u"RGB_GridCellFore", 0},
    {u"RGB_DisabledBack", 0xFFFFFF},
    {u"RGB_DisabledFore", 0x796855},
    {u"RGB_HighlightedBack", 0x796855},
    {u"RGB_HighlightedFore", 0xFFFFFF},
    {u"RGB_WarningBack", 0x56ABFB},
    {u"RGB_WarningFore", 0},
    {u"RGB_ErrorBack", 0x5F65EC},
    {u"RGB_ErrorFore", 0xFFFFFF},
}};

// The placement record's values, as the original platform numbers them.
constexpr quint32 kShowNormal = 1;
constexpr quint32 kShowMinimized = 2;
constexpr quint32 kShowMaximized = 3;
// A flag, not a show command: set when a minimized window is to come back maximized.
constexpr quint32 kRestoreToMaximized = 2;

// For example "Main" and "top" give "Main.top".
QString placementKey(const QString& name, QStringView field) {
    return kFormat(u"%s.%s", name, field);
}

// How long a save waits for another instance's save of the same file.
constexpr std::chrono::milliseconds kSaveLockWait{5000};

// The list as the file holds it now, with this store's changes in their
// place: entries set here as they are here, those removed here gone. What
// another instance saved meanwhile stays, its removals too: an entry the
// file held when this store last read or wrote it and no longer holds goes,
// one it never held (a built-in default) stays.
void mergeStoredEntries(KPROPS& own, const KPROPS& stored, const QSet<QString>& changed,
                        const QSet<QString>& storedBefore) {
    // For example, this store changed A, and the file now holds A, B and C and held D at the last
    // read. After the merge, B and C hold the file's values and A this store's value. D goes, even
    // if this store still holds it.
    std::vector<KPROP> mine;
    for (int i = 0; i < own.Count(); ++i) {
        const KPROP& entry = *own.At(i);
        if (changed.contains(entry.name) ||
            (!storedBefore.contains(entry.name) && stored.FindIndex(entry.name, false) < 0)) {
            mine.push_back(entry);
        }
    }
    // The file's entries come first in the file's order, then this store's; Sort before storing
    // sets the final order.
    own.Clear();
    own.Reserve(stored.Count() + static_cast<int>(mine.size()));
    for (int i = 0; i < stored.Count(); ++i) {
        const KPROP& entry = *stored.At(i);
        // A changed key is skipped here, so the add below gives this store's value, and a key
        // changed and removed here ends up absent.
        if (!changed.contains(entry.name)) {
            own.Add(entry.name, entry.value, entry.extra1, entry.extra2);
        }
    }
    for (KPROP& entry : mine) {
        own.Add(entry.name, std::move(entry.value), entry.extra1, entry.extra2);
    }
}

// The names of the list's entries.
QSet<QString> namesOf(const KPROPS& list) {
    QSet<QString> names;
    names.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        names.insert(list.GetNameAt(i));
    }
    return names;
}

// A list of settings: its traces never show the stored credentials.
KPROPS settingsList() {
    KPROPS list(100, 10);
    list.SetSecretEntries(IsCredentialChunkName);
    return list;
}

// The ini file's entries, their line breaks decoded.
int readIniFile(const QString& path, KPROPS& settings) {
    // The ini file is a KPROPS text file whose values carry their line
    // breaks as "%0d"/"%0a".
    KPROPS file = settingsList();
    // The load result is passed on even when some entries were read, so a 0 lets callers keep a
    // copy of a damaged file while still using what was read.
    const int result = file.FileLoad(path, false);
    for (int i = 0; i < file.Count(); ++i) {
        QString value = file.GetValueAt(i);
        DecodeNewlines(value);
        settings.Add(file.GetNameAt(i), value);
    }
    return result;
}

}  // namespace

CPreferences::CPreferences() : m_settings(settingsList()), m_cipherKey(CredentialCipherKey()) {
    m_credentials.SetConfidential(true);
    InitFormatLists();
}

void CPreferences::SetSite(CPreferencesSite* site) {
    m_site = site;
}

// Cleared first, so calling it again does not duplicate entries. The list positions are the
// indexes SetDateFormatAt and SetTimeFormatAt take.
void CPreferences::InitFormatLists() {
    m_timeFormats.Clear();
    m_dateFormats.Clear();
    for (const char16_t* format : kTimeFormats) {
        m_timeFormats.Add(QString::fromUtf16(format));
    }
    for (const char16_t* format : kDateFormats) {
        m_dateFormats.Add(QString::fromUtf16(format));
    }
}

QString CPreferences::GetString(const QString& key, const QString& defaultValue) const {
    const int index = m_settings.FindIndex(key, false);
    return index < 0 ? defaultValue : m_settings.GetValueAt(index);
}

int CPreferences::GetInt(const QString& key, int defaultValue) const {
    const int index = m_settings.FindIndex(key, false);
    if (index < 0) {
        return defaultValue;
    }
    // Clamped into int range, so an out-of-range number in the file reads as INT_MIN or INT_MAX
    // rather than wrapping.
    return static_cast<int>(
        std::clamp<long long>(kLeadingInteger(m_settings.GetValueAt(index)), INT_MIN, INT_MAX));
}

quint32 CPreferences::GetULong(const QString& key, quint32 defaultValue) const {
    const int index = m_settings.FindIndex(key, false);
    if (index < 0) {
        return defaultValue;
    }
    // Cast straight to 32 bits, unlike GetInt, which clamps.
    return static_cast<quint32>(kLeadingInteger(m_settings.GetValueAt(index)));
}

int CPreferences::GetListViewMode() const {
    return GetInt(u"ListViewMode"_qs, 0);
}

// Re-setting the same value neither forces a save nor overrides another instance's value in the
// merge. Chunk values are masked in the trace.
int CPreferences::SetString(const QString& key, const QString& text) {
    const int index = m_settings.FindIndex(key, false);
    if (index < 0 || m_settings.GetValueAt(index) != text) {
        kDebugLog(u"Prefs: dirty bit triggered by %s = '%s'\n", key,
                  IsCredentialChunkName(key) ? kMaskedSecret(text) : text);
        m_dirty = 1;
        m_changedKeys.insert(key);
    }
    return m_settings.Add(key, text);
}

// Every name joins m_changedKeys, so the next save's merge drops these keys from the file as well
// instead of bringing them back.
void CPreferences::ClearSettings() {
    for (int i = 0; i < m_settings.Count(); ++i) {
        m_changedKeys.insert(m_settings.GetNameAt(i));
    }
    m_settings.Clear();
}

int CPreferences::SetInt(const QString& key, int value) {
    return SetString(key, kFormat(u"%d", value));
}

int CPreferences::SetUInt(const QString& key, quint32 value) {
    return SetString(key, kFormat(u"%u", value));
}

int CPreferences::SetLong(const QString& key, qint32 value) {
    return SetString(key, kFormat(u"%ld", value));
}

int CPreferences::SetULong(const QString& key, quint32 value) {
    return SetString(key, kFormat(u"%lu", value));
}

int CPreferences::SetListViewMode(int mode) {
    SetInt(u"ListViewMode"_qs, mode);
    // The save does nothing when the mode was already stored, unless another change has set the
    // dirty bit.
    return SavePrefs(0);
}

// An out-of-range index returns 0 and stores nothing.
int CPreferences::SetDateFormatAt(const QString& key, int index) {
    if (index < 0 || index >= m_dateFormats.Count()) {
        return 0;
    }
    return SetString(key, m_dateFormats.GetNameAt(index));
}

int CPreferences::SetTimeFormatAt(const QString& key, int index) {
    if (index < 0 || index >= m_timeFormats.Count()) {
        return 0;
    }
    return SetString(key, m_timeFormats.GetNameAt(index));
}

QString CPreferences::GetIniPath() {
    return PathJoin(Getlocalsettingsdir(), u"Quillex.ini");
}

QString CPreferences::GetDefaultWorldViewPath() {
    return PathJoin(Getlocalsettingsdir(), u"Quillex.zwv");
}

// These go through SetString, so they mark the store dirty and every key changed; RestorePrefs
// clears both at its end.
void CPreferences::setHardCodedDefaults() {
    SetInt(u"StoreUsernames"_qs, 1);
    SetInt(u"StorePasswords"_qs, 0);
    SetInt(u"AutoLogin"_qs, 0);
    SetInt(u"SCAuthentication"_qs, 0);
    SetInt(u"ListViewMode"_qs, 1);
    SetString(u"TimeFormat"_qs, u"%I:%M:%S %p"_qs);
    SetString(u"DateFormat"_qs, u"%Y-%m-%d %a"_qs);
    SetInt(u"ShowTooltips"_qs, 1);
    for (const auto& [key, colour] : kColourDefaults) {
        SetULong(QString::fromUtf16(key), colour);
    }
}

// Defaults and the default World View come first, so the ini file's values override both.
// Credentials come from the chunks just loaded, and the change sets are cleared last, so nothing
// loaded counts as a change. Returns 1 even for a damaged file, which is copied aside and read as
// far as possible.
int CPreferences::RestorePrefs() {
    kDebugLog(u":: loading preferences...\n");
    setHardCodedDefaults();
    m_settings.DumpToLog(2, u"Immediately after hardcoded inits:"_qs, u">> default: "_qs);
    SetCurrentWorldView(GetDefaultWorldViewPath(), std::nullopt, std::nullopt);
    const QString iniPath = GetIniPath();
    if (kFileExists(iniPath)) {
        kDebugLog(u":: reading '%s'...\n", iniPath);
        if (FileLoad(iniPath) == 0) {
            keepDamagedFile(iniPath);
        }
        m_settings.DumpToLog(2, u"Immediately after FileLoad():"_qs, u"  "_qs);
    }
    restoreCredentials();
    if (m_site != nullptr) {
        kDebugLog(u":: loading built-in language pack...\n");
        m_site->LoadBuiltInLanguagePack();
        const QString languagePack = GetString(u"LanguagePack"_qs);
        if (!languagePack.isEmpty() && kFileExists(languagePack)) {
            kDebugLog(u":: reading '%s'...\n", languagePack);
            m_site->LoadLanguagePack(languagePack);
        }
    }
    m_dirty = 0;
    m_changedKeys.clear();
    m_changedCredentials.clear();
    return 1;
}

int CPreferences::SavePrefs(int force) {
    // A non-zero force saves even when nothing is dirty.
    if (m_dirty == 0 && force == 0) {
        kDebugLog(u"SavePrefs: ignored (dirty bit not set).\n");
        return 1;
    }
    if (m_site != nullptr) {
        if (const QWidget* mainFrame = m_site->MainFrameWindow()) {
            SaveWindowPlacement(u"Main"_qs, *mainFrame);
        }
        if (const std::optional<int> width = m_site->MainSplitterColumnWidth()) {
            SetInt(u"Splitter1"_qs, *width);
        }
    }
    // With HideRememberLogin non-zero, every remembered credential is dropped before the file is
    // written, and its chunks are emptied.
    if (m_settings.FindIndex(u"HideRememberLogin"_qs, false) >= 0 &&
        GetInt(u"HideRememberLogin"_qs, 0) != 0) {
        ClearCredentials();
    }
    // On failure the change sets are left as they are, so the next save tries again with the same
    // changes.
    if (storeChanges() == 0) {
        const QString failure = kFormat(u"Failed to save: %s", GetIniPath());
        if (m_site != nullptr) {
            m_site->WarningBox(failure);
        } else {
            kWarningLog(u"%s", failure);
        }
        return 0;
    }
    return 1;
}

int CPreferences::storeChanges() {
    const QString iniPath = GetIniPath();
    const CFileLock lock(iniPath + QStringLiteral(".lock"), kSaveLockWait);
    if (!lock.IsHeld()) {
        kWarningLog(u"SavePrefs: %s; saving without the lock", lock.ErrorText());
    }
    // The merge comes before storeCredentialChunks, so the merged credential list is the one
    // enciphered.
    if (kFileExists(iniPath)) {
        mergeFile(iniPath);
    }
    storeCredentialChunks();
    m_settings.Sort();
    if (FileStore(iniPath) == 0) {
        return 0;
    }
    // After a write, m_storedKeys holds exactly the names FileStore could write, and
    // m_storedCredentials the credential names now stored. The next merge uses both to find
    // entries another instance removed.
    m_storedKeys.clear();
    for (int i = 0; i < m_settings.Count(); ++i) {
        if (KPROPS::IsStorableName(m_settings.GetNameAt(i))) {
            m_storedKeys.insert(m_settings.GetNameAt(i));
        }
    }
    m_storedCredentials = namesOf(m_credentials);
    m_changedKeys.clear();
    m_changedCredentials.clear();
    m_forgetStoredCredentials = false;
    m_dirty = 0;
    return 1;
}

void CPreferences::mergeFile(const QString& path) {
    // A file that cannot be read now gives nothing to merge: what this store
    // holds is saved whole rather than reduced to its changes.
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
        kWarningLog(u"SavePrefs: cannot read %s to merge with it: %s", path, file.errorString());
        return;
    }
    // A damaged file is copied aside, but what could be read of it is still merged.
    KPROPS stored = settingsList();
    if (readIniFile(path, stored) == 0) {
        keepDamagedFile(path);
    }
    // What another instance saved is as secret as this one's: never traced.
    KPROPS storedCredentials(100, 10);
    storedCredentials.SetConfidential(true);
    // After ClearCredentials the file's chunks are not read, so the merge has no stored
    // credentials to bring back.
    if (!m_forgetStoredCredentials) {
        readCredentialChunks(stored, storedCredentials);
    }
    mergeStoredEntries(m_settings, stored, m_changedKeys, m_storedKeys);
    mergeStoredEntries(m_credentials, storedCredentials, m_changedCredentials, m_storedCredentials);
}

int CPreferences::Apply() {
    kDebugLog(u":: applying preferences...\n");
    // Without a site nothing is applied, and the result is still 1.
    if (m_site == nullptr) {
        return 1;
    }
    m_site->ApplyListViewMode(GetInt(u"ListViewMode"_qs, 0));
    m_site->RestoreRebarLayout();
    m_site->SetMainSplitterColumn(GetInt(u"Splitter1"_qs, 150), 50);
    return 1;
}

// Adds the file's entries over what the store holds without marking them changed. Their names join
// m_storedKeys, so the next merge counts them as held by the file.
int CPreferences::FileLoad(const QString& path) {
    KPROPS file = settingsList();
    const int result = readIniFile(path, file);
    for (int i = 0; i < file.Count(); ++i) {
        m_settings.Add(file.GetNameAt(i), file.GetValueAt(i));
    }
    m_storedKeys += namesOf(file);
    return result;
}

int CPreferences::FileStore(const QString& path) const {
    // A name that cannot be written is left out here, so that the result
    // says whether the file was written.
    KPROPS stored = settingsList();
    for (int i = 0; i < m_settings.Count(); ++i) {
        const QString name = m_settings.GetNameAt(i);
        if (KPROPS::IsStorableName(name)) {
            stored.Add(name, m_settings.GetValueAt(i));
        } else {
            kWarningLog(u"SavePrefs: name '%s' cannot be written to %s; left out", name, path);
        }
    }
    return stored.FileStore(path, false);
}

// The next save rewrites the file with what could be read of it; what could
// not stays in a copy beside it.
void CPreferences::keepDamagedFile(const QString& path) {
    const QString copy = path + QStringLiteral(".bad");
    if (kCopyFileAtomically(path, copy)) {
        kWarningLog(u"Preferences: %s is damaged; kept as %s", path, copy);
    } else {
        kWarningLog(u"Preferences: %s is damaged and could not be kept as %s", path, copy);
    }
}

// Sets ZWV to the address, adds a "ZWV:<address>" recent entry holding it, and stores the
// address's credentials. Returns SetString's result for ZWV, or 0 for an empty or read-once
// address.
int CPreferences::SetCurrentWorldView(const QString& address, const std::optional<QString>& user,
                                      const std::optional<QString>& password) {
    if (address.isEmpty()) {
        return 0;
    }
    // A pipe's World View is gone once read: kept, the next start would
    // wait for ever on a pipe that nobody writes any more.
    if (IsReadOnceAddress(address)) {
        kDebugLog(u"Prefs: '%s' is read once: not kept as a World View\n", address);
        return 0;
    }
    // Linux paths are case-sensitive, so the recent-list key keeps the case.
    // An address the settings file cannot hold as a name (a URL with "=" in
    // its query) stays out of the recent list; stored, it would make every
    // later save report a failure.
    const QString recentKey = kFormat(u"ZWV:%s", address);
    if (KPROPS::IsStorableName(recentKey)) {
        SetString(recentKey, address);
    } else {
        kDebugLog(u"Prefs: '%s' is not kept in the recent World Views\n", address);
    }
    const int result = SetString(u"ZWV"_qs, address);
    SetCredentials(address, user, password);
    return result;
}

// The prefix test ignores case, unlike the key SetCurrentWorldView writes.
void CPreferences::ForgetReadOnceWorldViews() {
    if (IsReadOnceAddress(GetString(u"ZWV"_qs))) {
        kDebugLog(u"Prefs: the current World View is read once: no longer kept\n");
        SetString(u"ZWV"_qs, GetDefaultWorldViewPath());
    }
    QSet<QString> forgotten;
    for (int i = 0; i < m_settings.Count(); ++i) {
        const KPROP& entry = *m_settings.At(i);
        if (entry.name.startsWith(u"ZWV:", Qt::CaseInsensitive) && IsReadOnceAddress(entry.value)) {
            kDebugLog(u"Prefs: the recent World View '%s' is read once: no longer kept\n",
                      entry.value);
            forgotten.insert(entry.name);
        }
    }
    if (forgotten.isEmpty()) {
        return;
    }
    // The list is rebuilt without the forgotten entries. Their names join m_changedKeys, so the
    // next merge removes them from the file too rather than keeping the file's copy.
    KPROPS kept = settingsList();
    for (int i = 0; i < m_settings.Count(); ++i) {
        const KPROP& entry = *m_settings.At(i);
        if (!forgotten.contains(entry.name)) {
            kept.Add(entry.name, entry.value, entry.extra1, entry.extra2);
        }
    }
    m_settings = std::move(kept);
    m_changedKeys += forgotten;
    m_dirty = 1;
}

// Stores the normal geometry, so a maximized window comes back at its size before maximizing; the
// current geometry is used when the normal one is not valid. Full screen is saved as maximized.
// Edges are stored as left/right/top/bottom: x 100 with width 800 gives left 100 and right 900.
void CPreferences::SaveWindowPlacement(const QString& name, const QWidget& window) {
    const Qt::WindowStates state = window.windowState();
    quint32 showCommand = kShowNormal;
    if (state & Qt::WindowMinimized) {
        showCommand = kShowMinimized;
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        showCommand = kShowMaximized;
    }
    const quint32 flags =
        (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized) ? kRestoreToMaximized : 0;
    QRect normal = window.normalGeometry();
    if (!normal.isValid()) {
        normal = window.geometry();
    }
    SetUInt(placementKey(name, u"flags"), flags);
    SetUInt(placementKey(name, u"showCmd"), showCommand);
    SetLong(placementKey(name, u"top"), normal.y());
    SetLong(placementKey(name, u"bottom"), normal.y() + normal.height());
    SetLong(placementKey(name, u"left"), normal.x());
    SetLong(placementKey(name, u"right"), normal.x() + normal.width());
}

// Returns 0 when the edges give no width, a negative height or a size beyond int. A missing key
// reads 0, so with nothing saved the width is 0 and the result 0.
int CPreferences::GetSavedWindowRect(const QString& name, QRect& rect) const {
    // Widened so that edges read from a damaged file cannot overflow.
    const qint64 left = GetInt(placementKey(name, u"left"), 0);
    const qint64 top = GetInt(placementKey(name, u"top"), 0);
    const qint64 width = GetInt(placementKey(name, u"right"), 0) - left;
    const qint64 height = GetInt(placementKey(name, u"bottom"), 0) - top;
    if (width <= 0 || height < 0 || width > INT_MAX || height > INT_MAX) {
        return 0;
    }
    rect = QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                 static_cast<int>(height));
    return 1;
}

// Only maximized or no state comes back. A window saved minimized is restored maximized when its
// flag says so, and otherwise in no state.
Qt::WindowStates CPreferences::GetSavedWindowState(const QString& name) const {
    const int showCommand = GetInt(placementKey(name, u"showCmd"), kShowNormal);
    const int flags = GetInt(placementKey(name, u"flags"), 0);
    const bool maximized = showCommand == kShowMaximized ||
                           (showCommand == kShowMinimized && (flags & kRestoreToMaximized) != 0);
    return maximized ? Qt::WindowMaximized : Qt::WindowNoState;
}

int CPreferences::RestoreMainFramePosition(QRect& rect) const {
    kDebugLog(u":: restoring position of MainFrame before it gets created...\n");
    return GetSavedWindowRect(u"Main"_qs, rect);
}

// The selected item's text when it has any; otherwise the edit field's text for an editable combo,
// otherwise currentText.
QString GetComboBoxText(const QComboBox& combo) {
    const int index = combo.currentIndex();
    if (index >= 0 && !combo.itemText(index).isEmpty()) {
        return combo.itemText(index);
    }
    return combo.lineEdit() != nullptr ? combo.lineEdit()->text() : combo.currentText();
}

// The raw, undecoded value of the first FieldChooser parameter in the query; empty when there is
// no query or no such parameter.
QString CPreferences::GetFieldChooserName(const QString& url) {
    const qsizetype query = url.indexOf(u'?');
    if (query < 0) {
        return {};
    }
    for (const QStringView pair : QStringView(url).mid(query + 1).split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0 && pair.left(equals) == u"FieldChooser") {
            return pair.mid(equals + 1).toString();
        }
    }
    return {};
}

// Everything from the first "&Columns=" on is cut off and replaced by the saved columns, so
// parameters after an old Columns go too: "x?a=1&Columns=A,B&b=2" with "C" saved becomes
// "x?a=1&Columns=C". Returns 0 and leaves the URL unchanged when nothing is saved.
int CPreferences::ApplyFieldChooserColumns(const QString& grid, QString& url) const {
    const QString columns = GetString(QStringLiteral("FieldChooser:") + grid);
    if (columns.isEmpty()) {
        return 0;
    }
    const QString marker = QStringLiteral("&Columns=");
    const qsizetype at = url.indexOf(marker);
    if (at >= 0) {
        url.truncate(at);
    }
    url += marker + columns;
    return 1;
}
