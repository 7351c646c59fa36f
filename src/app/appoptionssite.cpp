/*
 * Answers the options dialog's requests by forwarding them to the application object, its World
 * View tree and file, the main frame and its view, and the popups. Two methods add behaviour of
 * their own. LoadWorldView wraps the caller's callback so the tree's root item is selected once
 * the new World View is in. Refresh sends a fixed command id to the main frame.
 */
#include "app/appoptionssite.h"

#include "app/appprogressbarsite.h"
#include "app/theapp.h"
#include "frame/mainframe.h"
#include "frame/myview.h"
#include "settings/promptforfile.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/worldviewfile.h"
#include "ui/popupmessages.h"

namespace {
// The command id that Refresh passes to the main frame's OnCommand.
constexpr int kRefreshCommand = 32769;
}

CPreferences& CAppOptionsSite::Prefs() {
    return m_app.Prefs();
}

CLangPack& CAppOptionsSite::LangPack() {
    return m_app.LangPack();
}

bool CAppOptionsSite::IsWorldViewModified() {
    return m_app.Tree().IsModified();
}

bool CAppOptionsSite::SaveWorldView() {
    return m_app.WorldViewFile().SaveWorldView(false) != 0;
}

bool CAppOptionsSite::LoadWorldView(const QString& address, const std::function<void()>& whenIn) {
    // The caller's callback runs first and the root is selected after it. The lambda holds whenIn
    // by reference, so it may only run while this call is still on the stack. A nonzero load
    // result becomes true.
    return m_app.WorldViewFile().LoadWorldView(address, [this, &whenIn] {
        whenIn();
        CMyTree& tree = m_app.Tree();
        // A World View with no root item is loaded without any selection.
        if (QTreeWidgetItem* root = tree.GetRootItem()) {
            tree.SelectItem(root, true);
        }
    }) != 0;
}

bool CAppOptionsSite::IsSmartTreeFolderSelected() {
    CMyTree& tree = m_app.Tree();
    const CMyItem* record = tree.GetMyItem(tree.GetSelectedItem());
    // True only when the selected item has a record of kind kKindComponent. No selection or no
    // record gives false.
    return record != nullptr && record->ItemType == kKindComponent;
}

bool CAppOptionsSite::RebuildRightHandSide() {
    CMainFrame* frame = m_app.MainFrame();
    // False when there is no main frame or when the rebuild returns 0.
    return frame != nullptr && frame->RebuildRHS() != 0;
}

bool CAppOptionsSite::IsChunkNavigatorShown() {
    const CMainFrame* frame = m_app.MainFrame();
    const CMyView* view = frame != nullptr ? frame->GetMyView() : nullptr;
    return view != nullptr && view->IsNavigatorShown();
}

void CAppOptionsSite::Refresh() {
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->OnCommand(kRefreshCommand);
    }
}

void CAppOptionsSite::SetStatusText(const QString& text) {
    m_app.SetStatusText(text, 0);
}

int CAppOptionsSite::MessageBox(const QString& text, int type) {
    return m_app.Popups().PopupMessage(text, type);
}

int CAppOptionsSite::CancelFlag() {
    return m_app.CancelFlag();
}

bool CAppOptionsSite::PromptForFile(bool open, QString& path, const QString& initialName,
                                    const QString& defaultExtension, const QString& filter,
                                    QWidget* parent, const QString& title, OpenNames names) {
    // The global-scope qualifier calls the free function, not this member of the same name, which
    // would recurse.
    return ::PromptForFile(open, path, initialName, defaultExtension, filter, parent, title, names);
}

CProgressBarSite& CAppOptionsSite::ProgressSite() {
    return m_app.ProgressSite();
}
