// CGridCtrl: sorting rows, sizing rows and columns to their contents and
// moving a column.

#include "gridctrl/gridctrl.h"

#include "gridctrl/celltext.h"
#include "gridctrl/gridcellbase.h"
#include "gridctrl/gridcellfont.h"
#include "gridctrl/gridtextkey.h"
#include "ui/busycursor.h"

#include <algorithm>

// The selection and focus are cleared and the previous selection is forgotten. The result only
// reports whether `col` is a column; the sort methods below ignore it.
bool CGridCtrl::beginSort(int col, bool ascending) {
    SetSortColumn(col);
    m_sortAscending = ascending;
    m_prevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1, false, true);
    SetFocusCell(-1, -1);
    return col >= 0 && col < m_nCols;
}

// Sorts every row below the fixed ones; high -1 stands for the last row.
bool CGridCtrl::SortItems(GridCompareFunction compare, int col, bool ascending, qintptr data) {
    beginSort(col, ascending);
    return SortRowRange(compare, col, ascending, data, m_nFixedRows, -1);
}

// Uses the grid's own compare function when one is set, and text order otherwise.
bool CGridCtrl::SortItems(int col, bool ascending, qintptr data) {
    beginSort(col, ascending);
    return SortRowRange(m_compare != nullptr ? m_compare : &CGridCtrl::TextCompare, col, ascending,
                        data, m_nFixedRows, -1);
}

// Returns false for virtual mode, a bad column or a null compare. low is clamped to 0 and high to
// the last stored row, so a range of fewer than two rows also returns false.
bool CGridCtrl::SortRowRange(GridCompareFunction compare, int col, bool ascending, qintptr data,
                             int low, int high) {
    if (col < 0 || col >= m_nCols || m_virtualMode || compare == nullptr) {
        return false;
    }
    if (high == -1) {
        high = m_nRows - 1;
    }
    low = qMax(low, 0);
    high = qMin(high, static_cast<int>(m_rowData.size()) - 1);
    if (low >= high) {
        return false;
    }
    if (compare == &CGridCtrl::TextCompare) {
        // The texts taken out once, as views: a compare touches two keys,
        // not two cells, and taking a key costs no reference count. The cells
        // stay as they are until the sort has ended. Texts such as
        // "element-1" and "element-2" differ only after what they share,
        // which the keys' heads skip.
        const auto textAt = [this, col](int row) {
            // A row with fewer columns than `col` sorts as an empty text.
            return col < m_rowData.ColumnsOf(static_cast<size_t>(row))
                       ? m_rowData.Text(static_cast<size_t>(row), col)
                       : QAnyStringView();
        };
        const QAnyStringView first = textAt(low);
        // shared starts as the whole first text and is narrowed by each row, and the loop stops
        // once it reaches 0. For example, "element-1", "element-2" and "elem" narrow it from 9 to
        // 8 and then to 4.
        qsizetype shared = first.size();
        for (int row = low + 1; row <= high && shared > 0; ++row) {
            shared = SharedTextPrefix(first, textAt(row), shared);
        }
        return sortRowsByKey(
            ascending, low, high, [&](int row) { return GridTextKey(textAt(row), shared); },
            [](const GridTextKey& first, const GridTextKey& second) {
                return CompareGridTextKeys(first, second);
            });
    }
    // The compare function is given cells: each row's is made an object,
    // which stays while the rows move.
    return sortRowsByKey(
        ascending, low, high,
        [this, col](int row) -> const CGridCellBase* { return GetCell(row, col); },
        [compare, data](const CGridCellBase* first, const CGridCellBase* second) {
            return compare(first, second, data);
        });
}

// Records the layout counter as it stands, so that a later gather fails if cells have been
// rearranged since this order was computed.
CGridCtrl::SortedRows CGridCtrl::BeginSortedRows(std::vector<int> order, int low) const {
    SortedRows sorted;
    sorted.changes = m_cellLayoutChanges;
    sorted.low = low;
    sorted.order = std::move(order);
    return sorted;
}

// The rows before the sorted ones first, then the sorted ones a slice at a
// time, then those after them; each row's height goes with it unless all
// rows have one height.
bool CGridCtrl::GatherSortedRows(SortedRows& sorted, size_t most) const {
    const int low = sorted.low;
    const size_t rowCount = m_rowData.size();
    // The gather fails if the layout counter has moved, in virtual mode, when the row store and
    // m_nRows disagree, or when the order runs past the last row.
    if (sorted.changes != m_cellLayoutChanges || m_virtualMode || low < 0 ||
        rowCount != static_cast<size_t>(m_nRows) ||
        static_cast<size_t>(low) + sorted.order.size() > rowCount) {
        return false;
    }
    const CGridRowStore::Rows& rows = m_rowData.RowsInOrder();
    // Heights are collected in the new order, and only when rows have differing heights.
    auto take = [&](int row) {
        sorted.rows.push_back(rows[static_cast<size_t>(row)]);
        if (!sorted.sameHeights) {
            sorted.heights.Append(static_cast<unsigned>(m_rowHeights.Get(row)));
        }
    };
    // When the gather restarts, `most` grows by what had been gathered, so this call still reaches
    // as far as it would have. For example, 300 gathered plus a slice of 100 means 400 rows are
    // taken afresh.
    if (!sorted.rows.empty() && sorted.rowMoves != m_rowData.Moves()) {
        // A row grew or shrank meanwhile, its block moved: the rows are
        // gathered afresh.
        sorted.rows.clear();
        sorted.heights.Clear();
        most += sorted.gathered;
        sorted.gathered = 0;
    }
    // On the first slice, the rows above `low` are taken unchanged, and snapshots of the row moves
    // and the height counter are recorded.
    if (sorted.rows.empty()) {
        sorted.rowMoves = m_rowData.Moves();
        sorted.seen.assign(sorted.order.size(), false);
        sorted.sameHeights = m_rowHeights.AllEqual();
        sorted.heightChanges = m_rowHeights.Changes();
        for (int row = 0; row < low; ++row) {
            take(row);
        }
    } else if (sorted.heightChanges != m_rowHeights.Changes()) {
        // A row's height changed meanwhile: the heights are taken again.
        sorted.heights.Clear();
        sorted.sameHeights = m_rowHeights.AllEqual();
        sorted.heightChanges = m_rowHeights.Changes();
        const size_t first = static_cast<size_t>(low);
        for (size_t at = 0; !sorted.sameHeights && at < sorted.rows.size(); ++at) {
            const bool moved = at >= first && at - first < sorted.order.size();
            const int row = moved ? sorted.order[at - first] : static_cast<int>(at);
            sorted.heights.Append(static_cast<unsigned>(m_rowHeights.Get(row)));
        }
    }
    const size_t end = std::min(sorted.order.size(), sorted.gathered + most);
    for (; sorted.gathered < end; ++sorted.gathered) {
        const int row = sorted.order[sorted.gathered];
        const auto at = static_cast<size_t>(row) - static_cast<size_t>(low);
        // Each order entry must name a row of the sorted range not seen before. A repeated or
        // out-of-range entry fails the whole gather.
        if (row < low || at >= sorted.seen.size() || sorted.seen[at]) {
            return false;
        }
        sorted.seen[at] = true;
        take(row);
    }
    // Once every sorted row is in, the rows after the range follow unchanged, in one pass.
    if (sorted.gathered == sorted.order.size() && sorted.rows.size() < rowCount) {
        for (size_t row = sorted.rows.size(); row < rowCount; ++row) {
            take(static_cast<int>(row));
        }
    }
    return true;
}

bool CGridCtrl::ApplySortedRows(int col, bool ascending, SortedRows& sorted) {
    // The gather runs to the end in one call, before beginSort, so a failure leaves the sort
    // column, selection and focus untouched.
    if (!GatherSortedRows(sorted, sorted.order.size())) {
        return false;
    }
    beginSort(col, ascending);
    takeRowOrder(sorted);
    return true;
}

bool CGridCtrl::ApplySortedOrder(int col, bool ascending, const std::vector<int>& order,
                                 quint64 changes) {
    // The order must name exactly the non-fixed rows. `changes` is the layout counter the caller
    // recorded, so any rearranging since then makes the apply fail.
    if (order.size() != static_cast<size_t>(qMax(m_nRows - m_nFixedRows, 0))) {
        return false;
    }
    SortedRows sorted = BeginSortedRows(order, m_nFixedRows);
    sorted.changes = changes;
    return ApplySortedRows(col, ascending, sorted);
}

// Keeps the sort column and selection, and does nothing when the gather fails.
void CGridCtrl::applyRowOrder(const std::vector<int>& order, int low) {
    SortedRows sorted = BeginSortedRows(order, low);
    if (GatherSortedRows(sorted, order.size())) {
        takeRowOrder(sorted);
    }
}

// The gathered rows replace the old order in one step: no row moves here.
void CGridCtrl::takeRowOrder(SortedRows& sorted) {
    // Bumped so that any SortedRows prepared before this fails its gather.
    ++m_cellLayoutChanges;
    const int low = sorted.low;
    const std::vector<int>& order = sorted.order;
    m_rowData.Rearrange(std::move(sorted.rows));
    if (!sorted.sameHeights) {
        // When every row had one height, the old heights already fit the new order.
        m_rowHeights.swap(sorted.heights);
    }
    // The selection store and the focus are keyed on places: the ones in
    // the sorted rows follow their cells. Only they are visited, not the
    // cells of every row.
    const int high = low + static_cast<int>(order.size()) - 1;
    auto inRange = [low, high](int row) { return row >= low && row <= high; };
    std::vector<int> placeOf;
    // The inverse of `order` is built on first use. For example, with low 1 and order [3,1,2], row
    // 3 goes to 1, row 1 to 2 and row 2 to 3.
    auto newRow = [&](int row) {
        if (placeOf.empty()) {
            placeOf.resize(order.size());
            for (size_t at = 0; at < order.size(); ++at) {
                placeOf[static_cast<size_t>(order[at] - low)] = low + static_cast<int>(at);
            }
        }
        return placeOf[static_cast<size_t>(row - low)];
    };
    // Every key is rebuilt from the new place; cells outside the sorted rows keep theirs.
    auto moveKeys = [&](QHash<quint64, CCellID>& map) {
        QHash<quint64, CCellID> remapped;
        for (const CCellID& cell : std::as_const(map)) {
            const CCellID place(inRange(cell.row) ? newRow(cell.row) : cell.row, cell.col);
            remapped.insert(SelectionKey(place.row, place.col), place);
        }
        map.swap(remapped);
    };
    if (!m_selectedCellMap.isEmpty()) {
        moveKeys(m_selectedCellMap);
    }
    if (!m_prevSelectedCellMap.isEmpty()) {
        moveKeys(m_prevSelectedCellMap);
    }
    if (inRange(m_idCurrentCell.row)) {
        m_idCurrentCell.row = newRow(m_idCurrentCell.row);
    }
    // Reset because its rows and heights were moved out above.
    sorted = SortedRows();
    Refresh();
}

// Clicking the sorted column again flips the direction, while any other column sorts ascending.
// The parent is then notified. With fixed-row selection on, a click in the corner selects all and
// any other click selects the column.
void CGridCtrl::OnHeaderRowClick(const CCellID& cell) {
    if (!IsValid(cell)) {
        return;
    }
    if (m_sortOnClick) {
        CBusyCursor busy;
        const bool ascending = cell.col == m_sortColumn ? !m_sortAscending : true;
        SortItems(cell.col, ascending, 0);
        Refresh();
        SendMessageToParent(0, cell.col, GVN_COLUMNSORTED);
    }
    if (m_fixedRowSelection) {
        m_mouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
        SelectByMouseMode(cell);
    }
}

void CGridCtrl::OnHeaderColumnClick(const CCellID& cell) {
    if (!IsValid(cell) || !m_fixedColumnSelection) {
        return;
    }
    // A heading in the corner selects all; any other selects its row.
    m_mouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    SelectByMouseMode(cell);
}

// Hidden columns are refused, and style 0 takes the grid's default. Bit 0x1 starts at row 0 and
// bit 0x2 runs to the last row: 1 measures only the fixed rows, 2 only the others, and 3 all of
// them. The width is capped at a fraction of the viewport width.
bool CGridCtrl::AutoSizeColumn(int col, int style, bool resetScrollBars) {
    if (col < 0 || col >= m_nCols || GetColumnWidth(col) <= 0) {
        return false;
    }
    if (style == 0) {
        style = m_autoSizeStyle;
    }
    const int firstRow = (style & 0x1) != 0 ? 0 : m_nFixedRows;
    const int lastRow = (style & 0x2) != 0 ? m_nRows - 1 : m_nFixedRows - 1;
    const int largest =
        static_cast<int>(static_cast<double>(m_maxColumnWidthFraction) * viewport()->width());
    const int width = qMin(WidestExtent(col, firstRow, lastRow), largest);
    m_colWidths.Set(col, static_cast<unsigned>(qMax(width, 0)));
    if (resetScrollBars) {
        ResetScrollBars();
    }
    return true;
}

// The width is the largest of three values: the heading width capped like AutoSizeColumn,
// dataWidth capped at dataFraction of the viewport, and 1. For example, a 1000-pixel viewport with
// headings of 120, dataWidth 500 and dataFraction 0.25 gives 250.
bool CGridCtrl::FitColumnToText(int col, int dataWidth, float dataFraction) {
    if (col < 0 || col >= m_nCols || GetColumnWidth(col) <= 0) {
        return false;
    }
    const double client = viewport()->width();
    const int headed =
        qMin(WidestExtent(col, 0, m_nFixedRows - 1),
             static_cast<int>(static_cast<double>(m_maxColumnWidthFraction) * client));
    const int filled =
        qMin(dataWidth, static_cast<int>(static_cast<double>(dataFraction) * client));
    m_colWidths.Set(col, static_cast<unsigned>(std::max({headed, filled, 1})));
    ResetScrollBars();
    return true;
}

int CGridCtrl::WidestExtent(int col, int firstRow, int lastRow) {
    // In virtual mode the rows are announced before being read, and the hint is cleared with an
    // empty range afterwards.
    if (m_virtualMode) {
        SendCacheHint(CCellRange(firstRow, col, lastRow, col));
    }
    ColumnExtent extent;
    for (int row = firstRow; row <= lastRow; ++row) {
        AddToExtent(row, col, extent);
    }
    if (m_virtualMode) {
        SendCacheHint(CCellRange());
    }
    return extent.widest;
}

// A cell whose estimate is no more than one laid out before is no wider
// than that one was: a column of a hundred thousand texts lays out the few
// that are wider than all before them.
bool CGridCtrl::AddToExtent(int row, int col, ColumnExtent& extent) {
    CellLook look;
    if (!readLook(row, col, look)) {
        return false;
    }
    qreal estimate = 0;
    const bool estimated = estimateExtent(look, estimate);
    if (estimated && estimate <= extent.covered) {
        return false;
    }
    const int measured = GetCellView(row, col)->GetCellExtent().width();
    const bool grew = measured > extent.widest;
    extent.widest = qMax(extent.widest, measured);
    // Only estimated cells raise `covered`, since only they can be compared against it later.
    if (estimated) {
        extent.covered = qMax(extent.covered, estimate);
    }
    return grew;
}

// A record is read in one look, for a long load's every cell; it shows in
// the font and margin of its place's default cell.
bool CGridCtrl::readLook(int row, int col, CellLook& look) const {
    // Fast path: a stored record gives text, state and format without making a cell. A kUseDefault
    // format, the font and the margin come from the default cell chosen by the fixed-row and
    // fixed-column bits. The image is left as it was.
    if (!m_virtualMode && holdsCell(row, col) &&
        m_rowData.ReadRecord(static_cast<size_t>(row), col, look.text, look.state, look.format)) {
        const CGridDefaultCell* defaults =
            GetDefaultCell((look.state & CELL_FIXEDROW) != 0, (look.state & CELL_FIXEDCOL) != 0);
        look.format = look.format == kUseDefault ? defaults->GetFormat() : look.format;
        look.font = defaults->GetFont();
        look.margin = defaults->GetMargin();
        return true;
    }
    // Otherwise the cell view is read, and a missing view reads as nothing.
    const CGridCellBase* cell = GetCellView(row, col);
    if (cell == nullptr) {
        return false;
    }
    look.text = cell->GetTextView();
    look.format = cell->GetFormat();
    look.state = cell->GetState();
    look.font = cell->GetFont();
    look.margin = cell->GetMargin();
    look.image = cell->GetImage();
    return true;
}

// As GetCellExtent measures a cell without an image, below the headings,
// in a font that runs across.
bool CGridCtrl::estimateExtent(const CellLook& look, qreal& extent) {
    // Cells with no font or a vertical font, fixed-row cells and cells with an image are laid out
    // instead of estimated.
    if (look.font == nullptr || look.font->IsVertical() || (look.state & CELL_FIXEDROW) != 0 ||
        look.image >= 0) {
        return false;
    }
    qreal width = 0;
    if (!textWidths(look.font->font).Width(look.text, look.format, width)) {
        return false;
    }
    // A margin on each side plus one, and one more for fixed cells. For example, text 80 wide with
    // margin 3 gives 87, or 88 when fixed.
    extent = width + 2 * static_cast<int>(look.margin) + 1 + ((look.state & CELL_FIXED) != 0);
    return true;
}

// A most-recent-first list of up to kFontsKept measurers, with the front checked first. A hit is
// rotated to the front. A miss drops the back entry when the list is full, then appends the new
// measurer and rotates it to the front.
CCellTextWidths& CGridCtrl::textWidths(const QFont& font) {
    // Few fonts at a time: the cells' own and the default cells'.
    constexpr size_t kFontsKept = 8;
    if (!m_textWidths.empty() && m_textWidths.front()->Font() == font) {
        return *m_textWidths.front();
    }
    auto found = std::find_if(m_textWidths.begin(), m_textWidths.end(),
                              [&font](const auto& widths) { return widths->Font() == font; });
    if (found == m_textWidths.end()) {
        if (m_textWidths.size() >= kFontsKept) {
            m_textWidths.pop_back();
        }
        m_textWidths.push_back(std::make_unique<CCellTextWidths>(font));
        found = m_textWidths.end() - 1;
    }
    std::rotate(m_textWidths.begin(), found, found + 1);
    return *m_textWidths.front();
}

// Hidden rows are refused, and the height is the tallest cell extent in the row. A column with no
// cell view reuses the extent of the column before it.
bool CGridCtrl::AutoSizeRow(int row, bool resetScrollBars) {
    if (row < 0 || row >= m_nRows || GetRowHeight(row) <= 0) {
        return false;
    }
    if (m_virtualMode) {
        SendCacheHint(CCellRange(row, 0, row, m_nCols));
    }
    int height = 0;
    int extent = 0;
    for (int col = 0; col < m_nCols; ++col) {
        if (const CGridCellBase* cell = GetCellView(row, col)) {
            extent = cell->GetCellExtent().height();
        }
        height = qMax(height, extent);
    }
    if (m_virtualMode) {
        SendCacheHint(CCellRange());
    }
    m_rowHeights.Set(row, static_cast<unsigned>(height));
    if (resetScrollBars) {
        ResetScrollBars();
    }
    return true;
}

// Hidden columns are skipped, and the scroll bars are reset once at the end.
void CGridCtrl::AutoSizeColumns(int style) {
    for (int col = 0; col < m_nCols; ++col) {
        if (GetColumnWidth(col) > 0) {
            AutoSizeColumn(col, style, false);
        }
    }
    ResetScrollBars();
}

// The new index of `col` after column `from` moves to `to`. For a move from 1 to 4, column 1
// becomes 4, columns 2..4 shift down by one, and the others keep their index.
int CGridCtrl::movedColumn(int col, int from, int to) {
    if (col == from) {
        return to;
    }
    if (from < to && col > from && col <= to) {
        return col - 1;
    }
    if (to < from && col >= to && col < from) {
        return col + 1;
    }
    return col;
}

void CGridCtrl::MoveColumn(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= m_nCols || to >= m_nCols) {
        return;
    }
    const int step = from < to ? 1 : -1;
    // Bumped so that a sort order prepared earlier fails its gather.
    ++m_cellLayoutChanges;
    for (size_t row = 0; row < m_rowData.size(); ++row) {
        m_rowData.MoveColumn(row, from, to);
    }
    // Adjacent swaps carry the moved width along. For a move from 1 to 3, widths [a,b,c,d] become
    // [a,c,d,b].
    for (int col = from; col != to; col += step) {
        const unsigned width = m_colWidths.Get(col);
        m_colWidths.Set(col, m_colWidths.Get(col + step));
        m_colWidths.Set(col + step, width);
    }
    // The selection, its previous copy and the focus go with their cells,
    // so that what is painted as selected can still be cleared.
    auto moveKeys = [&](QHash<quint64, CCellID>& map) {
        QHash<quint64, CCellID> moved;
        moved.reserve(map.size());
        for (const CCellID& cell : std::as_const(map)) {
            const CCellID place(cell.row, movedColumn(cell.col, from, to));
            moved.insert(SelectionKey(place.row, place.col), place);
        }
        map.swap(moved);
    };
    moveKeys(m_selectedCellMap);
    moveKeys(m_prevSelectedCellMap);
    if (m_idCurrentCell.col >= 0) {
        m_idCurrentCell.col = movedColumn(m_idCurrentCell.col, from, to);
    }
    if (m_selectionStartCell.col >= 0) {
        m_selectionStartCell.col = movedColumn(m_selectionStartCell.col, from, to);
    }
    // The sort column follows its cells, and SetSortColumn runs only when its index changes.
    if (m_sortColumn >= 0) {
        const int sortColumn = movedColumn(m_sortColumn, from, to);
        if (sortColumn != m_sortColumn) {
            SetSortColumn(sortColumn);
        }
    }
    // Called after every index above has been updated.
    OnColumnMoved(from, to);
    Refresh();
}
