/*
 * Implements the main frame's site by forwarding each of the frame's requests to the application
 * object or to one of its parts: services, history, action queue, network dispatcher, progress bar
 * and action windows. Most methods are single forwards that add no state of their own. The three
 * Stop steps (RaiseCancelFlag, CancelServerProcesses, CancelProgress) all call NoteStop on the
 * action queue before they cancel anything. StatusBarProgress is the only method with a fallback:
 * it returns a member progress object while the application has no progress bar.
 */
#include "app/appframesite.h"

#include "app/actions.h"
#include "app/actionwindows.h"
#include "app/appaboutsite.h"
#include "app/history.h"
#include "app/theapp.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/progressbar.h"
#include "frame/mainframe.h"
#include "server/mysystem.h"

CPreferences& CAppFrameSite::Prefs() {
    return m_app.Prefs();
}

CMyTree& CAppFrameSite::Tree() {
    return m_app.Tree();
}

CPanelFactory& CAppFrameSite::Panels() {
    return m_app.Panels();
}

CWorldViewFile& CAppFrameSite::WorldViewFile() {
    return m_app.WorldViewFile();
}

void CAppFrameSite::RunActionScript(const QString& path) {
    m_app.RunActionScript(path);
}

int CAppFrameSite::DispatchCurl(const QString& action) {
    return m_app.Services().DispatchCurl(action);
}

bool CAppFrameSite::HasSelectedItem() {
    return m_app.Services().HasSelectedItem();
}

QString CAppFrameSite::SelectedServerBaseURL() {
    return m_app.Services().SelectedServerBaseURL();
}

bool CAppFrameSite::SelectedItemHasBrowserPart() {
    return m_app.Services().SelectedItemHasBrowserPart();
}

QString CAppFrameSite::SelectedItemFullCurl() {
    return m_app.Services().SelectedItemFullCurl();
}

bool CAppFrameSite::IsUp() {
    return m_app.IsUp();
}

bool CAppFrameSite::IsBusy() {
    return m_app.IsBusy(false);
}

void CAppFrameSite::ClearCancelFlag() {
    // Puts the application's cancel flag back to 0. RaiseCancelFlag adds to the flag rather than
    // setting it, so this reset is what clears it.
    m_app.SetCancelFlag(0);
}

// The frame's Stop (and its exit) steps: whichever comes first tells the
// running action, before anything is cancelled, that it is being stopped,
// so that what it then sees fail is not taken for a failure of its own.

void CAppFrameSite::RaiseCancelFlag() {
    m_app.Actions().NoteStop();
    m_app.AddToCancelFlag();
}

void CAppFrameSite::PumpMessages(bool force) {
    m_app.PumpMessages(force);
}

void CAppFrameSite::HoldUserInput(bool held) {
    m_app.HoldUserInput(held);
}

void CAppFrameSite::AddHistory(const QString& fullCurl) {
    m_app.History().AddCURL(fullCurl);
}

int CAppFrameSite::HistoryPosition() {
    return m_app.History().Cursor();
}

int CAppFrameSite::HistoryCount() {
    return m_app.History().HistoryCount();
}

int CAppFrameSite::HistoryStep(bool forward) {
    // The direction picks which history cursor move runs, and the history's own return value is
    // passed back unchanged.
    return forward ? m_app.History().GotoNextCURL() : m_app.History().GotoPreviousCURL();
}

void CAppFrameSite::AbortActions() {
    m_app.Actions().Abort();
}

void CAppFrameSite::CancelAllRequests() {
    // kAllRequesters cancels every outstanding request of the dispatcher, not only those of one
    // requester.
    m_app.Dispatcher().CancelRequest(CNetDispatcher::kAllRequesters);
}

void CAppFrameSite::CancelServerProcesses() {
    // One of Stop's steps (see RaiseCancelFlag).
    m_app.Actions().NoteStop();
    // GetSystem(nullptr) gives the selected server's system. Without one, no processes are
    // cancelled, but the stop has already been noted.
    if (CMySystem* system = m_app.GetSystem(nullptr)) {
        system->GetServerProcesses().CancelAll();
    }
}

bool CAppFrameSite::IsProgressRunning() {
    return m_app.Services().IsProgressActive();
}

bool CAppFrameSite::IsProgressCancelled() {
    const CProgressBar* bar = m_app.ProgressBar();
    // A cancelled bar is the only case that counts. When there is no progress bar, the result is
    // false.
    return bar != nullptr && bar->GetState() == CProgressBar::Cancelled;
}

void CAppFrameSite::CancelProgress() {
    // One of Stop's steps (see RaiseCancelFlag).
    m_app.Actions().NoteStop();
    // Cancels only a progress dialog that is active. The stop is noted either way.
    if (m_app.Services().IsProgressActive()) {
        m_app.Services().CancelProgress();
    }
}

CGridProgress& CAppFrameSite::StatusBarProgress() {
    CProgressBar* bar = m_app.ProgressBar();
    // Until the application has a progress bar, for example before the main frame is displayed,
    // callers get m_beforeTheFrame. The returned reference is therefore always usable. The cast
    // relies on CProgressBar being a CGridProgress.
    return bar != nullptr ? static_cast<CGridProgress&>(*bar) : m_beforeTheFrame;
}

int CAppFrameSite::RefreshItemKeepSelection(QTreeWidgetItem* item, bool collapse) {
    return m_app.RefreshItemKeepSelection(item, collapse);
}

void CAppFrameSite::LaunchHelp(const QString& url) {
    m_app.ActionWindows().LaunchHelp(url);
}

int CAppFrameSite::ShowProperties(CMySystem* system, const KPROPS& properties) {
    return m_app.ShowProperties(system, properties, false);
}

CLeftViewHost& CAppFrameSite::LeftViewHost() {
    return m_app.LeftViewHost();
}

void CAppFrameSite::TreePaneCommand(int commandId) {
    m_app.Services().TreePaneCommand(commandId);
}

void CAppFrameSite::ShowDialog(int commandId) {
    m_app.Services().ShowDialog(commandId);
}

void CAppFrameSite::ShowPreferencesPanel() {
    m_app.Services().ShowPreferencesPanel();
}

bool CAppFrameSite::HideFirstVisibleFloatingBrowser() {
    return m_app.Services().HideFirstVisibleFloatingBrowser();
}

bool CAppFrameSite::InContextHelpMode() {
    return m_app.InContextHelpMode();
}

void CAppFrameSite::SetContextHelpMode(bool on) {
    m_app.SetContextHelpMode(on);
}

void CAppFrameSite::NewServer(const QString& descriptor) {
    // A new server entry is always created under the World View tree's root item.
    m_app.ActionWindows().NewServer(m_app.Tree().GetRootItem(), descriptor);
}

void CAppFrameSite::SetUp(bool up) {
    m_app.SetUp(up);
}

void CAppFrameSite::LogoutAllServers() {
    m_app.Services().LogoutAllServers();
}

void CAppFrameSite::SaveRebarLayout() {
    m_app.Services().SaveRebarLayout();
}

void CAppFrameSite::AskSaveWorldViewOnExit() {
    m_app.Services().AskSaveWorldViewOnExit();
}

void CAppFrameSite::SaveColumnPreferences() {
    m_app.Services().SaveColumnPreferences();
}

void CAppFrameSite::ShowDeveloperAbout() {
    // The site and the dialog live on the stack. exec() blocks until the dialog closes, so both
    // outlive it.
    CAppAboutSite site(m_app);
    CAboutDialog dialog(site, m_app.MainFrame());
    dialog.exec();
}
