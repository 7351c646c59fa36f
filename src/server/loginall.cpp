#include "server/loginall.h"

#include "framework/eventpump.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "net/wireservices.h"
#include "server/mysystemsite.h"
#include "settings/preferences.h"
#include "tree/mytree.h"
#include "tree/treenode.h"
#include "ui/popuptype.h"

#include <QEventLoop>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

bool isServerEntry(const QTreeWidgetItem* item) {
    return CTreeNode::KindOf(item) == kKindSystem;
}

bool smartCardMode() {
    const CPreferences* prefs = MySystemSite().Preferences();
    return prefs != nullptr && prefs->GetInt(QStringLiteral("SCAuthentication"), 1) != 0;
}

// Whether the server entry's label or host holds the text; every entry
// does an empty text. Read where the entry holds them: only the entries
// logged in have their records made.
bool loginAllMatches(const QTreeWidgetItem* item, const QString& text) {
    const CTreeNode* node = CTreeNode::NodeOf(item);
    return text.isEmpty() || node->label().contains(text) || node->host().contains(text);
}

void collectMatching(const QString& text, QTreeWidgetItem* item,
                     std::vector<QTreeWidgetItem*>& found) {
    if (isServerEntry(item)) {
        if (loginAllMatches(item, text)) {
            found.push_back(item);
        }
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        collectMatching(text, item->child(i), found);
    }
}

// The matching servers in the item's subtree (null: the first root item's),
// depth first.
std::vector<QTreeWidgetItem*> matchingSystems(CMyTree& tree, const QString& text,
                                              QTreeWidgetItem* item) {
    std::vector<QTreeWidgetItem*> found;
    if (item == nullptr) {
        item = tree.GetRootItem();
    }
    if (item != nullptr) {
        collectMatching(text, item, found);
    }
    return found;
}

}  // namespace

CLoginAll::CLoginAll(CMyTree& tree, CLoginProgress& progress)
    : m_tree(tree), m_progress(progress) {}

CLoginAll::~CLoginAll() = default;

int CLoginAll::CountMatchingSystems(CMyTree& tree, const QString& text, QTreeWidgetItem* item) {
    return static_cast<int>(matchingSystems(tree, text, item).size());
}

void CLoginAll::LoginAllMatching(const QString& text, const QString& defaultUser,
                                 const QString& defaultPassword) {
    const CWireBusy busy;
    m_defaultUser = defaultUser;
    m_defaultPassword = defaultPassword;
    m_failures.clear();
    m_attempted = 0;
    std::vector<CServerHandle> entries;
    for (QTreeWidgetItem* item : matchingSystems(m_tree, text, nullptr)) {
        entries.emplace_back(m_tree, item);
    }
    QString title = QStringLiteral("Logging into all systems ");
    if (!text.isEmpty()) {
        title += QStringLiteral("matching '") + text + QStringLiteral("' ...");
    }
    m_progress.Start(title, static_cast<int>(entries.size()));
    MySystemSite().SetStatusText(title);
    WireServices().ClearCancelFlag();
    for (const CServerHandle& entry : entries) {
        if (m_progress.IsCancelled()) {
            break;
        }
        WireServices().PumpMessages();
        handleServer(entry);
    }
    if (m_progress.IsCancelled()) {
        m_waiting.clear();  // Cancel starts no more
    }
    startMore();
    // A pump of the program's own: what leaves the World View meanwhile,
    // a server entry whose login is under way among it, waits to be freed
    // until this caller, and the one who started the logins, have returned.
    while (m_inFlight > 0) {
        PumpEvents(QEventLoop::WaitForMoreEvents);
        if (m_progress.IsCancelled()) {
            m_waiting.clear();
        }
    }
    if (!m_failures.isEmpty()) {
        const QString summary =
            kFormat(u"%d of %d logins failed:\n", m_failures.size(), m_attempted) +
            m_failures.join(u'\n');
        say(summary);
        kWarningLog(u"%s", summary);
        WireServices().PopupMessage(summary, kPopupWarning);
    }
    m_progress.End();
}

void CLoginAll::handleServer(const CServerHandle& entry) {
    QTreeWidgetItem* item = entry.Item(m_tree);
    if (item == nullptr) {
        return;  // it left the World View meanwhile
    }
    const QString label = m_tree.GetMyItem(item)->GetLabel();
    m_tree.EnsureVisible(item);
    m_tree.Expand(item, false);
    m_progress.Step();
    if (entry.Item(m_tree) == nullptr) {
        return;
    }
    const CMySystem* system = entry.System();
    if (system->LoggedIn) {
        say(QStringLiteral("Already logged in: ") + label);
        return;
    }
    if (system->WebPort != kHttpPort && system->WebPort != kHttpsPort) {
        say(QStringLiteral("Skipped: ") + label);
        return;
    }
    if (smartCardMode() && system->Protocol == u"https") {
        // The PIN and the certificate are asked for in dialogs of their own.
        const bool prepared = MySystemSite().PrepareSmartCardLogin(*entry.System());
        if (entry.Item(m_tree) == nullptr) {
            return;
        }
        if (!prepared) {
            m_failures << label + QStringLiteral(": no smart-card certificate");
            say(QStringLiteral("Logging in: ") + label + QStringLiteral("  (failed)"));
            return;
        }
    }
    CMySystem& server = *entry.System();
    if (server.User.isEmpty()) {
        server.User = m_defaultUser;
    }
    if (server.Password.isEmpty()) {
        server.Password = m_defaultPassword;
    }
    m_waiting.push_back({entry, label});
    startMore();
}

void CLoginAll::say(const QString& text) {
    m_progress.SetActionText(text);
    MySystemSite().SetStatusText(text);
}

void CLoginAll::startMore() {
    while (m_inFlight < kMostAtOnce && !m_waiting.empty() && !m_progress.IsCancelled()) {
        const Pending pending = m_waiting.front();
        m_waiting.pop_front();
        ++m_attempted;
        ++m_inFlight;
        m_peakInFlight = std::max(m_peakInFlight, m_inFlight);
        say(QStringLiteral("Logging in: ") + pending.label);
        QTreeWidgetItem* item = pending.entry.Item(m_tree);
        if (item == nullptr) {
            // It left the World View while it waited for its turn.
            --m_attempted;
            --m_inFlight;
            continue;
        }
        const CLoginRequest request = pending.entry.System()->BeginLogin(&m_tree, item);
        m_sender.Send(request, [this, pending, request](const CLoginResult& result) {
            finish(pending, request, result);
        });
    }
}

void CLoginAll::finish(const Pending& pending, const CLoginRequest& request,
                       const CLoginResult& result) {
    --m_inFlight;
    // A server that left the World View while its login waited, or while
    // its tree was shown, is told nothing and failed nothing.
    if (QTreeWidgetItem* item = pending.entry.Item(m_tree)) {
        QString error;
        const int loggedIn =
            pending.entry.System()->FinishLogin(request, result, error, &m_tree, item, false);
        if ((item = pending.entry.Item(m_tree)) != nullptr) {
            m_tree.Expand(item, false);
            if (loggedIn == 0) {
                if (error.isEmpty()) {
                    error = QStringLiteral("A connection with the server could not be established");
                }
                m_failures << pending.label + QStringLiteral(": ") + error;
                say(QStringLiteral("Logging in: ") + pending.label + QStringLiteral("  (failed)"));
            }
        }
    }
    startMore();
}
