// CGridCtrl: the focus cell and the selection store.

#include "gridctrl/gridctrl.h"

#include "ui/busycursor.h"

#include <QSet>

#include <algorithm>

// The selection store follows the CELL_SELECTED bit of `state` before anything else, so a cell's
// selection is kept even when the row store cannot hold its state. For example, a selected cell
// given a state without that bit loses its key, and an unselected cell given the bit gains one.
bool CGridCtrl::SetItemState(int row, int col, unsigned state) {
    const bool selected = IsCellSelected(row, col);
    const quint64 key = SelectionKey(row, col);
    if (selected && (state & CELL_SELECTED) == 0) {
        m_selectedCellMap.remove(key);
    } else if (!selected && (state & CELL_SELECTED) != 0) {
        m_selectedCellMap.insert(key, CCellID(row, col));
    }
    // In virtual mode, or for a cell the row store does not hold, only the selection is recorded:
    // the other bits are dropped and false tells the caller so.
    if (m_virtualMode || !holdsCell(row, col)) {
        return false;
    }
    m_rowData.SetState(static_cast<size_t>(row), col, state);
    return true;
}

// Runs only while m_trackFocusCell is set. It repaints the headings that mark `cell`: the fixed
// rows of its column when `other` is in another column, and the fixed columns of its row when
// `other` is in another row. For example, focus moving from (3,4) to (3,6) repaints the heading
// cells of column 4 but no row heading.
void CGridCtrl::redrawFixedCellsOf(const CCellID& cell, const CCellID& other) {
    if (!m_trackFocusCell) {
        return;
    }
    if (cell.col != other.col) {
        for (int row = 0; row < m_nFixedRows; ++row) {
            RedrawCell(row, cell.col);
        }
    }
    if (cell.row != other.row) {
        for (int col = 0; col < m_nFixedCols; ++col) {
            RedrawCell(cell.row, col);
        }
    }
}

// Returns the focus it replaced. The equality test runs before the clamp below, so a request
// naming a fixed cell still goes through the clear-and-set steps even when it clamps onto the
// current focus.
CCellID CGridCtrl::SetFocusCell(int row, int col) {
    const CCellID previous = m_idCurrentCell;
    if (CCellID(row, col) == previous) {
        return previous;
    }
    // -1 keeps "no row". Any other row is pushed below the fixed rows: with one fixed row, row 0
    // becomes 1.
    if (row != -1) {
        row = qMax(row, m_nFixedRows);
    }
    if (col != -1) {
        col = qMax(col, m_nFixedCols);
    }
    // Assigned before the old cell is handled, so that redrawFixedCellsOf compares the old focus
    // against the new one.
    m_idCurrentCell = CCellID(row, col);
    if (IsValid(previous)) {
        SetItemState(previous.row, previous.col,
                     GetItemState(previous.row, previous.col) & ~CELL_FOCUSED);
        RedrawCell(previous);
        redrawFixedCellsOf(previous, m_idCurrentCell);
    }
    if (IsValid(m_idCurrentCell)) {
        SetItemState(row, col, GetItemState(row, col) | CELL_FOCUSED);
        RedrawCell(m_idCurrentCell);
        redrawFixedCellsOf(m_idCurrentCell, previous);
    }
    return previous;
}

void CGridCtrl::SetSelectedRange(const CCellRange& range, bool forceRepaint, bool selectCells) {
    SetSelectedRange(range.minRow, range.minCol, range.maxRow, range.maxCol, forceRepaint,
                     selectCells);
}

// A negative bound means "none". With selectCells set, the whole selection is cleared first, the
// kept previous selection is restored, and then the range is selected. With it unset, only the
// range's cells are deselected and the rest stay selected.
void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint,
                                 bool selectCells) {
    if (!m_enableSelection) {
        return;
    }
    CBusyCursor busy;
    // Cells are repainted through the viewport either way; `forceRepaint`
    // only asked for it sooner.
    (void)forceRepaint;
    const CCellRange visible = GetVisibleScrollableRange();
    auto repaintIfVisible = [&](int row, int col) {
        if (visible.InRange(row, col)) {
            InvalidateCellRect(row, col);
        }
    };
    // Only non-negative bounds are clamped past the fixed rows and columns, so an all -1 call
    // stays all -1 and only clears.
    if (minRow >= 0) {
        minRow = qMax(minRow, m_nFixedRows);
    }
    if (maxRow >= 0) {
        maxRow = qMax(maxRow, m_nFixedRows);
    }
    if (minCol >= 0) {
        minCol = qMax(minCol, m_nFixedCols);
    }
    if (maxCol >= 0) {
        maxCol = qMax(maxCol, m_nFixedCols);
    }
    const CCellRange range(minRow, minCol, maxRow, maxCol);

    if (selectCells) {
        // Taken as a copy, because the loop removes entries from the map while it walks them.
        const QList<CCellID> selected = m_selectedCellMap.values();
        for (const CCellID& cell : selected) {
            if (IsValid(cell)) {
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~CELL_SELECTED);
                // Cells inside the new range are re-selected and repainted by the range loop
                // below, so they are not repainted twice.
                if (!range.InRange(cell)) {
                    repaintIfVisible(cell.row, cell.col);
                }
            }
            // Also removes invalid cells, which SetItemState never sees.
            m_selectedCellMap.remove(SelectionKey(cell.row, cell.col));
        }
        if (!(m_listMode && m_singleRowSelection)) {
            // A negative minRow stops here, once the selection is cleared: this is how
            // ClearSelectedRange and ResetSelectedRange clear.
            if (minRow < 0) {
                return;
            }
            if (minCol >= 0 && maxRow >= 0 && maxCol >= 0) {
                // With all four bounds given, the cells kept in m_prevSelectedCellMap are selected
                // again, so that the new range adds to them.
                for (const CCellID& cell : std::as_const(m_prevSelectedCellMap)) {
                    if (IsValid(cell)) {
                        SetItemState(cell.row, cell.col,
                                     GetItemState(cell.row, cell.col) | CELL_SELECTED);
                        repaintIfVisible(cell.row, cell.col);
                    }
                }
            }
        }
    }

    // Bounds that are swapped or past the grid select nothing; the callers pass qMin/qMax pairs.
    if (minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && maxRow < m_nRows &&
        maxCol < m_nCols && minRow <= maxRow && minCol <= maxCol) {
        for (int row = minRow; row <= maxRow; ++row) {
            // Hidden rows are never selected.
            if (selectCells && GetRowHeight(row) == 0) {
                continue;
            }
            for (int col = minCol; col <= maxCol; ++col) {
                const unsigned state = GetItemState(row, col);
                // Cells already in the requested state get neither a state write nor a repaint.
                if (IsCellSelected(row, col) == selectCells) {
                    continue;
                }
                SetItemState(row, col,
                             selectCells ? (state | CELL_SELECTED) : (state & ~CELL_SELECTED));
                repaintIfVisible(row, col);
            }
        }
    }
}

// Empties the kept selection as well, so that later ranges do not restore it, and drops the focus.
void CGridCtrl::ResetSelectedRange() {
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
}

// Unlike ResetSelectedRange, this keeps m_prevSelectedCellMap and the focus.
void CGridCtrl::ClearSelectedRange() {
    SetSelectedRange(-1, -1, -1, -1, false, true);
}

void CGridCtrl::SelectAllCells() {
    if (m_enableSelection) {
        SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1, false, true);
    }
}

// Selection, focus and sort are reset before the mode changes, because list mode changes how rows
// are selected.
void CGridCtrl::SetListMode(bool listMode) {
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
    SetSortColumn(-1);
    m_listMode = listMode;
    m_fixedColumnSelection = false;
    Refresh();
}

// Selects whole columns from the anchor column to `cell`: with anchor column 2 and a click on
// column 5, columns 2..5 are selected over all non-fixed rows. In single-column mode the anchor is
// the cell itself.
bool CGridCtrl::SelectColumns(CCellID cell, bool forceRepaint, bool selectCells) {
    if (!m_enableSelection || !IsValid(cell) || cell.col < m_nFixedCols) {
        return false;
    }
    const int start = m_singleColSelection ? cell.col : m_selectionStartCell.col;
    SetSelectedRange(m_nFixedRows, qMin(start, cell.col), m_nRows - 1, qMax(start, cell.col),
                     forceRepaint, selectCells);
    return true;
}

bool CGridCtrl::SelectRows(CCellID cell, bool forceRepaint, bool selectCells) {
    if (!m_enableSelection || !IsValid(cell) || cell.row < m_nFixedRows) {
        return false;
    }
    // A single row is used only when both single-row selection and list mode are on.
    const int start = m_singleRowSelection && m_listMode ? cell.row : m_selectionStartCell.row;
    SetSelectedRange(qMin(start, cell.row), m_nFixedCols, qMax(start, cell.row), m_nCols - 1,
                     forceRepaint, selectCells);
    return true;
}

// Selects the rectangle spanned by the anchor and `cell`: anchor (2,3) with cell (5,1) gives rows
// 2..5 and columns 1..3.
bool CGridCtrl::SelectCells(CCellID cell, bool forceRepaint, bool selectCells) {
    if (!m_enableSelection || !IsValid(cell) || IsCellFixed(cell.row, cell.col)) {
        return false;
    }
    const CCellID start = m_selectionStartCell;
    SetSelectedRange(qMin(start.row, cell.row), qMin(start.col, cell.col),
                     qMax(start.row, cell.row), qMax(start.col, cell.col), forceRepaint,
                     selectCells);
    return true;
}

void CGridCtrl::SelectByMouseMode(CCellID cell) {
    if (!m_enableSelection) {
        return;
    }
    switch (m_mouseMode) {
        case MOUSE_SELECT_ALL:
            SelectAllCells();
            break;
        case MOUSE_SELECT_COL:
            SelectColumns(cell, false, true);
            break;
        case MOUSE_SELECT_ROW:
            SelectRows(cell, false, true);
            break;
        case MOUSE_SELECT_CELLS:
            SelectCells(cell, false, true);
            break;
        default:
            break;
    }
}

// Fixed or out-of-range rows are ignored. The kept selection is emptied so that only this row ends
// up selected. The grid then scrolls to it in the focus column, or in the first non-fixed column
// when there is no focus.
void CGridCtrl::SelectRow(int row) {
    if (row < m_nFixedRows || row >= m_nRows) {
        return;
    }
    m_prevSelectedCellMap.clear();
    SetSelectedRange(row, m_nFixedCols, row, m_nCols - 1, false, true);
    EnsureVisible(row, IsValid(m_idCurrentCell) ? m_idCurrentCell.col : m_nFixedCols);
}

namespace {

// The first selected cell in reading order and the rows below it whose cell
// in its column is selected, from the selection store alone.
struct SelectedRowScan {
    CCellID first;
    std::vector<int> rows;
};

// Takes two passes over the hash. The first picks the smallest cell by row, then column, taking
// the first cell it sees while `first` is not yet valid. The second gathers the rows at or below
// that cell in its column, and the rows are sorted for binary_search. For example,
// {(3,2),(3,4),(5,2),(6,3)} gives first (3,2) and rows [3,5]. An empty selection gives no rows.
SelectedRowScan scanSelectedRows(const QHash<quint64, CCellID>& selection) {
    SelectedRowScan scan;
    for (const CCellID& cell : selection) {
        if (!scan.first.IsValid() || cell.row < scan.first.row ||
            (cell.row == scan.first.row && cell.col < scan.first.col)) {
            scan.first = cell;
        }
    }
    for (const CCellID& cell : selection) {
        if (cell.col == scan.first.col && cell.row >= scan.first.row) {
            scan.rows.push_back(cell.row);
        }
    }
    std::sort(scan.rows.begin(), scan.rows.end());
    return scan;
}

}  // namespace

// Counts only the rows of the first selected cell's column: the example above gives 2.
int CGridCtrl::GetSelectedRowCount() const {
    return static_cast<int>(scanSelectedRows(m_selectedCellMap).rows.size());
}

// Runs the scan again on each call, so every call is linear in the selection's size.
bool CGridCtrl::IsRowSelected(int row) const {
    const SelectedRowScan scan = scanSelectedRows(m_selectedCellMap);
    return std::binary_search(scan.rows.begin(), scan.rows.end(), row);
}

// Every value is preceded by a comma, so the result starts with one. Repeated texts are skipped
// and do not count toward `limit`; a limit of 0 or less means no limit. For example, texts "a",
// "b", "a" give ",a,b" with count 2.
QString CGridCtrl::GetSelectedValuesOfColumn(int col, int& count, int limit) const {
    count = 0;
    QString values;
    QSet<QString> seen;
    for (const int row : scanSelectedRows(m_selectedCellMap).rows) {
        const QString text = GetItemText(row, col);
        if (seen.contains(text)) {
            continue;
        }
        seen.insert(text);
        values += u',';
        values += text;
        ++count;
        if (limit > 0 && count >= limit) {
            break;
        }
    }
    return values;
}
