// What the user does in a data grid: the control's notifications, the keys
// after the control's own handling, the left button's release over the
// header, and the column layout kept in the preferences.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kprops.h"
#include "grid/mygrid.h"
#include "grid/mygridsite.h"
#include "gridctrl/gridowner.h"
#include "server/mysystem.h"
#include "server/mysystemsite.h"
#include "settings/preferences.h"
#include "tree/mytree.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// The column property whose values name the selected rows when OnLButtonUp keeps the selection
// across a header release; the selection is held by these values rather than by row numbers.
const QString kLayoutKeyProperty = QStringLiteral("[PKEY]");

// Gives the debug log a readable name for a notification code; any code not listed here is logged
// as "BUG" and is otherwise handled as usual.
const char16_t* notificationName(int code) {
    switch (code) {
        case NM_CLICK:
            return u"NM_CLICK";
        case NM_DBLCLK:
            return u"NM_DBLCLK";
        case NM_RETURN:
            return u"NM_RETURN";
        case NM_RCLICK:
            return u"NM_RCLICK";
        case NM_RDBLCLK:
            return u"NM_RDBLCLK";
        case NM_SETFOCUS:
            return u"NM_SETFOCUS";
        case NM_KILLFOCUS:
            return u"NM_KILLFOCUS";
        case GVN_SELCHANGING:
            return u"GVN_SELCHANGING";
        case GVN_SELCHANGED:
            return u"GVN_SELCHANGED";
        case GVN_DELETEITEM:
            return u"GVN_DELETEITEM";
        case GVN_COLUMNCLICK:
            return u"GVN_COLUMNCLICK";
        case GVN_BEGINDRAG:
            return u"GVN_BEGINDRAG";
        case GVN_BEGINRDRAG:
            return u"GVN_BEGINRDRAG";
        case GVN_ODCACHEHINT:
            return u"GVN_ODCACHEHINT";
        case GVN_COLUMNSORTED:
            return u"GVN_COLUMNSORTED";
        case GVN_COLUMNRESIZED:
            return u"GVN_COLUMNRESIZED";
        case GVN_ENDDRAG:
            return u"GVN_ENDDRAG";
        case GVN_BEGINLABELEDIT:
            return u"GVN_BEGINLABELEDIT";
        case GVN_ENDLABELEDIT:
            return u"GVN_ENDLABELEDIT";
        case GVN_GETDISPINFO:
            return u"GVN_GETDISPINFO";
        default:
            return u"BUG";
    }
}

// These are the three codes that change the column layout. OnNotify saves the layout for them only
// when no load or replay is running.
bool layoutCode(int code) {
    return code == GVN_COLUMNSORTED || code == GVN_COLUMNRESIZED || code == GVN_ENDDRAG;
}

// Each of these three helpers gives its tag when the modifier is held and an empty string when it
// is not. With Shift and Alt held, OnNotify's "%s %s %s" prints "[Shift]  [Alt]".
const char16_t* shiftText(Qt::KeyboardModifiers keys) {
    return (keys & Qt::ShiftModifier) != 0 ? u"[Shift]" : u"";
}
const char16_t* ctrlText(Qt::KeyboardModifiers keys) {
    return (keys & Qt::ControlModifier) != 0 ? u"[Ctrl]" : u"";
}
const char16_t* altText(Qt::KeyboardModifiers keys) {
    return (keys & Qt::AltModifier) != 0 ? u"[Alt]" : u"";
}

// The system's key codes of the keys acted on here.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 46;

// Maps Qt's Return and keypad Enter both to 13, Escape to 27 and Delete to 46, so OnKeyDown and
// OnSysKeyDown can test the system codes. Any other key passes through with Qt's own value.
int systemKeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kKeyEnter;
        case Qt::Key_Escape:
            return kKeyEscape;
        case Qt::Key_Delete:
            return kKeyDelete;
        default:
            return qtKey;
    }
}

}  // namespace

// Ends the log block that OnNotify opened, first with the outcome and then with the closing rule
// line.
void CMyGrid::logNotification(const GridNotifyInfo& info, const char16_t* name,
                              const QString& outcome) const {
    kDebugLog(u"| Grid[col=%d,row=%d]::OnNotify(%-18s): %s\n", info.iColumn, info.iRow, name,
              outcome);
    kDebugLog(u"+----\n");
}

// The function returns 1 for every notification it handles itself. Otherwise it returns whatever
// CGridCtrl::OnNotify gives, for the two uncelled codes, for an owned grid, for NM_CLICK and for
// any code the switch does not name.
qintptr CMyGrid::OnNotify(GridNotifyHeader* header) {
    const int code = header->code;
    // Those two records carry no cell: they go on unlogged (a virtual grid
    // asks for every cell it paints).
    if (code == GVN_GETDISPINFO || code == GVN_ODCACHEHINT) {
        return CGridCtrl::OnNotify(header);
    }
    // Every record other than the two above is read as a cell record, so its row and column can be
    // logged and acted on.
    const auto& info = *reinterpret_cast<const GridNotifyInfo*>(header);
    const char16_t* name = notificationName(code);
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    kDebugLog(u"+----\n");
    kDebugLog(u"| Grid[col=%d,row=%d]::OnNotify(%-18s) %s %s %s\n", info.iColumn, info.iRow, name,
              shiftText(keys), ctrlText(keys), altText(keys));
    // A negative row or column is only noted in the log; the handling below goes on regardless.
    if (info.iRow < 0 && info.iColumn < 0) {
        kDebugLog(u"Note: row and col are out of range\n");
    } else if (info.iRow < 0) {
        kDebugLog(u"Note: row is out of range\n");
    } else if (info.iColumn < 0) {
        kDebugLog(u"Note: col is out of range\n");
    }
    // A load's own sizing and sorting is not the user's layout.
    const bool userLayout = layoutCode(code) && !loadingOrReplaying();
    // A width given to a column, by the user or the program, is the
    // column's own: the load no longer fits it to its texts.
    if (const int xmlCol = GridColToXmlCol(info.iColumn);
        code == GVN_COLUMNRESIZED && xmlCol >= 1) {
        // Only XML columns numbered from 1 up are marked. A lower mapped value leaves m_Columns
        // untouched, and SaveColumnPrefs then keeps treating that column as fitted.
        m_Columns[static_cast<size_t>(xmlCol)].fitsText = false;
    }
    // A window that drives the grid itself (a chooser dialog) takes every
    // notification; the layout is still the user's to keep.
    if (GetOwner() != nullptr) {
        // The layout is saved before the owner's handling runs, so it is saved even when the
        // control's own handling follows.
        if (userLayout) {
            saveLayout();
        }
        const qintptr result = CGridCtrl::OnNotify(header);
        logNotification(info, name, QStringLiteral("passed to CGridCtrl"));
        return result;
    }
    QString outcome = QStringLiteral("ignored event");
    switch (code) {
        case NM_CLICK: {
            kDebugLog(u"CMyGrid::OnNotify() -- passing message on to CGridCtrl::OnNotify()...\n");
            const qintptr result = CGridCtrl::OnNotify(header);
            logNotification(info, name, QStringLiteral("let CGridCtrl handle the click event"));
            return result;
        }
        case NM_DBLCLK:
            // Row 0 is the header row and a negative row is out of range. SaveColumnPrefs returns
            // early while m_fNoRows is set, so clearing the flag here lets the layout be written
            // even for a grid with no rows.
            if (info.iRow <= 0) {
                // A header double-click saves the layout even of an empty grid.
                m_fNoRows = false;
                saveLayout();
                outcome = QStringLiteral("ignored 2clk on col header");
                break;
            }
            // With nothing selected, the double-clicked row is selected first, so that HideDetail
            // and RunDoubleClickItem act on it.
            if (GetSelectedRowCount() == 0) {
                SelectRow(info.iRow);
                outcome = QStringLiteral("forced single-row selection");
            }
            HideDetail(info.iRow);
            break;
        case GVN_SELCHANGING:
            outcome = QStringLiteral("sel changing: no action taken (TODO: check dirty bit?)");
            break;
        case GVN_SELCHANGED:
            // The checks run in order: a closed panel needs nothing, a header row or no row closes
            // the panel, a running load defers the refresh, and only otherwise is the panel
            // refreshed at once.
            if (!m_site->IsPropertiesPanelVisible()) {
                outcome = QStringLiteral("properties panel is closed (nothing to refresh)");
            } else if (info.iRow <= 0) {
                m_site->CloseProperties();
                outcome = QStringLiteral("no row selected - hide properties panel");
            } else if (loadingOrReplaying()) {
                // The refresh would cancel the request whose rows still
                // arrive: the panel follows once the load ends.
                m_fPropertiesPending = true;
                outcome = QStringLiteral("load running - properties panel follows at its end");
            } else {
                RefreshProperties();
                outcome = QStringLiteral("forced refresh of properties panel");
            }
            break;
        // A header click drops the selection and closes the panel, and the function returns 1
        // without passing the notification on.
        case GVN_COLUMNCLICK:
            ClearSelectedRange();
            m_site->CloseProperties();
            outcome = QStringLiteral("forced de-selection and hid details");
            break;
        case GVN_COLUMNSORTED:
        case GVN_COLUMNRESIZED:
        case GVN_ENDDRAG:
            if (userLayout) {
                saveLayout();
            }
            break;
        // Codes the switch does not name go to the control unchanged.
        default: {
            const qintptr result = CGridCtrl::OnNotify(header);
            logNotification(info, name, QStringLiteral("passed to CGridCtrl"));
            return result;
        }
    }
    logNotification(info, name, outcome);
    return 1;
}

// Writes the column preferences and then saves the preferences store, so every layout change is
// kept at once.
void CMyGrid::saveLayout() {
    SaveColumnPrefs();
    if (CPreferences* prefs = MySystemSite().Preferences()) {
        prefs->SavePrefs(0);
    }
}

// On a directory row of a directory list, this selects the tree child whose label matches the
// row's name instead of running the item. Trailing slashes are stripped first, so "docs//" looks
// for "docs". It returns 0 when there is no tree, no selected item or no child with that label.
int CMyGrid::HideDetail(int row) {
    CMySystem* system = m_site->SelectedSystem();
    if (system != nullptr) {
        bindServerMenu(*system);
    }
    if (m_fDirlist && IsDirectoryRow(row)) {
        const int nameCol = XmlColToGridCol(m_iXmlColDirlistName) - 1;
        QString name = nameCol >= 0 ? GetItemText(row, nameCol) : QString();
        while (name.endsWith(u'/')) {
            name.chop(1);
        }
        CMyTree* tree = MySystemSite().WorldViewTree();
        QTreeWidgetItem* selected = tree != nullptr ? tree->GetSelectedItem() : nullptr;
        QTreeWidgetItem* child =
            selected != nullptr ? tree->FindChildByLabel(name, selected) : nullptr;
        if (child == nullptr) {
            return 0;
        }
        tree->SelectItem(child, false);
        return 1;
    }
    const CCellRange range = GetSelectedCellRange();
    const bool panelShown = m_site->IsPropertiesPanelVisible();
    // With a single-row selection, a row that was both the last and the previous row clicked,
    // while the panel is shown, closes the panel and returns 0 without running the item.
    if (range.IsValid() && range.minRow == range.maxRow) {
        if (row == GetLastClickedRow() && GetPreviousClickedRow() == row && panelShown) {
            kDebugLog(u"-----HideDetail() is called");
            m_site->CloseProperties();
            m_fDetailHidden = true;
            return 0;
        }
    } else if (range.IsValid() && row == GetFocusCell().row && panelShown) {
        SelectRow(row);
    }
    return RunDoubleClickItem();
}

// A column name or key base with a line break or "=" makes a key the
// settings file cannot hold; an empty name would share its key with others.
bool CMyGrid::storablePrefKey(const QString& key) const {
    // A key that fails this check is logged and the function returns false; each caller then skips
    // that write.
    if (KPROPS::IsStorableName(key)) {
        return true;
    }
    kDebugLog(u"SaveColumnPrefs: '%s' cannot be a preference key; left out\n", key);
    return false;
}

void CMyGrid::SaveColumnPrefs() {
    const QString layoutKey = GetLayoutKey();
    // Nothing is written without a layout key, or while m_fNoRows marks the grid as having no
    // rows.
    if (layoutKey.isEmpty() || m_fNoRows) {
        return;
    }
    CPreferences* prefs = MySystemSite().Preferences();
    if (prefs == nullptr || !storablePrefKey(layoutKey)) {
        return;
    }
    // The control's own sort: a header click sorts there.
    prefs->SetInt(layoutKey + QStringLiteral("/_sort"), GetSortColumn());
    prefs->SetInt(layoutKey + QStringLiteral("/_ascend"), GetSortAscending() ? 1 : 0);
    // Columns flagged kTokenHidden, and columns with no entry, get nothing written; any value
    // already stored for them is left as it is.
    for (int col = 0; col < GetColumnCount(); ++col) {
        const GridColumn* column = GetGridColumnEntry(col);
        if (column == nullptr || column->Has(kTokenHidden)) {
            continue;
        }
        const QString key = kFormat(u"%s/%s", layoutKey, column->colname);
        if (column->colname.isEmpty()) {
            kDebugLog(u"SaveColumnPrefs: column %d has no name; left out\n", col);
            continue;
        }
        if (!storablePrefKey(key)) {
            continue;
        }
        // The stored position is one-based: with layout key "L", a column named "Size" at grid
        // index 2 is stored as "L/Size" = 3, and its width, if set by the user, as "L/Size/w".
        prefs->SetInt(key, col + 1);
        // Only a width the user gave is kept: a column fitted to its texts
        // fits the next load's texts again.
        if (!column->fitsText) {
            prefs->SetInt(key + QStringLiteral("/w"), GetColumnWidth(col));
        }
    }
}

// The control handles the key first, and this class acts on it afterwards. Only an Alt+Enter that
// OnSysKeyDown acts on is accepted here; every other key is left to the event's normal handling.
void CMyGrid::keyPressEvent(QKeyEvent* event) {
    CGridCtrl::keyPressEvent(event);
    const int key = systemKeyCode(event->key());
    const Qt::KeyboardModifiers keys = event->modifiers();
    if ((keys & Qt::AltModifier) == 0) {
        OnKeyDown(key, keys);
    } else if (OnSysKeyDown(key, keys)) {
        // The view around the grid must not run Alt+Enter again.
        event->accept();
    }
}

void CMyGrid::OnKeyDown(int key, Qt::KeyboardModifiers keys) {
    kDebugLog(u"CMyGrid::OnKeyDown nChar=%u, nRepCnt=%u, nFlags=%u %s%s%s\n",
              static_cast<unsigned>(key), 1U, 0U, shiftText(keys), ctrlText(keys), altText(keys));
    // Enter and Delete act only when the grid is visible and has at least one selected row.
    const bool rowsSelected = isVisible() && GetSelectedRowCount() > 0;
    switch (key) {
        case kKeyEnter:
            // Enter with Shift, Ctrl or Alt held does nothing here; plain Enter runs the item the
            // same way a double-click does.
            if ((keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 &&
                rowsSelected) {
                kDebugLog(u"CMyGrid::OnKeyDown(): [Enter] treating like a double-click...");
                RunDoubleClickItem();
            }
            break;
        case kKeyEscape:
            // Escape closes the panel only when m_pPropertiesPanelMenuItem is 0 and no refresh of
            // the panel is running; in any other case the key is only logged.
            if (m_site->IsPropertiesPanelVisible() && m_pPropertiesPanelMenuItem == 0 &&
                !m_fRefreshingProperties) {
                kDebugLog(u"CMyGrid::OnKeyDown(): [ESC] key: hiding properties panel...");
                m_site->CloseProperties();
                m_pPropertiesPanelMenuItem = 0;
            } else {
                kDebugLog(u"CMyGrid::OnKeyDown(): [ESC] key: ignoring...");
            }
            break;
        case kKeyDelete:
            if (rowsSelected) {
                OnDeleteKey();
            }
            break;
        default:
            break;
    }
}

bool CMyGrid::OnSysKeyDown(int key, Qt::KeyboardModifiers keys) {
    kDebugLog(u"CMyGrid::OnKeyDown nChar=%u, nRepCnt=%u, nFlags=%u %s%s%s\n",
              static_cast<unsigned>(key), 1U, 0U, shiftText(keys), ctrlText(keys), altText(keys));
    // Only Alt+Enter with neither Shift nor Ctrl held, on a visible grid with a selection, runs
    // OnAltEnter. Returning true tells keyPressEvent to accept the event.
    if (key != kKeyEnter || (keys & (Qt::ShiftModifier | Qt::ControlModifier)) != 0 ||
        !isVisible() || GetSelectedRowCount() == 0) {
        return false;
    }
    OnAltEnter();
    return true;
}

// When the button is released over the header, the selected rows' "[PKEY]" values are joined with
// "," and recorded before the control handles the release. The rows are then reselected by those
// values, so the selection follows the rows however the release reorders them.
void CMyGrid::OnLButtonUp(Qt::KeyboardModifiers keys, QPoint point) {
    if (GetMouseMode() != MOUSE_PRESSED_HEADER) {
        // A column dragged to its place moves the column map with it
        // (OnColumnMoved), every mapped column however the XML numbers run.
        CGridCtrl::OnLButtonUp(keys, point);
        return;
    }
    const QString selected =
        GetSelectedRowsByColProp(kLayoutKeyProperty, 0, QStringLiteral(","), QStringLiteral("@"));
    CGridCtrl::OnLButtonUp(keys, point);
    SelectRows(selected, kLayoutKeyProperty, QStringLiteral(","), QStringLiteral("@"));
}
