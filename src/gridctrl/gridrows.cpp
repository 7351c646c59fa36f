// CGridCtrl: row, column and fixed counts, deleting rows and everything.

#include "gridctrl/gridctrl.h"

#include "framework/klog.h"
#include "gridctrl/gridcell.h"
#include "gridctrl/griddefaultcell.h"
#include "ui/popupmessages.h"
#include "ui/uiservices.h"

#include <new>
#include <utility>
#include <vector>

void CGridCtrl::reportOutOfMemory() {
    const QString text = QStringLiteral("Out of memory.");
    // Without UI services the message goes only to the error log, so a grid with no windows still
    // reports the failure.
    if (HaveUiServices()) {
        UiServices().Popups().ErrorBox(text);
    } else {
        kErrorLog(u"%s", text);
    }
}

// Removes from both the current and the previous selection every entry at or past the new counts;
// shrinking to 5 rows drops an entry at row 5 and keeps one at row 4.
void CGridCtrl::dropSelectionOutside(int rows, int cols) {
    // Virtual grids hold no cells to take their entries away with them.
    for (auto entry = m_selectedCellMap.begin(); entry != m_selectedCellMap.end();) {
        if (entry->row >= rows || entry->col >= cols) {
            // erase hands back the next entry, so the iterator moves on by itself only where
            // nothing was erased.
            entry = m_selectedCellMap.erase(entry);
        } else {
            ++entry;
        }
    }
    for (auto entry = m_prevSelectedCellMap.begin(); entry != m_prevSelectedCellMap.end();) {
        if (entry->row >= rows || entry->col >= cols) {
            entry = m_prevSelectedCellMap.erase(entry);
        } else {
            ++entry;
        }
    }
}

// A row of plain cells shares two looks (its fixed columns' and the
// others'): they are found once per row, not asked of every cell, and the
// row is made as records in one block.
void CGridCtrl::appendRow(int row) {
    if (m_cellFactory) {
        // The cells start as nulls so that, when a CreateCell throws bad_alloc, the catch deletes
        // just the cells made so far before the exception goes on to growRows.
        std::vector<CGridCellBase*> cells(static_cast<size_t>(m_nCols), nullptr);
        try {
            for (int col = 0; col < m_nCols; ++col) {
                cells[static_cast<size_t>(col)] = CreateCell(row, col);
            }
            m_rowData.AppendRow(cells);
        } catch (const std::bad_alloc&) {
            for (CGridCellBase* cell : cells) {
                delete cell;
            }
            throw;
        }
        return;
    }
    // Without a factory no cell objects are made: the store records the row with the two looks of
    // its columns.
    const auto [fixed, normal] = looksOfRow(row);
    m_rowData.AppendRow(m_nCols, m_nFixedCols, fixed, normal);
}

// Both looks get CELL_FIXED and CELL_FIXEDROW in a fixed row; the first, used for fixed columns,
// also always gets CELL_FIXED and CELL_FIXEDCOL, each paired with the format of the default cell
// for its kind of row and column.
std::pair<CGridRowStore::Look, CGridRowStore::Look> CGridCtrl::looksOfRow(int row) const {
    const bool fixedRow = row < m_nFixedRows;
    const unsigned rowState = fixedRow ? CELL_FIXED | CELL_FIXEDROW : 0;
    return {{rowState | CELL_FIXED | CELL_FIXEDCOL, GetDefaultCell(fixedRow, true)->GetFormat()},
            {rowState, GetDefaultCell(fixedRow, false)->GetFormat()}};
}

bool CGridCtrl::growRows(int rows) {
    ++m_cellLayoutChanges;
    const unsigned height = static_cast<unsigned>(m_defaultCells[0]->GetHeight());
    try {
        // Heights are sized for every row at once; m_nRows then counts each row as it is made, so
        // after a failure it tells how many rows really exist.
        m_rowHeights.Resize(rows, height);
        while (m_nRows < rows) {
            if (!m_virtualMode) {
                appendRow(m_nRows);
            }
            ++m_nRows;
        }
    } catch (const std::bad_alloc&) {
        // Keep what was made: the arrays follow the rows that exist.
        m_rowHeights.Resize(m_nRows, height);
        if (!m_virtualMode) {
            m_rowData.Truncate(static_cast<size_t>(m_nRows));
        }
        reportOutOfMemory();
        return false;
    }
    return true;
}

bool CGridCtrl::SetRowCount(int rows) {
    if (rows == m_nRows) {
        return true;
    }
    // The equality test runs before this clamp, so a negative count on an empty grid still goes
    // through the resets and the refresh below.
    rows = qMax(rows, 0);
    m_idTopLeftCell = CCellID();
    if (rows < m_nFixedRows) {
        m_nFixedRows = rows;
    }
    if (m_idCurrentCell.row >= rows) {
        SetFocusCell(-1, -1);
    }
    bool grown = true;
    ++m_cellLayoutChanges;
    if (rows < m_nRows) {
        if (m_virtualMode) {
            dropSelectionOutside(rows, m_nCols);
        } else {
            // Each cell is destroyed by its row and column while its row still exists; the
            // truncation after drops the rows themselves.
            for (int row = rows; row < m_nRows; ++row) {
                for (int col = 0; col < m_nCols; ++col) {
                    DestroyCell(row, col);
                }
            }
            m_rowData.Truncate(static_cast<size_t>(rows));
        }
        m_nRows = rows;
        m_rowHeights.Resize(rows, 0);
    } else {
        // Returns false only when memory ran out; the rows made before that stay, and the grid
        // refreshes anyway.
        grown = growRows(rows);
    }
    SetModified(true, -1, -1);
    ResetScrollBars();
    Refresh();
    return grown;
}

// New cells are made as a new row's are: records of their place's look, or
// the factory's.
bool CGridCtrl::growColumns(int cols) {
    ++m_cellLayoutChanges;
    const unsigned width = static_cast<unsigned>(m_defaultCells[1]->GetWidth());
    try {
        m_colWidths.Resize(cols, width);
        if (!m_virtualMode) {
            for (size_t row = 0; row < m_rowData.size(); ++row) {
                const auto [fixed, normal] = looksOfRow(static_cast<int>(row));
                const int had = m_rowData.ColumnsOf(row);
                m_rowData.ResizeRow(row, cols, m_nFixedCols, fixed, normal);
                // With a factory, each slot a row gained gets a cell from CreateCell, and whatever
                // ReplaceObject gives back from that slot is deleted.
                for (int col = had; m_cellFactory && col < cols; ++col) {
                    delete m_rowData.ReplaceObject(row, col,
                                                   CreateCell(static_cast<int>(row), col));
                }
            }
        }
        // m_nCols changes only after every row was widened, so the catch still knows the column
        // count each row had.
        m_nCols = cols;
    } catch (const std::bad_alloc&) {
        // Back to the columns that every row has.
        for (size_t row = 0; row < m_rowData.size(); ++row) {
            // Rows already widened go back to m_nCols columns; the rows not reached have that
            // count already.
            m_rowData.ResizeRow(row, m_nCols, 0, {}, {});
        }
        m_colWidths.Resize(m_nCols, 0);
        reportOutOfMemory();
        return false;
    }
    return true;
}

bool CGridCtrl::SetColumnCount(int cols) {
    if (cols == m_nCols) {
        return true;
    }
    cols = qMax(cols, 0);
    m_idTopLeftCell = CCellID();
    if (cols < m_nFixedCols) {
        m_nFixedCols = cols;
    }
    if (m_idCurrentCell.col >= cols) {
        SetFocusCell(-1, -1);
    }
    bool grown = true;
    ++m_cellLayoutChanges;
    if (cols < m_nCols) {
        if (m_virtualMode) {
            dropSelectionOutside(m_nRows, cols);
        } else {
            for (int row = 0; row < m_nRows; ++row) {
                for (int col = cols; col < m_nCols; ++col) {
                    DestroyCell(row, col);
                }
                // A row is narrowed only after its cells past the new count are destroyed.
                m_rowData.ResizeRow(static_cast<size_t>(row), cols, 0, {}, {});
            }
        }
        m_colWidths.Resize(cols, 0);
        m_nCols = cols;
    } else {
        grown = growColumns(cols);
    }
    SetModified(true, -1, -1);
    ResetScrollBars();
    Refresh();
    return grown;
}

void CGridCtrl::setFixedState(int row, int col, unsigned add, unsigned remove) {
    if (!holdsCell(row, col)) {
        return;
    }
    const auto at = static_cast<size_t>(row);
    // The bits in remove are cleared before those in add are set; a cell object also has its
    // colours reset to CLR_DEFAULT.
    m_rowData.SetState(at, col, (m_rowData.State(at, col) & ~remove) | add);
    if (CGridCellBase* cell = m_rowData.Object(at, col)) {
        cell->SetBackColour(CLR_DEFAULT);
        cell->SetTextColour(CLR_DEFAULT);
    }
}

bool CGridCtrl::SetFixedRowCount(int fixedRows) {
    if (fixedRows == m_nFixedRows) {
        return true;
    }
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
    m_idTopLeftCell = CCellID();
    // When the rows cannot grow, false comes back with the selection, the focus cell and the
    // top-left cell already cleared.
    if (m_nRows < fixedRows && !SetRowCount(fixedRows)) {
        return false;
    }
    if (!m_virtualMode) {
        // Going from 1 to 3 fixed rows marks rows 1 and 2; going from 3 to 1 unmarks them, and
        // their cells in fixed columns keep CELL_FIXED.
        for (int row = m_nFixedRows; row < fixedRows; ++row) {
            for (int col = 0; col < m_nCols; ++col) {
                setFixedState(row, col, CELL_FIXED | CELL_FIXEDROW, 0);
            }
        }
        for (int row = fixedRows; row < m_nFixedRows; ++row) {
            for (int col = 0; col < m_nCols; ++col) {
                if (col < m_nFixedCols) {
                    setFixedState(row, col, 0, CELL_FIXEDROW);
                } else {
                    setFixedState(row, col, 0, CELL_FIXED | CELL_FIXEDROW);
                }
            }
        }
    }
    m_nFixedRows = fixedRows;
    Refresh();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int fixedCols) {
    if (fixedCols == m_nFixedCols) {
        return true;
    }
    if (m_nCols < fixedCols && !SetColumnCount(fixedCols)) {
        return false;
    }
    if (m_idCurrentCell.col < fixedCols) {
        SetFocusCell(-1, -1);
    }
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
    m_idTopLeftCell = CCellID();
    if (!m_virtualMode) {
        for (int row = 0; row < m_nRows; ++row) {
            for (int col = m_nFixedCols; col < fixedCols; ++col) {
                setFixedState(row, col, CELL_FIXED | CELL_FIXEDCOL, 0);
            }
            // A column that stops being fixed loses CELL_FIXEDCOL; its cells in fixed rows keep
            // CELL_FIXED.
            for (int col = fixedCols; col < m_nFixedCols; ++col) {
                if (row < m_nFixedRows) {
                    setFixedState(row, col, 0, CELL_FIXEDCOL);
                } else {
                    setFixedState(row, col, 0, CELL_FIXED | CELL_FIXEDCOL);
                }
            }
        }
    }
    m_nFixedCols = fixedCols;
    Refresh();
    return true;
}

bool CGridCtrl::DeleteRow(int row) {
    if (row < 0 || row >= m_nRows) {
        return false;
    }
    // Only the selection goes: the focus cell below moves up with its row.
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    ++m_cellLayoutChanges;
    if (!m_virtualMode) {
        // Returns false when the store has no such row; the selection is already cleared by then,
        // but the counts are unchanged.
        if (static_cast<size_t>(row) >= m_rowData.size()) {
            return false;
        }
        for (int col = 0; col < m_nCols; ++col) {
            DestroyCell(row, col);
        }
        m_rowData.EraseRow(static_cast<size_t>(row));
    }
    m_rowHeights.Erase(row);
    --m_nRows;
    if (row < m_nFixedRows) {
        --m_nFixedRows;
    }
    // Deleting row 2 clears a focus cell in row 2 and moves a focus cell in row 5 up to row 4.
    if (m_idCurrentCell.row == row) {
        m_idCurrentCell = CCellID();
    } else if (m_idCurrentCell.row > row) {
        --m_idCurrentCell.row;
    }
    m_idTopLeftCell = CCellID();
    ResetScrollBars();
    SetModified(true, -1, -1);
    return true;
}

CGridRowStore CGridCtrl::TakeAllCells() {
    StopEditing();
    CGridRowStore cells(this);
    // After the swap the grid holds an empty store, so DeleteAllItems finds no cells to destroy
    // and the caller gets them all.
    cells.swap(m_rowData);
    DeleteAllItems();
    return cells;
}

bool CGridCtrl::DeleteAllItems() {
    ++m_cellLayoutChanges;
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
    m_colWidths.Clear();
    m_rowHeights.Clear();
    if (!m_virtualMode) {
        for (int row = 0; row < static_cast<int>(m_rowData.size()); ++row) {
            // Each row's cells are destroyed by its own column count from the store, not by
            // m_nCols.
            for (int col = 0; col < m_rowData.ColumnsOf(static_cast<size_t>(row)); ++col) {
                DestroyCell(row, col);
            }
        }
        m_rowData.Clear();
    }
    m_selectedCellMap.clear();
    m_nRows = m_nCols = m_nFixedRows = m_nFixedCols = 0;
    m_idTopLeftCell = CCellID();
    ResetScrollBars();
    SetModified(true, -1, -1);
    return true;
}
