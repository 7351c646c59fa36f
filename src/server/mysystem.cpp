/*
 * Runs one server connection's login life cycle. A login request is built from the build number
 * and sent on the connection itself (Login) or on a separate wire (SendLogin). The reply is then
 * checked and mined for server facts, menus, drag rules and filter values, and its tree is grafted
 * under the server's World View item. Logout undoes that state, resets the item and frees the
 * command-id owner that login took from a process-wide set. BeginLogin must run before the send
 * and FinishLogin after it. The window events these steps pump can delete the connection or its
 * item, so each step finds them again through guarded pointers and server handles.
 */
#include "server/mysystem.h"

#include "framework/klog.h"
#include "framework/ktext.h"
#include "net/netdispatcher.h"
#include "net/xmltext.h"
#include "server/mysystemsite.h"
#include "server/serverhandle.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "settings/urlcoding.h"
#include "settings/urltext.h"
#include "tree/mytree.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"
#include "tree/treetexts.h"
#include "tree/xmlnumbers.h"
#include "ui/menucommandids.h"

#include <QDateTime>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <set>
#include <utility>

// Shared by every server of the run; it is handed to the smart-card thread after each login that
// has SCAuthentication on.
CStringTriple g_SmartCardLogin;
HttpClientCertificate g_SmartCardCertificate;

// Logout calls this only when the departing server had a client certificate and
// HttpAnyServerCertificate reports that none is left.
void ForgetSmartCardLogin() {
    // Overwrites the PIN's characters before the whole triple is reset to empty; the certificate's
    // key password is treated the same way below.
    g_SmartCardLogin.first.fill(u'\0');
    g_SmartCardLogin = {};
    g_SmartCardCertificate.keyPassword.fill(u'\0');
    g_SmartCardCertificate = {};
}

namespace {

// Resource string ids. The first replaces the error text on a 401 and is also the warning when an
// expired login is logged out; the second replaces it on a 404.
constexpr unsigned kBadCredentialsString = 553;
constexpr unsigned kNotInstalledString = 554;
// Source name given to the menu set when the login reply's menus are loaded.
const QString kLoginSource = QStringLiteral("CMySystem::Login");
// A build number equal to this text makes the login request send protocol version 9999 instead of
// 2009.
const QString kMismatchBuildNum = QStringLiteral("99033112");

// The command-id owners of the live connections; each is used by one only.
std::set<quint64>& serverIdsInUse() {
    // A function-local static, so the set exists before its first use. takeServerId inserts into
    // it and releaseServerId erases from it.
    static std::set<quint64> ids;
    return ids;
}

// Seconds since the epoch; every login and request time of the connection is in this unit.
qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

// The text of a reply section, or of the element of that name.
QString section(const QString& reply, const QString& tag) {
    // Callers treat an empty result as a missing section.
    return XmlSimpleValue(reply, tag, false);
}

// How a login request's wire failed.
void takeWireFailure(const CMyWire& wire, CLoginResult& result) {
    // Copies all three failure facts, so FinishLogin can report from the result alone, whichever
    // wire made the request.
    result.errorText = wire.GetErrorText();
    result.httpStatus = wire.GetHttpStatus();
    result.serverUnreachable = wire.ServerUnreachable();
}

QString wrapped(const QString& tag, const QString& text) {
    // Example: tag "tree" and text "<a/>" give "<tree><a/></tree>". The text is not escaped.
    return u'<' + tag + u'>' + text + QStringLiteral("</") + tag + u'>';
}

// The leading unsigned decimal number of the text, 0 when there is none.
quint64 leadingUnsigned(const QString& text) {
    // Example: "  4521 beta" gives 4521. "beta" leaves an empty digit run, which converts to 0,
    // and a run too long for 64 bits also converts to 0.
    const QStringView trimmed = kSkipWhitespace(text);
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed.at(digits).isDigit()) {
        ++digits;
    }
    return trimmed.left(digits).toULongLong();
}

// The image of a logged-in server entry whose tree names no image of its own.
int defaultServerImage(int status) {
    // Green and red each have their own image; any other status value gets the yellow one.
    if (status == CMySystem::kStatusGreen) {
        return kImageSystemG;
    }
    return status == CMySystem::kStatusRed ? kImageSystemR : kImageSystemY;
}

QString labelOf(const CMyTree& tree, QTreeWidgetItem* item) {
    // Gives an empty label when the item has no record.
    const CMyItem* record = tree.GetMyItem(item);
    return record != nullptr ? record->GetLabel() : QString();
}

// The World View item whose server entry owns the connection, null when none.
QTreeWidgetItem* itemOfSystem(const CMyTree& tree, const CServerConnection* system) {
    // Returns null when there is no control. Otherwise it walks every item in the iterator's order
    // and returns the first match.
    QTreeWidget* control = tree.GetTreeCtrl();
    if (control == nullptr) {
        return nullptr;
    }
    // Only a record made already can own a connection.
    for (QTreeWidgetItemIterator it(control); *it != nullptr; ++it) {
        const CTreeNode* node = CTreeNode::NodeOf(*it);
        if (node != nullptr && ConnectionOf(node->madeRecord()) == system) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<CServerConnection> CMySystem::NewConnection() {
    return std::make_unique<CMySystem>();
}

// The processes object gets this connection as its owner, so it reads host, base URL and
// credentials from here.
CMySystem::CMySystem() : m_serverProcesses(*this, MySystemSite().Dispatcher()) {
    m_className = QStringLiteral("CMySystem");
}

CMySystem::~CMySystem() {
    // Unregisters any certificate that this connection set for its base URL before the connection
    // goes.
    SetClientCertificate({});
    // A server entry deleted while logged in gives its menu command ids back.
    releaseServerId();
}

std::unique_ptr<CServerConnection> CMySystem::Clone() const {
    // CopyFrom leaves the copy without a server id, login times, help URLs, menus, rules, filters
    // or a certificate.
    auto copy = std::make_unique<CMySystem>();
    copy->CopyFrom(*this);
    return copy;
}

void CMySystem::CopyFrom(const CMySystem& other) {
    CopySettingsFrom(other);
    AddressFlag = other.AddressFlag;
    m_serverType = other.m_serverType;
    m_serverVersion = other.m_serverVersion;
    m_serverInfo = other.m_serverInfo;
    m_cmiVersion = other.m_cmiVersion;
    m_treeXml = other.m_treeXml;
    m_serverStatus = other.m_serverStatus;
    m_serverMessage = other.m_serverMessage;
    LoggedIn = other.LoggedIn;
    LoginExpired = other.LoginExpired;
}

void CMySystem::NoteRequestTime() {
    m_lastRequestTime = now();
}

int CMySystem::XMLHandleEndTag(const QString& name, const QString& text, const KPROPS& attributes,
                               const QString& parent, const XmlElementStack& stack) {
    // Collapses the base class's result to 1 or 0.
    return CMyWire::XMLHandleEndTag(name, text, attributes, parent, stack) != 0 ? 1 : 0;
}

void CMySystem::takeServerId() {
    if (m_serverId != 0) {
        return;  // a login again keeps the identifier its menus were made under
    }
    std::set<quint64>& inUse = serverIdsInUse();
    // Two servers that log in within one second would otherwise share the
    // identifier, and the logout of one would free the other's command ids.
    quint64 id = static_cast<quint32>(m_loginAttemptTime);
    // Example: two logins within the same second T. The first takes T's low 32 bits; the second
    // finds that value in use and takes the next one. A value that wraps to 0 is stepped past,
    // because 0 means no identifier.
    while (id == 0 || inUse.contains(id)) {
        id = static_cast<quint32>(id + 1);
    }
    inUse.insert(id);
    m_serverId = id;
}

void CMySystem::releaseServerId() {
    // Does nothing when no identifier is held, so both the destructor and Logout may call it.
    if (m_serverId != 0) {
        MySystemSite().MenuCommandIds().Free(m_serverId);
        serverIdsInUse().erase(m_serverId);
        m_serverId = 0;
    }
}

QString CMySystem::loginRequest() const {
    const QString buildNum = GetBuildNum();
    // Example: build number "4521 beta" sends ProtocolVersion=2009, ClientBuildNum=4521 and the
    // URL-encoded build note. The path is relative, and callers make it absolute.
    return kFormat(u"/cmi/Services?Action=Login&%s=%s&%s=%lu&%s=%s", u"ProtocolVersion",
                   buildNum == kMismatchBuildNum ? u"9999" : u"2009", u"ClientBuildNum",
                   leadingUnsigned(buildNum), u"ClientBuildNote", EncodeForURL(GetBuildNote()));
}

int CMySystem::Login(QString& errorText, CMyTree* tree, QTreeWidgetItem* item, bool showXml) {
    const CWireBusy busy;
    // The login's wait runs the window's events, which may take this entry
    // out of the World View: its item is found again after, and one gone
    // is shown nothing.
    const CServerHandle entry =
        tree != nullptr && item != nullptr ? CServerHandle(*tree, item) : CServerHandle();
    // Clears the login state and takes the server id before anything is sent.
    const CLoginRequest request = BeginLogin(tree, item);
    CLoginResult result;
    QString fetchError;
    // Sent on this connection rather than on a separate wire, so the failure facts are read from
    // this object next.
    result.fetched = FetchDocument(request.url, result.reply, fetchError);
    takeWireFailure(*this, result);
    // The item is looked up again after the wait and is null when the entry left the tree.
    return FinishLogin(request, result, errorText, tree,
                       tree != nullptr ? entry.Item(*tree) : nullptr, showXml);
}

CLoginRequest CMySystem::BeginLogin(CMyTree* tree, QTreeWidgetItem* item) {
    CMySystemSite& site = MySystemSite();
    // Drops the host's old session cookies so that the login starts a new session.
    site.Dispatcher().PurgeSessionCookies(Host);
    // The attempt time also seeds the server id taken next.
    m_loginAttemptTime = now();
    takeServerId();
    LoginExpired = false;
    if (tree != nullptr && item != nullptr) {
        site.SetStatusText(kFormat(u"Logging in to: %s ...", labelOf(*tree, item)));
    }
    // A port of 0 means unset; the default is filled in before the URL is built.
    if (WebPort == 0) {
        WebPort = kDefaultWebPort;
    }
    // Until FinishLogin succeeds, the connection reads as logged out with no tree.
    m_treeXml.clear();
    LoggedIn = false;
    NoteRequestTime();
    // Copies the URL and credentials, so the send needs nothing further from this object.
    return {AbsoluteURL(loginRequest()), User, Password};
}

CLoginResult CMySystem::SendLogin(const CLoginRequest& request, std::function<bool()> stopCheck) {
    // Static, and it works only on the copied request and a local wire.
    CMyWire wire;
    wire.SetStopCheck(std::move(stopCheck));
    CLoginResult result;
    result.fetched =
        wire.CaptureDocument(request.url, request.user, request.password, result.reply, false);
    takeWireFailure(wire, result);
    return result;
}

int CMySystem::FinishLogin(const CLoginRequest& request, const CLoginResult& result,
                           QString& errorText, CMyTree* tree, QTreeWidgetItem* item, bool showXml) {
    const CWireBusy busy;
    // Cleared first, so after a success the text holds only what storeServerFacts adds, such as
    // the malformed-reply note.
    errorText.clear();
    // With showXml, the URL of a fetched reply is also opened in the browser.
    if (result.fetched && showXml) {
        MySystemSite().LaunchBrowser(request.url, QStringLiteral("Quillet for Velnix by Zorvic"));
    }
    // A failed fetch leaves LoggedIn false, as BeginLogin set it.
    if (!result.fetched) {
        takeLoginFailure(result, errorText);
    } else if (readLoginReply(result.reply, errorText)) {
        const CGuardedPtr<CMySystem> self(this);
        // While the cancel flag is set, the tree is not shown, yet the login still counts as made.
        if (tree != nullptr && item != nullptr && WireServices().CancelFlag() == 0) {
            showLoggedInItem(*tree, item);
            if (self.get() == nullptr) {
                return 0;  // the entry went while its tree was shown
            }
        }
        // The login and last-request times start out equal.
        m_loginTime = now();
        m_lastRequestTime = m_loginTime;
        LoggedIn = true;
    }
    // Logged on success and failure alike; the status is 0 when the result never had one set.
    kDebugLog(u"LOGIN to '%s' as '%s' %s (HTTP %d)\n", GetBaseURL(false), User,
              LoggedIn ? u"SUCCEEDED" : u"FAILED", result.httpStatus);
    return LoggedIn ? 1 : 0;
}

void CMySystem::takeLoginFailure(const CLoginResult& result, QString& errorText) const {
    // Starts from the wire's text; the cases below append to it or replace it.
    errorText = result.errorText;
    if (result.serverUnreachable) {
        // For a server that could not be reached, the HTTP status is ignored entirely.
        errorText = unreachableText(result.errorText);
        return;
    }
    switch (result.httpStatus) {
        // A 400 keeps the wire's text and adds a hint about the HTTP/HTTPS choice after a divider.
        case 400:
            errorText += QStringLiteral("\n\r__________\n\r") +
                         LookupText(QStringLiteral("Is the HTTP/HTTPS radio button correct?"));
            break;
        // A 401 or a 404 replaces the wire's text with a resource string.
        case 401:
            errorText = TranslatedResourceString(kBadCredentialsString);
            break;
        case 403:
        case 405:
        case 406:
        case 500:
            errorText += QStringLiteral("\n\r") +
                         LookupText(QStringLiteral(
                             "The server portion of Quillex (the \"CMI\") seems to be broken."));
            break;
        case 404:
            errorText = TranslatedResourceString(kNotInstalledString);
            break;
        // A 407 keeps the wire's text unchanged.
        case 407:
            break;
        default:
            // Any other status gets the generic text only when the wire gave none.
            if (errorText.isEmpty()) {
                errorText = QStringLiteral("A connection with the server could not be established");
            }
            break;
    }
}

QString CMySystem::unreachableText(const QString& cause) const {
    // The order is: the translated heading, the cause, a blank line, the checking hint, then the
    // base URL.
    return LookupText(QStringLiteral("A connection with the server could not be established")) +
           u'\n' + cause + QStringLiteral("\n\n") +
           LookupText(QStringLiteral("Check that the server is running and that the host name, "
                                     "the port and HTTP or HTTPS of its entry are right:")) +
           u'\n' + GetBaseURL(false);
}

bool CMySystem::readLoginReply(const QString& reply, QString& errorText) {
    // Read before the parse, but used only when the parse succeeds.
    const QString message = section(reply, QStringLiteral("message")).trimmed();
    CExpatMyWire commonElements;
    // A reply that is not well-formed XML fails before any fact is stored.
    if (!commonElements.ParseXML(reply)) {
        errorText = QStringLiteral("XML Error: ") + commonElements.GetParseError();
        return false;
    }
    // A non-empty message means the server refused, so no facts or sections are read.
    if (!message.isEmpty()) {
        errorText = message;
        return false;
    }
    // The facts may set errorText while the login still succeeds, which lets a warning go with the
    // login.
    storeServerFacts(reply, errorText);
    loadSections(reply);
    return true;
}

void CMySystem::storeServerFacts(const QString& reply, QString& errorText) {
    m_cmiVersion = section(reply, QStringLiteral("cmi-version"));
    m_serverType = section(reply, QStringLiteral("server-type"));
    m_serverVersion = section(reply, QStringLiteral("server-version"));
    m_serverInfo = section(reply, QStringLiteral("server-info"));
    m_helpUrl = section(reply, QStringLiteral("server-help-url"));
    m_voiceHelpUrl = section(reply, QStringLiteral("server-help-voice-url"));
    applyRememberLoginOption(section(reply, QStringLiteral("server-options")));

    // A server-status that XmlDecimal reads as 0 falls back to the poller count: non-zero gives
    // green, and zero gives red.
    m_serverStatus = XmlDecimal(section(reply, QStringLiteral("server-status")));
    if (m_serverStatus == 0) {
        m_serverStatus = XmlDecimal(section(reply, QStringLiteral("poller-count"))) != 0
                             ? kStatusGreen
                             : kStatusRed;
    }
    m_serverMessage = section(reply, QStringLiteral("server-message"));
    // A missing message is filled in from the status; only green gets the logged-in text.
    if (m_serverMessage.isEmpty()) {
        m_serverMessage = m_serverStatus == kStatusGreen
                              ? QStringLiteral("You are logged in.")
                              : QStringLiteral("Server state is unknown.");
    }
    // The type letter depends only on whether the server-type text contains the name checked here.
    ServerType = QChar(m_serverType.contains(u"Velnix") ? kServerTypeVelnix : kServerTypeUnknown);
    // An empty cmi-version quotes the whole reply as a warning, but the login still proceeds.
    if (m_cmiVersion.isEmpty()) {
        errorText = kFormat(u"MALFORMED XML\n%s\n", reply);
    }
}

void CMySystem::applyRememberLoginOption(const QString& serverOptions) {
    CPreferences* prefs = MySystemSite().Preferences();
    // Without preferences, nothing is stored or cleared.
    if (prefs == nullptr) {
        return;
    }
    // This code only ever sets the flag, so it persists for later logins to any server.
    if (serverOptions.contains(u"[HIDE_REMEMBER_LOGIN]")) {
        prefs->SetString(QStringLiteral("HideRememberLogin"), QStringLiteral("1"));
    }
    // While the flag is set, each login clears the stored-password prompt, auto-login and the
    // saved credentials.
    if (prefs->GetInt(QStringLiteral("HideRememberLogin"), 0) != 0) {
        prefs->SetString(QStringLiteral("AskStorePass"), QString());
        prefs->SetString(QStringLiteral("AutoLogin"), QString());
        prefs->ClearCredentials();
    }
}

void CMySystem::loadSections(const QString& reply) {
    // The tree is stored even when its text is empty, giving just the empty wrapper.
    m_treeXml = wrapped(QStringLiteral("tree"), section(reply, QStringLiteral("tree")));
    // A section is taken only when it is present and the cancel flag is clear. Otherwise the
    // menus, rules or filters loaded before stay.
    const auto loadable = [&reply](const QString& tag) {
        const QString text = section(reply, tag);
        return !text.isEmpty() && WireServices().CancelFlag() == 0 ? wrapped(tag, text) : QString();
    };
    const QString menus = loadable(QStringLiteral("context-menus"));
    if (!menus.isEmpty()) {
        // The menus register their command ids under this server's id, which BeginLogin took
        // before the request went out.
        m_menuSet.SetCommandIds({&MySystemSite().MenuCommandIds(), m_serverId});
        m_menuSet.Load(menus, kLoginSource);
    }
    const QString rules = loadable(QStringLiteral("drag-info-list"));
    if (!rules.isEmpty()) {
        // A login again without a logout replaces the rules instead of adding twice.
        m_dropRules.Clear();
        m_dropRules.LoadFromXML(rules);
    }
    const QString filters = loadable(QStringLiteral("additional_filter"));
    if (!filters.isEmpty()) {
        m_filterOptions.Clear();
        m_filterOptions.SetLoaded(true);
        m_filterOptions.Load(filters);
    }
}

void CMySystem::showLoggedInItem(CMyTree& tree, QTreeWidgetItem* item) {
    // Zeroed before the tree is read. A PanelParts still 0 afterwards selects the default image
    // and the logout dialog below.
    Panel.ImageIdx = 0;
    Panel.PanelParts = 0;
    Panel.PanelDialog = 0;
    Panel.TreeURL.clear();
    Panel.Parts.Clear();
    Panel.RefreshSecs = 0;
    // Reading the server's tree and the selections run the window's events,
    // which may take this server entry away, or its item out of the tree.
    const CGuardedPtr<CMySystem> self(this);
    const CServerHandle entry(tree, item);
    const auto itemAgain = [&] { return self.get() != nullptr ? entry.Item(tree) : nullptr; };
    tree.AddItemsFromXML(m_treeXml, item);
    if ((item = itemAgain()) == nullptr) {
        return;
    }
    if (Panel.PanelParts == 0) {
        Panel.ImageIdx = defaultServerImage(m_serverStatus);
        Panel.PanelParts = kPanelDialog;
        Panel.PanelDialog = kDialogLogout;
    }
    // The item's record takes the panel's values, with the panel's parts merged into an emptied
    // list.
    if (CMyItem* record = tree.GetMyItem(item)) {
        record->ImageIdx = Panel.ImageIdx;
        record->PanelParts = Panel.PanelParts;
        record->PanelDialog = Panel.PanelDialog;
        record->TreeURL = Panel.TreeURL;
        record->Parts.Clear();
        record->Parts.Merge(&Panel.Parts);
        record->RefreshSecs = Panel.RefreshSecs;
    }
    tree.SetItemImage(item, Panel.ImageIdx);
    // The parent is selected before the item itself. Each selection may run events, hence the
    // look-up after each one.
    tree.SelectItem(tree.GetParentItem(item), false);
    if ((item = itemAgain()) == nullptr) {
        return;
    }
    CMySystemSite& site = MySystemSite();
    CPreferences* prefs = site.Preferences();
    // SCAuthentication defaults to on: the smart-card thread starts unless the preference is 0.
    if (prefs != nullptr && prefs->GetInt(QStringLiteral("SCAuthentication"), 1) != 0) {
        site.StartSmartCardThread(g_SmartCardLogin);
    }
    tree.SelectItem(item, false);
    if ((item = itemAgain()) == nullptr) {
        return;
    }
    kDebugLog(u"LoginDialog: attempting to open the system item...\n");
    tree.Expand(item, true);
    if ((item = itemAgain()) == nullptr) {
        return;
    }
    tree.EnsureVisible(item);
    site.AddCURL(tree.GetFullCurl(item));
}

int CMySystem::Logout(CMyTree* tree, QTreeWidgetItem* item) {
    // Neither logged in nor expired, so there is nothing to undo.
    if (!LoggedIn && !LoginExpired) {
        return 1;
    }
    const CWireBusy busy;
    CMySystemSite& site = MySystemSite();
    // The box, the selections and the pump below run the window's events,
    // which may take this server entry away, or its item out of the tree.
    const CGuardedPtr<CMySystem> self(this);
    const CServerHandle entry =
        tree != nullptr && item != nullptr ? CServerHandle(*tree, item) : CServerHandle();
    // Only an expired login whose account's latest request got a 401 shows the bad-credentials
    // warning. The item is found again after the popup.
    if (LastHttpStatus() == 401 && LoginExpired) {
        WireServices().PopupMessage(TranslatedResourceString(kBadCredentialsString), kPopupWarning);
        if (self.get() == nullptr) {
            return 1;
        }
        item = tree != nullptr ? entry.Item(*tree) : nullptr;
    }
    const bool withItem = tree != nullptr && item != nullptr;
    if (withItem) {
        site.SetStatusText(kFormat(u"Logging out of: %s ...", labelOf(*tree, item)));
    }
    // Facts and LoggedIn are cleared before the item is reset and before any event pump.
    forgetServerFacts();
    if (withItem) {
        resetLoggedOutItem(*tree, entry);
    }
    // The menus are cleared here. Their command ids are freed only by releaseServerId, after the
    // pump has shown that this connection still exists.
    m_dropRules.Clear();
    m_menuSet.Clear();
    m_filterOptions.Clear();
    WireServices().PumpMessages();
    if (self.get() == nullptr) {
        return 1;
    }
    releaseServerId();
    // Zeroed so that the next login seeds a new identifier from its own time.
    m_loginAttemptTime = 0;
    // Closes the session here, drops it from the dispatcher for this URL and user, and purges the
    // host's cookies.
    CloseSession();
    site.Dispatcher().DropSession(GetBaseURL(false), User);
    site.Dispatcher().PurgeSessionCookies(Host);
    // Read before SetClientCertificate clears the URL that this check depends on.
    const bool hadCertificate = HasClientCertificate();
    SetClientCertificate({});
    if (hadCertificate && !HttpAnyServerCertificate()) {
        // The last smart-card server is gone: the PIN goes too.
        ForgetSmartCardLogin();
    }
    return 1;
}

void CMySystem::SetClientCertificate(const HttpClientCertificate& certificate) {
    // Any earlier registration is undone first, so at most one URL holds this connection's
    // certificate.
    if (!m_clientCertificateUrl.isEmpty()) {
        HttpSetServerCertificate(m_clientCertificateUrl, {});
        m_clientCertificateUrl.clear();
    }
    // An empty certificate only unregisters; a failed registration leaves no URL recorded.
    if (!certificate.isEmpty()) {
        const QString url = GetBaseURL(false);
        if (HttpSetServerCertificate(url, certificate)) {
            m_clientCertificateUrl = url;
        }
    }
}

void CMySystem::forgetServerFacts() {
    // Status, message, tree text and help URLs are kept; only the identity facts, the times and
    // the panel parts are cleared.
    m_cmiVersion.clear();
    m_serverType.clear();
    m_serverVersion.clear();
    m_serverInfo.clear();
    LoggedIn = false;
    ServerType = QChar(kServerTypeUnknown);
    m_loginTime = 0;
    m_lastRequestTime = 0;
    Panel.Parts.Clear();
}

void CMySystem::resetLoggedOutItem(CMyTree& tree, const CServerHandle& entry) {
    // Every step that runs events is followed by a fresh look-up of the item through the handle.
    QTreeWidgetItem* item = entry.Item(tree);
    if (item == nullptr) {
        return;
    }
    tree.SelectItem(tree.GetParentItem(item), false);
    if ((item = entry.Item(tree)) == nullptr) {
        return;
    }
    if (CMyItem* record = tree.GetMyItem(item)) {
        // The record goes back to the logged-out image and the login dialog, with no tree URL or
        // parts.
        record->ImageIdx = kImageSystem0;
        record->PanelParts = kPanelDialog;
        record->PanelDialog = kDialogLogin;
        record->TreeURL.clear();
        record->Parts.Clear();
    }
    tree.SetItemImage(item, kImageSystem0);
    // Removes the server's tree from under the item.
    tree.DeleteChildren(item);
    tree.SelectItem(item, false);
    if ((item = entry.Item(tree)) == nullptr) {
        return;
    }
    MySystemSite().KeepMainGridHidden();
    MySystemSite().AddCURL(tree.GetFullCurl(item));
}

bool CMySystem::FetchDocument(const QString& url, QString& reply, QString& errorText) {
    // The request time is noted even when the fetch fails.
    NoteRequestTime();
    if (CaptureDocument(AbsoluteURL(url), User, Password, reply, false)) {
        errorText.clear();
        return true;
    }
    errorText = GetErrorText();
    // Only a 401 leads to a logout. The item comes from a search of the World View for this
    // connection, and Logout still does nothing unless the server is logged in or expired.
    if (GetHttpStatus() == 401) {
        CMyTree* tree = MySystemSite().WorldViewTree();
        Logout(tree, tree != nullptr ? itemOfSystem(*tree, this) : nullptr);
    }
    return false;
}

bool CMySystem::FetchData(const QString& url, const QString& postData, bool force) {
    const CLoginRequest request = DataRequest(url);
    return GetData(kSynchronous, request.url, request.user, request.password, postData, force);
}

CLoginRequest CMySystem::DataRequest(const QString& url) {
    NoteRequestTime();
    // Leading whitespace is dropped before the URL is made absolute.
    return {AbsoluteURL(kSkipWhitespace(url).toString()), User, Password};
}

void CMySystem::CmiLog(const QString& text) {
    // The reply and error text are discarded.
    QString reply;
    QString errorText;
    FetchDocument(QStringLiteral("/cmi/Services?Action=CmiLog&Msg=") + EncodeForURL(text), reply,
                  errorText);
}

CContextMenu* CMySystem::findMenu(const QString& menuName) {
    // An empty name is neither looked up nor logged.
    if (menuName.isEmpty()) {
        return nullptr;
    }
    CContextMenu* menu = m_menuSet.Find(menuName);
    if (menu == nullptr) {
        kDebugLog(u"Context menu '%s' is missing from server inventory.", menuName);
    }
    return menu;
}

CContextMenu& CMySystem::GetContextMenu(const QString& menuName) {
    // Unlike findMenu, a missing menu is not logged, and the empty default menu stands in, so a
    // reference is always returned.
    CContextMenu* menu = m_menuSet.Find(menuName);
    return menu != nullptr ? *menu : m_defaultMenu;
}

int CMySystem::FindContextMenuItemId(const QString& menuName, const QString& text) {
    // Empty text gives 0 without looking up the menu.
    CContextMenu* menu = text.isEmpty() ? nullptr : findMenu(menuName);
    return menu != nullptr ? menu->FindMenuItemId(text) : 0;
}

int CMySystem::PickContextMenuItem(const QString& menuName, const QString& text) {
    CContextMenu* menu = text.isEmpty() ? nullptr : findMenu(menuName);
    return menu != nullptr ? menu->PickItem(text) : 0;
}

int CMySystem::InvokeContextMenuItem(const QString& menuName, int commandId) {
    // A command id of 0 is treated as none and gives 0.
    CContextMenu* menu = commandId == 0 ? nullptr : findMenu(menuName);
    return menu != nullptr ? menu->InvokeCommand(commandId) : 0;
}

CServerConnection::SessionFacts CMySystem::GetSessionFacts() const {
    SessionFacts facts;
    // The start URL is built even while logged out. The times are filled in only while logged in.
    facts.startURL = AbsoluteURL(loginRequest());
    if (LoggedIn) {
        facts.loginTime = m_loginTime;
        facts.lastRequestTime = m_lastRequestTime;
    }
    // Lists each loaded menu with its entry count.
    for (const auto& [name, menu] : m_menuSet.Menus()) {
        facts.menus.emplace_back(name, menu->Count());
    }
    return facts;
}

int CMySystem::LastHttpStatus() const {
    // Keyed by base URL and user, so entries for the same account on the same URL share this
    // status.
    return MySystemSite().Dispatcher().LastHttpStatus(GetBaseURL(false), User);
}

namespace {

struct ServerEntry {
    QTreeWidgetItem* item = nullptr;
    CMySystem* system = nullptr;
};

// The server entry above a fetched item, or above the selected item without one.
ServerEntry serverEntryOf(CMyTree& tree, QTreeWidgetItem* fetched) {
    // The cast gives null for a connection that is not a CMySystem, and callers then do nothing.
    QTreeWidgetItem* item = tree.FindSystemItem(fetched);
    return {item, dynamic_cast<CMySystem*>(tree.GetSystem(item))};
}

int logoutExpired(CMyTree& tree, const ServerEntry& entry) {
    // Marking the login expired makes Logout proceed even when the server no longer counts as
    // logged in.
    entry.system->LoginExpired = true;
    entry.system->Logout(&tree, entry.item);
    return 1;
}

}  // namespace

int LogoutIfUnauthorized(CMyTree& tree) {
    // A null item makes the look-up start from the selected item.
    return LogoutItemIfUnauthorized(tree, nullptr);
}

int LogoutIfUnauthorized(CMyTree& tree, int httpStatus) {
    return LogoutItemIfUnauthorized(tree, nullptr, httpStatus);
}

int LogoutItemIfUnauthorized(CMyTree& tree, QTreeWidgetItem* fetched) {
    const ServerEntry entry = serverEntryOf(tree, fetched);
    // The status comes from the dispatcher's record of this account's latest request.
    return entry.system != nullptr && entry.system->LastHttpStatus() == 401
               ? logoutExpired(tree, entry)
               : 0;
}

int LogoutItemIfUnauthorized(CMyTree& tree, QTreeWidgetItem* fetched, int httpStatus) {
    // Any status but 401 skips the look-up and gives 0.
    const ServerEntry entry = httpStatus == 401 ? serverEntryOf(tree, fetched) : ServerEntry{};
    return entry.system != nullptr ? logoutExpired(tree, entry) : 0;
}
