/*
 * Switches one view area among four parts (a grid, a folder list, a panel made by the panel
 * factory and a grid navigator) and forwards commands and context menus to whichever part can take
 * them. A caller stores a request with SetRequest; ShowParts then hides every part, prepares the
 * ones the flags ask for, lays them out with RecalcLayout and only then shows them. Render hops to
 * the UI thread through the bridge when it is called from elsewhere. CommandHandlerOf picks a
 * handler by focus and grid state, and showGridMenu builds, translates and runs the grid's context
 * menu.
 */
#include "frame/myview.h"

#include "frame/folderlist.h"
#include "frame/myviewdlg.h"
#include "frame/panelfactory.h"
#include "framework/klog.h"
#include "grid/fieldchooserdialog.h"
#include "grid/gridnavigator.h"
#include "grid/mygrid.h"
#include "resources/menus.h"
#include "server/mysystem.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/treenode.h"
#include "ui/uibridge.h"
#include "ui/uiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>

namespace {

// The grid menu's "User-defined" entry, where the server's items go.
constexpr unsigned kUserDefinedPlaceholder = 32814;

}  // namespace

// The grid and folder list are made once as children of the view and start hidden; ShowParts shows
// them when a request's flags ask for them. The list starts in the mode kept in the preferences.
CMyView::CMyView(CMyTree& tree, CPreferences& prefs, CPanelFactory& panels, QWidget* parent)
    : QWidget(parent), m_tree(tree), m_prefs(prefs), m_panels(panels) {
    kDebugLog(u"one-time creation of the primary Gridctrl object...\n");
    m_grid = new CMyGrid(this);
    m_grid->Create(rect(), this, 100);
    m_grid->hide();
    m_folderList = new CFolderList(this);
    m_folderList->SetMode(m_prefs.GetListViewMode());
    m_folderList->hide();
    // A row that maps to no tree item is dropped, so ItemActivated never carries null.
    connect(m_folderList, &CFolderList::RowActivated, this, [this](int row) {
        if (QTreeWidgetItem* item = m_folderList->ItemOfRow(row)) {
            Q_EMIT ItemActivated(item);
        }
    });
}

CMyView::~CMyView() = default;

void CMyView::SetGridSite(CMyGridSite* site) {
    m_grid->SetSite(site);
}

// qobject_cast gives null both before any navigator exists and after the guarded one has been
// deleted, so callers test the result.
CGridNavigator* CMyView::Navigator() const {
    return qobject_cast<CGridNavigator*>(m_navigator.data());
}

// The command handlers and the server-command path refuse work unless this holds: the grid is
// shown and no worker abort is in progress.
bool CMyView::IsGridUsable() const {
    return m_grid->isVisible() && !UiServices().IsAbortingWorker();
}

// Only stores the request; nothing changes on screen until the next ShowParts or Render reads
// these fields.
void CMyView::SetRequest(unsigned showFlags, int panelCode, int kind) {
    m_showFlags = showFlags;
    m_panelCode = panelCode;
    m_kind = kind;
}

// The flag is set even when the part does not exist, so RecalcLayout and ShowParts check the
// pointer together with the flag.
void CMyView::makeActive(QWidget* part, bool show, bool& shownFlag) {
    shownFlag = show;
    if (part != nullptr) {
        part->setVisible(show);
    }
}

// Returns 1 on success and 0 when filling the list or rendering the panel fails. On failure every
// part stays hidden, because all were hidden at the start and the show step at the end is skipped.
int CMyView::ShowParts(const QString& locator, QTreeWidgetItem* context) {
    makeActive(m_panel, false, m_panelShown);
    makeActive(m_navigator, false, m_navigatorShown);
    makeActive(m_grid, false, m_gridShown);
    makeActive(m_folderList, false, m_listShown);
    update();

    if ((m_showFlags & kShowGrid) != 0) {
        // A navigator request keeps the grid's current contents, and every other request resets
        // the grid.
        if (m_panelCode != kNavigatorCode) {
            m_grid->ResetGrid();
        }
        m_gridShown = true;
    }
    if ((m_showFlags & kShowList) != 0) {
        if (fillFolderList(locator, context) == 0) {
            return 0;
        }
        m_listShown = true;
    }
    if ((m_showFlags & kShowPanel) != 0) {
        if (Render(locator, context) == 0) {
            return 0;
        }
        m_panelShown = true;
    }
    // Renders the panel without setting m_panelShown, so the show step below leaves it out and
    // RecalcLayout gives it no room.
    if ((m_showFlags & kShowPanelHidden) != 0 && Render(locator, context) == 0) {
        return 0;
    }
    // Layout runs before any part is shown, so each part appears at its final geometry.
    RecalcLayout();
    if (m_gridShown) {
        m_grid->show();
    }
    if (m_listShown) {
        m_folderList->show();
    }
    if (m_panelShown && m_panel != nullptr) {
        m_panel->show();
        m_panel->OnPanelShown();
    }
    if (m_navigatorShown && Navigator() != nullptr) {
        m_navigator->show();
        Navigator()->OnPanelShown();
    }
    return 1;
}

// Returns what RenderOnUIThread returns: 1 for a navigator request or a panel that was made, 0
// when no panel came back.
int CMyView::Render(const QString& locator, QTreeWidgetItem* context) {
    CUiBridge& bridge = UiServices().Bridge();
    if (!bridge.onUiThread()) {
        // The UI thread's own answer goes back: a panel that could not be
        // made fails the render on the worker too.
        qintptr result = 0;
        bridge.Send(UiMessage::RenderMyView, reinterpret_cast<quintptr>(&locator),
                    reinterpret_cast<quintptr>(context), &result);
        return static_cast<int>(result);
    }
    return RenderOnUIThread(locator, context);
}

// Deleting an empty slot does nothing, and the QPointer turns null when its widget is deleted;
// storing made afterwards installs the new widget, or leaves the slot empty when made is null.
void CMyView::replaceWidget(QPointer<CMyViewDlg>& slot, CMyViewDlg* made) {
    delete slot.data();
    slot = made;
}

// A navigator request is answered at once with 1; the request object goes only to the factory.
int CMyView::RenderOnUIThread(const QString& locator, QTreeWidgetItem* context) {
    const CPanelRequest request{m_panelCode, locator, this, context};
    if (m_panelCode == kNavigatorCode) {
        makeNavigator();
        return 1;
    }
    // The old panel is deleted before the factory is asked, so a failed creation leaves no panel
    // rather than a stale one.
    replaceWidget(m_panel, nullptr);
    // An unknown code only sets a status message; the factory is still asked, and the render fails
    // only if it returns null.
    if (!m_panels.Knows(m_panelCode)) {
        UiServices().SetStatusText(QStringLiteral("BUG in Render() logic."));
    }
    replaceWidget(m_panel, m_panels.Create(request));
    return m_panel != nullptr ? 1 : 0;
}

void CMyView::makeNavigator() {
    // A new navigator goes on where the last one was: same chunk, same order.
    const CGridNavigator* old = Navigator();
    // Without an old navigator, the new one starts at chunk 0 with no sort column and in ascending
    // order.
    const int chunk = old != nullptr ? old->GetChunk() : 0;
    const QString sortColumn = old != nullptr ? old->GetSortColumn() : QString();
    const bool ascending = old != nullptr ? old->GetAscending() : true;
    // The old navigator is deleted only after its state has been read. The new one starts hidden
    // and is shown through ShowNavigator.
    delete m_navigator.data();
    auto* navigator = new CGridNavigator(this, chunk, sortColumn, ascending, &m_grid->Site());
    navigator->setProperty("controlId", kNavigatorCode);
    navigator->SetGrid(m_grid);
    navigator->hide();
    m_navigator = navigator;
}

// A system that is not a CMySystem reaches the grid as null. Returns 0 when LogoutIfUnauthorized
// returns nonzero, else 1.
int CMyView::LoadGrid(const QString& url, QTreeWidgetItem* item) {
    auto* system = dynamic_cast<CMySystem*>(m_tree.GetSystem(item));
    m_grid->GetData(url, system, false);
    return LogoutIfUnauthorized(m_tree) != 0 ? 0 : 1;
}

// Returns 1 when showing and 0 when hiding, whether or not a navigator exists.
int CMyView::ShowNavigator(bool show) {
    makeActive(m_navigator, show, m_navigatorShown);
    RecalcLayout();
    return show ? 1 : 0;
}

// A shown panel and/or navigator over a shown grid are stacked at the top at their size-hint
// heights, with the grid below. A panel alone fills the area. Otherwise the grid, or failing it
// the list, fills the area, and a navigator without a grid gets no place.
void CMyView::RecalcLayout() {
    const QRect area = rect();
    const bool panelOnTop = m_panelShown && m_panel != nullptr;
    const bool navigatorOnTop = m_navigatorShown && m_navigator != nullptr;
    if ((panelOnTop || navigatorOnTop) && m_gridShown) {
        int top = area.top();
        for (QWidget* part : {panelOnTop ? static_cast<QWidget*>(m_panel.data()) : nullptr,
                              navigatorOnTop ? m_navigator.data() : nullptr}) {
            if (part != nullptr) {
                // Example: for an area of height 500 (rows 0 to 499), a panel hint of 120 and a
                // navigator hint of 40 give the panel rows 0 to 119, the navigator rows 120 to 159
                // and the grid the last 340 rows. A hint taller than the rows left is cut to them
                // and never goes below zero.
                const int height = std::min(part->sizeHint().height(), area.bottom() - top + 1);
                part->setGeometry(area.left(), top, area.width(), std::max(height, 0));
                top += part->height();
            }
        }
        m_grid->setGeometry(area.left(), top, area.width(), std::max(area.bottom() - top + 1, 0));
        return;
    }
    if (panelOnTop) {
        m_panel->setGeometry(area);
        return;
    }
    if (m_gridShown) {
        m_grid->setGeometry(area);
    } else if (m_listShown) {
        m_folderList->setGeometry(area);
    }
}

// No layout is done while a worker abort is in progress; the next resize or ShowParts lays the
// parts out again.
void CMyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    kDebugLog(u"CMyView::OnSize\n");
    if (!UiServices().IsAbortingWorker()) {
        RecalcLayout();
    }
}

// Both chooser codes share the one panel. The result is null for other codes, and also when no
// panel was made.
CMyViewDlg* CMyView::GetElemChooser() const {
    return m_panelCode == kElemChooserCode || m_panelCode == kNodeChooserCode ? m_panel.data()
                                                                              : nullptr;
}

CMyViewDlg* CMyView::GetJobChooser() const {
    return m_panelCode == kJobChooserCode ? m_panel.data() : nullptr;
}

// Looks at the focus widget and up to four of its ancestors, five widgets in all, so a field
// nested deeper inside the panel counts as outside it.
bool CMyView::PanelHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    if (m_panel == nullptr || focus == nullptr) {
        return false;
    }
    // The panel itself or a window at most four parent steps below it.
    for (int steps = 0; steps <= 4 && focus != nullptr; ++steps) {
        if (focus == m_panel) {
            return true;
        }
        focus = focus->parentWidget();
    }
    return false;
}

// Returns 0 only when a server fetch ends with LogoutIfUnauthorized returning nonzero, and the
// list is left empty then. An empty url skips the fetch and lists the children the tree already
// has. A list that was never laid out has width 0, so the view's own width sizes the columns.
int CMyView::fillFolderList(const QString& url, QTreeWidgetItem* item) {
    m_folderList->DeleteAllItems();
    if (!url.isEmpty()) {
        // An item that already has a child counts as loaded, so the server is asked only for items
        // without children.
        if (m_tree.GetChildItem(item) != nullptr) {
            kDebugLog(u"Not a valid url to check tree or already populated from server.");
        } else {
            kDebugLog(u"populating from server...");
            m_tree.AddItemsFromURL(url, item, false);
            if (LogoutIfUnauthorized(m_tree) != 0) {
                m_folderList->DeleteAllItems();
                return 0;
            }
        }
    }
    // The columns come before the rows: added after them, each row took
    // its columns one at a time.
    m_folderList->SetColumns(m_kind, m_folderList->width() > 0 ? m_folderList->width() : width());
    m_folderList->FillFromChildren(m_tree, item, m_prefs);
    return 1;
}

int CMyView::ListViewMode() const {
    return m_folderList->Mode();
}

// The preference receives the mode the list reports after SetMode rather than the argument, so the
// two always agree; the result is always 1.
int CMyView::ModifyListStyle(int mode) {
    m_folderList->SetMode(mode);
    m_prefs.SetListViewMode(m_folderList->Mode());
    return 1;
}

// Gives no menu when nothing is selected or the selection mark is unset. Otherwise the menu
// follows the node kind of the marked row only, and any other kind gets no menu.
QMenu* CMyView::BuildListMenu(QWidget* parent) const {
    const int mark = m_folderList->SelectionMark();
    if (!m_folderList->HasSelection() || mark < 0) {
        return nullptr;
    }
    switch (CTreeNode::KindOf(m_folderList->ItemOfRow(mark))) {
        case kKindComponent:
            return LoadMenuResource(IDR_POPUP_COMPONENT, parent);
        case kKindDirectory:
            return LoadMenuResource(IDR_POPUP_SERVER_FILES, parent);
        case kKindFolder:
            return LoadMenuResource(IDR_POPUP_TREE_FOLDER, parent);
        case kKindSystem:
            return LoadMenuResource(IDR_POPUP_TREE_SERVER, parent);
        default:
            return nullptr;
    }
}

// Returns true only when the grid is usable and reports that one or more components handled the
// command; a zero or negative count returns false.
bool CMyView::OnServerCommand(int commandId) {
    if (!IsGridUsable()) {
        return false;
    }
    const int handled = m_grid->OnCustomCmd(commandId, 0, 0);
    if (handled <= 0) {
        return false;
    }
    kDebugLog(u"CMyView::OnCmdMsg(nID=%d): handled by %d panel components.\n", commandId, handled);
    return true;
}

// Focus and grid usability are checked when the handler is looked up, not when it runs, and an
// empty handler means the view does not take the command. Every handler captures this, so none may
// be kept longer than the view lives.
CommandHandler CMyView::CommandHandlerOf(int commandId) {
    switch (commandId) {
        // Copy goes first to a focused panel, then to the folder list when focus is inside it, and
        // last to the grid, and to the grid only when it is usable.
        case 57634:  // Copy
            if (PanelHasFocus()) {
                return [this] { m_panel->EditCopy(); };
            }
            if (m_folderList->HasFocusInside()) {
                return [this] { CopyListSelection(); };
            }
            if (!IsGridUsable()) {
                return {};
            }
            return [this] { m_grid->CopyToClipboard(false); };
        case 57637:  // Paste: only a panel's field takes it.
            if (!PanelHasFocus()) {
                return {};
            }
            return [this] {
                kDebugLog(u"CMyView::OnEditPaste ()\n");
                m_panel->EditPaste();
            };
        case 57642:  // Select All
            if (!IsGridUsable()) {
                return {};
            }
            return [this] { m_grid->SelectAllCells(); };
        // Runs without the IsGridUsable check that Copy and Select All make.
        case 32836:
            return [this] { m_grid->ShowRowProperties(); };
        case 32790:
        case 32791:
            // 32790 passes true as SaveAsCSV's first argument and 32791 passes false; the
            // modifiers are read when the handler runs.
            return [this, commandId] {
                // Ctrl or Shift held also writes the hidden columns.
                const bool modifierHeld = (QGuiApplication::queryKeyboardModifiers() &
                                           (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
                m_grid->SaveAsCSV(commandId == 32790, modifierHeld, {});
            };
        case 486:
            return [this] { m_grid->OnDebugGrid(); };
        case 32769:
            return [this] { refreshKeepingSelection(); };
        case 57607:
            // A grid that cannot be touched leaves Print to the main frame.
            if (!IsGridUsable()) {
                return {};
            }
            return [this] { m_grid->Print(); };
        // Unlike the other print command, this one prints even when the grid is hidden or a worker
        // abort is in progress.
        case 32833:
            return [this] { m_grid->Print(); };
        case 32841:
            return [this] { RunFieldChooser(*m_grid, this); };
        default:
            return {};
    }
}

// An empty selection leaves the clipboard untouched.
void CMyView::CopyListSelection() {
    const QString text = m_folderList->SelectedText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

// Does nothing without a selected tree item. The grid's selected range is read before
// RefreshRequested is emitted and set again afterwards, with focus back on the grid.
void CMyView::refreshKeepingSelection() {
    QTreeWidgetItem* selected = m_tree.GetSelectedItem();
    if (selected == nullptr) {
        return;
    }
    const CCellRange range = m_grid->GetSelectedCellRange();
    Q_EMIT RefreshRequested(selected);
    m_grid->setFocus();
    m_grid->SetSelectedRange(range, true);
}

// The base handler runs first. The view acts only on Return or keypad Enter with Alt held, and
// only when the grid is visible and has one or more selected rows.
void CMyView::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    const Qt::KeyboardModifiers keys = event->modifiers();
    kDebugLog(u"CMyView::OnKeyDown nChar=%u, nRepCnt=%u, nFlags=%u %s%s%s\n",
              static_cast<unsigned>(event->key()), 1U, 0U,
              (keys & Qt::ShiftModifier) != 0 ? u"[Shift]" : u"",
              (keys & Qt::ControlModifier) != 0 ? u"[Ctrl]" : u"",
              (keys & Qt::AltModifier) != 0 ? u"[Alt]" : u"");
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((keys & Qt::AltModifier) != 0 && enter && m_grid->isVisible() &&
        m_grid->GetSelectedRowCount() > 0) {
        kDebugLog(u"CMyView::OnKeyDown(): invoking the alt-enter pick...");
        m_grid->OnAltEnter();
    }
}

// The event is accepted, so it goes no further to the parent. Only a visible grid gets a menu;
// clicks on the list or elsewhere are only logged.
void CMyView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (m_grid->isVisible()) {
        showGridMenu(event->globalPos());
    } else if (m_folderList->isVisible()) {
        kDebugLog(u"CMyView::OnContextMenu(NM_RCLICK): right-mouse-click on ListCtrl\n");
    } else {
        kDebugLog(
            u"CMyView::OnContextMenu(NM_RCLICK): right-mouse-click somewhere on right "
            u"pane.\n");
    }
}

// The grid adds its items to the first submenu of the loaded resource, and the whole loaded menu
// is returned. A resource with no submenu is returned untouched.
QMenu* CMyView::BuildGridMenu(QWidget* parent) {
    QMenu* loaded = LoadMenuResource(IDR_POPUP_GRID, parent);
    if (QMenu* menu = FirstSubMenu(loaded)) {
        m_grid->BuildContextMenu(*menu, this);
        // The server's items take the placeholder's place; without a server
        // menu it is no entry of its own.
        if (QAction* placeholder = FindMenuCommand(menu, kUserDefinedPlaceholder)) {
            menu->removeAction(placeholder);
            delete placeholder;
        }
    }
    return loaded;
}

void CMyView::showGridMenu(QPoint globalPos) {
    // Cell positions are relative to the grid's viewport, so the global point is mapped into it
    // before the hit test.
    const CCellID cell = m_grid->GetCellFromPt(m_grid->viewport()->mapFromGlobal(globalPos), true);
    kDebugLog(u"CMyView::OnContextMenu(NM_RCLICK): right-mouse-click on Grid[col=%d,row=%d]\n",
              cell.col, cell.row);
    // The menu is built with no parent, so this pointer is its only owner and deletes it when the
    // function returns, after exec has finished.
    std::unique_ptr<QMenu> loaded;
    // Row 0 is the column header. Its menu is loaded only over a column, and only when the grid's
    // field-chooser property is set.
    if (cell.row == 0) {
        kDebugLog(u"RMC on a grid column header.\n");
        if (cell.col >= 0 &&
            !m_grid->GetGridProperties().GetValue(QStringLiteral("field-chooser")).isEmpty()) {
            loaded.reset(LoadMenuResource(IDR_POPUP_GRID_HEADER));
        }
    } else {
        // A right click on a data row outside the selection, or with nothing selected, first
        // selects that whole row so the menu acts on it; a click inside the selection keeps the
        // selection.
        if (cell.row > 0 && cell.col >= 0 &&
            (m_grid->GetSelectedRowCount() == 0 || !m_grid->IsRowSelected(cell.row))) {
            kDebugLog(u"--> forced single-row selection under RMC location.\n");
            m_grid->SetSelectedRange(cell.row, 0, cell.row, m_grid->GetColumnCount() - 1, true);
        }
        loaded.reset(BuildGridMenu(nullptr));
    }
    QMenu* menu = FirstSubMenu(loaded.get());
    if (menu == nullptr) {
        return;
    }
    const CLangPack* pack = ActiveLangPack();
    // Translation needs both an active language pack and a non-empty LanguagePack preference.
    if (pack != nullptr && !m_prefs.GetString(QStringLiteral("LanguagePack")).isEmpty()) {
        pack->TranslateMenu(menu);
    }
    // exec waits until the menu closes. A chosen item is sent on as its command id; a dismissed
    // menu selects the last clicked row again across all columns, when there is one.
    const QAction* chosen = menu->exec(globalPos);
    if (chosen != nullptr) {
        Q_EMIT CommandChosen(static_cast<int>(MenuCommandId(chosen)));
    } else if (m_grid->GetLastClickedRow() >= 0) {
        const int row = m_grid->GetLastClickedRow();
        m_grid->SetSelectedRange(row, 0, row, m_grid->GetColumnCount() - 1, true);
    }
}
