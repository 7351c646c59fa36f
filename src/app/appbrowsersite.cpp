/*
 * Answers the program's browsers from the application's state: the World View's server entries,
 * their logins and credentials, the main window's browser row and grid, and the selected server's
 * process list. Servers are matched to a page by walking the tree for system entries whose scheme,
 * host and port equal the URL's. A 401 from a known server logs out that server alone.
 */
#include "app/appbrowsersite.h"

#include "app/actioninterpreter.h"
#include "app/actionwindows.h"
#include "app/theapp.h"
#include "frame/mainframe.h"
#include "framework/klog.h"
#include "server/mysystem.h"
#include "tree/treenode.h"

#include <QUrl>

namespace {

// Only "https" in any case gives 443; "http" and every other scheme give 80.
int defaultPort(const QString& scheme) {
    return scheme.compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool serverAt(const ServerSettingsView& server, const QUrl& url) {
    return url.scheme().compare(server.protocol, Qt::CaseInsensitive) == 0 &&
           url.host().compare(server.host, Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(url.scheme())) == server.port;
}

}  // namespace

bool CAppBrowserSite::IsUp() const {
    return m_app.IsUp();
}

bool CAppBrowserSite::IsPageSubmitGuarded() const {
    return m_app.Interpreter().IsPageSubmitGuarded();
}

// Walks the tree depth first from the root with an explicit stack; the first matching entry in
// that order wins.
QTreeWidgetItem* CAppBrowserSite::findServerItem(const QUrl& url, bool loggedInOnly) const {
    CMyTree& tree = m_app.Tree();
    std::vector<QTreeWidgetItem*> pending;
    if (QTreeWidgetItem* root = tree.GetRootItem()) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        // Read where each entry holds it: a page's question makes no
        // record, and an entry whose record was never made never logged in.
        const CTreeNode* node = CTreeNode::NodeOf(item);
        if (node != nullptr && node->kind() == kKindSystem) {
            const auto* system = dynamic_cast<const CMySystem*>(ConnectionOf(node->madeRecord()));
            if ((!loggedInOnly || (system != nullptr && system->LoggedIn)) &&
                serverAt(*node->server(), url)) {
                return item;
            }
            // A system entry's children are never searched.
            continue;
        }
        for (int i = 0; i < item->childCount(); ++i) {
            pending.push_back(item->child(i));
        }
    }
    return nullptr;
}

bool CAppBrowserSite::IsLoggedInServer(const QUrl& url) const {
    return findServerItem(url, true) != nullptr;
}

// False when no logged-in entry matches or the entry's system is not a CMySystem; the outputs are
// then left unchanged.
bool CAppBrowserSite::CredentialsFor(const QUrl& url, QString& user, QString& password) {
    QTreeWidgetItem* item = findServerItem(url, true);
    const auto* system =
        item != nullptr ? dynamic_cast<const CMySystem*>(m_app.Tree().GetSystem(item)) : nullptr;
    if (system == nullptr) {
        return false;
    }
    user = system->User;
    password = system->Password;
    return true;
}

void CAppBrowserSite::OnUnauthorized(const QUrl& url) {
    kDebugLog(u"Browser page answered 401: %s\n", url.toString(QUrl::RemoveUserInfo));
    CMyTree& tree = m_app.Tree();
    // Any matching entry, logged in or not, so an expired login is found too.
    QTreeWidgetItem* item = findServerItem(url, false);
    auto* system = item != nullptr ? dynamic_cast<CMySystem*>(tree.GetSystem(item)) : nullptr;
    if (system == nullptr) {
        // A page of no known server: the selected one, as before.
        LogoutIfUnauthorized(tree, 401);
        return;
    }
    system->LoginExpired = true;
    system->Logout(&tree, item);
}

bool CAppBrowserSite::IsBrowserRowShown() {
    CMainFrame* frame = m_app.MainFrame();
    return frame != nullptr && frame->RightSplitter().IsRowVisible(CMainFrame::kBrowserRow);
}

void CAppBrowserSite::DropEmptyLastGridRow() {
    CActionWindows& windows = m_app.ActionWindows();
    if (windows.GridIsLastRowEmpty()) {
        windows.GridDeleteLastRow();
    }
}

// An empty handle unless the selected entry's server info contains "win32", in any case.
CServerHandle CAppBrowserSite::PageServer() {
    const CMyTree& tree = m_app.Tree();
    QTreeWidgetItem* item = tree.FindSystemItem(tree.GetSelectedItem());
    const CServerHandle server(tree, item);
    const CMySystem* system = server.System();
    return system != nullptr && system->GetServerInfo().contains(u"win32", Qt::CaseInsensitive)
               ? server
               : CServerHandle();
}

// The pid is recorded only while the handle still resolves to an entry in the tree; otherwise it
// is dropped.
void CAppBrowserSite::AddServerPid(const CServerHandle& server, const void* owner, quint32 pid) {
    if (server.Item(m_app.Tree()) != nullptr) {
        server.System()->GetServerProcesses().AddPid(owner, pid);
    }
}

bool CAppBrowserSite::IsLanguagePackActive() {
    return m_app.IsLanguagePackActive();
}

void CAppBrowserSite::PumpMessages() {
    m_app.PumpMessages(false);
}

QWidget* CAppBrowserSite::MainWindow() {
    return m_app.MainFrame();
}
