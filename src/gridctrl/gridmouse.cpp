// CGridCtrl: the mouse state machine, border drags, header drags, the
// auto-scroll and the title tip.

#include "gridctrl/gridctrl.h"

#include "gridctrl/gridcellbase.h"
#include "gridctrl/titletip.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

// Distance in pixels from a border within which a press or a double click counts as being on that
// border. It is also the size below which the last row or column counts as thin in beginSizing.
constexpr int kResizeRange = 3;
// Interval in milliseconds of the auto-scroll timer. The timer is started by a selecting press and
// stopped by the left button's release.
constexpr int kAutoScrollInterval = 25;
// Half-side of the square a press on a header may wander in and stay a click. Pressed at x=100, a
// move to x=103 keeps the press, while x=104 starts a column move.
constexpr int kClickSquare = 3;
// Smallest width a border drag can leave a column. Dragging a column to 3 pixels sets it to 8.
constexpr int kSmallestDraggedWidth = 8;

}  // namespace

// Events ------------------------------------------------------------------

void CGridCtrl::mousePressEvent(QMouseEvent* event) {
    // The pointer is recorded on every mouse event so that OnTimer, which gets no position of its
    // own, scrolls toward where the pointer was last seen, even outside the viewport.
    m_pointerPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), m_pointerPoint);
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->modifiers(), m_pointerPoint);
    }
    event->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    m_pointerPoint = event->position().toPoint();
    // A move reports every button held, not just one that changed, so hoverAt can see a held right
    // button.
    OnMouseMove(event->buttons(), event->modifiers(), m_pointerPoint);
    event->accept();
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
    m_pointerPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(event->modifiers(), m_pointerPoint);
        // Ending a press leaves the pointer hovering: over a border that
        // makes the next double click an auto-size.
        hoverAt(m_pointerPoint, event->buttons());
    } else if (event->button() == Qt::RightButton) {
        OnRButtonUp(event->modifiers(), m_pointerPoint);
    }
    event->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pointerPoint = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk(event->modifiers(), m_pointerPoint);
    }
    event->accept();
}

void CGridCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu of a mouse click comes from the right button's release,
    // after the grid has moved its focus; the one of the press is dropped.
    if (event->reason() == QContextMenuEvent::Mouse && !m_deliveringContextMenu) {
        // Accepting the press's menu event keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    // The event OnRButtonUp sends, and menus not caused by the mouse, reach the base handler here.
    QAbstractScrollArea::contextMenuEvent(event);
}

void CGridCtrl::timerEvent(QTimerEvent* event) {
    // Only the auto-scroll timer is handled here; any other timer goes to the base class.
    if (event->timerId() == m_autoScrollTimer.timerId()) {
        OnTimer();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void CGridCtrl::leaveEvent(QEvent* event) {
    // Qt tells the grid it was left when the tip shows under the resting
    // pointer, though the tip takes no input and the pointer never moved:
    // the grid is left only once the pointer is off the tip's cell.
    if (!IsTitleTipShown() || !m_titleTip->HoverRect().contains(QCursor::pos())) {
        HideTitleTip();
    }
    QAbstractScrollArea::leaveEvent(event);
}

// The left button ------------------------------------------------------------

bool CGridCtrl::pointInCellText(const CCellID& cell, QPoint point) {
    // True only when the cell has an object and an on-screen rectangle, and the object's
    // GetTextRect narrows that rectangle in place to its text, which holds the point.
    CGridCellBase* object = cellAt(cell.row, cell.col);
    QRect rect;
    return object != nullptr && GetCellRect(cell.row, cell.col, rect) &&
           object->GetTextRect(rect) && rect.contains(point);
}

// Sets the mouse mode the rest of the press runs in. A later move, release or timer tick acts on
// it and on the down point and down cell stored here.
void CGridCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, QPoint point) {
    setFocus(Qt::MouseFocusReason);
    HideTitleTip();
    m_leftClickDownPoint = point;
    m_leftButtonDown = true;
    const bool control = (keys & Qt::ControlModifier) != 0;
    const CCellID down = GetCellFromPt(point, true);
    m_leftClickDownCell = down;
    // A press outside every cell changes no mode; OnMouseMove returns early for it, since the down
    // cell is invalid.
    if (!IsValid(down)) {
        m_lastMousePoint = point;
        return;
    }
    // Without Shift the press anchors a new selection; with Shift the old anchor stays, falling
    // back to the current cell when there is none.
    if ((keys & Qt::ShiftModifier) == 0) {
        m_selectionStartCell = down;
    } else if (!IsValid(m_selectionStartCell)) {
        m_selectionStartCell = m_idCurrentCell;
    }
    StopEditing();
    if (CGridCellBase* cell = cellAt(down.row, down.col)) {
        cell->OnClickDown(GetCellRelativePoint(down.row, down.col, point));
    }
    // A press on the text of the already current, editable cell waits: the release starts an edit,
    // while a move turns it into a drag.
    if (down == m_idCurrentCell && !control && pointInCellText(down, point) &&
        IsCellEditable(down)) {
        m_mouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    if (IsCellSelected(down.row, down.col)) {
        SetFocusCell(down);
        // Ctrl on a selected cell hands the cell to SelectRows or SelectCells and ends the press
        // here, with no drag prepared.
        if (control) {
            if (m_listMode) {
                SelectRows(down, true, false);
            } else {
                SelectCells(down, true, false);
            }
            return;
        }
        // Without drag and drop the mode stays as it was, so the press falls through to the
        // selection steps below.
        if (m_enableDragAndDrop) {
            m_mouseMode = MOUSE_PREPARE_DRAG;
        }
    } else if (m_mouseMode != MOUSE_OVER_COL_DIVIDE && m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
        if (IsCellFixed(down.row, down.col)) {
            SetFocusCell(-1, -1);
        } else {
            SetFocusCell(down);
        }
    }
    // If no move came between the last release and this press, hoverAt may not have run, so the
    // border test is made here.
    if (m_mouseMode == MOUSE_NOTHING) {
        if (m_allowColumnResize && IsOverColumnBorder(point)) {
            m_mouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_allowRowResize && IsOverRowBorder(point)) {
            m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE || m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
        // beginSizing can drop the mode back to MOUSE_NOTHING when it finds no cell to size.
        beginSizing(point, m_mouseMode == MOUSE_OVER_COL_DIVIDE);
    } else if (m_mouseMode != MOUSE_PREPARE_DRAG) {
        // Selecting paths warn the parent first. With Ctrl the old selection is kept in
        // m_prevSelectedCellMap, otherwise that map is emptied.
        SendMessageToParent(down.row, down.col, GVN_SELCHANGING);
        m_prevSelectedCellMap.clear();
        if (control) {
            m_prevSelectedCellMap = m_selectedCellMap;
        }
        // On a header row with reordering off the click acts at once. With reordering on, a press
        // on a scrollable column waits for a release (click) or a move (column drag); one on a
        // fixed column does nothing here.
        if (down.row < m_nFixedRows) {
            if (!m_allowColumnReorder) {
                OnHeaderRowClick(down);
            } else if (down.col >= m_nFixedCols) {
                m_mouseMode = MOUSE_PRESSED_HEADER;
            }
        } else if (down.col < m_nFixedCols) {
            OnHeaderColumnClick(down);
        } else {
            // A body cell starts a selection drag; the timer keeps extending it while the pointer
            // is past the edges and runs until the release.
            m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            SelectByMouseMode(down);
            m_autoScrollTimer.start(kAutoScrollInterval, this);
        }
    }
    m_lastMousePoint = point;
}

void CGridCtrl::OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint point) {
    const bool dragging = m_mouseMode == MOUSE_DRAGGING || m_mouseMode == MOUSE_SIZING_COL ||
                          m_mouseMode == MOUSE_SIZING_ROW || m_mouseMode == MOUSE_MOVING_COLUMN;
    // Outside the viewport only drags follow the pointer; a selection waiting there is extended by
    // OnTimer instead.
    if (!dragging && !viewport()->rect().contains(point)) {
        return;
    }
    // With no button held, or no mode, a move is only hovering.
    if (!m_leftButtonDown || m_mouseMode == MOUSE_NOTHING) {
        hoverAt(point, buttons);
        m_lastMousePoint = point;
        return;
    }
    if (!IsValid(m_leftClickDownCell)) {
        m_lastMousePoint = point;
        return;
    }
    switch (m_mouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            // A pointer between cells changes nothing, and m_lastMousePoint is left as it was.
            const CCellID cell = GetCellFromPt(point, true);
            if (!IsValid(cell)) {
                return;
            }
            // Moves inside the current cell do nothing. In cell mode a fixed cell joins the
            // selection but never takes focus.
            if (cell != m_idCurrentCell) {
                SelectByMouseMode(cell);
                if (!IsCellFixed(cell.row, cell.col) || m_mouseMode != MOUSE_SELECT_CELLS) {
                    SetFocusCell(cell);
                }
            }
            break;
        }
        case MOUSE_SIZING_COL:
        case MOUSE_SIZING_ROW:
            // The line only moves here; the size is set on release.
            m_trackingLine = clampedTrackingPosition(point, m_mouseMode == MOUSE_SIZING_COL);
            viewport()->update();
            break;
        case MOUSE_PREPARE_EDIT:
        case MOUSE_PREPARE_DRAG:
            // Any move, even one pixel, turns a pending edit or drag into a drag. OnBeginDrag sees
            // MOUSE_PREPARE_DRAG, and whatever it does, the release then finds MOUSE_DRAGGING.
            m_mouseMode = MOUSE_PREPARE_DRAG;
            OnBeginDrag();
            // The press became a drag, done or refused: its release is no click.
            m_mouseMode = MOUSE_DRAGGING;
            break;
        case MOUSE_PRESSED_HEADER:
            // Worked case: down at (50,10), now at (53,12), stays a pending header click.
            if (qAbs(point.x() - m_leftClickDownPoint.x()) <= kClickSquare &&
                qAbs(point.y() - m_leftClickDownPoint.y()) <= kClickSquare) {
                break;
            }
            m_mouseMode = MOUSE_MOVING_COLUMN;
            // The cursor shows refusal until moveColumnDrag finds a target.
            viewport()->setCursor(Qt::ForbiddenCursor);
            m_columnDragTarget = CCellID();
            break;
        case MOUSE_MOVING_COLUMN:
            moveColumnDrag(point);
            break;
        default:
            break;
    }
    m_lastMousePoint = point;
}

// Sets the cursor only when the mode changes, so repeated moves over one border make no further
// calls.
void CGridCtrl::hoverAt(QPoint point, Qt::MouseButtons buttons) {
    if (m_allowColumnResize && IsOverColumnBorder(point)) {
        if (m_mouseMode != MOUSE_OVER_COL_DIVIDE) {
            viewport()->setCursor(Qt::SizeHorCursor);
            m_mouseMode = MOUSE_OVER_COL_DIVIDE;
        }
    } else if (m_allowRowResize && IsOverRowBorder(point)) {
        if (m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
            viewport()->setCursor(Qt::SizeVerCursor);
            m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    } else if (m_mouseMode != MOUSE_NOTHING) {
        viewport()->setCursor(Qt::ArrowCursor);
        m_mouseMode = MOUSE_NOTHING;
    }
    // Over a border no cell hooks or tip run. In virtual mode with tips off nothing runs either;
    // otherwise the cell hooks run even when tips are off.
    if (m_mouseMode == MOUSE_NOTHING && !(m_virtualMode && !m_titleTips)) {
        showTitleTipFor(point, buttons);
    }
}

void CGridCtrl::OnLButtonUp(Qt::KeyboardModifiers, QPoint point) {
    // Keeps the row of the click before this one. rowChanged holds for a first click or a new row:
    // clicks on row 5 then row 5 give false, then row 6 gives true.
    if (m_lastClickedRow != -1) {
        m_previousClickedRow = m_lastClickedRow;
    }
    m_lastClickedRow = m_idCurrentCell.row;
    m_leftButtonDown = false;
    m_autoScrollTimer.stop();
    QPoint origin;
    // The release point relative to the current cell, or (0,0) when that cell has no origin.
    const QPoint relative = GetCellOrigin(m_idCurrentCell, origin) ? point - origin : QPoint(0, 0);
    const bool rowChanged =
        m_previousClickedRow == -1 || m_previousClickedRow != m_idCurrentCell.row;
    // The press is over before the owner hears of the click: what the owner
    // does may run the user's next input, the second press of a double-click
    // among it, which must find the grid between clicks.
    const int mode = std::exchange(m_mouseMode, MOUSE_NOTHING);
    // The mode is already reset above, so any cursor a drag set is put back here.
    viewport()->setCursor(Qt::ArrowCursor);
    switch (mode) {
        case MOUSE_PREPARE_EDIT:
            OnCellEditStart(m_idCurrentCell.row, m_idCurrentCell.col, relative,
                            GridEditStart::ByMouse());
            break;
        case MOUSE_PREPARE_DRAG:
            // A still release on a selected cell with drag and drop on.
            releaseOnSelectedCell(point, relative, rowChanged);
            break;
        case MOUSE_SIZING_COL:
        case MOUSE_SIZING_ROW:
            endSizing(point, mode == MOUSE_SIZING_COL);
            break;
        case MOUSE_PRESSED_HEADER: {
            const CCellID cell = GetCellFromPt(point, true);
            // A header click counts only if released on the header cell it was pressed on;
            // otherwise the press is dropped.
            if (cell == m_leftClickDownCell && IsValid(cell) && cell.row < m_nFixedRows) {
                OnHeaderRowClick(m_leftClickDownCell);
                // The click's selection is made: no move of the pointer,
                // its button up, extends it.
                m_mouseMode = MOUSE_NOTHING;
            }
            break;
        }
        case MOUSE_MOVING_COLUMN:
            endColumnDrag();
            break;
        // Everything for a drag was done by the move that began it.
        case MOUSE_DRAGGING:
            break;
        default:
            // Reached by selection modes and by presses that set no mode.
            if (rowChanged) {
                SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
            }
            if (CGridCellBase* cell = cellAt(m_idCurrentCell.row, m_idCurrentCell.col)) {
                cell->OnClick(relative);
            }
            SendMessageToParent(m_leftClickDownCell.row, m_leftClickDownCell.col, NM_CLICK);
            break;
    }
    // Only presses that began on a cell reach the owner.
    if (IsValid(m_leftClickDownCell)) {
        PostCommandToOwner();
    }
}

void CGridCtrl::releaseOnSelectedCell(QPoint point, QPoint relative, bool rowChanged) {
    // Click notices come before the selection warning, in the same order for every still release
    // on a selected cell.
    if (CGridCellBase* cell = cellAt(m_idCurrentCell.row, m_idCurrentCell.col)) {
        cell->OnClick(relative);
    }
    SendMessageToParent(m_leftClickDownCell.row, m_leftClickDownCell.col, NM_CLICK);
    SendMessageToParent(m_leftClickDownCell.row, m_leftClickDownCell.col, GVN_SELCHANGING);
    const CCellRange selected = GetSelectedCellRange();
    // A selection over more than one row collapses to the current row, with single-row selection
    // forced on just for the SelectRow call and then restored.
    if (selected.IsValid() && selected.maxRow > selected.minRow) {
        // A still click inside a multi-row selection keeps just its row, in
        // this grid, whichever grid the main window shows.
        const bool single = m_singleRowSelection;
        m_singleRowSelection = true;
        SelectRow(m_idCurrentCell.row);
        m_singleRowSelection = single;
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
    } else if (rowChanged) {
        const bool paneShown = IsPropertiesPaneShown();
        // With the pane shown, a release still on the current row sends no SELCHANGED; otherwise
        // it is sent.
        if (GetCellFromPt(point, true).row != m_idCurrentCell.row || !paneShown) {
            SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
        }
    }
}

// Picks the row or column whose border a double click hit. Within kResizeRange of the cell's
// leading edge it means the one before, skipping zero sizes. In column 4 at offset 1, with column
// 3 at width 0 and column 2 at 40, it returns 2; at offset 10 it returns 4; it returns -1 when
// none is left.
int CGridCtrl::borderIndexForDoubleClick(const CGridSizes& sizes, int index,
                                         int offsetInCell) const {
    if (offsetInCell < kResizeRange) {
        --index;
    }
    while (index >= 0 && sizes.Get(index) == 0) {
        --index;
    }
    return index;
}

void CGridCtrl::OnLButtonDblClk(Qt::KeyboardModifiers, QPoint point) {
    const CCellID cell = GetCellFromPt(point, true);
    QPoint origin;
    if (!IsValid(cell) || !GetCellOrigin(cell, origin)) {
        return;
    }
    const QPoint relative = point - origin;
    // The mode here was set by hoverAt after the first click's release.
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
        const int col = borderIndexForDoubleClick(m_colWidths, cell.col, relative.x());
        if (col >= 0) {
            AutoSizeColumn(col, m_autoSizeStyle, true);
            Refresh();
        }
    } else if (m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
        const int row = borderIndexForDoubleClick(m_rowHeights, cell.row, relative.y());
        if (row >= 0) {
            AutoSizeRow(row, true);
            Refresh();
            // NM_DBLCLK goes with the row auto-size, not the column one.
            SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
        }
    } else if (m_mouseMode == MOUSE_NOTHING) {
        // An edit starts only on the text of a scrollable cell, and only if the first press began
        // on a cell or the grid is in list mode.
        if (!IsCellFixed(cell.row, cell.col) && (IsValid(m_leftClickDownCell) || m_listMode) &&
            pointInCellText(cell, point)) {
            OnCellEditStart(cell.row, cell.col, relative, GridEditStart::ByMouse());
        }
        if (CGridCellBase* object = cellAt(cell.row, cell.col)) {
            object->OnDblClick(relative);
        }
        SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
    }
}

// The right button -------------------------------------------------------------

void CGridCtrl::OnRButtonDown(Qt::KeyboardModifiers, QPoint) {
    // The menu waits for the release; the press only hides the tip and notes the button.
    HideTitleTip();
    m_rightButtonDown = true;
}

void CGridCtrl::OnRButtonUp(Qt::KeyboardModifiers keys, QPoint point) {
    {
        // The point is in viewport coordinates, while a context menu event's position is taken
        // relative to the widget it is sent to, the grid.
        const QPoint inGrid = viewport()->mapTo(this, point);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, inGrid, mapToGlobal(inGrid), keys);
        // The flag lets contextMenuEvent pass this event on. sendEvent delivers at once, so the
        // menu handler returns before editing stops and the focus moves below.
        m_deliveringContextMenu = true;
        QCoreApplication::sendEvent(this, &menu);
        m_deliveringContextMenu = false;
    }
    m_rightButtonDown = false;
    StopEditing();
    const CCellID cell = GetCellFromPt(point, true);
    if (!IsValid(cell)) {
        // A release outside every cell still tells the parent, with -1, -1.
        SendMessageToParent(-1, -1, NM_RCLICK);
        return;
    }
    SetFocusCell(-1, -1);
    // Focus is clamped into the scrollable part: a right click on header cell (0,3) with one fixed
    // row focuses (1,3).
    SetFocusCell(qMax(cell.row, m_nFixedRows), qMax(cell.col, m_nFixedCols));
    if (CGridCellBase* object = cellAt(cell.row, cell.col)) {
        object->OnRClick(GetCellRelativePoint(cell.row, cell.col, point));
    }
    SendMessageToParent(cell.row, cell.col, NM_RCLICK);
}

// Auto-scroll ----------------------------------------------------------------------

void CGridCtrl::OnTimer() {
    // Each tick steps the focus by one key press per axis the pointer has left, then extends the
    // selection to the edge cell in line with the pointer. Both axes can act on one tick.
    const QRect client = viewport()->rect();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const QPoint pointer = m_pointerPoint;
    auto pressKey = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        OnKeyDown(&event);
    };
    int y = -1;
    // The lower edge is the viewport's bottom, and the upper one is the fixed rows' bottom, so
    // resting over the header also scrolls up. With the viewport ending at y=399 and the pointer
    // at 420, Down is pressed and the cell at y=399 is selected.
    if (pointer.y() > client.bottom()) {
        pressKey(Qt::Key_Down);
        y = client.bottom();
    } else if (pointer.y() < fixedHeight) {
        pressKey(Qt::Key_Up);
        y = fixedHeight + 1;
    }
    if (y >= 0) {
        SelectByMouseMode(
            GetCellFromPt(QPoint(qBound(client.left(), pointer.x(), client.right()), y), true));
    }
    int x = -1;
    // The same for columns: past the right edge, or over the fixed columns.
    if (pointer.x() > client.right()) {
        pressKey(Qt::Key_Right);
        x = client.right();
    } else if (pointer.x() < fixedWidth) {
        pressKey(Qt::Key_Left);
        x = fixedWidth + 1;
    }
    if (x >= 0) {
        SelectByMouseMode(
            GetCellFromPt(QPoint(x, qBound(client.top(), pointer.y(), client.bottom())), true));
    }
}

// Border drags ------------------------------------------------------------------------

void CGridCtrl::beginSizing(QPoint point, bool columns) {
    // Finds which row or column the pressed border belongs to. It stores that index and its origin
    // for the move and the release, or drops the mode to MOUSE_NOTHING when there is none.
    m_mouseMode = columns ? MOUSE_SIZING_COL : MOUSE_SIZING_ROW;
    const CGridSizes& sizes = columns ? m_colWidths : m_rowHeights;
    const int count = columns ? m_nCols : m_nRows;
    const bool hidingAllowed = columns ? m_hiddenColUnhide : m_hiddenRowUnhide;
    const CCellID cell = GetCellFromPt(point, true);
    int index = columns ? cell.col : cell.row;
    const int along = columns ? point.x() : point.y();
    QRect visible;
    GetVisibleScrollableRange(&visible);
    const int visibleEnd = columns ? visible.right() : visible.bottom();
    const int last = count - 1;
    // A thin last row or column near the visible range's end is grabbed directly so that it can be
    // widened back out, when unhiding is allowed.
    const bool lastIsThin = last >= 0 && static_cast<int>(sizes.Get(last)) < kResizeRange;
    if (hidingAllowed && lastIsThin && visibleEnd - along < kResizeRange) {
        index = last;
    }
    auto originOf = [&](int at, int& origin) {
        QPoint corner;
        const bool found = columns ? GetCellOrigin(0, at, corner) : GetCellOrigin(at, 0, corner);
        origin = columns ? corner.x() : corner.y();
        return found;
    };
    int origin = 0;
    if (index < 0 || !originOf(index, origin)) {
        m_mouseMode = MOUSE_NOTHING;
        return;
    }
    // Within kResizeRange of a cell's leading edge the border belongs to the cell before. Column 5
    // starting at x=200 and pressed at x=201 sizes column 4, skipping zero-width columns when
    // unhiding is off.
    const bool onLeadingBorder = along - origin < kResizeRange;
    if (onLeadingBorder && !(index == last && lastIsThin)) {
        --index;
        if (!hidingAllowed) {
            // The one before the border must be shown.
            while (index >= 0 && sizes.Get(index) == 0) {
                --index;
            }
        }
        if (index < 0 || !originOf(index, origin)) {
            m_mouseMode = MOUSE_NOTHING;
            return;
        }
    }
    m_sizingIndex = index;
    m_sizingOrigin = origin;
    m_trackingLine = clampedTrackingPosition(point, columns);
    viewport()->update();
}

// Keeps the line between one pixel past the origin (zero for rows that may close) and one pixel
// past the scrollable room. Origin 100, viewport 500 wide and fixed columns 60 wide give 101 to
// 541; negative room counts as zero.
int CGridCtrl::clampedTrackingPosition(QPoint point, bool columns) const {
    const int along = columns ? point.x() : point.y();
    const int room = columns ? viewport()->width() - GetFixedColumnWidth()
                             : viewport()->height() - GetFixedRowHeight();
    // A row may be dragged shut when rows may be sized to zero.
    const int smallest = columns || !m_rowsSizeToZero ? 1 : 0;
    return qBound(m_sizingOrigin + smallest, along, m_sizingOrigin + qMax(room, 0) + 1);
}

// Hides the line, then sets the new size unless the pointer is back at the down point, is at
// (0,0), or the cell has no origin. The origin is read afresh from the layout. Origin 100 and
// release x=103 give size 3, set as width 8.
void CGridCtrl::endSizing(QPoint point, bool columns) {
    m_trackingLine = -1;
    viewport()->update();
    QPoint origin;
    const bool hasOrigin =
        columns ? GetCellOrigin(0, m_sizingIndex, origin) : GetCellOrigin(m_sizingIndex, 0, origin);
    if (point == m_leftClickDownPoint || point == QPoint(0, 0) || !hasOrigin) {
        return;
    }
    const int size = clampedTrackingPosition(point, columns) - (columns ? origin.x() : origin.y());
    if (columns) {
        SetColumnWidth(m_sizingIndex, qMax(size, kSmallestDraggedWidth));
    } else {
        SetRowHeight(m_sizingIndex, qMax(size, m_rowsSizeToZero ? 0 : 1));
    }
    ResetScrollBars();
    Refresh();
}

void CGridCtrl::drawTrackingLine(QPainter& painter) {
    if (m_trackingLine < 0) {
        return;
    }
    const QRect client = viewport()->rect();
    const QRect line = m_mouseMode == MOUSE_SIZING_COL
                           ? QRect(m_trackingLine, client.top(), 2, client.height())
                           : QRect(client.left(), m_trackingLine, client.width(), 2);
    painter.save();
    // XOR with white inverts what lies beneath, so the two-pixel line shows on any background. The
    // mode picks its direction, and -1 means no line.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(line, Qt::white);
    painter.restore();
}

// Header drags ----------------------------------------------------------------------------

void CGridCtrl::moveColumnDrag(QPoint point) {
    // A marker is cleared once the pointer leaves the viewport, leaves all cells or leaves the
    // target column. A new one is set over a different scrollable column, passing whether that
    // column lies before the dragged one.
    const CCellID over = GetCellFromPt(point, true);
    const CCellID dragged = m_leftClickDownCell;
    const bool outside = !viewport()->rect().contains(point);
    if (IsValid(m_columnDragTarget) &&
        (!IsValid(over) || outside || over.col != m_columnDragTarget.col)) {
        ClearColumnDragMarker();
        m_columnDragTarget = CCellID();
    }
    if (IsValid(dragged) && IsValid(over) && !outside && dragged.row < m_nFixedRows &&
        over.col != dragged.col && over.col >= m_nFixedCols && dragged.col >= m_nFixedCols &&
        over.col != m_columnDragTarget.col) {
        m_columnDragTarget = CCellID(dragged.row, over.col);
        SetColumnDragMarker(m_columnDragTarget, over.col < dragged.col);
    }
    viewport()->setCursor(IsValid(m_columnDragTarget) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void CGridCtrl::endColumnDrag() {
    // A drag released with no target moves nothing and sends nothing.
    if (!IsValid(m_columnDragTarget)) {
        return;
    }
    const CCellID target = m_columnDragTarget;
    // The notice carries the target's row and the dragged column's old index.
    MoveColumn(m_leftClickDownCell.col, target.col);
    SendMessageToParent(target.row, m_leftClickDownCell.col, GVN_ENDDRAG);
    ClearColumnDragMarker();
    m_columnDragTarget = CCellID();
}

// The title tip ---------------------------------------------------------------------------

CTitleTip& CGridCtrl::titleTip() {
    // Made on first use, parented to the viewport and owned through m_titleTip; the accessors
    // below do nothing while none exists.
    if (!m_titleTip) {
        m_titleTip = std::make_unique<CTitleTip>(viewport());
    }
    return *m_titleTip;
}

bool CGridCtrl::IsTitleTipShown() const {
    return m_titleTip && m_titleTip->IsShown();
}

void CGridCtrl::HideTitleTip() {
    if (m_titleTip) {
        m_titleTip->Hide();
    }
}

void CGridCtrl::showTitleTipFor(QPoint point, Qt::MouseButtons buttons) {
    // A tip stays while the pointer is over its hover rectangle, which is compared in global
    // coordinates.
    if (IsTitleTipShown()) {
        if (m_titleTip->HoverRect().contains(viewport()->mapToGlobal(point))) {
            return;
        }
        HideTitleTip();
    }
    const CCellID cell = GetCellFromPt(point, true);
    CGridCellBase* object = cellAt(cell.row, cell.col);
    if (object == nullptr) {
        return;
    }
    // These hooks run on every hover over a cell, tips or not; OnSetCursor is skipped in virtual
    // mode.
    object->OnMouseOver();
    if (!m_virtualMode) {
        object->OnSetCursor();
    }
    // No tip while the right button is held or the cell is being edited.
    if (!m_titleTips || (buttons & Qt::RightButton) != 0 || object->IsEditing()) {
        return;
    }
    QString text = object->GetTipText();
    QRect cellRect;
    // A tip needs text from the cell, an on-screen cell rectangle, and a tip rectangle that the
    // cell fills in.
    if (text.isEmpty() || !GetCellRect(cell.row, cell.col, cellRect)) {
        return;
    }
    QRect tipRect = cellRect;
    if (!object->GetTipTextRect(tipRect)) {
        return;
    }
    // A header cell may have its own tip, and leaves a pixel less room.
    const bool header = cell.row == 0;
    // Only row 0 counts as a header here. Its column's own tip, if it has one, replaces the cell's
    // text, and the flag is passed to Show.
    if (header) {
        const QString headerTip = GetColumnHeaderTip(cell.col);
        if (!headerTip.isEmpty()) {
            text = headerTip;
        }
    }
    // Records which cell the tip was shown for.
    m_titleTipCell = cell;
    const CGridCellFont* font = object->GetFont();
    // The cell's font is passed when it has one, otherwise none.
    titleTip().Show(tipRect, text, 0, &cellRect, font != nullptr ? &font->font : nullptr,
                    m_crTTipTextClr, m_crTTipBackClr, header);
}
