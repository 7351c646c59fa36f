#pragma once

// The view of the folder list's rows, in its four styles: large icons in
// lines that wrap at the view's width, small icons the same way, a list
// that fills columns from the top down, and details, one row a line with
// the columns of a header. Every row has the size of every other, so where
// a row is follows from its number: the view keeps nothing per row, and
// lays out, paints and hit-tests only the rows on screen, whatever their
// number. (Qt's list and tree views lay every row out first, uniform sizes
// or not: for a folder of 1,400,000 children, 0.15 to 0.7 seconds of the
// window's time and 11 to 43 bytes a row, by style.)
//
// Large icons may be dragged about; they keep their places until Line Up
// puts them back, or the rows change.

#include <QAbstractItemView>
#include <QMap>
#include <QPoint>
#include <QRect>

#include <functional>

class QHeaderView;

class CFolderRowsView : public QAbstractItemView {
    Q_OBJECT
public:
    enum class Style { Icons, SmallIcons, List, Details };

    explicit CFolderRowsView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    Style GetStyle() const { return m_style; }
    void SetStyle(Style style);

    // The header of the details; hidden in the other styles.
    QHeaderView* Header() const { return m_header; }
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // Puts a large icon's row at a point of the contents, as a drag does.
    void MoveIcon(int row, QPoint position);
    // Puts every large icon back in its line.
    void LineUp();

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Rows are laid out in lines along the flow: across the view, wrapping
    // at its width (the icons, and the details with one row a line), or
    // down it, wrapping at its height (the list). The helpers below work in
    // flow coordinates, where the flow runs along x; the list's are its
    // own with x and y swapped.
    bool flowsDown() const { return m_style == Style::List; }
    QRect toFlow(QRect rect) const;
    QPoint toFlow(QPoint point) const;
    // The size of a row's cell, and the same in flow coordinates.
    QSize cellSize() const;
    QSize flowCell() const;
    int rowsPerLine() const;
    int rowCount() const;
    // A row's cell in the contents' coordinates.
    QRect cellRect(int row) const;
    QSize contentsSize() const;
    // Calls `each` with every row whose cell meets the rectangle of the
    // contents, in order; moved icons last.
    void forEachRowIn(const QRect& contents, const std::function<void(int)>& each) const;
    QPoint offset() const { return {horizontalOffset(), verticalOffset()}; }
    QModelIndex rowIndex(int row, int column = 0) const;
    int lastColumn() const;

    void placeHeader();
    void placeIcon(int row, QPoint position);
    void forgetMovedIcons();
    void paintRow(QPainter& painter, int row, const QRect& cell);
    void paintCell(QPainter& painter, const QModelIndex& index, const QRect& rect,
                   QStyleOptionViewItem::ViewItemPosition position);

    Style m_style = Style::Icons;
    QHeaderView* m_header = nullptr;
    QMetaObject::Connection m_rowsReordered;
    // Large icons the user dragged out of their lines: row, place.
    QMap<int, QPoint> m_moved;
    // A press on an item or on empty space, in contents coordinates; the
    // distance the icons under a drag have come; the rubber band.
    QPoint m_pressed;
    bool m_pressedOnItem = false;
    bool m_draggingIcons = false;
    QPoint m_dragDistance;
    QRect m_band;
};
