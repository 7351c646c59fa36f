/*
 * Lays out the rows under the root index as cells in a grid and paints them in one of the styles:
 * large icons, small icons, list or details. A row's cell comes from its row number alone: cells
 * fill a line along the flow, which runs across, or down when flowsDown() holds and toFlow() swaps
 * x and y. So finding the rows in a rectangle or the row at a point takes arithmetic, not a record
 * per row. Large icons the user moves are the exception: m_moved maps their row to a contents
 * position, every lookup checks it first, and it is cleared whenever rows are inserted, removed or
 * reordered or the style changes, because its keys are row numbers. In the details style a header
 * sits above the viewport, and its sections give the columns' widths, order and visibility. A
 * left-button drag either moves the selected large icons, shown half transparent until release, or
 * draws a rubber band that selects the rows it covers.
 */
#include "frame/folderrowsview.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyleOptionRubberBand>

#include <algorithm>

namespace {

// Room around an icon's cell and between its icon and its text.
constexpr int kCellMargin = 2;
// A large icon's cell holds this many average characters of its name a line,
// in two lines; a small icon's one line holds more.
constexpr int kIconTextCharacters = 12;
constexpr int kSmallIconTextCharacters = 24;
// How far one horizontal step scrolls in the details, where a cell is as wide as every column
// together and a cell-wide step would jump past them all.
constexpr int kDetailsScrollStep = 20;

}  // namespace

CFolderRowsView::CFolderRowsView(QWidget* parent) : QAbstractItemView(parent) {
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setSectionsMovable(true);
    m_header->setStretchLastSection(true);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header stays hidden until placeHeader() shows it for the details style.
    m_header->hide();
    // The width of a details cell is the header's length, and painting reads the section
    // positions, so any change to the sections needs new scroll ranges and a repaint.
    const auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, relayout);
    connect(m_header, &QHeaderView::sectionMoved, this, relayout);
    connect(m_header, &QHeaderView::sectionCountChanged, this, relayout);
    // Keeps the header's sections under their columns as the contents scroll sideways.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_header, &QHeaderView::setOffset);
    // Sets the icon size and schedules the first layout.
    SetStyle(Style::Icons);
}

void CFolderRowsView::setModel(QAbstractItemModel* model) {
    // Drops the connection to the previous model so its reorderings no longer clear moved icons;
    // the header then takes its sections and titles from the same model.
    disconnect(m_rowsReordered);
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    if (model != nullptr) {
        // Moved icons are placed by row: once the rows move they go back.
        m_rowsReordered = connect(model, &QAbstractItemModel::layoutChanged, this,
                                  &CFolderRowsView::forgetMovedIcons);
    }
}

void CFolderRowsView::SetStyle(Style style) {
    m_style = style;
    // Large icons are 32 pixels, and the small-icon, list and details styles use 16.
    setIconSize(style == Style::Icons ? QSize(32, 32) : QSize(16, 16));
    // Moved places only make sense in the large-icon grid they were made in.
    forgetMovedIcons();
    scheduleDelayedItemsLayout();
}

int CFolderRowsView::ColumnWidth(int column) const {
    return m_header->sectionSize(column);
}

void CFolderRowsView::SetColumnWidth(int column, int width) {
    m_header->resizeSection(column, width);
}

void CFolderRowsView::MoveIcon(int row, QPoint position) {
    // A moved icon can reach past the old contents, so the scroll ranges are recomputed.
    placeIcon(row, position);
    updateGeometries();
    viewport()->update();
}

void CFolderRowsView::placeIcon(int row, QPoint position) {
    // Places are kept only in the large-icon style and only for existing rows. Negative
    // coordinates clamp to zero, so (-10, 40) becomes (0, 40). Placing a row again replaces its
    // old place.
    if (m_style == Style::Icons && row >= 0 && row < rowCount()) {
        m_moved.insert(row, QPoint(std::max(0, position.x()), std::max(0, position.y())));
    }
}

void CFolderRowsView::LineUp() {
    // Every icon goes back to its place in the grid.
    forgetMovedIcons();
    updateGeometries();
    viewport()->update();
}

void CFolderRowsView::forgetMovedIcons() {
    m_moved.clear();
}

// ---- where the rows are ----

QRect CFolderRowsView::toFlow(QRect rect) const {
    // Swapping x and y is its own inverse: it turns either way.
    return flowsDown() ? QRect(rect.y(), rect.x(), rect.height(), rect.width()) : rect;
}

QPoint CFolderRowsView::toFlow(QPoint point) const {
    return flowsDown() ? point.transposed() : point;
}

QSize CFolderRowsView::cellSize() const {
    // For example, with 32-pixel icons, an average character width of 7 and a line spacing of 16,
    // a large icon's cell is max(32, 84) + 4 = 88 wide and 32 + 32 + 6 = 70 high: the icon and two
    // lines of name. A small icon's cell is 16 + 168 + 6 = 190 wide.
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    const int line = std::max(icon.height(), metrics.height()) + 2 * kCellMargin;
    switch (m_style) {
        case Style::Icons:
            return {std::max(icon.width(), metrics.averageCharWidth() * kIconTextCharacters) +
                        2 * kCellMargin,
                    icon.height() + 2 * metrics.lineSpacing() + 3 * kCellMargin};
        case Style::SmallIcons:
        case Style::List:
            return {icon.width() + metrics.averageCharWidth() * kSmallIconTextCharacters +
                        3 * kCellMargin,
                    line};
        case Style::Details:
            // A details cell spans all columns; at least 1 keeps the divisions by the cell's width
            // from dividing by zero.
            return {std::max(1, m_header->length()), line};
    }
    return {};
}

QSize CFolderRowsView::flowCell() const {
    // With the size turned into flow terms, width is always along a line and height across lines,
    // so the grid arithmetic below is written once for both flows.
    const QSize cell = cellSize();
    return flowsDown() ? cell.transposed() : cell;
}

int CFolderRowsView::rowsPerLine() const {
    // The details style is one row per line, whatever the viewport's width.
    if (m_style == Style::Details) {
        return 1;
    }
    const int line = flowsDown() ? viewport()->height() : viewport()->width();
    // At least one row a line even when the viewport is narrower than a cell. For example, a
    // 500-pixel-wide viewport with 88-pixel cells holds 5.
    return std::max(1, line / flowCell().width());
}

int CFolderRowsView::rowCount() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex CFolderRowsView::rowIndex(int row, int column) const {
    return model() != nullptr ? model()->index(row, column, rootIndex()) : QModelIndex();
}

int CFolderRowsView::lastColumn() const {
    // The index of the last column, 0 when there are none; selection ranges run to it so they span
    // whole rows.
    return model() != nullptr ? std::max(0, model()->columnCount(rootIndex()) - 1) : 0;
}

QRect CFolderRowsView::cellRect(int row) const {
    // A moved icon keeps its stored place, which is already in contents terms and needs no flow
    // swap.
    const auto moved = m_moved.constFind(row);
    if (moved != m_moved.constEnd()) {
        return {*moved, cellSize()};
    }
    const QSize cell = flowCell();
    const int perLine = rowsPerLine();
    return toFlow(QRect((row % perLine) * cell.width(), (row / perLine) * cell.height(),
                        cell.width(), cell.height()));
}

QSize CFolderRowsView::contentsSize() const {
    const int rows = rowCount();
    const QSize cell = flowCell();
    const int perLine = rowsPerLine();
    // Rounds up: 12 rows at 5 a line take 3 lines.
    const int lines = (rows + perLine - 1) / perLine;
    // Width is min(rows, perLine) cells, so 3 rows never widen the contents to a whole line.
    QSize size =
        toFlow(QRect(0, 0, std::min(rows, perLine) * cell.width(), lines * cell.height())).size();
    for (const QPoint& place : m_moved) {
        // Each moved icon stretches the contents to cover its cell.
        size = size.expandedTo(QSize(place.x(), place.y()) + cellSize());
    }
    return size;
}

void CFolderRowsView::forEachRowIn(const QRect& contents,
                                   const std::function<void(int)>& each) const {
    // Visits grid rows in ascending order, skipping moved ones, and then each moved row whose cell
    // meets the area. Callers that join runs of rows rely on that order.
    const int rows = rowCount();
    const QRect area = toFlow(contents.normalized());
    // An area wholly at negative coordinates holds no grid rows.
    if (rows > 0 && area.right() >= 0 && area.bottom() >= 0) {
        const QSize cell = flowCell();
        const int perLine = rowsPerLine();
        const int firstLine = std::max(0, area.top()) / cell.height();
        // The last line is capped at the line holding the last row, and the last place at the
        // line's end, so an area reaching past either visits no rows that do not exist.
        const int lastLine = std::min((rows - 1) / perLine, area.bottom() / cell.height());
        const int first = std::max(0, area.left()) / cell.width();
        const int last = std::min(perLine - 1, area.right() / cell.width());
        for (int line = firstLine; line <= lastLine; ++line) {
            for (int place = first; place <= last; ++place) {
                const int row = line * perLine + place;
                // On the last, partly filled line, the places past the last row are skipped.
                if (row >= rows) {
                    break;
                }
                if (!m_moved.contains(row)) {
                    each(row);
                }
            }
        }
    }
    for (auto moved = m_moved.constBegin(); moved != m_moved.constEnd(); ++moved) {
        if (QRect(*moved, cellSize()).intersects(contents.normalized())) {
            each(moved.key());
        }
    }
}

// ---- QAbstractItemView ----

QRect CFolderRowsView::visualRect(const QModelIndex& index) const {
    // Indexes of another model or parent, or past the last row, have no place here.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.row() >= rowCount()) {
        return {};
    }
    // Cells are in contents coordinates; subtracting the scroll offset gives viewport ones.
    const QRect cell = cellRect(index.row()).translated(-offset());
    if (m_style == Style::Details) {
        // The header's section positions already follow its offset and the columns' visual order,
        // so a moved or hidden column lands where it is shown.
        return {m_header->sectionViewportPosition(index.column()), cell.y(),
                m_header->sectionSize(index.column()), cell.height()};
    }
    // Outside the details only column 0 has a cell; other columns are neither painted nor hit.
    return index.column() == 0 ? cell : QRect();
}

void CFolderRowsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    const QRect area = viewport()->rect();
    // A row that is already wholly visible stays put for EnsureVisible.
    if (rect.isEmpty() || (hint == EnsureVisible && area.contains(rect))) {
        return;
    }
    // The hint places the row along the way the view scrolls; across it
    // the row is only brought into view.
    const auto shift = [hint](int low, int high, int areaLow, int areaHigh, bool hinted) {
        if (hinted && hint == PositionAtTop) {
            return low - areaLow;
        }
        if (hinted && hint == PositionAtBottom) {
            return high - areaHigh;
        }
        if (hinted && hint == PositionAtCenter) {
            return (low + high) / 2 - (areaLow + areaHigh) / 2;
        }
        // A row before the area, or larger than it, is aligned by its start; one past the end is
        // aligned by its end. For example, a row from 380 to 449 in an area from 0 to 399 scrolls
        // by 50.
        if (low < areaLow || high - low > areaHigh - areaLow) {
            return low - areaLow;
        }
        return high > areaHigh ? high - areaHigh : 0;
    };
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setValue(across->value() +
                     shift(rect.left(), rect.right(), area.left(), area.right(), flowsDown()));
    down->setValue(down->value() +
                   shift(rect.top(), rect.bottom(), area.top(), area.bottom(), !flowsDown()));
}

QModelIndex CFolderRowsView::indexAt(const QPoint& point) const {
    const QPoint at = point + offset();
    // Checked from last to first: moved icons are painted in map order after the grid, so a later
    // one lies on top where cells overlap and is the one hit.
    for (auto moved = m_moved.constEnd(); moved != m_moved.constBegin();) {
        --moved;
        if (QRect(*moved, cellSize()).contains(at)) {
            return rowIndex(moved.key());
        }
    }
    const QPoint flow = toFlow(at);
    const QSize cell = flowCell();
    const int perLine = rowsPerLine();
    // A point in the gap past a line's last place is not on any row.
    if (flow.x() < 0 || flow.y() < 0 || flow.x() / cell.width() >= perLine) {
        return {};
    }
    const int row = flow.y() / cell.height() * perLine + flow.x() / cell.width();
    // A row whose icon was moved away has nothing at its grid place.
    if (row >= rowCount() || m_moved.contains(row)) {
        return {};
    }
    if (m_style == Style::Details) {
        // The header lies directly above the viewport with the same left edge and width, so a
        // viewport x is also a header position.
        const int column = m_header->logicalIndexAt(point.x());
        return column >= 0 ? rowIndex(row, column) : QModelIndex();
    }
    return rowIndex(row);
}

void CFolderRowsView::reset() {
    QAbstractItemView::reset();
    // After a model reset the old row numbers mean nothing.
    forgetMovedIcons();
}

QModelIndex CFolderRowsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = rowCount();
    // No rows gives no index; with no current row the cursor starts at the first.
    if (rows == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return rowIndex(0);
    }
    const int row = current.row();
    const int perLine = rowsPerLine();
    // The number of whole lines the viewport shows across the flow, at least 1, for page steps.
    const int linesShown = std::max(
        1, (flowsDown() ? viewport()->width() : viewport()->height()) / flowCell().height());
    // An arrow along the flow steps to the next row, one across it to the
    // next line; the details have no steps to the sides.
    const bool details = m_style == Style::Details;
    int step = 0;
    switch (cursorAction) {
        case MoveLeft:
            step = details ? 0 : flowsDown() ? -perLine : -1;
            break;
        case MoveRight:
            step = details ? 0 : flowsDown() ? perLine : 1;
            break;
        case MoveUp:
            step = flowsDown() ? -1 : -perLine;
            break;
        case MoveDown:
            step = flowsDown() ? 1 : perLine;
            break;
        case MovePrevious:
            step = -1;
            break;
        case MoveNext:
            step = 1;
            break;
        case MovePageUp:
            // For example, from row 30 with 5 rows a line and 4 lines shown, Page Up goes to row
            // 10, and it stops at row 0.
            return rowIndex(std::max(0, row - perLine * linesShown), current.column());
        case MovePageDown:
            return rowIndex(std::min(rows - 1, row + perLine * linesShown), current.column());
        case MoveHome:
            return rowIndex(0, current.column());
        case MoveEnd:
            return rowIndex(rows - 1, current.column());
    }
    // In the details Left and Right scroll the columns instead, and the current row stays.
    if (details && step == 0) {
        horizontalScrollBar()->triggerAction(cursorAction == MoveLeft
                                                 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
    }
    const int target = row + step;
    // A step past either end keeps the current index.
    return target >= 0 && target < rows ? rowIndex(target, current.column()) : current;
}

int CFolderRowsView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int CFolderRowsView::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool CFolderRowsView::isIndexHidden(const QModelIndex&) const {
    return false;
}

void CFolderRowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (selectionModel() == nullptr) {
        return;
    }
    // The rows come in order, a line at a time: runs of them become ranges,
    // one for a rectangle across whole lines however many rows it holds.
    QItemSelection selection;
    int first = -1;
    int last = -1;
    const auto addRun = [&] {
        if (first >= 0) {
            selection.append(QItemSelectionRange(rowIndex(first), rowIndex(last, lastColumn())));
        }
    };
    // The rectangle comes in viewport coordinates; the rows are found in contents ones.
    forEachRowIn(rect.normalized().translated(offset()), [&](int row) {
        if (first >= 0 && row == last + 1) {
            last = row;
            return;
        }
        addRun();
        first = last = row;
    });
    addRun();
    selectionModel()->select(selection, command);
}

QRegion CFolderRowsView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    // Only the rows on screen are tested, by their first column, and each adds its whole cell.
    forEachRowIn(viewport()->rect().translated(offset()), [&](int row) {
        if (selection.contains(rowIndex(row))) {
            region += cellRect(row).translated(-offset());
        }
    });
    return region;
}

void CFolderRowsView::updateGeometries() {
    // The header comes first because the viewport's top margin changes the viewport's size read
    // below.
    placeHeader();
    const QSize contents = contentsSize();
    const QSize area = viewport()->size();
    const QSize cell = cellSize();
    const bool details = m_style == Style::Details;
    QScrollBar* across = horizontalScrollBar();
    across->setSingleStep(details ? kDetailsScrollStep : cell.width());
    across->setPageStep(area.width());
    // The range is how far the contents reach past the viewport, and 0 when they fit.
    across->setRange(0, std::max(0, contents.width() - area.width()));
    QScrollBar* down = verticalScrollBar();
    down->setSingleStep(cell.height());
    down->setPageStep(area.height());
    down->setRange(0, std::max(0, contents.height() - area.height()));
    // Keeps the header in line with the scroll value after the range is set.
    m_header->setOffset(across->value());
    QAbstractItemView::updateGeometries();
}

void CFolderRowsView::placeHeader() {
    if (m_style != Style::Details) {
        setViewportMargins(0, 0, 0, 0);
        m_header->hide();
        return;
    }
    const int height = m_header->sizeHint().height();
    // The header sits in the top margin, over the viewport, with its left edge and width.
    setViewportMargins(0, height, 0, 0);
    const QRect shown = viewport()->geometry();
    m_header->setGeometry(shown.left(), shown.top() - height, shown.width(), height);
    m_header->show();
}

void CFolderRowsView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Row numbers after the insertion shift, so the moved places would move the wrong icons.
    forgetMovedIcons();
    scheduleDelayedItemsLayout();
}

void CFolderRowsView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The same holds for a removal, and the places are dropped before the rows go.
    forgetMovedIcons();
    scheduleDelayedItemsLayout();
}

// ---- painting ----

void CFolderRowsView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint shift = offset();
    // The exposed area is turned into contents coordinates to find the rows, and each cell turned
    // back to paint it.
    forEachRowIn(event->rect().translated(shift),
                 [&](int row) { paintRow(painter, row, cellRect(row).translated(-shift)); });
    if (m_draggingIcons) {
        // The icons under the drag, where they would go.
        painter.setOpacity(0.5);
        // The drag preview moves the area back by the drag distance to find the selected rows
        // whose dragged cells fall in it, then paints each one shifted forward.
        forEachRowIn(event->rect().translated(shift - m_dragDistance), [&](int row) {
            if (selectionModel()->isRowSelected(row, rootIndex())) {
                paintRow(painter, row, cellRect(row).translated(m_dragDistance - shift));
            }
        });
        painter.setOpacity(1);
    }
    if (!m_band.isNull()) {
        QStyleOptionRubberBand band;
        band.initFrom(viewport());
        band.shape = QRubberBand::Rectangle;
        band.opaque = false;
        // The band is kept in contents coordinates so it stays on its rows while scrolling.
        band.rect = m_band.translated(-shift);
        style()->drawControl(QStyle::CE_RubberBand, &band, &painter, this);
    }
}

void CFolderRowsView::paintRow(QPainter& painter, int row, const QRect& cell) {
    if (m_style != Style::Details) {
        // The inset leaves the bottom edge, so the name keeps the cell's full height.
        paintCell(painter, rowIndex(row), cell.adjusted(kCellMargin, kCellMargin, -kCellMargin, 0),
                  QStyleOptionViewItem::Invalid);
        return;
    }
    const int count = m_header->count();
    const int width = viewport()->width();
    // Columns are painted in the header's visual order, skipping hidden ones and those outside the
    // viewport.
    for (int visual = 0; visual < count; ++visual) {
        const int column = m_header->logicalIndex(visual);
        const QRect rect(m_header->sectionViewportPosition(column), cell.y(),
                         m_header->sectionSize(column), cell.height());
        if (m_header->isSectionHidden(column) || rect.right() < 0 || rect.left() >= width) {
            continue;
        }
        // The position tells the style which part of the row a cell is, so a selection can be
        // drawn as one band across the columns.
        const auto position = count == 1            ? QStyleOptionViewItem::OnlyOne
                              : visual == 0         ? QStyleOptionViewItem::Beginning
                              : visual == count - 1 ? QStyleOptionViewItem::End
                                                    : QStyleOptionViewItem::Middle;
        paintCell(painter, rowIndex(row, column), rect, position);
    }
}

void CFolderRowsView::paintCell(QPainter& painter, const QModelIndex& index, const QRect& rect,
                                QStyleOptionViewItem::ViewItemPosition position) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rect;
    option.viewItemPosition = position;
    if (m_style == Style::Icons) {
        // Large icons put the icon above the name, centred, and wrap the name over the cell's two
        // lines.
        option.decorationPosition = QStyleOptionViewItem::Top;
        option.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        option.features |= QStyleOptionViewItem::WrapText;
    }
    if (selectionModel()->isSelected(index)) {
        option.state |= QStyle::State_Selected;
    }
    // Only the row is compared, so in the details every column of the current row shows focus.
    if (hasFocus() && index.row() == currentIndex().row()) {
        option.state |= QStyle::State_HasFocus;
    }
    itemDelegateForIndex(index)->paint(&painter, option, index);
}

// ---- the mouse: large icons dragged about, a rubber band ----

void CFolderRowsView::mousePressEvent(QMouseEvent* event) {
    // The press is kept in contents coordinates so scrolling during a drag does not move it.
    m_pressed = event->position().toPoint() + offset();
    m_pressedOnItem = indexAt(event->position().toPoint()).isValid();
    m_draggingIcons = false;
    m_band = QRect();
    QAbstractItemView::mousePressEvent(event);
}

void CFolderRowsView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0) {
        QAbstractItemView::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint() + offset();
    // In the large-icon style a press on an icon starts a move once the pointer travels the
    // platform's drag distance. The base class is skipped, so the selection stays as it is.
    if (m_pressedOnItem && m_style == Style::Icons) {
        if (m_draggingIcons ||
            (at - m_pressed).manhattanLength() >= QApplication::startDragDistance()) {
            m_draggingIcons = true;
            m_dragDistance = at - m_pressed;
            viewport()->update();
        }
        return;
    }
    // A press on a row in the other styles, or one without extended selection, gets the base
    // behaviour.
    if (m_pressedOnItem || selectionMode() != ExtendedSelection) {
        QAbstractItemView::mouseMoveEvent(event);
        return;
    }
    // A press on empty space draws a band: what it covers is selected.
    m_band = QRect(m_pressed, at).normalized();
    setState(DragSelectingState);
    // The press is turned back into viewport coordinates with the current offset, because
    // setSelection takes viewport rectangles.
    setSelection(QRect(m_pressed - offset(), event->position().toPoint()),
                 selectionCommand(QModelIndex(), event));
    viewport()->update();
}

void CFolderRowsView::mouseReleaseEvent(QMouseEvent* event) {
    m_band = QRect();
    if (!m_draggingIcons) {
        QAbstractItemView::mouseReleaseEvent(event);
        viewport()->update();
        return;
    }
    m_draggingIcons = false;
    // The selected icons on screen go, as the drag showed them: those out of
    // sight stay in their lines.
    QList<int> dragged;
    // The rows are collected first, because placing them changes the m_moved map that forEachRowIn
    // walks.
    forEachRowIn(viewport()->rect().translated(offset()), [&](int row) {
        if (selectionModel()->isRowSelected(row, rootIndex())) {
            dragged.append(row);
        }
    });
    for (const int row : std::as_const(dragged)) {
        // A row's new place is its current cell plus the drag distance; for an icon moved earlier,
        // that cell is its stored place.
        placeIcon(row, cellRect(row).topLeft() + m_dragDistance);
    }
    updateGeometries();
    viewport()->update();
}
