#include "tree/worldviewfile.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kmachine.h"
#include "net/backgroundcapture.h"
#include "net/xmlsyntax.h"
#include "platform/paths.h"
#include "settings/preferences.h"
#include "settings/urltext.h"
#include "settings/wholefile.h"
#include "settings/worldviewaddress.h"
#include "tree/asidework.h"
#include "tree/mytree.h"
#include "tree/treetexts.h"
#include "tree/worldviewfilesource.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

constexpr QStringView kCurrentKey = u"ZWV";
constexpr QStringView kRecentPrefix = u"ZWV:";
constexpr unsigned kBrowseEntryString = 411;

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

bool IsWorldViewText(QByteArrayView utf8) {
    // A World View ends with its tree: the end tag is looked for from the
    // end, not after the whole text.
    return utf8.contains("<tree>") && utf8.lastIndexOf("</tree>") >= 0;
}

// Local paths are compared with case (Linux file names are), URLs without.
bool SameAddress(const QString& first, const QString& second) {
    const Qt::CaseSensitivity sensitivity =
        IsLocalAddress(first) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return first.compare(second, sensitivity) == 0;
}

}  // namespace

CWorldViewFile::CWorldViewFile(CPreferences& preferences, CMyTree& tree)
    : m_preferences(preferences), m_tree(tree) {}

void CWorldViewFile::SetSite(CWorldViewSite* site) {
    m_site = site;
}

CWorldViewSite& CWorldViewFile::site() const {
    if (m_site == nullptr) {
        qFatal("CWorldViewFile: no CWorldViewSite installed");
    }
    return *m_site;
}

bool CWorldViewFile::readAddress(const QString& address, QByteArray& content) {
    if (IsLocalAddress(address)) {
        const QString path = LocalPathOf(address);
        // Read whole, a large file is read a piece at a time: a stop (the
        // exit, Stop) is seen between two.
        if (RunAsideWhilePumping([&path, &content] {
                return ReadEntireUTF8Bytes(path, content, ReadStopAsked);
            }) == 0) {
            m_errorText = ReadStopAsked() ? notReadText(address, ReadStopReason())
                                          : kFormat(u"Could not read file: %s\n%s", path,
                                                    FileOpenErrorText(path));
            return false;
        }
        return true;
    }
    if (!IsURL(address)) {
        kDebugLog(u"Bogus URL for WorldView: %s\n", address);
        m_errorText = kFormat(u"Bogus URL for WorldView: %s", address);
        return false;
    }
    QString user;
    QString password;
    m_preferences.GetCredentials(address, user, password);
    if (user.isEmpty() && address.startsWith(u"ftp:", Qt::CaseInsensitive)) {
        user = QStringLiteral("anonymous");
        password = kAnonymousPassword.toString();
    }
    CCaptureResult fetch = CaptureWhileHandlingEvents({address, user, password, kMaxFetchedBytes});
    if (!fetch.fetched) {
        m_stopped = fetch.stopped;
        m_errorText = m_stopped
                          ? kFormat(u"The World View download was stopped: %s", address)
                          : kFormat(u"Could not read World View: %s\n%s", address, fetch.errorText);
        return false;
    }
    content = fetch.text.toUtf8();
    return true;
}

int CWorldViewFile::LoadWorldView(const QString& stored, const WhenIn& whenIn,
                                  const WhenRefused& whenRefused) {
    LoadEnd end = beginLoad(whenIn, whenRefused);
    return loaded(readWorldView(WorldViewAddressOf(stored), end), end);
}

int CWorldViewFile::LoadWorldViewBytes(const QString& stored, QByteArray bytes,
                                       const WhenIn& whenIn, const WhenRefused& whenRefused) {
    LoadEnd end = beginLoad(whenIn, whenRefused);
    const QString address = WorldViewAddressOf(stored);
    QByteArray content;
    if (RunAsideWhilePumping([&bytes, &content] {
            return Utf8BytesOf(std::move(bytes), content, ReadStopAsked);
        }) == 0) {
        m_errorText = notReadText(address, ReadStopReason());
        return loaded(false, end);
    }
    return loaded(takeContent(address, std::move(content), end), end);
}

CWorldViewFile::LoadEnd CWorldViewFile::beginLoad(const WhenIn& whenIn,
                                                  const WhenRefused& whenRefused) {
    m_errorText.clear();
    m_stopped = false;
    return {whenIn, whenRefused, m_tree.WorldViewsIn()};
}

int CWorldViewFile::loaded(bool read, LoadEnd& end) {
    if (!read) {
        refused(end);
        return 0;
    }
    return 1;
}

void CWorldViewFile::refused(LoadEnd& end) {
    if (std::exchange(end.settled, true)) {
        return;
    }
    // Every read and parse ends while the cancel flag is up: a read that
    // failed meanwhile was stopped, by Stop or by the program's exit.
    m_stopped = m_stopped || ReadStopAsked();
    kWarningLog(u"%s", m_errorText);
    if (!m_stopped && end.whenRefused) {
        end.whenRefused();
    }
}

bool CWorldViewFile::readWorldView(const QString& address, LoadEnd& end) {
    // A file that cannot be read as it is parsed is read whole again: that
    // read takes Latin-1, and says what is wrong with a file it cannot take.
    // So does a path that opens as no file (none there, a folder), without
    // a parse first, which would see only its input break off.
    if (IsLocalAddress(address) && FileOpenError(LocalPathOf(address)) == 0) {
        const QString path = LocalPathOf(address);
        bool readAgain = false;
        const int replaced = m_tree.ReplaceFromSource(
            WorldViewFileSource(path), end.whenIn, [this, &address, &path, &end, &readAgain] {
                // Decided at the fill's end: what is refused for good says
                // so there. A read that was stopped, or whose fill a save
                // ended, is not made again. Nor is one of a pipe: a second
                // read would start where the first ended, and wait for ever
                // on a writer that holds the pipe open. Why the pipe's was
                // refused (the parser's reason and where, or what its bytes
                // lack) is the read's own.
                readAgain = !m_tree.FillWasStopped() && !ReadStopAsked() && !IsReadOnce(path);
                if (!readAgain) {
                    fillNotIn(address, end);
                }
            });
        if (replaced != 0 || !readAgain) {
            return tookWorldView(replaced, address, end);
        }
        // The fill may have ended in a box's or a dialog's loop, which ran
        // on until it closed: a World View that went in there stays, and
        // this one, which has not, gives way to it.
        if (m_tree.WorldViewsIn() != end.worldViewsIn) {
            m_stopped = true;
            m_errorText = notReadText(address, QStringLiteral("Another World View went in."));
            return false;
        }
    }
    QByteArray content;
    return readAddress(address, content) && takeContent(address, std::move(content), end);
}

bool CWorldViewFile::takeContent(const QString& address, QByteArray content, LoadEnd& end) {
    if (!IsWorldViewText(content)) {
        m_errorText = kFormat(u"Not a World View: %s", address) +
                      notWorldViewReason(QString::fromUtf8(content));
        return false;
    }
    return tookWorldView(
        m_tree.ReplaceFromUtf8(std::move(content), end.whenIn,
                               [this, &address, &end] { fillNotIn(address, end); }),
        address, end);
}

bool CWorldViewFile::tookWorldView(int replaced, const QString& address, LoadEnd& end) {
    if (replaced != 0) {
        return true;
    }
    // A fill refused before it began told no end.
    if (!end.settled) {
        fillNotIn(address, end);
    }
    return false;
}

void CWorldViewFile::fillNotIn(const QString& address, LoadEnd& end) {
    m_stopped = m_tree.FillWasStopped();
    notRead(address);
    refused(end);
}

bool CWorldViewFile::notRead(const QString& address) {
    m_errorText = notReadText(address, m_tree.GetParseError());
    return false;
}

QString CWorldViewFile::notReadText(const QString& address, const QString& reason) {
    return kFormat(u"Could not read World View: %s\n%s", address, reason);
}

QString CWorldViewFile::notWorldViewReason(const QString& content) {
    // A World View cut short, by a full disk or a crash while it was written,
    // is damaged XML: the parser says where.
    const QString syntaxError = XmlSyntaxError(content);
    if (!syntaxError.isEmpty()) {
        return u'\n' + syntaxError + u'\n' +
               LookupText(
                   QStringLiteral("Check the file at that line, or open a copy saved before."));
    }
    return u'\n' + NoWorldViewTreeText();
}

QString CWorldViewFile::savePath() const {
    const QString current = WorldViewAddressOf(m_preferences.GetString(kCurrentKey.toString()));
    return IsLocalAddress(current) ? LocalPathOf(current) : CPreferences::GetDefaultWorldViewPath();
}

int CWorldViewFile::SaveWorldView(bool ask) {
    m_errorText.clear();
    QString path = savePath();
    if ((ask || site().IsNewWorldViewUnsaved()) && !site().PromptForSavePath(path)) {
        return 0;
    }
    if (!writeTree(path)) {
        m_errorText = kFormat(u"Could not save changes to World View:\r\n    %s", path);
        site().WarningBox(m_errorText);
        return 0;
    }
    m_preferences.SetCurrentWorldView(path, std::nullopt, std::nullopt);
    m_preferences.SetDirty();
    m_preferences.SavePrefs(0);
    m_tree.ClearModified();
    site().ClearNewWorldViewUnsaved();
    return 1;
}

bool CWorldViewFile::writeTree(const QString& path) {
    // A World View half moved in is nobody's: what is written is the one
    // shown before, which the file belongs to, with the user's changes.
    m_tree.EndFill(CancelStopReason());
    // A tree without its root would be written as a file that no load accepts.
    if (m_tree.GetRootItem() == nullptr) {
        return false;
    }
    return WriteWorldView(m_tree, path);
}

bool WriteWorldView(const CMyTree& tree, const QString& path) {
    return WriteFileInPieces(path, [&tree](const TextPieces& pieces) {
               QString text = kDeclaration;
               tree.WriteXML(text, 0, nullptr, pieces);
               pieces(text);
           }) != 0;
}

QString CWorldViewFile::RecoveryPath() const {
    // A World View without a file of its own is nothing to the one current
    // before: its changes are not named after that one.
    const QFileInfo worldView(
        site().IsNewWorldViewUnsaved() ? CPreferences::GetDefaultWorldViewPath() : savePath());
    return worldView.dir().filePath(worldView.completeBaseName() +
                                    QStringLiteral("-recovered.zwv"));
}

int CWorldViewFile::KeepChangesForRecovery() {
    if (!m_tree.IsModified()) {
        return 0;
    }
    const QString path = RecoveryPath();
    if (!writeTree(path)) {
        kWarningLog(u"Unsaved World View changes lost: could not write %s\n", path);
        return 0;
    }
    kWarningLog(u"Unsaved World View changes kept in %s\n", path);
    return 1;
}

int CWorldViewFile::RestoreWorldView() {
    site().SetRestoring(true);
    // Copies, taken before any load: a load lets the window's events run,
    // and the settings may grow, and move their entries, meanwhile.
    const QString current = m_preferences.GetString(kCurrentKey.toString());
    const QStringList recent = recentAddresses();
    m_preferences.ForgetReadOnceWorldViews();
    const quint64 worldViewsIn = m_tree.WorldViewsIn();
    // A stopped download is no reason to try the others; nor is a World
    // View that went in while a load waited, which stays.
    const auto tryNext = [this, worldViewsIn](int loaded) {
        m_stopped = m_stopped || (loaded == 0 && m_tree.WorldViewsIn() != worldViewsIn);
        return loaded == 0 && !m_stopped;
    };
    int loaded = restoreFrom(current, false);
    for (qsizetype i = 0; tryNext(loaded) && i < recent.size(); ++i) {
        loaded = restoreFrom(recent[i], true);
    }
    site().PumpMessages();
    site().SetRestoring(false);
    return loaded;
}

int CWorldViewFile::restoreFrom(const QString& address, bool makeCurrent) {
    return LoadWorldView(
        address, [this, &address, makeCurrent] { settleLoadedWorldView(address, makeCurrent); });
}

QStringList CWorldViewFile::recentAddresses() const {
    QStringList addresses;
    const KPROPS& settings = m_preferences.Settings();
    for (int i = 0; i < settings.Count(); ++i) {
        const KPROP* entry = settings.At(i);
        if (entry->name.startsWith(kRecentPrefix)) {
            addresses << entry->value;
        }
    }
    return addresses;
}

int CWorldViewFile::OpenWorldView(const QString& address) {
    return openWorldView(address,
                         [this, &address](const WhenIn& whenIn, const WhenRefused& whenRefused) {
                             return LoadWorldView(address, whenIn, whenRefused);
                         });
}

int CWorldViewFile::OpenWorldViewBytes(const QString& address, QByteArray bytes) {
    return openWorldView(
        address, [this, &address, &bytes](const WhenIn& whenIn, const WhenRefused& whenRefused) {
            return LoadWorldViewBytes(address, std::move(bytes), whenIn, whenRefused);
        });
}

int CWorldViewFile::openWorldView(const QString& address, const Load& load) {
    site().SetRestoring(true);
    // A download the user stopped, or the exit ended, needs no box: the
    // status bar says so, and the World View shown stays.
    const int loaded = load([this, &address] { settleLoadedWorldView(address, true); },
                            [this] { site().WarningBox(m_errorText); });
    site().PumpMessages();
    site().SetRestoring(false);
    return loaded;
}

void CWorldViewFile::MakeCurrent(const QString& address) {
    if (IsReadOnceAddress(address)) {
        site().MarkNewWorldViewUnsaved();
        return;
    }
    m_preferences.SetCurrentWorldView(address, std::nullopt, std::nullopt);
}

void CWorldViewFile::settleLoadedWorldView(const QString& address, bool makeCurrent) {
    if (makeCurrent || IsReadOnceAddress(address)) {
        MakeCurrent(address);
    }
    // Selecting the server or the root below records that item's locator as
    // the current one: the last session's must be read before.
    const QString curl = m_preferences.GetString(QStringLiteral("CurrentCurl"));
    site().PumpMessages();
    const QString server = m_preferences.GetString(QStringLiteral("CurrentServer"));
    const qsizetype colon = server.lastIndexOf(u':');
    const QString host = colon < 0 ? server : server.left(colon);
    const int port = colon < 0 ? 0 : server.mid(colon + 1).toInt();
    QTreeWidgetItem* item =
        server.isEmpty() ? nullptr : m_tree.FindSystemByHost(host, port, nullptr);
    if (item == nullptr) {
        item = m_tree.GetRootItem();
    }
    m_tree.SelectItem(item, true);
    if (m_preferences.GetInt(QStringLiteral("AutoLogin"), 0) != 0) {
        site().PumpMessages();
        const CMyItem* selected = m_tree.GetMyItem(nullptr);
        if (selected != nullptr && selected->ItemType == kKindSystem) {
            site().AutoLogin(m_tree, m_tree.GetSelectedItem());
        }
    }
    if (!curl.isEmpty()) {
        site().SetRestoring(false);
        site().DispatchCurl(curl);
        site().SetRestoring(true);
    }
}

int CWorldViewFile::AskToSaveChanges() {
    if (m_tree.IsModified() &&
        site().AskYesNo(QStringLiteral("You are exiting Quillet without saving your World View "
                                       "changes.\r\n\r\nDo you want to save your changes?"))) {
        return SaveWorldView(false);
    }
    return 0;
}

int CWorldViewFile::SaveOnExit() {
    AskToSaveChanges();
    site().SaveColumnPrefs();
    m_preferences.SavePrefs(0);
    return 1;
}

int CWorldViewFile::FillWorldViewCombo(QComboBox& combo) {
    const QString current = WorldViewAddressOf(m_preferences.GetString(kCurrentKey.toString()));
    combo.clear();
    int added = 0;
    bool selected = false;
    const KPROPS& settings = m_preferences.Settings();
    for (int i = 0; i < settings.Count(); ++i) {
        const KPROP* entry = settings.At(i);
        if (!entry->name.startsWith(kRecentPrefix, Qt::CaseInsensitive)) {
            continue;
        }
        const QString address = entry->name.mid(kRecentPrefix.size());
        if (address.isEmpty() ||
            (IsLocalAddress(address) && kFileExists(LocalPathOf(address)) == 0)) {
            continue;
        }
        combo.addItem(address);
        ++added;
        if (!selected && SameAddress(address, current)) {
            combo.setCurrentIndex(combo.count() - 1);
            selected = true;
        }
    }
    if (!selected && !current.isEmpty()) {
        combo.addItem(current);
        combo.setCurrentIndex(combo.count() - 1);
    }
    combo.addItem(TranslatedResourceString(kBrowseEntryString));
    return added;
}
