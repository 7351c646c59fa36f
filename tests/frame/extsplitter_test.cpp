/*
 * Tests CPanelManager, which hides and shows rows of a one-column splitter while each row keeps
 * its pane, its index and its saved height, plus the checks CExtSplitter makes before it accepts a
 * layout or a pane. The fixture lays out four labels of 100 pixels each with 4-pixel handles, so
 * the tests start from known heights.
 */
#include "frame/panelmanager.h"
#include "support/eventloopwait.h"

#include <QLabel>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown column of four rows, 400 pixels of panes and handles of 4.
class ExtSplitterTest : public ::testing::Test {
protected:
    // Four rows of 100 and three handles of 4 give a height of 412.
    void SetUp() override {
        splitter.setHandleWidth(4);
        ASSERT_TRUE(splitter.CreateStatic(4, 1));
        for (int row = 0; row < 4; ++row) {
            ASSERT_TRUE(splitter.CreateView(row, 0, new QLabel(QString::number(row)), 100));
        }
        splitter.resize(200, 400 + 3 * splitter.handleWidth());
        splitter.show();
        ASSERT_TRUE(waitForWindowExposed(&splitter));
        // Laid out again once the window is shown, so the heights are measured on real geometry.
        splitter.RecalcLayout();
    }

    // Reads a pane's id from its controlId property.
    int paneId(int row) const { return splitter.GetRowPane(row)->property("controlId").toInt(); }
    int currentHeight(int row) const { return splitter.GetRowInfo(row).current; }

    CPanelManager splitter;
};

// Hiding and showing rows changes neither the pane ids nor the row indexes, and a hidden row keeps
// its pane, only unseen.
TEST_F(ExtSplitterTest, HiddenRowsKeepTheirPanesAndFixedIndexes) {
    splitter.HideRow(1);
    splitter.HideRow(3);
    splitter.ShowRow(3);
    EXPECT_EQ(splitter.ShownRows(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(splitter.HiddenRows(), (QList<int>{1}));
    EXPECT_EQ(paneId(0), 59648);
    EXPECT_EQ(paneId(2), 59664);
    EXPECT_EQ(paneId(3), 59680);
    EXPECT_FALSE(splitter.GetRowPane(1)->isVisible());
    EXPECT_NE(splitter.GetRowPane(1), nullptr) << "hiding never destroys a pane";
}

// A height set before hiding is the one the row gets back when shown.
TEST_F(ExtSplitterTest, HiddenRowGetsItsHeightBackWhenShown) {
    splitter.SetRowInfo(1, 150, 0);
    splitter.RecalcLayout();
    ASSERT_EQ(currentHeight(1), 150);
    splitter.HideRow(1);
    // GetRowInfo of a hidden row returns its saved height.
    EXPECT_EQ(splitter.GetRowInfo(1).current, 150) << "a hidden row answers with its saved size";
    EXPECT_FALSE(splitter.IsRowVisible(1));
    splitter.ShowRow(1);
    EXPECT_EQ(currentHeight(1), 150);
    // Showing a row that is already shown does nothing.
    splitter.ShowRow(1);
    EXPECT_EQ(splitter.ShownRows(), (QList<int>{0, 1, 2, 3})) << "showing a shown row does nothing";
}

// Rows 0 and 1 keep 100 each, so row 2, now the last one shown, takes whatever space is left.
TEST_F(ExtSplitterTest, LastShownRowTakesTheRest) {
    splitter.HideRow(3);
    EXPECT_EQ(currentHeight(0) + currentHeight(1) + currentHeight(2), splitter.PaneSpace());
    EXPECT_EQ(currentHeight(2), splitter.PaneSpace() - 200);
}

// The next shown row after the hidden row becomes active, wrapping from the last row to the first.
TEST_F(ExtSplitterTest, HidingTheActiveRowActivatesTheNextShownOneWrapping) {
    splitter.SetActivePane(2, 0);
    splitter.HideRow(2);
    EXPECT_EQ(splitter.ActiveSection(), 3);
    splitter.HideRow(3);
    EXPECT_EQ(splitter.ActiveSection(), 0) << "after the last shown row comes the first";
}

// Laying out with no rows shown must work, and a single row shown afterwards takes the whole
// space.
TEST_F(ExtSplitterTest, EveryRowHiddenLaysOutNothingAndShowsAgain) {
    for (int row = 0; row < 4; ++row) {
        splitter.HideRow(row);
    }
    EXPECT_TRUE(splitter.ShownRows().isEmpty());
    splitter.RecalcLayout();
    splitter.ShowRow(2);
    EXPECT_EQ(splitter.ShownRows(), (QList<int>{2}));
    EXPECT_EQ(currentHeight(2), splitter.PaneSpace());
}

// Dragging the handle below row 0 leaves its height as it was, while the handle below row 1 still
// resizes.
TEST_F(ExtSplitterTest, TabsRowCannotBeDraggedWhileItShows) {
    splitter.SetTabsRowFixed(true);
    const int before = currentHeight(0);
    QSplitterHandle* below = splitter.handle(1);
    QTest::mousePress(below, Qt::LeftButton, {}, QPoint(5, 2));
    QTest::mouseMove(below, QPoint(5, 40));
    QTest::mouseRelease(below, Qt::LeftButton, {}, QPoint(5, 40));
    EXPECT_EQ(currentHeight(0), before);

    QSplitterHandle* lower = splitter.handle(2);
    QTest::mousePress(lower, Qt::LeftButton, {}, QPoint(5, 2));
    QTest::mouseMove(lower, QPoint(5, 30));
    QTest::mouseRelease(lower, Qt::LeftButton, {}, QPoint(5, 30));
    EXPECT_NE(currentHeight(1), 100) << "other rows still resize";
}

// Only one row or one column is accepted, made once; a pane must fall inside the layout in a free
// slot, and any pane refused is deleted by the test.
TEST(ExtSplitter, OnlyOneRowOrOneColumnIsAccepted) {
    CExtSplitter splitter;
    EXPECT_FALSE(splitter.CreateStatic(2, 2));
    EXPECT_FALSE(splitter.CreateStatic(0, 1));
    ASSERT_TRUE(splitter.CreateStatic(1, 2));
    EXPECT_FALSE(splitter.CreateStatic(1, 2)) << "made once";
    auto* outside = new QLabel;
    EXPECT_FALSE(splitter.CreateView(0, 2, outside, 10)) << "outside";
    delete outside;
    auto* pane = new QLabel;
    EXPECT_TRUE(splitter.CreateView(0, 1, pane, 10));
    auto* other = new QLabel;
    EXPECT_FALSE(splitter.CreateView(0, 1, other, 10)) << "taken";
    delete other;
    EXPECT_TRUE(splitter.CreateView(0, 0, new QLabel, 10));
    // A pane added to column 1 before column 0 still stands at index 1.
    EXPECT_EQ(splitter.indexOf(pane), 1) << "panes keep their fixed order";
}

}  // namespace
