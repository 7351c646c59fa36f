// CGridCtrl: painting. Only the rows and columns that meet the clip box are
// visited, and a hidden row or column is stepped over without a look.

#include "gridctrl/gridctrl.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// Filling the system's way: right and bottom edges exclusive.
void fillEdges(QPainter& painter, int left, int top, int right, int bottom, GridColour colour) {
    // A rectangle with no width or no height is skipped, so a clip that lies wholly past a
    // region's far edge fills nothing rather than a negative rectangle.
    if (right > left && bottom > top) {
        painter.fillRect(QRect(left, top, right - left, bottom - top), colour.ToQColor());
    }
}

// The next index at or after `index` with a positive size; `sizes.Count()`
// when none.
int nextShown(const CGridSizes& sizes, int index) {
    if (index >= sizes.Count()) {
        return sizes.Count();
    }
    return sizes.Get(index) > 0 ? index : sizes.NthPositive(index, 1);
}

}  // namespace

void CGridCtrl::paintEvent(QPaintEvent* event) {
    // While redraw is off, the exposed region is added to m_heldPaint and nothing is drawn.
    if (!m_allowRedraw) {
        // The pane keeps its pixels (it is opaque); what was to be painted
        // is painted once drawing is allowed again.
        m_heldPaint += event->region();
        return;
    }
    // Cells are drawn first; the column drag marker and the tracking line are then drawn over
    // them.
    QPainter painter(viewport());
    OnDraw(painter, event->rect());
    drawColumnDragMarker(painter);
    drawTrackingLine(painter);
}

void CGridCtrl::EraseBackground(QPainter& painter, const QRect& clip) {
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    QRect visible;
    GetVisibleScrollableRange(&visible);
    // The system's edges: right and bottom exclusive.
    const int clipLeft = clip.left();
    const int clipTop = clip.top();
    // QRect::right() is left + width - 1, so adding one gives an exclusive edge: a clip at x 0
    // that is 100 wide has right() 99 and clipRight 100.
    const int clipRight = clip.right() + 1;
    const int clipBottom = clip.bottom() + 1;
    // The visible rectangle's width and height are used as its right and bottom edges, measured
    // from the viewport's origin.
    const int visibleRight = visible.width();
    const int visibleBottom = visible.height();
    // The clip is split into the fixed corner, the fixed column strip, the fixed row strip and the
    // scrolling body, each filled with its own default cell's background; any area past the grid
    // gets the control's background.
    if (clipLeft < fixedWidth && clipTop < fixedHeight) {
        fillEdges(painter, clipLeft, clipTop, fixedWidth, fixedHeight,
                  GetDefaultCell(true, true)->GetBackColour());
    }
    if (clipLeft < fixedWidth && clipTop < visibleBottom) {
        fillEdges(painter, clipLeft, clipTop, fixedWidth, visibleBottom,
                  GetDefaultCell(false, true)->GetBackColour());
    }
    if (clipTop < fixedHeight && fixedWidth < clipRight && clipLeft < visibleRight) {
        fillEdges(painter, fixedWidth - 1, clipTop, visibleRight, fixedHeight,
                  GetDefaultCell(true, false)->GetBackColour());
    }
    const QRect overlap = QRect(0, 0, visibleRight, visibleBottom).intersected(clip);
    if (!overlap.isEmpty()) {
        // The body fill starts after the fixed strips, so it never covers the fixed cells'
        // backgrounds.
        fillEdges(painter, qMax(overlap.left(), fixedWidth), qMax(overlap.top(), fixedHeight),
                  overlap.right() + 1, overlap.bottom() + 1,
                  GetDefaultCell(false, false)->GetBackColour());
    }
    if (visibleRight < clipRight) {
        fillEdges(painter, visibleRight, clipTop, clipRight, clipBottom, m_crBkColour);
    }
    // The strip below the grid stops at visibleRight, because the column to the right of the grid
    // was filled down to clipBottom just above.
    if (visibleBottom < clipBottom && clipLeft < visibleRight) {
        fillEdges(painter, clipLeft, visibleBottom, visibleRight, clipBottom, m_crBkColour);
    }
}

bool CGridCtrl::drawCell(QPainter& painter, CGridCellBase* cell, int row, int col,
                         const QRect& rect, bool erase, bool unfocused) {
    return unfocused ? cell->DrawUnfocused(painter, row, col, rect, erase)
                     : cell->Draw(painter, row, col, rect, erase);
}

void CGridCtrl::drawCellGroup(QPainter& painter, const QRect& clip, int firstRow, int lastRow,
                              int top, int firstCol, int lastCol, int left, bool scrollable) {
    const bool focused = hasFocus();
    int y = top;
    // Hidden rows are stepped over by nextShown. Rows above the clip only move y down, and the
    // loop stops at the first row starting below the clip.
    for (int row = nextShown(m_rowHeights, firstRow); row <= lastRow;
         row = nextShown(m_rowHeights, row + 1)) {
        const int height = GetRowHeight(row);
        if (y > clip.bottom()) {
            break;
        }
        // For example, with y 20, height 10 and clip top 30, the row's last pixel is 29, so it is
        // skipped and y becomes 30.
        if (y + height - 1 < clip.top()) {
            y += height;
            continue;
        }
        int x = left;
        for (int col = nextShown(m_colWidths, firstCol); col <= lastCol;
             col = nextShown(m_colWidths, col + 1)) {
            const int width = GetColumnWidth(col);
            if (x > clip.right()) {
                break;
            }
            if (x + width - 1 >= clip.left()) {
                if (CGridCellBase* cell = cellAt(row, col)) {
                    // The cell is given its row and column before it is drawn.
                    cell->SetCoords(row, col);
                    // The unfocused look applies only to selected cells in the scrolling body, and
                    // only while the grid lacks focus.
                    const bool unfocused = scrollable && !focused && cell->IsSelected();
                    // Erase is false because EraseBackground has already filled these rectangles.
                    drawCell(painter, cell, row, col, QRect(x, y, width, height), false, unfocused);
                }
            }
            x += width;
        }
        y += height;
    }
}

void CGridCtrl::OnDraw(QPainter& painter, const QRect& clip) {
    if (!m_allowRedraw || clip.isEmpty()) {
        return;
    }
    EraseBackground(painter, clip);
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const CCellID topLeft = GetFirstScrollableCell();
    QRect visible;
    const CCellRange range = GetVisibleScrollableRange(&visible);
    if (m_virtualMode) {
        SendCacheHint(range);
    }
    // The fixed corner is drawn with a clip this large, so none of its cells is culled; halving
    // INT_MAX keeps the clip's edge arithmetic inside int range.
    const QRect everything(0, 0, INT_MAX / 2, INT_MAX / 2);
    // The groups are drawn in a fixed order: the corner, the fixed columns beside the scrolling
    // rows, the fixed rows above the scrolling columns, and then the body. Only the body group can
    // use the unfocused look.
    drawCellGroup(painter, everything, 0, m_nFixedRows - 1, 0, 0, m_nFixedCols - 1, 0, false);
    drawCellGroup(painter, clip, topLeft.row, range.maxRow, fixedHeight, 0, m_nFixedCols - 1, 0,
                  false);
    drawCellGroup(painter, clip, 0, m_nFixedRows - 1, 0, topLeft.col, range.maxCol, fixedWidth,
                  false);
    drawCellGroup(painter, clip, topLeft.row, range.maxRow, fixedHeight, topLeft.col, range.maxCol,
                  fixedWidth, true);

    // Grid lines over the scrolling part; fixed cells draw their own edges.
    const QColor lineColour = m_crGridLineColour.ToQColor();
    if (m_gridLines == GVL_VERT || m_gridLines == GVL_BOTH) {
        int x = fixedWidth;
        // x builds up column widths from fixedWidth, and each line goes on a column's last pixel:
        // with fixedWidth 50 and a first column 80 wide, x becomes 130 and the line sits at 129.
        for (int col = nextShown(m_colWidths, topLeft.col); col <= range.maxCol;
             col = nextShown(m_colWidths, col + 1)) {
            x += GetColumnWidth(col);
            if (visible.height() > fixedHeight) {
                painter.fillRect(QRect(x - 1, fixedHeight, 1, visible.height() - fixedHeight),
                                 lineColour);
            }
        }
    }
    if (m_gridLines == GVL_HORZ || m_gridLines == GVL_BOTH) {
        int y = fixedHeight;
        for (int row = nextShown(m_rowHeights, topLeft.row); row <= range.maxRow;
             row = nextShown(m_rowHeights, row + 1)) {
            y += GetRowHeight(row);
            if (visible.width() > fixedWidth) {
                painter.fillRect(QRect(fixedWidth, y - 1, visible.width() - fixedWidth, 1),
                                 lineColour);
            }
        }
    }
    // The cache hint is cleared with an empty range once the drawing is done.
    if (m_virtualMode) {
        SendCacheHint(CCellRange());
    }
}

bool CGridCtrl::RedrawCell(int row, int col, QPainter* painter, bool unfocused) {
    QRect rect;
    // The result is false when redraw is off, the cell is not visible or it has no rectangle.
    if (!m_allowRedraw || !IsCellVisible(row, col) || !GetCellRect(row, col, rect)) {
        return false;
    }
    // Without a painter, the cell's rectangle is only marked for repainting, and the call reports
    // success.
    if (painter == nullptr) {
        // Widgets paint in their paint event: the cell is painted there.
        viewport()->update(rect);
        return true;
    }
    CGridCellBase* cell = cellAt(row, col);
    if (cell == nullptr) {
        // A position with no cell object counts as redrawn.
        return true;
    }
    // Erase is true here, because no background fill came first.
    const bool result = drawCell(*painter, cell, row, col, rect, true, unfocused);
    // Fixed cells are left without these lines. Scrolling cells get one on the bottom and right
    // edges, each one pixel longer so it reaches the corner.
    if (!IsCellFixed(row, col)) {
        const QColor lineColour = m_crGridLineColour.ToQColor();
        if (m_gridLines == GVL_HORZ || m_gridLines == GVL_BOTH) {
            painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width() + 1, 1), lineColour);
        }
        if (m_gridLines == GVL_VERT || m_gridLines == GVL_BOTH) {
            painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height() + 1), lineColour);
        }
    }
    return result;
}

bool CGridCtrl::RedrawRow(int row) {
    bool result = true;
    for (int col = 0; col < m_nCols; ++col) {
        // RedrawCell is called first, so every column is still visited after a failure; the result
        // is false if any cell failed.
        result = RedrawCell(row, col) && result;
    }
    return result;
}

void CGridCtrl::focusOutEvent(QFocusEvent* event) {
    // The selection turns to its unfocused colours at once.
    const CCellRange selected = GetSelectedCellRange();
    const CCellRange visible = GetVisibleScrollableRange();
    // The repainted area is the selection clipped to the visible scrolling range.
    const CCellRange shown(
        qMax(selected.minRow, visible.minRow), qMax(selected.minCol, visible.minCol),
        qMin(selected.maxRow, visible.maxRow), qMin(selected.maxCol, visible.maxCol));
    QRect first;
    QRect last;
    // Only the union of the first and last cells' rectangles is repainted; nothing is repainted
    // when the range is empty or either rectangle is missing.
    if (shown.IsValid() && GetCellRect(shown.minRow, shown.minCol, first) &&
        GetCellRect(shown.maxRow, shown.maxCol, last)) {
        viewport()->update(first.united(last));
    }
    QAbstractScrollArea::focusOutEvent(event);
}

void CGridCtrl::drawColumnDragMarker(QPainter& painter) {
    QRect rect;
    if (!IsValid(m_dragMarkerCell) ||
        !GetCellRect(m_dragMarkerCell.row, m_dragMarkerCell.col, rect)) {
        return;
    }
    // The marker is 2 pixels wide and sits on the target cell's left or right edge.
    const int x = m_dragMarkerAtLeft ? rect.left() : rect.right();
    painter.save();
    // XOR with white inverts the pixels underneath, so the marker stays visible on any cell
    // colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(x, rect.top(), 2, rect.height() - 1), Qt::white);
    painter.restore();
}
