/*
 * Carries out each application service by forwarding to the parts reached through the one CTheApp
 * it holds: the World View file, the tree, the action runner, the main frame with its grid, panes
 * and rebar, and the progress bars. Calls that act on the main frame, the grid, a pane or the
 * selected system first check that it exists, and otherwise do nothing or return false, an empty
 * string or zero. Integer results from those parts become bools by comparison with zero. Logging
 * in to every server reports through a local progress adapter, and dialogs are built on the stack
 * and run with exec, so those calls return only once the dialog closes.
 */
#include "app/theappservices.h"

#include "app/actiondialog.h"
#include "app/actionrunner.h"
#include "app/appoptionssite.h"
#include "app/apprediscoversite.h"
#include "app/theapp.h"
#include "dialogs/optionsdialog.h"
#include "dialogs/progressbar.h"
#include "dialogs/rediscoverdialog.h"
#include "dialogs/splashabout.h"
#include "frame/iebar.h"
#include "frame/mainframe.h"
#include "frame/qvxrebar.h"
#include "framework/klog.h"
#include "grid/gridrequesters.h"
#include "grid/mygrid.h"
#include "server/loginall.h"
#include "server/mysystem.h"
#include "tree/leftview.h"

#include <QPointer>

#include <memory>

void CTheAppServices::AddRootItem(const QString& label) {
    m_app.Tree().AddRootItem(label);
}

bool CTheAppServices::RestoreWorldView() {
    return m_app.WorldViewFile().RestoreWorldView() != 0;
}

bool CTheAppServices::OpenWorldView(const QString& path) {
    return m_app.WorldViewFile().OpenWorldView(path) != 0;
}

bool CTheAppServices::OpenWorldViewBytes(const QString& path, QByteArray bytes) {
    return m_app.WorldViewFile().OpenWorldViewBytes(path, std::move(bytes)) != 0;
}

void CTheAppServices::NewWorldView() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->NewWorldView();
    }
}

void CTheAppServices::AskSaveWorldViewOnExit() {
    CWorldViewFile& worldView = m_app.WorldViewFile();
    // Dismissed boxes mean nobody is there to answer: the changes are kept
    // aside rather than lost or written over the user's file unasked.
    if (m_app.Popups().IsDismissed()) {
        worldView.KeepChangesForRecovery();
    } else {
        worldView.AskToSaveChanges();
    }
}

bool CTheAppServices::ShowCurl(const QString& locator) {
    CMainFrame* frame = m_app.MainFrame();
    // With no main frame the locator is never tried and the answer is false.
    return frame != nullptr && frame->ShowCurl(locator, false) != 0;
}

bool CTheAppServices::RunActionScript(const QString& path) {
    return m_app.Runner().RunActionScript(path);
}

bool CTheAppServices::RunActionScriptBytes(const QString& path, const QByteArray& bytes) {
    return m_app.Runner().RunActionScriptBytes(path, bytes);
}

int CTheAppServices::DispatchCurl(const QString& action) {
    return m_app.DispatchCurl(action);
}

QString CTheAppServices::SelectedItemFullCurl() {
    CMyTree& tree = m_app.Tree();
    QTreeWidgetItem* selected = tree.GetSelectedItem();
    return selected != nullptr ? tree.GetFullCurl(selected) : QString();
}

bool CTheAppServices::SelectedItemHasBrowserPart() {
    CMyTree& tree = m_app.Tree();
    QTreeWidgetItem* selected = tree.GetSelectedItem();
    const CMyItem* record = selected != nullptr ? tree.GetMyItem(selected) : nullptr;
    // True only when there is a selection, the tree has a record for it, and that record's
    // PanelParts has the kPanelBrowser bit set.
    return record != nullptr && (record->PanelParts & kPanelBrowser) != 0;
}

quint64 CTheAppServices::SelectedServerId() {
    const CMySystem* system = m_app.GetSystem(nullptr);
    // Zero is returned when GetSystem(nullptr) finds no system.
    return system != nullptr ? system->GetServerId() : 0;
}

bool CTheAppServices::HasSelectedItem() {
    return m_app.Tree().GetSelectedItem() != nullptr;
}

QString CTheAppServices::SelectedServerBaseURL() {
    const CMySystem* system = m_app.GetSystem(nullptr);
    return system != nullptr ? system->GetBaseURL(false) : QString();
}

void CTheAppServices::GridDataReady(quint16 requesterId, CNamedPipe clientEnd) {
    RouteGridData(requesterId, std::move(clientEnd));
}

// The requester id is ignored here: tree replies all go to the main frame, and nothing reads the
// pipe when there is none.
void CTheAppServices::TreeDataReady(quint16, CNamedPipe clientEnd) {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->ReadTreeReply(std::move(clientEnd));
    }
}

// Returns 0, doing nothing, while the tree is building or when the item has no record or its
// record has no content; otherwise reselects the item, which reloads the grid, and returns 1.
int CTheAppServices::RefreshItemKeepSelection(const void* which, bool collapse) {
    CMyTree& tree = m_app.Tree();
    if (tree.IsBuilding()) {
        return 0;
    }
    // The opaque pointer must be a QTreeWidgetItem or null; null falls back to the current
    // selection.
    auto* item = const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(which));
    item = item != nullptr ? item : tree.GetSelectedItem();
    const CMyItem* record = tree.GetMyItem(item);
    if (record == nullptr || !record->HasContent()) {
        return 0;
    }
    // System items keep their children; any other item, when collapse is asked, is closed and its
    // children deleted before it is selected again.
    if (collapse && record->ItemType != kKindSystem) {
        tree.CollapseItem(item);
        tree.DeleteChildren(item);
    }
    const CMainFrame* frame = m_app.MainFrame();
    // The selection runs the window's events.
    const QPointer<CMyGrid> grid = frame != nullptr ? frame->GetGrid() : nullptr;
    const QString keys =
        grid != nullptr ? grid->GetSelectedRowsByColProp(QStringLiteral("[PKEY]"), -1,
                                                         QStringLiteral(","), QStringLiteral("@"))
                        : QString();
    // The grid loads after the selection returns: its rows are chosen again
    // when the load ends.
    if (grid != nullptr && !keys.isEmpty()) {
        grid->SetReselectAfterLoad(true, keys);
    }
    // A zero from SelectItem is taken to mean no load follows, so the pending reselect is
    // withdrawn rather than left for a later, unrelated load.
    if (tree.SelectItem(item, true) == 0 && grid != nullptr) {
        grid->SetReselectAfterLoad(false);
    }
    // 1 is returned whether or not the selection succeeded.
    return 1;
}

void CTheAppServices::LogoutAllServers() {
    m_app.Tree().LogoutAll(nullptr);
}

namespace {

// The login to every server shows its progress in a progress dialog over the
// main window; its Cancel or Stop (the global cancel flag) cancels the run.
class CLoginAllProgress : public CLoginProgress {
public:
    explicit CLoginAllProgress(CTheApp& app) : m_app(app) {}

    // Each Start makes a new bar parented to the main frame, replacing and destroying any earlier
    // one.
    void Start(const QString& title, int estimate) override {
        m_bar = std::make_unique<CProgressBar>(m_app.ProgressSite(), m_app.MainFrame());
        m_bar->Start(title, QString(), estimate, true, nullptr);
    }
    // Before Start and after End the bar is null, so steps and action text are dropped.
    void Step() override {
        if (m_bar != nullptr) {
            m_bar->Step(qint64{1});
        }
    }
    void SetActionText(const QString& text) override {
        if (m_bar != nullptr) {
            m_bar->SetAction(text);
        }
    }
    bool IsCancelled() override {
        // Either the bar's own cancel or a nonzero application cancel flag ends the run.
        return (m_bar != nullptr && m_bar->IsCancelled()) || m_app.CancelFlag() != 0;
    }
    // Destroying the bar here removes the dialog; later calls see a null bar.
    void End() override { m_bar.reset(); }

private:
    CTheApp& m_app;
    std::unique_ptr<CProgressBar> m_bar;
};

}  // namespace

void CTheAppServices::LoginAllMatching(const QString& text) {
    // The adapter lives on the stack for the whole run, so its bar is gone once the run returns
    // even if End was never called.
    CLoginAllProgress progress(m_app);
    CLoginAll run(m_app.Tree(), progress);
    run.LoginAllMatching(text, CLoginAll::DefaultUser(), CLoginAll::DefaultPassword());
}

void CTheAppServices::SaveColumnPreferences() {
    const CMainFrame* frame = m_app.MainFrame();
    if (CMyGrid* grid = frame != nullptr ? frame->GetGrid() : nullptr) {
        grid->SaveColumnPrefs();
    }
}

void CTheAppServices::SaveRebarLayout() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->ReBar().SaveBandLayout();
    }
}

void CTheAppServices::NextPane() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->FocusNextPane(frame->GetFocusPane());
    }
}

void CTheAppServices::TreePaneCommand(int commandId) {
    const CMainFrame* frame = m_app.MainFrame();
    if (CLeftView* pane = frame != nullptr ? frame->GetLeftView() : nullptr) {
        pane->OnCommand(commandId);
    }
}

void CTheAppServices::ShowDialog(int commandId) {
    switch (commandId) {
        case kAboutCommand:
            // The splash mode is set to 0 before the splash is shown.
            CSplashAbout::SetSplashMode(0);
            CSplashAbout::ShowSplashAbout(m_app.MainFrame());
            return;
        case kOptionsCommand:
            // Options opens on the page the dialog keeps as stored.
            ShowOptions(COptionsDialog::kStoredPage);
            return;
        case kActionScriptCommand: {
            CActionDialog dialog(m_app, m_app.MainFrame());
            dialog.exec();
            return;
        }
        default:
            // The main frame routes only the three commands above here.
            kWarningLog(u"ShowDialog(%d): no dialog for this command: a wiring fault.\n",
                        commandId);
    }
}

void CTheAppServices::ShowOptions(int startPage) {
    CAppOptionsSite site(m_app);
    COptionsDialog dialog(site, m_app.MainFrame(), startPage);
    dialog.exec();
}

bool CTheAppServices::HideFirstVisibleFloatingBrowser() {
    IEBar_Manager* bars = m_app.FloatingBars();
    // False when there is no floating-bar manager or it reports nothing it could hide.
    return bars != nullptr && bars->HideFirstVisible() != 0;
}

void CTheAppServices::ShowPreferencesPanel() {
    CMySystem* system = m_app.GetSystem(nullptr);
    // Style sheets come from a server, so without a selected system only an error box appears.
    if (system == nullptr) {
        m_app.ErrorBox(QStringLiteral(
            "Cannot show INI parms: need to be attached to a server (for style sheets)."));
        return;
    }
    m_app.ShowProperties(system, m_app.Prefs().Settings(), false,
                         QStringLiteral("Current Preferences (in memory):"));
}

int CTheAppServices::ReDiscover(const QString& requestUrl, const QString& resultsUrl) {
    CAppReDiscoverSite site(m_app);
    CReDiscoverDialog dialog(requestUrl, resultsUrl, site, m_app.MainFrame());
    // The dialog's exec result is passed back unchanged.
    return dialog.exec();
}

bool CTheAppServices::IsProgressActive() {
    const CProgressBar* bar = m_app.ProgressBar();
    // Only the Running state counts; a bar that exists in any other state is not active.
    return bar != nullptr && bar->GetState() == CProgressBar::Running;
}

void CTheAppServices::CancelProgress() {
    if (CProgressBar* bar = m_app.ProgressBar()) {
        // Cancelling goes through the same handler as the bar's Cancel button.
        bar->OnCancelButton();
    }
}
