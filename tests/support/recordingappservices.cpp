/*
 * Stands in for the program's app services in tests. Most calls are added to calls as their name,
 * with the argument in parentheses when there is one. Each call is then sent on to m_program or
 * answered from a public field, as passesThrough says. Optional hooks (onRestore,
 * onRunActionScript, onPaneCommand, onPreferencesPanel) run before the call or in its place.
 * Optional fields (dispatchResult, floatingBrowsers, progressActive) override a result when set.
 * GridDataReady, TreeDataReady, RefreshItemKeepSelection, ShowDialog, ShowOptions and
 * CancelProgress are neither recorded nor gated, and always go to the program.
 */
#include "support/recordingappservices.h"

#include <QDialog>

// An empty argument drops the parentheses: AddRootItem with Net records AddRootItem(Net), and with
// an empty label just AddRootItem.
void RecordingAppServices::record(const char16_t* name, const QString& argument) {
    calls << (argument.isEmpty() ? QString::fromUtf16(name)
                                 : QString::fromUtf16(name) + u'(' + argument + u')');
}

void RecordingAppServices::AddRootItem(const QString& label) {
    record(u"AddRootItem", label);
    if (passesThrough) {
        m_program.AddRootItem(label);
    }
}

bool RecordingAppServices::RestoreWorldView() {
    record(u"RestoreWorldView");
    // The hook runs before the result is chosen, so it can change restores or the program's state
    // first.
    if (onRestore) {
        onRestore();
    }
    return passesThrough ? m_program.RestoreWorldView() : restores;
}

bool RecordingAppServices::OpenWorldView(const QString& path) {
    record(u"OpenWorldView", path);
    // Without pass-through, opening always reports success.
    return passesThrough ? m_program.OpenWorldView(path) : true;
}

// Recorded as the open of the path: the same World View, read already.
bool RecordingAppServices::OpenWorldViewBytes(const QString& path, QByteArray bytes) {
    record(u"OpenWorldView", path);
    return passesThrough ? m_program.OpenWorldViewBytes(path, std::move(bytes)) : true;
}

void RecordingAppServices::NewWorldView() {
    record(u"NewWorldView");
    if (passesThrough) {
        m_program.NewWorldView();
    }
}

void RecordingAppServices::AskSaveWorldViewOnExit() {
    record(u"AskSaveWorldViewOnExit");
    if (passesThrough) {
        m_program.AskSaveWorldViewOnExit();
    }
}

bool RecordingAppServices::ShowCurl(const QString& locator) {
    record(u"ShowCurl", locator);
    return passesThrough ? m_program.ShowCurl(locator) : rendersCurl;
}

bool RecordingAppServices::RunActionScript(const QString& path) {
    // The hook runs before the record, so calls does not list this run yet when it runs.
    if (onRunActionScript) {
        onRunActionScript(path);
    }
    record(u"RunActionScript", path);
    return passesThrough ? m_program.RunActionScript(path) : true;
}

// Recorded as the run of the path: the same script, read already.
bool RecordingAppServices::RunActionScriptBytes(const QString& path, const QByteArray& bytes) {
    if (onRunActionScript) {
        onRunActionScript(path);
    }
    record(u"RunActionScript", path);
    return passesThrough ? m_program.RunActionScriptBytes(path, bytes) : true;
}

int RecordingAppServices::DispatchCurl(const QString& action) {
    // Every action is listed, whether or not it is sent on.
    dispatched << action;
    // When dispatchResult is set, it answers in place of the program even with passesThrough on.
    return dispatchResult ? *dispatchResult : m_program.DispatchCurl(action);
}

QString RecordingAppServices::SelectedItemFullCurl() {
    return passesThrough ? m_program.SelectedItemFullCurl() : fullCurl;
}

bool RecordingAppServices::SelectedItemHasBrowserPart() {
    // Without pass-through this is always false, since no field stands in for it.
    return passesThrough && m_program.SelectedItemHasBrowserPart();
}

quint64 RecordingAppServices::SelectedServerId() {
    return passesThrough ? m_program.SelectedServerId() : serverId;
}

bool RecordingAppServices::HasSelectedItem() {
    return passesThrough ? m_program.HasSelectedItem() : hasSelectedItem;
}

QString RecordingAppServices::SelectedServerBaseURL() {
    return passesThrough ? m_program.SelectedServerBaseURL() : baseUrl;
}

int RecordingAppServices::RefreshItemKeepSelection(const void* item, bool collapse) {
    return m_program.RefreshItemKeepSelection(item, collapse);
}

void RecordingAppServices::GridDataReady(quint16 requesterId, CNamedPipe clientEnd) {
    m_program.GridDataReady(requesterId, std::move(clientEnd));
}

void RecordingAppServices::TreeDataReady(quint16 requesterId, CNamedPipe clientEnd) {
    m_program.TreeDataReady(requesterId, std::move(clientEnd));
}

void RecordingAppServices::LogoutAllServers() {
    record(u"LogoutAllServers");
    if (passesThrough) {
        m_program.LogoutAllServers();
    }
}

void RecordingAppServices::LoginAllMatching(const QString& text) {
    record(u"LoginAllMatching", text);
    if (passesThrough) {
        m_program.LoginAllMatching(text);
    }
}

void RecordingAppServices::SaveColumnPreferences() {
    record(u"SaveColumnPreferences");
    if (passesThrough) {
        m_program.SaveColumnPreferences();
    }
}

void RecordingAppServices::SaveRebarLayout() {
    record(u"SaveRebarLayout");
    // Recorded, yet sent to the program even without pass-through.
    m_program.SaveRebarLayout();
}

void RecordingAppServices::NextPane() {
    record(u"NextPane");
    if (passesThrough) {
        m_program.NextPane();
    }
}

void RecordingAppServices::TreePaneCommand(int commandId) {
    // With the hook set, the program never sees the command.
    if (onPaneCommand) {
        onPaneCommand(commandId);
    } else {
        m_program.TreePaneCommand(commandId);
    }
}

void RecordingAppServices::ShowDialog(int commandId) {
    m_program.ShowDialog(commandId);
}

void RecordingAppServices::ShowOptions(int startPage) {
    m_program.ShowOptions(startPage);
}

bool RecordingAppServices::HideFirstVisibleFloatingBrowser() {
    // Unset, the program answers. Set, it counts down the browsers the test pretends are shown:
    // with 2, two calls return true and the third false.
    if (!floatingBrowsers) {
        return m_program.HideFirstVisibleFloatingBrowser();
    }
    if (*floatingBrowsers == 0) {
        return false;
    }
    --*floatingBrowsers;
    return true;
}

void RecordingAppServices::ShowPreferencesPanel() {
    if (onPreferencesPanel) {
        onPreferencesPanel();
    } else {
        m_program.ShowPreferencesPanel();
    }
}

int RecordingAppServices::ReDiscover(const QString& requestUrl, const QString& resultsUrl) {
    record(u"ReDiscover", requestUrl + u' ' + resultsUrl);
    // Without pass-through, the discovery dialog counts as rejected.
    return passesThrough ? m_program.ReDiscover(requestUrl, resultsUrl) : QDialog::Rejected;
}

bool RecordingAppServices::IsProgressActive() {
    // progressActive overrides the program only while it holds a value.
    return progressActive ? *progressActive : m_program.IsProgressActive();
}

void RecordingAppServices::CancelProgress() {
    m_program.CancelProgress();
}
