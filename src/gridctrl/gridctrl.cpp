/*
 * Holds the grid's core: cell storage and addressing, reading and writing items, notices to the
 * owner, the edit commands, and the keyboard, palette and font events. In stored mode each cell is
 * a record in m_rowData (text, data, state, format) and becomes a CGridCellBase object only when a
 * write needs more than that. In virtual mode nothing is stored: each read fills one shared record
 * from the default cells and the owner's answer, then copies it into one shared cell object.
 * Notices reach the owner through notifyOwner, which stamps each one with this grid and its
 * control id. Writes mark cells through SetModified, which also drops the sort column when they
 * touch it.
 */
#include "gridctrl/gridctrl.h"

#include "framework/klog.h"
#include "gridctrl/celltext.h"
#include "gridctrl/gridcellview.h"
#include "gridctrl/gridowner.h"
#include "gridctrl/titletip.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <new>
#include <utility>

namespace {

// Default-cell slots.
constexpr int kNormalCell = 0;
// These indexes pick from m_defaultCells, as GetDefaultCell chooses them.
constexpr int kFixedColumnCell = 1;
constexpr int kFixedRowCell = 2;
constexpr int kFixedBothCell = 3;

// This is the only bit of Create's style that is read; when it is set, the grid is shown.
constexpr quint32 kWindowVisible = 0x10000000;

// The state bit each GetNextItem state flag asks for.
unsigned requestedStates(unsigned flags) {
    // The focused, selected, drop-highlighted, read-only and fixed flags are used as state bits
    // just as they are. Only GVNI_MODIFIED is translated, to CELL_MODIFIED.
    unsigned states =
        flags & (GVNI_FOCUSED | GVNI_SELECTED | GVNI_DROPHILITED | GVNI_READONLY | GVNI_FIXED);
    if ((flags & GVNI_MODIFIED) != 0) {
        states |= CELL_MODIFIED;
    }
    return states;
}

}  // namespace

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols, QWidget* parent)
    : QAbstractScrollArea(parent) {
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The grid paints every pixel it is asked for, so nothing is cleared
    // under it: a paint that comes while drawing is held off leaves the
    // pane as it was, as the system's windows keep theirs, rather than blank.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering finds borders and cut texts.
    viewport()->setMouseTracking(true);
    setProperty("controlId", 0);

    // Each default cell starts with the window text colour on the 3D face colour, and the normal
    // cell then takes the window colour instead. applySystemColours later compares against these
    // saved colours.
    const QPalette& colours = palette();
    m_crWindowText = SystemColour(colours, GridSystemColour::WindowText);
    m_crWindowColour = SystemColour(colours, GridSystemColour::Window);
    m_cr3DFace = SystemColour(colours, GridSystemColour::Face);
    m_crShadow = SystemColour(colours, GridSystemColour::Shadow);
    m_crBkColour = m_crShadow;
    for (auto& cell : m_defaultCells) {
        cell = std::make_unique<CGridDefaultCell>();
        cell->SetGrid(this);
        cell->SetTextColour(m_crWindowText);
        cell->SetBackColour(m_cr3DFace);
    }
    m_defaultCells[kNormalCell]->SetBackColour(m_crWindowColour);
    m_nRowsPerWheelNotch = QApplication::wheelScrollLines();

    connectScrollBars();
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

CGridCtrl::~CGridCtrl() {
    // A copy on the clipboard belongs to the clipboard, so it outlives the grid.
    DeleteAllItems();
}

// Row heights and column widths are all reset to the normal default cell's size, so sizes set
// earlier are lost. If memory runs out, it is reported and false is returned before the grid is
// shown.
bool CGridCtrl::Create(const QRect& rect, QWidget* parent, int controlId, unsigned style) {
    try {
        setParent(parent);
        setGeometry(rect);
        SetDlgCtrlID(controlId);
        m_rowHeights.Clear();
        m_rowHeights.Resize(m_nRows,
                            static_cast<unsigned>(m_defaultCells[kNormalCell]->GetHeight()));
        m_colWidths.Clear();
        m_colWidths.Resize(m_nCols, static_cast<unsigned>(m_defaultCells[kNormalCell]->GetWidth()));
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    if ((style & kWindowVisible) != 0) {
        show();
    }
    ResetScrollBars();
    return true;
}

int CGridCtrl::GetDlgCtrlID() const {
    return property("controlId").toInt();
}

void CGridCtrl::SetDlgCtrlID(int controlId) {
    setProperty("controlId", controlId);
}

// An owner set on the grid wins; otherwise the parent is used if it is a CGridOwner. With no
// owner, every notice returns 0.
CGridOwner* CGridCtrl::GetOwner() const {
    if (m_owner != nullptr) {
        return m_owner;
    }
    return dynamic_cast<CGridOwner*>(parentWidget());
}

// Cells and addressing ------------------------------------------------------

bool CGridCtrl::holdsCell(int row, int col) const {
    // A cell inside the row and column counts still fails here when m_rowData has no storage for
    // it; every stored-cell path checks this first.
    return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols &&
           static_cast<size_t>(row) < m_rowData.size() &&
           col < m_rowData.ColumnsOf(static_cast<size_t>(row));
}

// Unlike cellAt, this turns a record cell into an object (MakeObject). In virtual mode both return
// the shared cell that virtualCell refills.
CGridCellBase* CGridCtrl::GetCell(int row, int col) const {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) {
        return nullptr;
    }
    if (m_virtualMode) {
        return virtualCell(row, col);
    }
    return holdsCell(row, col) ? m_rowData.MakeObject(static_cast<size_t>(row), col) : nullptr;
}

const CGridCellBase* CGridCtrl::GetCellView(int row, int col) const {
    return cellAt(row, col);
}

CGridCellBase* CGridCtrl::cellAt(int row, int col) const {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) {
        return nullptr;
    }
    if (m_virtualMode) {
        return virtualCell(row, col);
    }
    return holdsCell(row, col) ? cellView(row, col) : nullptr;
}

// A record cell is shown through the single m_viewCell, created on first use and moved to each
// requested cell. So a pointer from this call describes a different cell after the next call.
CGridCellBase* CGridCtrl::cellView(int row, int col) const {
    const auto at = static_cast<size_t>(row);
    if (CGridCellBase* cell = m_rowData.Object(at, col)) {
        return cell;
    }
    if (!m_viewCell) {
        m_viewCell = std::make_unique<CGridCellView>(const_cast<CGridCtrl*>(this), m_rowData);
    }
    m_viewCell->MoveTo(row, col);
    return m_viewCell.get();
}

// Fills a record with the default cell for the cell's fixed row or column, plus state from the
// selection, the fixed counts and the focus. Text is left empty for the owner to supply.
void CGridCtrl::fillDisplayItem(GridItemInfo& item, int row, int col) const {
    const CGridDefaultCell* defaultCell = GetDefaultCell(row < m_nFixedRows, col < m_nFixedCols);
    item.row = row;
    item.col = col;
    item.mask = GVIF_ALL;
    item.state = 0;
    item.nFormat = defaultCell->GetFormat();
    item.iImage = defaultCell->GetImage();
    item.crBkClr = defaultCell->GetBackColour();
    item.crFgClr = defaultCell->GetTextColour();
    item.lParam = defaultCell->GetData();
    item.lfFont = *defaultCell->GetFont();
    item.nMargin = defaultCell->GetMargin();
    item.strText.clear();
    if (IsCellSelected(row, col)) {
        item.state |= CELL_SELECTED;
    }
    if (row < m_nFixedRows) {
        item.state |= CELL_FIXED | CELL_FIXEDROW;
    }
    if (col < m_nFixedCols) {
        item.state |= CELL_FIXED | CELL_FIXEDCOL;
    }
    if (CCellID(row, col) == m_idCurrentCell) {
        item.state |= CELL_FOCUSED;
    }
}

// The callback, when set, replaces the GVN_GETDISPINFO notice. m_virtualRecord and m_virtualCell
// are shared, so each virtual read overwrites what the last one returned.
CGridCellBase* CGridCtrl::virtualCell(int row, int col) const {
    if (!m_virtualCell) {
        m_virtualCell = std::make_unique<CGridCell>();
    }
    GridItemInfo& item = m_virtualRecord.item;
    fillDisplayItem(item, row, col);
    if (m_callback != nullptr) {
        m_callback(&m_virtualRecord, m_callbackParameter);
    } else {
        const_cast<CGridCtrl*>(this)->RequestCellDisplayInfo(&m_virtualRecord);
    }
    CGridCell& cell = *m_virtualCell;
    cell.SetGrid(const_cast<CGridCtrl*>(this));
    cell.SetState(item.state);
    cell.SetFormat(item.nFormat);
    cell.SetImage(item.iImage);
    cell.SetBackColour(item.crBkClr);
    cell.SetTextColour(item.crFgClr);
    cell.SetData(item.lParam);
    cell.SetFont(&item.lfFont);
    cell.SetMargin(item.nMargin);
    cell.SetText(item.strText);
    return &cell;
}

bool CGridCtrl::SetCell(int row, int col, CGridCellBase* cell) {
    // Virtual cells and cells without storage are refused. Passing nullptr removes the cell's
    // object, and passing the object already there destroys nothing.
    if (m_virtualMode || !holdsCell(row, col)) {
        return false;
    }
    const auto at = static_cast<size_t>(row);
    if (cell != nullptr) {
        // Without its grid a cell neither draws nor finds its default cell.
        cell->SetGrid(this);
        cell->SetCoords(row, col);
    }
    if (m_rowData.Object(at, col) != cell) {
        // The grid owns its cells, the one replaced too.
        DestroyCell(row, col);
        m_rowData.ReplaceObject(at, col, cell);
    }
    return true;
}

// Uses the factory if there is one, else a plain CGridCell, and adds fixed flags from the
// position. The format comes from the cell's own default cell; the grid owns the cell only once it
// is stored through SetCell.
CGridCellBase* CGridCtrl::CreateCell(int row, int col) {
    CGridCellBase* cell = m_cellFactory ? m_cellFactory() : new CGridCell;
    if (cell == nullptr) {
        return nullptr;
    }
    cell->SetGrid(this);
    cell->SetCoords(row, col);
    unsigned state = cell->GetState();
    if (col < m_nFixedCols) {
        state |= CELL_FIXED | CELL_FIXEDCOL;
    }
    if (row < m_nFixedRows) {
        state |= CELL_FIXED | CELL_FIXEDROW;
    }
    cell->SetState(state);
    cell->SetFormat(cell->GetDefaultCell()->GetFormat());
    return cell;
}

// The cell object goes; its place holds an empty record until the caller
// drops or resizes the row.
void CGridCtrl::DestroyCell(int row, int col) {
    // The state is cleared first, virtual mode included. Clearing m_editingCell keeps OnEditPaste
    // from matching a deleted object.
    SetItemState(row, col, 0);
    if (m_virtualMode || !holdsCell(row, col)) {
        return;
    }
    CGridCellBase* cell = m_rowData.ReplaceObject(static_cast<size_t>(row), col, nullptr);
    if (cell == m_editingCell) {
        m_editingCell = nullptr;
    }
    delete cell;
}

unsigned CGridCtrl::GetItemState(int row, int col) const {
    // In virtual mode every state read asks the owner again through virtualCell.
    if (m_virtualMode) {
        const CGridCellBase* cell = GetCell(row, col);
        return cell != nullptr ? cell->GetState() : 0;
    }
    return holdsCell(row, col) ? m_rowData.State(static_cast<size_t>(row), col) : 0;
}

// The row-height and column-width arrays must cover the cell as well as the counts; Create sizes
// them.
bool CGridCtrl::IsValid(int row, int col) const {
    return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols && row < m_rowHeights.Count() &&
           col < m_colWidths.Count();
}

// Only the max corner is checked against the counts; the min corner is left to range.IsValid.
bool CGridCtrl::IsValid(const CCellRange& range) const {
    return range.IsValid() && range.maxRow < m_nRows && range.maxCol < m_nCols;
}

CCellRange CGridCtrl::GetCellRange() const {
    return {0, 0, m_nRows - 1, m_nCols - 1};
}

CCellRange CGridCtrl::GetSelectedCellRange() const {
    // The range starts inverted, so the first selected cell sets every bound. Cells (2,3) and
    // (5,1) give rows 2–5 and columns 1–3; an empty selection returns the inverted start.
    CCellRange range(m_nRows, m_nCols, -1, -1);
    for (const CCellID& cell : m_selectedCellMap) {
        range.minRow = qMin(range.minRow, cell.row);
        range.minCol = qMin(range.minCol, cell.col);
        range.maxRow = qMax(range.maxRow, cell.row);
        range.maxCol = qMax(range.maxCol, cell.col);
    }
    return range;
}

// A cell matches when it has any of the requested state bits, so flags with no state bits never
// match. No match returns a default CCellID.
CCellID CGridCtrl::GetNextItem(CCellID start, unsigned flags) const {
    const unsigned states = requestedStates(flags);
    auto matches = [&](int row, int col) { return (GetItemState(row, col) & states) != 0; };
    const unsigned directions = flags & (GVNI_ABOVE | GVNI_BELOW | GVNI_TOLEFT | GVNI_TORIGHT);
    // Asking for every direction scans row by row from just after start. A start row below 1
    // begins at the first non-fixed row, and later rows begin at the first non-fixed column.
    if ((directions & GVNI_ALL) == GVNI_ALL) {
        const int firstRow = start.row < 1 ? m_nFixedRows : start.row;
        for (int row = firstRow; row < m_nRows; ++row) {
            int col = row == firstRow ? start.col + 1 : m_nFixedCols;
            // This is true only when start.col is negative, and the scan then begins at the first
            // non-fixed column.
            if (col < 1) {
                col = m_nFixedCols;
            }
            for (; col < m_nCols; ++col) {
                if (matches(row, col)) {
                    return {row, col};
                }
            }
        }
    } else if ((directions & GVNI_ABOVE) != 0) {
        for (int row = start.row - 1; row >= m_nFixedRows; --row) {
            if (matches(row, start.col)) {
                return {row, start.col};
            }
        }
    } else if ((directions & GVNI_BELOW) == 0 && (directions & GVNI_TOLEFT) != 0) {
        for (int col = start.col - 1; col >= m_nFixedCols; --col) {
            if (matches(start.row, col)) {
                return {start.row, col};
            }
        }
    } else if ((directions & GVNI_BELOW) == 0 && (directions & GVNI_TORIGHT) != 0) {
        for (int col = start.col + 1; col < m_nCols; ++col) {
            if (matches(start.row, col)) {
                return {start.row, col};
            }
        }
    } else if ((directions & GVNI_BELOW) != 0 && (directions & GVNI_TORIGHT) == 0) {
        for (int row = start.row + 1; row < m_nRows; ++row) {
            if (matches(row, start.col)) {
                return {row, start.col};
            }
        }
    } else if ((directions & GVNI_BELOW) != 0) {
        const int firstRow = start.row < 1 ? m_nFixedRows : start.row;
        const int firstCol = start.col < 0 ? m_nFixedCols : start.col + 1;
        for (int row = firstRow; row < m_nRows; ++row) {
            for (int col = firstCol; col < m_nCols; ++col) {
                if (matches(row, col)) {
                    return {row, col};
                }
            }
        }
    }
    return {};
}

// Only the grid's editable flag and the cell's read-only bit are checked.
bool CGridCtrl::IsCellEditable(const CCellID& cell) const {
    return m_editable && (GetItemState(cell.row, cell.col) & CELL_READONLY) == 0;
}

bool CGridCtrl::IsCellSelected(int row, int col) const {
    if (!m_enableSelection) {
        return false;
    }
    // In virtual mode the selection lives only in m_selectedCellMap; stored cells carry it as
    // CELL_SELECTED.
    if (m_virtualMode) {
        return m_selectedCellMap.contains(SelectionKey(row, col));
    }
    return (GetItemState(row, col) & CELL_SELECTED) != 0;
}

bool CGridCtrl::IsCellFixed(int row, int col) const {
    return row < m_nFixedRows || col < m_nFixedCols;
}

// The comparison is case-sensitive and is cut to -1, 0 or 1. A missing cell counts as equal.
int CGridCtrl::TextCompare(const CGridCellBase* first, const CGridCellBase* second, qintptr) {
    if (first == nullptr || second == nullptr) {
        return 0;
    }
    const int result = QString::compare(first->GetText(), second->GetText(), Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void CGridCtrl::SetSortColumn(int col) {
    // The row-0 cell of both the old and the new sort column is repainted.
    if (m_sortColumn >= 0) {
        InvalidateCellRect(0, m_sortColumn);
    }
    m_sortColumn = col;
    if (col >= 0) {
        InvalidateCellRect(0, col);
    }
}

void CGridCtrl::SetGridLines(int lines) {
    m_gridLines = lines;
    Refresh();
}

void CGridCtrl::SetRedraw(bool allow, bool resetScrollBars, bool invalidate) {
    // Turning drawing back on with invalidate repaints the whole pane. Any paint held while
    // drawing was off is then flushed, and exchange leaves the held region empty.
    if (allow && !m_allowRedraw && invalidate) {
        viewport()->update();
    }
    m_allowRedraw = allow;
    if (allow && !m_heldPaint.isEmpty()) {
        viewport()->update(std::exchange(m_heldPaint, QRegion()));
    }
    if (resetScrollBars) {
        ResetScrollBars();
    }
}

void CGridCtrl::Refresh() {
    if (m_allowRedraw) {
        viewport()->update();
    }
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol) const {
    if (fixedRow && fixedCol) {
        return m_defaultCells[kFixedBothCell].get();
    }
    if (fixedRow) {
        return m_defaultCells[kFixedRowCell].get();
    }
    return m_defaultCells[fixedCol ? kFixedColumnCell : kNormalCell].get();
}

// Virtual mode and the owner -----------------------------------------------

void CGridCtrl::SetVirtualMode(bool virtualMode) {
    // Items are deleted before the mode switches, so stored cells and virtual cells never exist
    // together.
    DeleteAllItems();
    m_virtualMode = virtualMode;
}

void CGridCtrl::SetCallbackFunc(GridCallback callback, qintptr parameter) {
    m_callback = callback;
    m_callbackParameter = parameter;
}

// Each notice carries this grid and the current control id; the return value is the owner's reply.
qintptr CGridCtrl::notifyOwner(GridNotifyHeader* header) {
    header->hwndFrom = this;
    header->idFrom = GetDlgCtrlID();
    return OnNotify(header);
}

qintptr CGridCtrl::OnNotify(GridNotifyHeader* header) {
    CGridOwner* owner = GetOwner();
    return owner != nullptr ? owner->OnGridNotify(header) : 0;
}

qintptr CGridCtrl::SendMessageToParent(int row, int col, int code) {
    GridNotifyInfo info;
    info.hdr.code = code;
    info.iRow = row;
    info.iColumn = col;
    return notifyOwner(&info.hdr);
}

qintptr CGridCtrl::RequestCellDisplayInfo(GridDisplayInfo* info) {
    info->hdr.code = GVN_GETDISPINFO;
    return notifyOwner(&info->hdr);
}

qintptr CGridCtrl::SendCacheHint(const CCellRange& range) {
    GridCacheHint hint;
    hint.hdr.code = GVN_ODCACHEHINT;
    hint.range = range;
    return notifyOwner(&hint.hdr);
}

void CGridCtrl::PostCommandToOwner() {
    // Queued, the owner's OnGridCommand runs from the event loop after the current handler
    // returns, and GetOwner is looked up only at that point.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (CGridOwner* owner = GetOwner()) {
                owner->OnGridCommand(this, GetDlgCtrlID());
            }
        },
        Qt::QueuedConnection);
}

void CGridCtrl::EnableSelection(bool enable) {
    // The selection is cleared while the old selection setting still applies.
    ResetSelectedRange();
    m_enableSelection = enable;
}

// Items ----------------------------------------------------------------------

void CGridCtrl::SetModified(bool modified, int row, int col) {
    // A grid-wide call (col < 0) or an edit in the sort column drops the sort column and repaints
    // its row-0 cell.
    if (col < 0 || col == m_sortColumn) {
        if (m_sortColumn >= 0) {
            InvalidateCellRect(0, m_sortColumn);
        }
        m_sortColumn = -1;
    }
    // A negative row or column sets only the grid flag. Clearing one cell's mark leaves the grid
    // flag as it was.
    if (row < 0 || col < 0) {
        m_modified = modified;
    } else if (modified) {
        // A stored cell takes the mark straight: its selection does not
        // change, so the selection's bookkeeping has nothing to do. Filling
        // a grid marks every cell it sets.
        if (!m_virtualMode && holdsCell(row, col)) {
            const auto at = static_cast<size_t>(row);
            m_rowData.SetState(at, col, m_rowData.State(at, col) | CELL_MODIFIED);
        } else {
            SetItemState(row, col, GetItemState(row, col) | CELL_MODIFIED);
        }
        m_modified = true;
    } else {
        SetItemState(row, col, GetItemState(row, col) & ~CELL_MODIFIED);
    }
    // Whenever the grid flag ends false, every stored cell loses CELL_MODIFIED, even when the call
    // only cleared one cell. This is a pass over all rows × columns.
    if (!m_modified && !m_virtualMode) {
        for (int r = 0; r < m_nRows; ++r) {
            for (int c = 0; c < m_nCols; ++c) {
                if (holdsCell(r, c)) {
                    const auto at = static_cast<size_t>(r);
                    m_rowData.SetState(at, c, m_rowData.State(at, c) & ~CELL_MODIFIED);
                }
            }
        }
    }
}

bool CGridCtrl::GetModified(int row, int col) const {
    if (row < 0 || col < 0) {
        return m_modified;
    }
    return (GetItemState(row, col) & CELL_MODIFIED) != 0;
}

// Text, data, state and format go to the cell's record; the rest makes the
// cell an object, unless it asks for what the cell already shows.
bool CGridCtrl::SetItem(const GridItemInfo* item) {
    if (item == nullptr || m_virtualMode || !holdsCell(item->row, item->col)) {
        return false;
    }
    // The cell is marked modified before any state from the item is applied.
    SetModified(true, item->row, item->col);
    if ((item->mask & GVIF_STATE) != 0) {
        SetItemState(item->row, item->col, item->state);
    }
    StoreItem(*item);
    return true;
}

void CGridCtrl::StoreItem(const GridItemInfo& item) {
    const int row = item.row;
    const int col = item.col;
    if (m_virtualMode || !holdsCell(row, col)) {
        return;
    }
    const auto at = static_cast<size_t>(row);
    const unsigned mask = item.mask;
    // An object is needed only for an image other than -1, a non-default colour, any font, or a
    // margin other than kUseDefault. Setting text and format alone keeps a record, and a default
    // colour sent to a record cell changes nothing.
    const bool objectWanted = ((mask & GVIF_IMAGE) != 0 && item.iImage != -1) ||
                              ((mask & GVIF_BKCLR) != 0 && !item.crBkClr.IsDefault()) ||
                              ((mask & GVIF_FGCLR) != 0 && !item.crFgClr.IsDefault()) ||
                              (mask & GVIF_FONT) != 0 ||
                              ((mask & GVIF_MARGIN) != 0 && item.nMargin != kUseDefault);
    CGridCellBase* cell = objectWanted ? m_rowData.MakeObject(at, col) : m_rowData.Object(at, col);
    if (cell == nullptr) {
        if ((mask & GVIF_TEXT) != 0) {
            m_rowData.SetText(at, col, item.strText);
        }
        if ((mask & GVIF_PARAM) != 0) {
            m_rowData.SetData(at, col, item.lParam);
        }
        if ((mask & GVIF_FORMAT) != 0) {
            m_rowData.SetFormat(at, col, item.nFormat);
        }
        return;
    }
    if ((mask & GVIF_TEXT) != 0) {
        cell->SetText(item.strText);
    }
    if ((mask & GVIF_PARAM) != 0) {
        cell->SetData(item.lParam);
    }
    if ((mask & GVIF_IMAGE) != 0) {
        cell->SetImage(item.iImage);
    }
    if ((mask & GVIF_FORMAT) != 0) {
        cell->SetFormat(item.nFormat);
    }
    if ((mask & GVIF_BKCLR) != 0) {
        cell->SetBackColour(item.crBkClr);
    }
    if ((mask & GVIF_FGCLR) != 0) {
        cell->SetTextColour(item.crFgClr);
    }
    if ((mask & GVIF_FONT) != 0) {
        cell->SetFont(&item.lfFont);
    }
    if ((mask & GVIF_MARGIN) != 0) {
        cell->SetMargin(item.nMargin);
    }
}

bool CGridCtrl::GetItem(GridItemInfo* item) const {
    if (item == nullptr) {
        return false;
    }
    // Reading through GetCellView leaves record cells as records. The font is copied only when the
    // cell has one.
    const CGridCellBase* cell = GetCellView(item->row, item->col);
    if (cell == nullptr) {
        return false;
    }
    if ((item->mask & GVIF_TEXT) != 0) {
        item->strText = cell->GetText();
    }
    if ((item->mask & GVIF_PARAM) != 0) {
        item->lParam = cell->GetData();
    }
    if ((item->mask & GVIF_IMAGE) != 0) {
        item->iImage = cell->GetImage();
    }
    if ((item->mask & GVIF_STATE) != 0) {
        item->state = cell->GetState();
    }
    if ((item->mask & GVIF_FORMAT) != 0) {
        item->nFormat = cell->GetFormat();
    }
    if ((item->mask & GVIF_BKCLR) != 0) {
        item->crBkClr = cell->GetBackColour();
    }
    if ((item->mask & GVIF_FGCLR) != 0) {
        item->crFgClr = cell->GetTextColour();
    }
    if ((item->mask & GVIF_FONT) != 0 && cell->GetFont() != nullptr) {
        item->lfFont = *cell->GetFont();
    }
    if ((item->mask & GVIF_MARGIN) != 0) {
        item->nMargin = cell->GetMargin();
    }
    return true;
}

// The text goes to the cell's object if it has one, otherwise to its record. Either way the cell
// is marked modified.
bool CGridCtrl::SetItemText(int row, int col, const QString& text) {
    if (m_virtualMode || !holdsCell(row, col)) {
        return false;
    }
    const auto at = static_cast<size_t>(row);
    if (CGridCellBase* cell = m_rowData.Object(at, col)) {
        cell->SetText(text);
    } else {
        m_rowData.SetText(at, col, text);
    }
    SetModified(true, row, col);
    return true;
}

QString CGridCtrl::GetItemText(int row, int col) const {
    if (m_virtualMode) {
        const CGridCellBase* cell = GetCell(row, col);
        return cell != nullptr ? cell->GetText() : QString();
    }
    return holdsCell(row, col) ? m_rowData.TextString(static_cast<size_t>(row), col) : QString();
}

// The view points into the stored text or into the shared virtual cell, so it lasts only until
// that cell changes or the next virtual read.
QAnyStringView CGridCtrl::GetItemTextView(int row, int col) const {
    if (m_virtualMode) {
        const CGridCellBase* cell = GetCell(row, col);
        return cell != nullptr ? QAnyStringView(cell->GetTextView()) : QAnyStringView();
    }
    return holdsCell(row, col) ? m_rowData.Text(static_cast<size_t>(row), col) : QAnyStringView();
}

bool CGridCtrl::SetItemData(int row, int col, qintptr data) {
    if (m_virtualMode || !holdsCell(row, col)) {
        return false;
    }
    m_rowData.SetData(static_cast<size_t>(row), col, data);
    SetModified(true, row, col);
    return true;
}

qintptr CGridCtrl::GetItemData(int row, int col) const {
    if (m_virtualMode) {
        const CGridCellBase* cell = GetCell(row, col);
        return cell != nullptr ? cell->GetData() : 0;
    }
    return holdsCell(row, col) ? m_rowData.Data(static_cast<size_t>(row), col) : 0;
}

// Sets or trims a row's storage room directly. The counts are not checked, and nothing happens in
// virtual mode or for rows beyond m_rowData.
void CGridCtrl::ReserveRowRoom(int row, qsizetype textUnits, int data) {
    if (!m_virtualMode && row >= 0 && static_cast<size_t>(row) < m_rowData.size()) {
        m_rowData.Reserve(static_cast<size_t>(row), textUnits, data);
    }
}

void CGridCtrl::FitRowRoom(int row) {
    if (!m_virtualMode && row >= 0 && static_cast<size_t>(row) < m_rowData.size()) {
        m_rowData.Trim(static_cast<size_t>(row));
    }
}

// Builds an item that carries only the given field, so the modified mark and the record-or-object
// choice of SetItem apply.
bool CGridCtrl::setItemField(int row, int col, unsigned mask,
                             const std::function<void(GridItemInfo&)>& fill) {
    GridItemInfo item;
    item.row = row;
    item.col = col;
    item.mask = mask;
    fill(item);
    return SetItem(&item);
}

bool CGridCtrl::SetItemImage(int row, int col, int image) {
    return setItemField(row, col, GVIF_IMAGE, [image](GridItemInfo& item) { item.iImage = image; });
}

bool CGridCtrl::SetItemFormat(int row, int col, unsigned format) {
    return setItemField(row, col, GVIF_FORMAT,
                        [format](GridItemInfo& item) { item.nFormat = format; });
}

// Resolves the format in order: the cell object's format, then the record's format unless it is
// kUseDefault, then the default cell picked by the fixed bits in the record's state.
unsigned CGridCtrl::GetItemFormat(int row, int col) const {
    if (m_virtualMode || !holdsCell(row, col)) {
        const CGridCellBase* cell = GetCellView(row, col);
        return cell != nullptr ? cell->GetFormat() : 0;
    }
    const auto at = static_cast<size_t>(row);
    if (const CGridCellBase* cell = m_rowData.Object(at, col)) {
        return cell->GetFormat();
    }
    const unsigned format = m_rowData.Format(at, col);
    if (format != kUseDefault) {
        return format;
    }
    const unsigned state = m_rowData.State(at, col);
    return GetDefaultCell((state & CELL_FIXEDROW) != 0, (state & CELL_FIXEDCOL) != 0)->GetFormat();
}

bool CGridCtrl::SetItemBkColour(int row, int col, GridColour colour) {
    return setItemField(row, col, GVIF_BKCLR,
                        [colour](GridItemInfo& item) { item.crBkClr = colour; });
}

bool CGridCtrl::SetItemFgColour(int row, int col, GridColour colour) {
    return setItemField(row, col, GVIF_FGCLR,
                        [colour](GridItemInfo& item) { item.crFgClr = colour; });
}

// Edit commands ----------------------------------------------------------------

bool CGridCtrl::CanCut() const {
    return m_editable && !m_selectedCellMap.isEmpty();
}

bool CGridCtrl::CanCopy() const {
    return !m_selectedCellMap.isEmpty();
}

// This checks the current cell, while OnEditPaste first tries the selection's top-left cell.
bool CGridCtrl::CanPaste() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return IsValid(m_idCurrentCell) && m_editable &&
           (GetItemState(m_idCurrentCell.row, m_idCurrentCell.col) & CELL_READONLY) == 0 &&
           data != nullptr && data->hasText();
}

// The virtual operations ---------------------------------------------------------

void CGridCtrl::OnEditCut() {
    if (!m_editable) {
        return;
    }
    // The clipboard takes the text before the cells are emptied; if there is no valid selection,
    // nothing is emptied.
    if (QMimeData* data = CopySelection()) {
        QGuiApplication::clipboard()->setMimeData(data);
        CutSelection();
    }
}

void CGridCtrl::OnEditCopy() {
    if (QMimeData* data = CopySelection()) {
        QGuiApplication::clipboard()->setMimeData(data);
    }
}

void CGridCtrl::OnEditSelectAll() {
    // GVN_SELCHANGING names the cell where the left button went down; GVN_SELCHANGED names the
    // current cell.
    SendMessageToParent(m_leftClickDownCell.row, m_leftClickDownCell.col, GVN_SELCHANGING);
    SelectAllCells();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
}

QString CGridCtrl::GetColumnHeaderTip(int) const {
    return {};
}

// Keyboard, font and colours ------------------------------------------------------

bool CGridCtrl::focusNextPrevChild(bool next) {
    // A grid that handles Tab keeps it for itself.
    return m_handleTabKey ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

// Any key hides the title tip. A key that OnKeyDown takes is accepted; typed text without Ctrl may
// start an edit.
void CGridCtrl::keyPressEvent(QKeyEvent* event) {
    HideTitleTip();
    if (OnKeyDown(event)) {
        event->accept();
        return;
    }
    // Keys that start no editing go on to the windows around the grid.
    const bool taken =
        (event->modifiers() & Qt::ControlModifier) == 0 && typedCharacters(event->text(), false);
    event->setAccepted(taken);
}

void CGridCtrl::inputMethodEvent(QInputMethodEvent* event) {
    // Text committed by the input method starts an edit unless Ctrl is held, and the event is
    // always accepted.
    if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) == 0) {
        typedCharacters(event->commitString(), true);
    }
    event->accept();
}

void CGridCtrl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // When the window stops being active, the title tip is hidden.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        HideTitleTip();
    }
    if (event->type() == QEvent::PaletteChange) {
        applySystemColours();
    } else if (event->type() == QEvent::FontChange) {
        applyFont(font());
    }
}

// Only default-cell colours that still equal the old system text or window colour follow the new
// palette; colours set by hand are kept. The comparisons must run before the saved colours are
// replaced at the end.
void CGridCtrl::applySystemColours() {
    const QPalette& colours = palette();
    const GridColour windowText = SystemColour(colours, GridSystemColour::WindowText);
    const GridColour window = SystemColour(colours, GridSystemColour::Window);
    for (auto& cell : m_defaultCells) {
        if (cell->GetTextColour() == m_crWindowText) {
            cell->SetTextColour(windowText);
        }
        if (cell->GetBackColour() == m_crWindowColour) {
            cell->SetBackColour(window);
        }
    }
    // The grid background follows the shadow colour only while it still equals the old shadow.
    if (m_crBkColour == m_crShadow) {
        m_crBkColour = SystemColour(colours, GridSystemColour::Shadow);
    }
    m_crWindowText = windowText;
    m_crWindowColour = window;
    m_cr3DFace = SystemColour(colours, GridSystemColour::Face);
    m_crShadow = SystemColour(colours, GridSystemColour::Shadow);
}

// Every default cell gets the widget's new font, then the pane is repainted.
void CGridCtrl::applyFont(const QFont& font) {
    CGridCellFont cellFont;
    cellFont.font = font;
    for (auto& cell : m_defaultCells) {
        cell->SetFont(&cellFont);
    }
    Refresh();
}
