// The data grid's properties panel and row commands: the browser pane under
// the main grid follows the selected row, and the server menu's
// "double-click", "alt-enter" and "delete" items run for the selected rows.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kprops.h"
#include "grid/mygrid.h"
#include "grid/mygridsite.h"
#include "resources/strings.h"
#include "server/mysystem.h"
#include "settings/langpack.h"
#include "settings/urltext.h"
#include "tree/contextmenu.h"
#include "tree/myitem.h"

namespace {

// The column property that marks a row's key cells, with the separator and joiner handed to
// GetSelectedRowsByColProp; sortKeepingSelection passes the same three texts, so keys taken here
// and keys taken there have the same form.
const QString kPanelKeyProperty = QStringLiteral("[PKEY]");
const QString kPanelKeySeparator = QStringLiteral(",");
const QString kPanelKeyJoiner = QStringLiteral("@");

// Only the commas at the front go, and all of them: ",,a,b" becomes "a,b", "," becomes an empty
// string, and text that does not start with a comma comes back unchanged.
QString withoutLeadingCommas(QString text) {
    qsizetype commas = 0;
    while (commas < text.size() && text.at(commas) == u',') {
        ++commas;
    }
    text.remove(0, commas);
    return text;
}

}  // namespace

// The lowest selected row that is shown comes into view.
void CMyGrid::scrollToLowestSelectedRow() {
    const CCellRange range = GetSelectedCellRange();
    // The walk goes from the bottom of the selected range upward and stops at the fixed header
    // rows. Rows of zero height are passed over, so if every selected row is hidden nothing
    // scrolls.
    for (int row = range.maxRow; row >= range.minRow && row >= GetFixedRowCount(); --row) {
        if (IsRowSelected(row) && GetRowHeight(row) > 0) {
            EnsureVisible(row, qMax(range.minCol, 0));
            return;
        }
    }
}

// The checks run in a fixed order: not the main grid gives 0; an invalid selection, a header row,
// or several rows where only one is allowed close the panel; a page URL wins next; then the URL
// column, then the Full Path column, then the row's own cells. Every branch but the first and the
// last returns 1.
int CMyGrid::UpdatePropertiesPanel(const QString& url) {
    if (!mainGrid()) {
        return 0;
    }
    // The value comes from m_GridProperties, which handleEnd fills from the elements inside
    // "grid-props".
    const bool singleOnly =
        m_GridProperties.GetValue(QStringLiteral("properties-single-row-only")).toInt() != 0;
    const CCellRange range = GetSelectedCellRange();
    // A range from row 3 to row 5 is multi; a range from row 4 to row 4 is not.
    const bool multi = range.IsValid() && range.maxRow > range.minRow;
    if (!range.IsValid() || range.minRow < GetFixedRowCount() || (multi && singleOnly)) {
        m_site->CloseProperties();
        return 1;
    }
    // A URL passed in takes precedence over m_strPropertiesURL, which handleEnd builds by
    // appending each "properties-url" text.
    const QString pageUrl = !url.isEmpty() ? url : m_strPropertiesURL;
    if (!pageUrl.isEmpty()) {
        m_site->BlankBrowserPane();
        if (m_site->PropertiesDirtyBit() != 0) {
            // The page kept edits the user has not sent: it stays, and so
            // does the row it belongs to.
            if (GetLastClickedRow() >= GetFixedRowCount()) {
                SelectRow(GetLastClickedRow());
            }
            return 1;
        }
        const QString keys =
            GetSelectedRowsByColProp(kPanelKeyProperty, 0, kPanelKeySeparator, kPanelKeyJoiner);
        // The keys are escaped so that their separators and joiners stay inside the single
        // Selected value.
        m_site->OpenProperties(pageUrl + QStringLiteral("&Selected=") + EscapeQueryValue(keys));
        scrollToLowestSelectedRow();
        return 1;
    }
    // Only a properties page can show several rows at once; every other way below shows one row.
    if (multi) {
        m_site->CloseProperties();
        return 1;
    }
    int count = 0;
    // With bit 0x1 set, a URL of more than two characters opens, unless it is a directory fetch or
    // a PDF; such values fall through to the checks that follow.
    if ((m_dwPropertiesMode & 0x1) != 0) {
        const QString value =
            withoutLeadingCommas(GetSelectedRowsByColName(QStringLiteral("URL"), count, 1));
        if (value.size() > 2 && !value.contains(u"GetDirectory") && !value.contains(u".pdf")) {
            m_site->OpenProperties(value);
            scrollToLowestSelectedRow();
            return 1;
        }
    }
    if ((m_dwPropertiesMode & 0x10) != 0) {
        // An empty path names no file to fetch.
        const QString value =
            withoutLeadingCommas(GetSelectedRowsByColName(QStringLiteral("Full Path"), count, 1));
        if (!value.isEmpty()) {
            m_site->OpenProperties(
                kFormat(u"/cmi/Services?Action=GetFile&File=%s", EscapeQueryValue(value)));
            scrollToLowestSelectedRow();
            return 1;
        }
    }
    // The row's own cells are the last resort, and the view scrolls only when they were shown.
    const int shown = ShowRowProperties();
    if (shown != 0) {
        scrollToLowestSelectedRow();
    }
    return shown;
}

// Every request this grid still has in the server's process list is removed before the panel is
// asked for again. A grid holding a single data row gets that row selected, so the panel has a row
// to show. The flag is raised only while the menu item runs, and the row's own properties are used
// when there is no menu item or it returns 0.
int CMyGrid::RefreshProperties() {
    CMySystem* system = m_site->SelectedSystem();
    if (system == nullptr) {
        return 0;
    }
    system->GetServerProcesses().RemovePid(static_cast<CGridCtrl*>(this),
                                           ServerProcesses::kAllRequests);
    if (GetRowCount() - GetFixedRowCount() == 1) {
        SelectRow(GetFixedRowCount());
    }
    m_fRefreshingProperties = true;
    int result = 0;
    if (m_pPropertiesPanelMenuItem != 0) {
        bindServerMenu(*system);
        result = system->InvokeContextMenuItem(m_strMenuName, m_pPropertiesPanelMenuItem);
    }
    if (result == 0) {
        result = ShowRowProperties();
    }
    m_fRefreshingProperties = false;
    return result;
}

// The owners are set again before each invoke, so that the menu item acts on this grid.
void CMyGrid::bindServerMenu(CMySystem& system) {
    if (CContextMenu* menu = system.GetMenuSet().Find(m_strMenuName)) {
        menu->SetOwners(this, m_site->MenuOwner());
    }
}

// The named item of the grid's server menu runs; without one the row's own
// properties show when asked.
int CMyGrid::runMenuItem(const QString& name, bool rowPropertiesOtherwise) {
    CMySystem* system = m_site->SelectedSystem();
    if (system == nullptr) {
        return 0;
    }
    // An id of 0 means the menu has no item by that name.
    const int commandId = system->FindContextMenuItemId(m_strMenuName, name);
    if (commandId == 0) {
        return rowPropertiesOtherwise ? ShowRowProperties() : 0;
    }
    bindServerMenu(*system);
    return system->InvokeContextMenuItem(m_strMenuName, commandId);
}

int CMyGrid::RunDoubleClickItem() {
    return runMenuItem(QStringLiteral("double-click"), true);
}

int CMyGrid::OnAltEnter() {
    return runMenuItem(QStringLiteral("alt-enter"), true);
}

int CMyGrid::OnDeleteKey() {
    return runMenuItem(QStringLiteral("delete"), false);
}

// An empty last row is reused rather than followed by another, so repeated calls add only one row.
// In either case the last row ends up selected across every column and scrolled into view, and the
// call returns 1.
int CMyGrid::AppendBlankRow() {
    if (!IsLastRowEmpty()) {
        const int row = GetRowCount();
        SetRowCount(row + 1);
        for (int xmlCol = 1; xmlCol <= GetColumnCount() && xmlCol <= kMaxXmlColumns; ++xmlCol) {
            SetCellText(row, xmlCol, QString());
        }
    }
    const int last = GetRowCount() - 1;
    SetSelectedRange(last, 0, last, GetColumnCount() - 1, true);
    EnsureVisible(last, 0);
    return 1;
}

int CMyGrid::NewRow() {
    if (m_site->SelectedSystem() == nullptr) {
        return 0;
    }
    AppendBlankRow();
    return runMenuItem(QStringLiteral("alt-enter"), false);
}

// A grid that has only fixed rows has no last data row, so the answer is false. Otherwise the
// answer is true only when every column's text in the last row is empty.
bool CMyGrid::IsLastRowEmpty() const {
    const int last = GetRowCount() - 1;
    if (last < GetFixedRowCount()) {
        return false;
    }
    for (int col = 0; col < GetColumnCount(); ++col) {
        if (!GetItemText(last, col).isEmpty()) {
            return false;
        }
    }
    return true;
}

// The Mode column is found by comparing each header text in row 0 with resource string 510 as
// looked up in the language pack. The first column that matches decides the result from the
// directory bit in the cell's value record, and a missing cell or value gives false.
bool CMyGrid::IsDirectoryRow(int row) const {
    if (!m_fDirlist || row < GetFixedRowCount() || row >= GetRowCount()) {
        return false;
    }
    const QString mode = LangLookup(LoadResourceString(510));
    for (int col = 0; col < GetColumnCount(); ++col) {
        if (GetItemText(0, col) != mode) {
            continue;
        }
        const CGridCellBase* cell = GetCell(row, col);
        const auto* value =
            cell != nullptr ? reinterpret_cast<const CellValue*>(cell->GetData()) : nullptr;
        return value != nullptr && (value->integer & FileEntry::kDirectoryMode) != 0;
    }
    return false;
}

// Only a single selected row is shown; any other count closes the panel and returns 0. Columns of
// zero width are hidden and stay out of the list.
int CMyGrid::ShowRowProperties() {
    if (GetSelectedRowCount() != 1) {
        m_site->CloseProperties();
        return 0;
    }
    KPROPS properties(100, 10);
    for (int col = 0; col < GetColumnCount(); ++col) {
        if (GetColumnWidth(col) <= 0) {
            continue;
        }
        int count = 0;
        const QString value = withoutLeadingCommas(GetSelectedValuesOfColumn(col, count, 1));
        // The head's leading line breaks only align it with taller heads. The
        // page escapes heads and values alike.
        properties.Add(GetItemText(0, col).trimmed(), value);
    }
    return m_site->ShowProperties(m_site->SelectedSystem(), properties);
}

// Help opens only while a title tip shows over a header cell whose column has a help URL; every
// other case returns 0.
int CMyGrid::ShowColumnHelp() {
    if (!IsTitleTipShown()) {
        return 0;
    }
    const CCellID cell = GetTitleTipCell();
    if (cell.row < 0 || cell.row >= GetFixedRowCount() || cell.col < 0 ||
        cell.col > kMaxXmlColumns) {
        return 0;
    }
    const GridColumn* column = GetGridColumnEntry(cell.col);
    if (column == nullptr || column->helpUrl.isEmpty()) {
        return 0;
    }
    m_site->LaunchHelp(column->helpUrl);
    return 1;
}
