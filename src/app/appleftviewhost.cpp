/*
 * Implements the World View pane's host by routing its requests to the application object, the
 * main frame and the frame's views, grid and panels. Any link in that chain may be missing. Most
 * methods therefore check each step for null and fall back to a neutral answer: 0, false, null or
 * an empty value. The anonymous-namespace helper loginPanel is the single lookup shared by the two
 * login-panel methods.
 */
#include "app/appleftviewhost.h"

#include "app/actionrunner.h"
#include "app/actions.h"
#include "app/actionwindows.h"
#include "app/theapp.h"
#include "frame/dialogview.h"
#include "frame/folderproperties.h"
#include "frame/logindialog.h"
#include "frame/mainframe.h"
#include "frame/myview.h"
#include "grid/mygrid.h"
#include "server/mysystem.h"

namespace {

// Walks from the frame to its view and then to the view's panel, stopping at the first null.
// qobject_cast also yields null when the panel shown is not a login dialog.
CLoginDialog* loginPanel(const CTheApp& app) {
    const CMainFrame* frame = app.MainFrame();
    const CMyView* view = frame != nullptr ? frame->GetMyView() : nullptr;
    return view != nullptr ? qobject_cast<CLoginDialog*>(view->Panel()) : nullptr;
}

}  // namespace

bool CAppLeftViewHost::IsAppUp() const {
    // While the application is restoring, it does not count as up even if IsUp is true.
    return m_app.IsUp() && !m_app.IsRestoring();
}

bool CAppLeftViewHost::IsAborting() const {
    return m_app.IsAbortingWorker();
}

bool CAppLeftViewHost::OnAbortedThread() const {
    return m_app.IsAbortedThread();
}

void CAppLeftViewHost::AbortActions() {
    m_app.Actions().Abort();
}

void CAppLeftViewHost::StopRunningWork() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->OnStop();
    }
}

void CAppLeftViewHost::SendCommand(int commandId) {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->OnCommand(commandId);
    }
}

int CAppLeftViewHost::RebuildRHS() {
    CMainFrame* frame = m_app.MainFrame();
    // Without a main frame the result is 0, the same value a failed rebuild would give.
    return frame != nullptr ? frame->RebuildRHS() : 0;
}

bool CAppLeftViewHost::InContextHelpMode() const {
    return m_app.InContextHelpMode();
}

void CAppLeftViewHost::LaunchHelp(const QString& url) {
    m_app.ActionWindows().LaunchHelp(url);
}

int CAppLeftViewHost::RefreshItemKeepSelection(QTreeWidgetItem* item, bool collapse) {
    return m_app.RefreshItemKeepSelection(item, collapse);
}

CMenuGridRows* CAppLeftViewHost::MainGrid() {
    const CMainFrame* frame = m_app.MainFrame();
    return frame != nullptr ? frame->GetGrid() : nullptr;
}

bool CAppLeftViewHost::IsLoginPanelShown() {
    const CLoginDialog* panel = loginPanel(m_app);
    return panel != nullptr && panel->isVisible();
}

void CAppLeftViewHost::RunLoginPanelOK() {
    if (CLoginDialog* panel = loginPanel(m_app)) {
        panel->OnOK();
    }
}

bool CAppLeftViewHost::AskObjectName(bool folder, QString& name) {
    // The folder flag selects the dialog's mode, 1 or 0. The name is filled only when DoModal
    // returns 1. Any other result leaves the name untouched and returns false.
    CFolderProperties dialog(m_app.MainFrame(), folder ? 1 : 0);
    if (dialog.DoModal() != 1) {
        return false;
    }
    name = dialog.GetName();
    return true;
}

int CAppLeftViewHost::PostToServices(const QString& query) {
    // Without a selected server the result is 0. Otherwise the result is 1 only when FetchData on
    // the "/cmi/Services" path succeeds with the query.
    CMySystem* system = m_app.GetSystem(nullptr);
    if (system == nullptr) {
        return 0;
    }
    return system->FetchData(QStringLiteral("/cmi/Services"), query, false) ? 1 : 0;
}

bool CAppLeftViewHost::SaveWorldView() {
    return m_app.WorldViewFile().SaveWorldView(false) != 0;
}

void CAppLeftViewHost::SavePreferences() {
    m_app.Prefs().SavePrefs(1);
}

QString CAppLeftViewHost::ModulePath() const {
    return m_app.ModulePath();
}

bool CAppLeftViewHost::IsContextDebugging() const {
    // A missing "ContextDebugging" preference reads as 0, meaning off. Any nonzero value turns it
    // on.
    return m_app.Prefs().GetInt(QStringLiteral("ContextDebugging"), 0) != 0;
}

void CAppLeftViewHost::TranslateMenu(QWidget* menu) {
    // Without an active language pack, the menu is left exactly as it was built.
    if (m_app.IsLanguagePackActive()) {
        m_app.LangPack().TranslateMenu(menu);
    }
}

void CAppLeftViewHost::RunActions(const KPROPS& actions, int context) {
    // The context is narrowed to char16_t, so only its low 16 bits reach the runner. For example,
    // 65537 arrives as 1.
    m_app.Runner().RunActions(actions, static_cast<char16_t>(context));
}

QString CAppLeftViewHost::GridDragType() const {
    const CMainFrame* frame = m_app.MainFrame();
    const CMyGrid* grid = frame != nullptr ? frame->GetGrid() : nullptr;
    // An empty string when there is no main frame or no grid.
    return grid != nullptr ? grid->GetDragType() : QString();
}

bool CAppLeftViewHost::AskToSaveChanges() {
    // The question is Yes or No: either answer lets the drop go on.
    m_app.WorldViewFile().AskToSaveChanges();
    return true;
}

QList<CShownTab> CAppLeftViewHost::TabsShownFor(const CMyItem& record) const {
    const CMainFrame* frame = m_app.MainFrame();
    const CDialogView* view = frame != nullptr ? frame->GetDialogView() : nullptr;
    const CTabs* tabs = view != nullptr ? view->Tabs() : nullptr;
    // If the frame, the dialog view or its tabs are missing, the result is an empty list.
    return tabs != nullptr ? tabs->TabsOf(record) : QList<CShownTab>();
}
