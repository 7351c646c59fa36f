// Selection with the mouse and navigation with the keys, through real
// QTest input on the shown, active grid.

#include "gridfixture.h"
#include "support/eventloopwait.h"

#include <QLineEdit>

namespace {

// Helpers that drive the shown grid with QTest input at cell centres and read the selection back
// cell by cell, so each test compares the whole selected set against an expected list.
class GridMouseTest : public GridTest {
protected:
    // The rectangle is in viewport coordinates; if the grid reports no rectangle for the cell, the
    // failure names the row and column.
    QPoint centre(int row, int col) {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, rect)) << row << "," << col;
        return rect.center();
    }
    void click(int row, int col, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // The click goes to the viewport, not the grid widget, because the point from centre() is
        // in viewport coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, centre(row, col));
    }
    void key(int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // The int is cast so tables of plain ints holding Qt::Key_ values can be passed in.
        QTest::keyClick(grid, static_cast<Qt::Key>(key), keys);
    }
    // The selected cells, as a set of (row, col), read through the grid.
    std::vector<CCellID> selected() const {
        // Walks every cell, fixed ones included, row by row and column by column, so a comparison
        // with block() holds only if expected cells are listed in that same row-major order.
        std::vector<CCellID> cells;
        for (int row = 0; row < grid->GetRowCount(); ++row) {
            for (int col = 0; col < grid->GetColumnCount(); ++col) {
                if (grid->IsCellSelected(row, col)) {
                    cells.emplace_back(row, col);
                }
            }
        }
        return cells;
    }
    // Inclusive bounds, row-major: block(2, 2, 4, 3) gives six cells, (2, 2), (2, 3), (3, 2), (3,
    // 3), (4, 2), (4, 3).
    static std::vector<CCellID> block(int minRow, int minCol, int maxRow, int maxCol) {
        std::vector<CCellID> cells;
        for (int row = minRow; row <= maxRow; ++row) {
            for (int col = minCol; col <= maxCol; ++col) {
                cells.emplace_back(row, col);
            }
        }
        return cells;
    }
};

TEST_F(GridMouseTest, ShiftAndControlClicksExtendAddAndRemove) {
    make(10, 6, 1, 1);
    click(2, 2);
    EXPECT_EQ(selected(), block(2, 2, 2, 2));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
    // Shift extends from the focus cell (2, 2) to (4, 3): three rows by two columns.
    click(4, 3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), block(2, 2, 4, 3));
    // Ctrl adds a cell and the earlier selection survives.
    click(6, 5, Qt::ControlModifier);
    auto expected = block(2, 2, 4, 3);
    expected.emplace_back(6, 5);
    EXPECT_EQ(selected(), expected);
    // Ctrl on a selected cell removes just that cell.
    click(3, 3, Qt::ControlModifier);
    expected = block(2, 2, 4, 3);
    // Five cells of the block stay, and (6, 5) goes last because it sorts after them in row-major
    // order.
    std::erase(expected, CCellID(3, 3));
    expected.emplace_back(6, 5);
    EXPECT_EQ(selected(), expected);
}

TEST_F(GridMouseTest, ListModeSelectsRowsAndSingleRowKeepsOne) {
    make(10, 4, 1, 1);
    grid->SetListMode(true);
    click(2, 2);
    // In list mode a click selects its whole row across the non-fixed columns 1 to 3.
    EXPECT_EQ(selected(), block(2, 1, 2, 3));
    click(4, 1, Qt::ControlModifier);
    auto both = block(2, 1, 2, 3);
    const auto fourth = block(4, 1, 4, 3);
    both.insert(both.end(), fourth.begin(), fourth.end());
    EXPECT_EQ(selected(), both);
    // Ctrl on a selected row removes the whole row.
    click(2, 3, Qt::ControlModifier);
    EXPECT_EQ(selected(), fourth);
    // With single-row selection on, a Ctrl-click replaces the selection instead of adding to it,
    // so row 4 drops out.
    grid->SetSingleRowSelection(true);
    click(6, 2, Qt::ControlModifier);
    EXPECT_EQ(selected(), block(6, 1, 6, 3));
    EXPECT_EQ(grid->GetSelectedRowCount(), 1);
    EXPECT_TRUE(grid->IsRowSelected(6));
    EXPECT_FALSE(grid->IsRowSelected(4));
}

TEST_F(GridMouseTest, HeaderClicksSelectColumnsRowsOrAll) {
    make(6, 5, 1, 1);
    grid->EnableColumnReorder(false);
    struct Case {
        CCellID clicked;
        std::vector<CCellID> selection;
    };
    // Column header (0, 2) selects column 2 over rows 1 to 5, row header (3, 0) selects row 3 over
    // columns 1 to 4, and the corner (0, 0) selects every non-fixed cell.
    const Case cases[] = {
        {{0, 2}, block(1, 2, 5, 2)},
        {{3, 0}, block(3, 1, 3, 4)},
        {{0, 0}, block(1, 1, 5, 4)},
    };
    for (const Case& item : cases) {
        click(item.clicked.row, item.clicked.col);
        EXPECT_EQ(selected(), item.selection) << item.clicked.row << "," << item.clicked.col;
        EXPECT_EQ(grid->GetFocusCell(), CCellID()) << "a header click leaves no focus cell";
    }
}

TEST_F(GridMouseTest, DraggingSelectsAndSkipsHiddenRows) {
    make(10, 6, 1, 1);
    // A height of 0 hides row 3, so the drag from (2, 1) to (4, 3) selects six cells in rows 2 and
    // 4; the focus follows the release point.
    grid->SetRowHeight(3, 0);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
    QTest::mouseMove(grid->viewport(), centre(4, 3));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(4, 3));
    auto expected = block(2, 1, 4, 3);
    std::erase_if(expected, [](const CCellID& cell) { return cell.row == 3; });
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 3));
}

TEST_F(GridMouseTest, HoldingTheButtonBelowTheGridGrowsTheSelection) {
    make(200, 4, 1, 1, QSize(300, 200));
    // Read before the press, so the later check counts only rows reached by scrolling while the
    // button is held 20 pixels below the viewport.
    const CCellRange visible = grid->GetVisibleScrollableRange();
    const QPoint below(centre(2, 1).x(), grid->viewport()->height() + 20);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
    QTest::mouseMove(grid->viewport(), below);
    // The wait keeps the event loop running, which lets the grid scroll on its own while the
    // pointer stays outside.
    ASSERT_TRUE(waitInEventLoop(
        [&] { return grid->GetSelectedCellRange().maxRow > visible.maxRow + 3; }, 5000));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(grid->GetSelectedCellRange().minRow, 2);
    EXPECT_GT(grid->GetScrollPos(Qt::Vertical), 0);
}

TEST_F(GridMouseTest, AMultiRowSelectionCollapsesOnlyOnAStillRelease) {
    make(10, 4, 1, 1);
    // A second grid with its own selection under the same owner checks that a click in the first
    // grid leaves other grids alone.
    auto* other = new CGridCtrl(5, 3, 1, 1, &owner);
    other->SetSelectedRange(1, 1, 3, 2);
    grid->EnableDragAndDrop(true);
    grid->SetListMode(true);
    grid->SetSelectedRange(2, 1, 5, 3);
    grid->SetFocusCell(3, 1);
    // A press and a move would drag the selection: it stays whole.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(4, 2));
    // A 12-pixel move after the press counts as the start of a drag, so the release must not
    // reduce the selection to one row.
    QTest::mouseMove(grid->viewport(), centre(4, 2) + QPoint(12, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(4, 2) + QPoint(12, 0));
    EXPECT_EQ(selected(), block(2, 1, 5, 3));
    // A still click keeps just its row, in this grid only.
    owner.notifications.clear();
    click(3, 2);
    EXPECT_EQ(selected(), block(3, 1, 3, 3));
    EXPECT_EQ(owner.codes(GVN_SELCHANGED).size(), 1u);
    EXPECT_EQ(other->GetSelectedCellRange(), CCellRange(1, 1, 3, 2));
}

TEST_F(GridMouseTest, AShownPropertiesPaneHoldsBackTheChangeOfAStillClick) {
    make(6, 4, 1, 1);
    grid->EnableDragAndDrop(true);
    grid->SetListMode(true);
    // Each pass clicks elsewhere, then sets row 2 as selection with focus (2, 1), then clicks
    // still inside it; only with the pane shown is the GVN_SELCHANGED held back, and either way
    // the selection reads row 2.
    for (const bool paneShown : {false, true}) {
        grid->SetPropertiesPaneShown([paneShown] { return paneShown; });
        click(4, 2);
        grid->SetSelectedRange(2, 1, 2, 3);
        grid->SetFocusCell(2, 1);
        owner.notifications.clear();
        click(2, 3);
        EXPECT_EQ(owner.codes(GVN_SELCHANGED).size(), paneShown ? 0u : 1u) << paneShown;
        EXPECT_EQ(selected(), block(2, 1, 2, 3));
    }
}

TEST_F(GridMouseTest, AClickPostsTheGridsCommandAfterTheRelease) {
    // Overrides OnGridCommand to record the control id; SetOwner below sends the grid's
    // notifications and commands here, not to the window that parents it.
    struct CommandOwner : RecordingOwner {
        void OnGridCommand(CGridCtrl*, int controlId) override { commands.push_back(controlId); }
        std::vector<int> commands;
    } commandOwner;
    grid = new CGridCtrl(5, 3, 1, 1, &owner);
    grid->SetOwner(&commandOwner);
    grid->SetDlgCtrlID(77);
    grid->setGeometry(0, 0, 300, 200);
    grid->show();
    grid->setFocus();
    grid->ResetScrollBars();
    click(2, 1);
    // Right after the release the command has not come; it arrives only once the event loop runs,
    // with the id 77 set by SetDlgCtrlID.
    EXPECT_TRUE(commandOwner.commands.empty()) << "the command comes after the release";
    ASSERT_TRUE(waitInEventLoop([&] { return !commandOwner.commands.empty(); }, 2000));
    EXPECT_EQ(commandOwner.commands.size(), 1u);
    EXPECT_EQ(commandOwner.commands.front(), 77);
}

// Counts the context-menu events that reach a window.
class ContextMenuCounter : public QObject {
public:
    // Returns false so the event still reaches its own handlers; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            ++menus;
        }
        return false;
    }
    int menus = 0;
};

TEST_F(GridMouseTest, ARightClickMovesTheFocusAndOffersOneMenuOnRelease) {
    make(6, 4, 1, 1);
    grid->SetSelectedRange(1, 1, 2, 2);
    ContextMenuCounter counter;
    owner.installEventFilter(&counter);
    // The press is on the fixed column at (4, 0); the focus lands on (4, 1), NM_RCLICK reports row
    // 4, and the earlier selection is kept.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, centre(4, 0));
    EXPECT_EQ(counter.menus, 0) << "no menu on the press";
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, centre(4, 0));
    EXPECT_EQ(counter.menus, 1);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 1)) << "raised to the first non-fixed column";
    ASSERT_EQ(owner.codes(NM_RCLICK).size(), 1u);
    EXPECT_EQ(owner.codes(NM_RCLICK)[0].row, 4);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(1, 1, 2, 2)) << "the selection stays";
}

TEST_F(GridMouseTest, ArrowsSkipHiddenRowsAndColumnsAndStopAtTheEnds) {
    make(6, 6, 1, 1);
    grid->SetRowHeight(2, 0);
    grid->SetColumnWidth(3, 0);
    grid->SetFocusCell(1, 2);
    struct Step {
        int key;
        CCellID focus;
    };
    // Row 2 and column 3 are hidden: Down from (1, 2) lands on (3, 2), Right from column 2 on
    // column 4, Up and Left stop at row 1 and column 1 past the fixed header, End goes to column 5
    // and Home back to 1.
    const Step steps[] = {
        {Qt::Key_Down, {3, 2}},  {Qt::Key_Up, {1, 2}},   {Qt::Key_Up, {1, 2}},
        {Qt::Key_Right, {1, 4}}, {Qt::Key_Left, {1, 2}}, {Qt::Key_Left, {1, 1}},
        {Qt::Key_Left, {1, 1}},  {Qt::Key_End, {1, 5}},  {Qt::Key_Home, {1, 1}},
    };
    for (const Step& step : steps) {
        key(step.key);
        EXPECT_EQ(grid->GetFocusCell(), step.focus)
            << QKeySequence(step.key).toString().toStdString();
    }
    grid->SetFocusCell(5, 1);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 1)) << "Down on the last row stays";
}

TEST_F(GridMouseTest, TabWrapsAndLeavesAtTheLastCell) {
    make(4, 4, 1, 1);
    // The line edit is the next widget in the focus chain, where Tab on the last cell hands the
    // focus.
    auto* next = new QLineEdit(&owner);
    next->setGeometry(0, 250, 100, 20);
    next->show();
    grid->setFocus();
    grid->SetFocusCell(1, 3);
    // Tab at the last column (1, 3) wraps to the first non-fixed cell of the next row.
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 3));
    EXPECT_TRUE(grid->hasFocus());
    grid->SetFocusCell(3, 3);
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 3));
    EXPECT_TRUE(waitInEventLoop([&] { return next->hasFocus(); }, 2000));
}

TEST_F(GridMouseTest, PageHomeAndEndWithAndWithoutControl) {
    // 100 rows in a 200-pixel window force scrolling: Ctrl+End scrolls (99, 7) into view and
    // Ctrl+Home returns to (1, 1) with the scroll at 0.
    make(100, 8, 1, 1, QSize(300, 200));
    grid->SetFocusCell(5, 3);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(99, 7));
    EXPECT_TRUE(grid->IsCellVisible(99, 7));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
    EXPECT_EQ(grid->GetScrollPos(Qt::Vertical), 0);
    key(Qt::Key_PageDown);
    const int paged = grid->GetFocusCell().row;
    EXPECT_GT(paged, 1);
    EXPECT_EQ(grid->GetFocusCell().row - 1, grid->GetFirstScrollableCell().row - 1);
    key(Qt::Key_PageUp);
    EXPECT_EQ(grid->GetFocusCell().row, 1);
    // End without Ctrl stays in the row and moves to the last column.
    key(Qt::Key_End);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 7));
}

TEST_F(GridMouseTest, KeysSelectAndReportChangingBeforeChanged) {
    make(6, 6, 1, 1);
    grid->SetFocusCell(2, 2);
    // Cleared so one arrow key must give exactly two notifications, changing before changed.
    owner.notifications.clear();
    key(Qt::Key_Right);
    ASSERT_EQ(owner.notifications.size(), 2u);
    EXPECT_EQ(owner.notifications[0].code, GVN_SELCHANGING);
    EXPECT_EQ(owner.notifications[1].code, GVN_SELCHANGED);
    EXPECT_EQ(selected(), block(2, 3, 2, 3));
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), block(2, 3, 3, 3));
    // Ctrl+A selects every non-fixed cell, rows and columns 1 to 5.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), block(1, 1, 5, 5));
}

TEST_F(GridMouseTest, SelectedValuesOfAColumnAreDistinctAndLimited) {
    make(6, 3, 1, 1);
    // Index 0 fills no cell since row 0 is fixed; rows 1 to 5 of column 2 hold b, a, b, c, a.
    const QStringList texts{"", "b", "a", "b", "c", "a"};
    for (int row = 1; row < 6; ++row) {
        grid->SetItemText(row, 2, texts[row]);
    }
    grid->SetSelectedRange(1, 1, 5, 2);
    int count = 0;
    // Distinct values in first-seen order, each after a comma: b, a, c gives ",b,a,c" and a count
    // of 3; a limit of 1 keeps ",b" with a count of 1.
    EXPECT_EQ(grid->GetSelectedValuesOfColumn(2, count), u",b,a,c");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(grid->GetSelectedValuesOfColumn(2, count, 1), u",b");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(grid->GetSelectedRowCount(), 5);
    // Selecting row 3 alone leaves one selected row whose column 2 holds b.
    grid->SelectRow(3);
    EXPECT_EQ(grid->GetSelectedRowCount(), 1);
    EXPECT_EQ(grid->GetSelectedValuesOfColumn(2, count), u",b");
}

}  // namespace
