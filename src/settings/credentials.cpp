/*
 * Turns the credential list to and from the form the preferences file keeps.
 * BuildCredentialRecords writes one URL-encoded record per entry and a closing marker.
 * storeCredentialChunks enciphers that text to hex and spreads it over numbered chunk keys.
 * readCredentialChunks joins the chunks in numeric order, deciphers them and hands the text to
 * ParseCredentialRecords. The CPreferences members here also keep the credential change sets
 * (m_changedCredentials, m_storedCredentials, m_forgetStoredCredentials) that a save's merge in
 * preferences.cpp relies on.
 */
#include "settings/credentials.h"

#include "framework/klog.h"
#include "framework/kprops.h"
#include "settings/preferences.h"
#include "settings/urlcoding.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// The host-part value that closes the record list; parsing stops at it, so nothing after it is
// read.
constexpr QStringView kDoneMarker = u"_d_o_n_e_";
// Most characters of a name, and of a value, that one traced pair shows.
constexpr qsizetype kClipLength = 40;

// The chunk keys in the settings, by their number (a file sorted by name
// would put "AppData:100" before "AppData:11").
std::vector<std::pair<int, QString>> chunkKeys(const KPROPS& settings) {
    const QString prefix = kFormat(u"%s:", kCredentialChunkPrefix);
    std::vector<std::pair<int, QString>> keys;
    for (int i = 0; i < settings.Count(); ++i) {
        const QString name = settings.GetNameAt(i);
        if (name.startsWith(prefix)) {
            bool isNumber = false;
            const int number = QStringView(name).mid(prefix.size()).toInt(&isNumber);
            // A suffix that is not a number gets INT_MAX, so such a key sorts after every numbered
            // chunk.
            keys.emplace_back(isNumber ? number : INT_MAX, name);
        }
    }
    // Stable, so two keys with the same number, such as "AppData:1" and "AppData:01", keep the
    // order the settings list gives them.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return keys;
}

}  // namespace

DesKey CredentialCipherKey() {
    // Built at run time from two constants, so the key is never one run of
    // bytes in the program's image. Changing either makes stored
    // credentials unreadable.
    constexpr DesKey kSeed{0x51, 0x76, 0x78, 0x2D, 0x5A, 0x6F, 0x72, 0x76};
    constexpr DesKey kMask{0x1C, 0x29, 0x47, 0x6B, 0x3E, 0x15, 0x58, 0x33};
    DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<unsigned char>(kSeed[i] ^ kMask[i]);
    }
    return key;
}

// Each entry yields "HP=<name>&U=<user>&P=<password>&". Names are always written. A user or
// password that is not to be stored still leaves its pair, with empty text, so the parser sees the
// P pair that adds the entry.
QString BuildCredentialRecords(const KPROPS& credentials, bool storeUsernames,
                               bool storePasswords) {
    // An empty list gives an empty string rather than just the marker; storeCredentialChunks takes
    // that as "no chunk to keep".
    if (credentials.Count() == 0) {
        return {};
    }
    QString records;
    for (int i = 0; i < credentials.Count(); ++i) {
        records += kFormat(u"HP=%s&U=%s&P=%s&", EncodeForURL(credentials.GetNameAt(i)),
                           storeUsernames ? EncodeForURL(credentials.GetValueAt(i)) : QString(),
                           storePasswords ? EncodeForURL(credentials.GetExtra1At(i)) : QString());
    }
    // The "&" after the marker ends its pair whatever follows it.
    records += kFormat(u"HP=%s&", kDoneMarker);
    return records;
}

void ParseCredentialRecords(QStringView records, KPROPS& credentials) {
    std::vector<KNVP> pairs;
    // No cap: every stored credential comes back.
    CPreferences::ParseEncodedPairs(records, pairs, INT_MAX, u'&', u'=');
    QString key;
    QString user;
    // HP starts a record, U sets its user, and P closes it: the entry is added with the last HP
    // and U seen, and both are reset. A record that lacks its HP or U gets empty text for that
    // part.
    for (const KNVP& pair : pairs) {
        if (pair.name == u"HP") {
            // Whatever follows the marker is never read.
            if (pair.value == kDoneMarker) {
                return;
            }
            key = pair.value;
        } else if (pair.name == u"U") {
            user = pair.value;
        } else if (pair.name == u"P") {
            credentials.Add(key, user, pair.value);
            key.clear();
            user.clear();
        } else {
            kDebugLog(u"RestorePrefs: garbage data in AuthBlob: %s\n", pair.name);
        }
    }
}

// Consecutive runs of kCredentialChunkSize characters, the last holding the remainder: 12000
// digits give chunks of 5000, 5000 and 2000. Empty text gives no chunk.
QStringList SplitCredentialChunks(const QString& hex) {
    QStringList chunks;
    for (qsizetype start = 0; start < hex.size(); start += kCredentialChunkSize) {
        chunks.append(hex.mid(start, kCredentialChunkSize));
    }
    return chunks;
}

// The two digits are a minimum width only: chunk 7 is "AppData:07", chunk 123 "AppData:123". For
// this reason chunkKeys sorts by number, not by name.
QString CredentialChunkKey(int number) {
    return kFormat(u"%s:%02d", kCredentialChunkPrefix, number);
}

bool IsCredentialChunkName(const QString& name) {
    return name.startsWith(kCredentialChunkPrefix);
}

// Splits on pairSeparator into at most `maximum` pairs, each cut at its first nameSeparator, with
// name and value trimmed and URL-decoded. A piece without a separator gives a name with an empty
// value. A trailing pairSeparator ends the loop without an empty pair: "a=1&b&" gives ("a","1")
// and ("b",""). Returns the pair count.
int CPreferences::ParseEncodedPairs(QStringView text, std::vector<KNVP>& pairs, int maximum,
                                    QChar pairSeparator, QChar nameSeparator) {
    pairs.clear();
    qsizetype start = 0;
    while (start < text.size() && static_cast<int>(pairs.size()) < maximum) {
        qsizetype end = text.indexOf(pairSeparator, start);
        if (end < 0) {
            end = text.size();
        }
        const QStringView piece = text.mid(start, end - start);
        start = end + 1;
        const qsizetype separator = piece.indexOf(nameSeparator);
        // Only the first piece is warned about; later pieces without a separator pass silently.
        if (separator < 0 && pairs.empty()) {
            kWarnFirstPairWithoutSeparator(piece);
        }
        KNVP pair;
        pair.name = DecodeFromURL(piece.left(separator < 0 ? piece.size() : separator).trimmed());
        pair.value = separator < 0 ? QString() : DecodeFromURL(piece.mid(separator + 1).trimmed());
        if (kDebugLevel(0) > 2) {
            // Passwords are deciphered here; the log file must never hold one.
            const KNVP shown = pair.name == u"P" ? KNVP{pair.name, kSecretMask.toString()} : pair;
            kLogNameValuePair(static_cast<int>(pairs.size()), shown, kClipLength, kClipLength);
        }
        pairs.push_back(std::move(pair));
    }
    return static_cast<int>(pairs.size());
}

// Returns 1 and changes nothing when neither part is given. A missing part is stored as empty
// text, not kept from the old entry. The dirty bit and the change set are touched only for a new
// or different entry, so a save's merge keeps another instance's value for a key left untouched
// here.
int CPreferences::SetCredentials(const QString& key, const std::optional<QString>& user,
                                 const std::optional<QString>& password) {
    if (!user && !password) {
        return 1;
    }
    const QString newUser = user.value_or(QString());
    const QString newPassword = password.value_or(QString());
    const int index = m_credentials.FindIndex(key, false);
    if (index < 0 || m_credentials.GetValueAt(index) != newUser ||
        m_credentials.GetExtra1At(index) != newPassword) {
        kDebugLog(u"Prefs: dirty bit triggered by AuthBlob for: %s@%s\n", newUser, key);
        m_dirty = 1;
        m_changedCredentials.insert(key);
    }
    return m_credentials.Add(key, newUser, newPassword);
}

// 1 with both outputs filled when the key is known; otherwise 0, with user and password left as
// they were.
int CPreferences::GetCredentials(const QString& key, QString& user, QString& password) const {
    const int index = m_credentials.FindIndex(key, false);
    if (index < 0) {
        return 0;
    }
    user = m_credentials.GetValueAt(index);
    password = m_credentials.GetExtra1At(index);
    return 1;
}

// Every cleared name joins the change set, so the merge also drops it from the file.
// m_forgetStoredCredentials makes the merge skip the file's chunks, so credentials saved by
// another instance are not brought back either.
void CPreferences::ClearCredentials() {
    for (int i = 0; i < m_credentials.Count(); ++i) {
        m_changedCredentials.insert(m_credentials.GetNameAt(i));
    }
    m_credentials.Clear();
    m_forgetStoredCredentials = true;
    QStringList chunkNames;
    for (int i = 0; i < m_settings.Count(); ++i) {
        if (IsCredentialChunkName(m_settings.GetNameAt(i))) {
            chunkNames.append(m_settings.GetNameAt(i));
        }
    }
    // Emptied through SetString rather than removed, so each chunk key is marked changed and the
    // file's copy is overwritten with an empty value at the next save.
    for (const QString& name : chunkNames) {
        SetString(name, QString());
    }
}

// Runs in storeChanges after the merge, so the chunks hold the merged list. Users and passwords
// are written only when the StoreUsernames and StorePasswords settings are non-zero.
void CPreferences::storeCredentialChunks() {
    const QString records = BuildCredentialRecords(
        m_credentials, GetInt(u"StoreUsernames"_qs, 0) != 0, GetInt(u"StorePasswords"_qs, 0) != 0);
    // No credential left: every chunk is emptied below.
    const QStringList chunks = records.isEmpty()
                                   ? QStringList()
                                   : SplitCredentialChunks(DesEncryptToHex(m_cipherKey, records));
    // Written with Add rather than SetString, so storing the chunks neither sets the dirty bit nor
    // joins m_changedKeys.
    for (int number = 0; number < chunks.size(); ++number) {
        const QString key = CredentialChunkKey(number);
        m_settings.Add(key, chunks[number]);
        kDebugLog(u"saving: %s = %s\n", key, kMaskedSecret(chunks[number]));
    }
    // Chunks of an earlier, longer save would keep old passwords on disk.
    for (const auto& [number, name] : chunkKeys(m_settings)) {
        if (number >= chunks.size()) {
            m_settings.Add(name, QString());
        }
    }
}

// m_storedCredentials records which keys came from the file. The next merge uses it to tell an
// entry another instance removed from one that was never stored.
void CPreferences::restoreCredentials() {
    readCredentialChunks(m_settings, m_credentials);
    for (int i = 0; i < m_credentials.Count(); ++i) {
        m_storedCredentials.insert(m_credentials.GetNameAt(i));
    }
}

// Joins the chunk values in numeric order; a file whose chunks are all empty leaves the list as it
// was. The list is added to, never cleared first.
void CPreferences::readCredentialChunks(const KPROPS& settings, KPROPS& credentials) const {
    const QString prefix = kFormat(u"%s:", kCredentialChunkPrefix);
    QString hex;
    for (const auto& [number, name] : chunkKeys(settings)) {
        const QString value = settings.GetValue(name);
        kDebugLog(u"loading: %s = %s\n", prefix, kMaskedSecret(value));
        hex += value;
    }
    if (!hex.isEmpty()) {
        ParseCredentialRecords(DesDecryptFromHex(m_cipherKey, hex), credentials);
    }
}
