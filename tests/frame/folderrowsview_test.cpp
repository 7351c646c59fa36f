#include "frame/folderrowsview.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using Style = CFolderRowsView::Style;

const char* styleName(Style style) {
    switch (style) {
        case Style::Icons:
            return "large icons";
        case Style::SmallIcons:
            return "small icons";
        case Style::List:
            return "list";
        case Style::Details:
            return "details";
    }
    return "?";
}

class FolderRowsViewTest : public ::testing::Test {
protected:
    void show(Style style, int rows) {
        model.clear();
        model.setColumnCount(3);
        for (int row = 0; row < rows; ++row) {
            QList<QStandardItem*> cells{new QStandardItem(u"Row %1"_qs.arg(row)),
                                        new QStandardItem(u"a"_qs), new QStandardItem(u"b"_qs)};
            model.appendRow(cells);
        }
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.SetStyle(style);
        view.resize(800, 300);
        view.show();
        QApplication::processEvents();
    }
    QRect rectOf(int row) const { return view.visualRect(model.index(row, 0)); }
    int rowAt(QPoint point) const {
        const QModelIndex index = view.indexAt(point);
        return index.isValid() ? index.row() : -1;
    }
    // The rows in the first line of the flow.
    int rowsPerLine() const {
        int rows = 1;
        const bool down = view.GetStyle() == Style::List;
        while (rows < model.rowCount() && (down ? rectOf(rows).left() == rectOf(0).left()
                                                : rectOf(rows).top() == rectOf(0).top())) {
            ++rows;
        }
        return rows;
    }
    bool inView(int row) const { return view.viewport()->rect().contains(rectOf(row)); }

    QStandardItemModel model;
    CFolderRowsView view;
};

// Each style lays the rows out its way, finds every row it shows at its
// place, and reaches the last row of a thousand.
TEST_F(FolderRowsViewTest, EveryStyleLaysItsRowsOutAndFindsThemAgain) {
    const struct {
        Style style;
        bool secondBeside;  // the second row beside the first, else below it
    } cases[] = {{Style::Icons, true},
                 {Style::SmallIcons, true},
                 {Style::List, false},
                 {Style::Details, false}};
    constexpr int kRows = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(styleName(c.style));
        show(c.style, kRows);
        EXPECT_EQ(view.Header()->isVisible(), c.style == Style::Details);
        const QRect first = rectOf(0);
        const QRect second = rectOf(1);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(second.size(), first.size()) << "every row has the same size";
        if (c.secondBeside) {
            EXPECT_EQ(second.topLeft(), first.topRight() + QPoint(1, 0));
        } else {
            EXPECT_EQ(second.topLeft(), first.bottomLeft() + QPoint(0, 1));
        }
        int shown = 0;
        for (int row = 0; row < kRows && inView(row); ++row, ++shown) {
            EXPECT_EQ(rowAt(rectOf(row).center()), row);
        }
        EXPECT_GT(shown, 3);
        EXPECT_EQ(rowAt(rectOf(0).topLeft() - QPoint(1, 1)), -1) << "nothing before the first";

        view.scrollTo(model.index(kRows - 1, 0));
        QApplication::processEvents();
        EXPECT_TRUE(inView(kRows - 1));
        EXPECT_EQ(rowAt(rectOf(kRows - 1).center()), kRows - 1);
        EXPECT_FALSE(view.grab().isNull());
    }
}

// An arrow along the flow steps to the next row, one across it to the row
// of the next line; Home and End go to the ends, Page Down a page on.
TEST_F(FolderRowsViewTest, KeysStepAlongAndAcrossTheLines) {
    constexpr int kRows = 1000;
    const struct {
        Style style;
        Qt::Key key;
        int from;
        // The row reached: a number of rows, and as many lines again.
        int rows;
        int lines;
    } cases[] = {
        {Style::Icons, Qt::Key_Right, 0, 1, 0},
        {Style::Icons, Qt::Key_Down, 0, 0, 1},
        {Style::Icons, Qt::Key_Up, 0, 0, 0},
        {Style::Icons, Qt::Key_End, 0, kRows - 1, 0},
        {Style::Icons, Qt::Key_Home, 500, 0, 0},
        {Style::SmallIcons, Qt::Key_Left, 5, 4, 0},
        {Style::SmallIcons, Qt::Key_Down, 5, 5, 1},
        {Style::List, Qt::Key_Down, 0, 1, 0},
        {Style::List, Qt::Key_Right, 0, 0, 1},
        {Style::List, Qt::Key_Right, kRows - 1, kRows - 1, 0},
        {Style::Details, Qt::Key_Down, 0, 1, 0},
        {Style::Details, Qt::Key_Right, 7, 7, 0},
        {Style::Details, Qt::Key_End, 0, kRows - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(styleName(c.style)) + " key " + std::to_string(c.key));
        show(c.style, kRows);
        view.setFocus();
        view.setCurrentIndex(model.index(c.from, 0));
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(view.currentIndex().row(), c.rows + c.lines * rowsPerLine());
        EXPECT_TRUE(view.selectionModel()->isRowSelected(view.currentIndex().row()));
    }
    show(Style::Details, kRows);
    view.setCurrentIndex(model.index(0, 0));
    const int linesShown = view.viewport()->height() / rectOf(0).height();
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.currentIndex().row(), linesShown);
}

// A press on empty space and a drag draw a band: the rows it covers are
// selected, and only those.
TEST_F(FolderRowsViewTest, ABandFromEmptySpaceSelectsTheRowsItCovers) {
    constexpr int kRows = 10;
    show(Style::SmallIcons, kRows);
    const int perLine = rowsPerLine();
    ASSERT_GE(perLine, 3);
    ASSERT_LT(perLine, kRows) << "the rows take more than a line";
    QWidget* viewport = view.viewport();
    // From below the last line, under the first column, up to the second
    // row: the first two columns of every line.
    const QPoint below(rectOf(0).left() + 5, rectOf(kRows - 1).bottom() + 20);
    ASSERT_EQ(rowAt(below), -1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, below);
    QTest::mouseMove(viewport, rectOf(1).center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rectOf(1).center());
    QList<int> selected;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) {
        selected << index.row();
    }
    std::sort(selected.begin(), selected.end());
    QList<int> covered;
    for (int row = 0; row < kRows; ++row) {
        if (row % perLine < 2) {
            covered << row;
        }
    }
    EXPECT_EQ(selected, covered);
}

// A large icon dragged with the mouse stays where it was let go, and its
// place in the line stays empty, until Line Up.
TEST_F(FolderRowsViewTest, ALargeIconDraggedStaysWhereItWasLetGo) {
    show(Style::Icons, 3);
    QWidget* viewport = view.viewport();
    const QRect lined = rectOf(1);
    const QPoint drop = rectOf(0).bottomLeft() + QPoint(lined.width() / 2, lined.height());
    QTest::mousePress(viewport, Qt::LeftButton, {}, lined.center());
    QTest::mouseMove(viewport, lined.center() + QPoint(0, 10));
    QTest::mouseMove(viewport, drop);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, drop);
    EXPECT_EQ(rectOf(1).center(), drop);
    EXPECT_EQ(rowAt(drop), 1);
    EXPECT_EQ(rowAt(lined.center()), -1) << "its place stays empty";
    EXPECT_EQ(rowAt(rectOf(2).center()), 2) << "the others stay";
    view.LineUp();
    EXPECT_EQ(rectOf(1), lined);
}

}  // namespace
