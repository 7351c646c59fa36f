// Sorting by header clicks and by compare functions, checked against the
// grid's quicksort written out plainly on an array; border drags,
// auto-size and column moves through real mouse input.

#include "gridfixture.h"

#include "gridctrl/gridcellbase.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class GridSortTest : public GridTest {
protected:
    // A cell's rectangle in viewport coordinates, as the mouse events below need; a cell
    // GetCellRect cannot place is recorded as a failure and its empty rectangle is used.
    QPoint centre(int row, int col) {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, rect));
        return rect.center();
    }
    QRect cellRect(int row, int col) {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, rect));
        return rect;
    }
    // Presses, moves through the midpoint to the target and releases there, so the grid sees
    // movement with the button held before the release.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(grid->viewport(), (from + to) / 2);
        QTest::mouseMove(grid->viewport(), to);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    }
};

// The sort as first written: recursion into both parts, whole rows swapped.
struct PlainRow {
    // The key the row sorts by; id is the row's number before any sort, the same value the grid
    // holds as item data.
    QString key;
    int id = 0;
};

// Sorts rows low to high inclusive by partitioning around the key of the middle row: lo climbs
// past keys below the pivot, hi falls past keys above it, and the two rows they stop at swap
// unless their keys are equal; the parts low..hi and lo..high are then sorted the same way.
// Descending flips the sign of every pivot comparison.
void plainQuickSort(std::vector<PlainRow>& rows, int low, int high, bool ascending) {
    if (low >= high) {
        return;
    }
    // QString::compare compares UTF-16 code units, so a surrogate pair orders below U+E000; the
    // result is narrowed to -1, 0 or 1 so that multiplying by the sign reverses it.
    auto compare = [](const QString& a, const QString& b) {
        const int result = QString::compare(a, b);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    };
    // A copy, so the swaps below cannot change the pivot.
    const QString pivot = rows[static_cast<size_t>((low + high) / 2)].key;
    int lo = low;
    int hi = high;
    while (lo <= hi) {
        const int sign = ascending ? 1 : -1;
        // The bounds keep both scans inside low..high.
        while (lo < high && sign * compare(rows[static_cast<size_t>(lo)].key, pivot) < 0) {
            ++lo;
        }
        while (hi > low && sign * compare(rows[static_cast<size_t>(hi)].key, pivot) > 0) {
            --hi;
        }
        if (hi < lo) {
            break;
        }
        // Rows with equal keys stay where they are, which fixes where ties end up; the grid has to
        // place its ties the same way for the row-by-row check to pass.
        if (compare(rows[static_cast<size_t>(lo)].key, rows[static_cast<size_t>(hi)].key) != 0) {
            std::swap(rows[static_cast<size_t>(lo)], rows[static_cast<size_t>(hi)]);
        }
        ++lo;
        --hi;
    }
    if (low < hi) {
        plainQuickSort(rows, low, hi, ascending);
    }
    if (lo < high) {
        plainQuickSort(rows, lo, high, ascending);
    }
}

// The text sort packs the first units past the start all keys share: keys
// differing only beyond them, keys ending inside them, a NUL, and a
// character of two units against a high one of a single unit all order as
// the texts compare.
TEST_F(GridSortTest, TheOrderIsThePlainQuicksortsWithTies) {
    // Keys that are empty, prefixes of one another, end in a NUL, or use a surrogate pair, a
    // private-use unit and U+FFFF.
    const QString odd[] = {u""_qs,           u"a"_qs,      QStringView(u"a\0", 2).toString(),
                           u"\U00010000"_qs, u"\uE000"_qs, u"\uFFFF"_qs,
                           u"abcd"_qs,       u"abcde"_qs,  QStringView(u"abcd\0", 5).toString()};
    // Numbers as text (so "10" orders before "9"), numbers behind a shared prefix, the odd keys
    // with a number on odd draws, and the odd keys behind a shared prefix with a suffix of 0 to 3.
    const std::function<QString(quint32)> keySets[] = {
        [](quint32 n) { return QString::number(n); },
        [](quint32 n) { return u"element-"_qs + QString::number(n); },
        [&odd](quint32 n) { return odd[n % 9] + (n % 2 != 0 ? QString::number(n / 18) : u""_qs); },
        [&odd](quint32 n) { return u"same"_qs + odd[n % 9] + QString::number(n % 4); },
    };
    // One fixed row and column around 10000 body rows; column 1's data keeps each row's starting
    // number and its height is 10 + number % 7, so a moved height can be traced back to its row.
    make(10001, 3, 1, 1);
    for (size_t set = 0; set < std::size(keySets); ++set) {
        std::vector<PlainRow> plain;
        // Seeded again for each set; with 300 possible draws over 10000 rows most keys repeat, so
        // ties are common.
        QRandomGenerator random(17);
        for (int row = 1; row <= 10000; ++row) {
            const QString key = keySets[set](random.bounded(300U));
            grid->SetItemText(row, 2, key);
            grid->SetItemData(row, 1, row);
            grid->SetRowHeight(row, 10 + row % 7);
            plain.push_back({key, row});
        }
        // The descending pass starts from the ascending result, and the plain array is sorted in
        // place as well, so both sorts begin each pass from the same order.
        for (const bool ascending : {true, false}) {
            ASSERT_TRUE(grid->SortItems(2, ascending));
            plainQuickSort(plain, 0, static_cast<int>(plain.size()) - 1, ascending);
            for (int row = 1; row <= 10000; ++row) {
                const PlainRow& expected = plain[static_cast<size_t>(row - 1)];
                ASSERT_EQ(grid->GetItemData(row, 1), expected.id)
                    << "set " << set << " row " << row;
                ASSERT_EQ(grid->GetItemText(row, 2), expected.key);
                ASSERT_EQ(grid->GetRowHeight(row), 10 + expected.id % 7)
                    << "heights move with rows";
            }
        }
    }
}

// McIlroy's adversary: values are fixed only as the sort asks about them,
// always so that the pivot candidate ends up near one end.
struct Adversary {
    // Each id's value: gas (the row count, above every frozen value) until frozen, then the order
    // in which it froze.
    std::vector<int> value;
    int gas = 0;
    int solid = 0;
    // The last gas id seen in a comparison, taken as the pivot the sort is using.
    int candidate = 0;
    // The lowest frame address any compare call ran at.
    char* deepest = nullptr;

    explicit Adversary(int count) : value(static_cast<size_t>(count), count), gas(count) {}
    // Frozen values are 0, 1, 2 and so on, each below gas and above the ones frozen before.
    int freeze(int id) { return value[static_cast<size_t>(id)] = solid++; }
    // With 5 rows, a first call on ids 0 and 1 finds both gas, freezes id 0 (the candidate) to 0,
    // makes id 1 the candidate and returns 0 - 5, a negative result.
    static int compare(const CGridCellBase* first, const CGridCellBase* second, qintptr data) {
        auto* self = reinterpret_cast<Adversary*>(data);
        // The test measures depth as its own frame's address minus the lowest one recorded here.
        auto* frame = static_cast<char*>(__builtin_frame_address(0));
        if (self->deepest == nullptr || frame < self->deepest) {
            self->deepest = frame;
        }
        const int x = static_cast<int>(first->GetData());
        const int y = static_cast<int>(second->GetData());
        auto& values = self->value;
        if (values[static_cast<size_t>(x)] == self->gas &&
            values[static_cast<size_t>(y)] == self->gas) {
            // Both still gas: the one taken for the pivot gets the next low value, and the other
            // stays gas and becomes the candidate below.
            self->freeze(x == self->candidate ? x : y);
        }
        if (values[static_cast<size_t>(x)] == self->gas) {
            self->candidate = x;
        } else if (values[static_cast<size_t>(y)] == self->gas) {
            self->candidate = y;
        }
        // Gas compares above every frozen value and equal to other gas; frozen values compare by
        // the order they froze in.
        return values[static_cast<size_t>(x)] - values[static_cast<size_t>(y)];
    }
};

TEST_F(GridSortTest, AnAdversaryCompareKeepsTheStackShallow) {
    constexpr int kRows = 5000;
    make(kRows + 1, 2, 1, 1);
    for (int row = 1; row <= kRows; ++row) {
        // Item data is the row's id, 0 to kRows - 1, which indexes the adversary's values.
        grid->SetItemData(row, 1, row - 1);
    }
    Adversary adversary(kRows);
    auto* top = static_cast<char*>(__builtin_frame_address(0));
    ASSERT_TRUE(
        grid->SortItems(&Adversary::compare, 1, true, reinterpret_cast<qintptr>(&adversary)));
    // Logarithmic depth is a few dozen frames; the depth of the row count
    // would be hundreds of kilobytes.
    EXPECT_LT(top - adversary.deepest, 32 * 1024);
    // The rows must follow the values the adversary ended with; ids still gas all hold the row
    // count and compare equal.
    for (int row = 2; row <= kRows; ++row) {
        const auto previous = static_cast<size_t>(grid->GetItemData(row - 1, 1));
        const auto current = static_cast<size_t>(grid->GetItemData(row, 1));
        ASSERT_LE(adversary.value[previous], adversary.value[current]) << "row " << row;
    }
}

// Each round selects cells and focuses one, then clicks column 2's heading: the first click sorts
// ascending, the second descending, and each sends one GVN_COLUMNSORTED and leaves no selection or
// focus.
TEST_F(GridSortTest, AHeaderClickedTwiceSortsUpThenDownAndClearsTheSelection) {
    make(6, 3, 1, 1);
    grid->SetHeaderSort(true);
    grid->SetFixedRowSelection(false);
    // Entry 0 is unused, since row 0 is the heading.
    const QStringList texts{"", "d", "b", "e", "a", "c"};
    for (int row = 1; row < 6; ++row) {
        grid->SetItemText(row, 2, texts[row]);
    }
    auto column = [&] {
        QString letters;
        for (int row = 1; row < 6; ++row) {
            letters += grid->GetItemText(row, 2);
        }
        return letters;
    };
    for (const QString& expected : {QStringLiteral("abcde"), QStringLiteral("edcba")}) {
        grid->SetSelectedRange(2, 1, 3, 2);
        grid->SetFocusCell(2, 2);
        owner.notifications.clear();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(0, 2));
        EXPECT_EQ(column(), expected);
        ASSERT_EQ(owner.codes(GVN_COLUMNSORTED).size(), 1u);
        EXPECT_EQ(owner.codes(GVN_COLUMNSORTED)[0].col, 2);
        EXPECT_FALSE(grid->GetSelectedCellRange().IsValid());
        EXPECT_EQ(grid->GetFocusCell(), CCellID());
    }
    EXPECT_FALSE(grid->GetSortAscending());
}

TEST_F(GridSortTest, KeysTheCallerGivesSortWithItsCompare) {
    make(5, 2, 1, 1);
    // Row data 1 to 4 picks keys 2.5, -1, 10 and 2.5; ascending gives rows 2, 1, 4, 3, with the
    // tied rows 1 and 4 in their first order.
    const double numbers[] = {0, 2.5, -1, 10, 2.5};
    for (int row = 1; row < 5; ++row) {
        grid->SetItemData(row, 1, row);
    }
    auto keyOf = [&numbers](const CGridCellBase* cell) {
        return numbers[static_cast<size_t>(cell->GetData())];
    };
    auto compare = [](double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); };
    ASSERT_TRUE(grid->SortItemsByKey(1, true, keyOf, compare));
    std::vector<qintptr> rows;
    for (int row = 1; row < 5; ++row) {
        rows.push_back(grid->GetItemData(row, 1));
    }
    EXPECT_EQ(rows, (std::vector<qintptr>{2, 1, 4, 3}));
    EXPECT_EQ(grid->GetSortColumn(), 1);
    EXPECT_FALSE(grid->SortItemsByKey(7, true, keyOf, compare)) << "no such column";
}

// An order found on a worker is applied only to the cells it was found
// for: rows added, removed or moved since, or an order that is no
// permutation of the rows, leave the rows where they are.
TEST_F(GridSortTest, AnOrderFoundElsewhereMovesTheRowsOnlyWhileItStillFits) {
    const std::vector<int> reversed = {4, 3, 2, 1};
    auto rowData = [this] {
        std::vector<qintptr> rows;
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            rows.push_back(grid->GetItemData(row, 0));
        }
        return rows;
    };
    // Each case changes the grid after the change count is taken and says whether ApplySortedOrder
    // must still accept the order; a text edit is accepted, while a row deleted and one added is
    // refused though the row count is the same again.
    const struct {
        const char* what;
        std::function<void(CGridCtrl&)> meanwhile;
        std::vector<int> order;
        bool applied;
    } cases[] = {
        {"nothing changed", [](CGridCtrl&) {}, reversed, true},
        {"a text edited", [](CGridCtrl& g) { g.SetItemText(2, 0, u"x"_qs); }, reversed, true},
        {"a row deleted and one added",
         [](CGridCtrl& g) {
             g.DeleteRow(4);
             g.SetRowCount(5);
         },
         reversed, false},
        {"a column moved", [](CGridCtrl& g) { g.MoveColumn(0, 1); }, reversed, false},
        {"sorted meanwhile", [](CGridCtrl& g) { g.SortItems(1, true); }, reversed, false},
        {"a row twice", [](CGridCtrl&) {}, {4, 3, 3, 1}, false},
        {"a fixed row", [](CGridCtrl&) {}, {0, 3, 2, 1}, false},
        {"too few rows", [](CGridCtrl&) {}, {3, 2, 1}, false},
    };
    for (const auto& test : cases) {
        make(5, 2, 1, 0);
        for (int row = 1; row < 5; ++row) {
            grid->SetItemData(row, 0, row);
        }
        grid->SetSelectedRange(2, 0, 2, 1);
        // The order is handed in with this count of layout changes; the cases show which later
        // changes make it refused.
        const quint64 changes = grid->GetCellLayoutChanges();
        test.meanwhile(*grid);
        // Taken after the change, so a refused order must leave the rows exactly as the change
        // left them.
        const std::vector<qintptr> before = rowData();
        EXPECT_EQ(grid->ApplySortedOrder(1, false, test.order, changes), test.applied) << test.what;
        // Applied, the reversed order puts ids 4, 3, 2, 1 in rows 1 to 4, records column 1
        // descending as the sort and drops row 2's selection.
        if (test.applied) {
            EXPECT_EQ(rowData(), (std::vector<qintptr>{4, 3, 2, 1})) << test.what;
            EXPECT_EQ(grid->GetSortColumn(), 1) << test.what;
            EXPECT_FALSE(grid->GetSortAscending()) << test.what;
            EXPECT_EQ(grid->GetSelectedRowCount(), 0) << test.what;
        } else {
            EXPECT_EQ(rowData(), before) << test.what;
        }
    }
}

// An order taken a slice at a time, with the event loop run between the
// slices, gives the rows, their heights, the selection and the focus the
// places the whole order gives them at once; and until it is taken the grid
// shows the rows where they were. A cell added, removed or moved between
// two slices ends it with nothing moved; a text edited or a height changed
// meanwhile does not.
TEST_F(GridSortTest, AnOrderTakenInSlicesMovesTheRowsAsTheWholeOrderDoes) {
    constexpr int kRows = 40;
    const struct {
        const char* what;
        std::function<void(CGridCtrl&)> meanwhile;
        bool applied;
    } cases[] = {
        {"nothing else", [](CGridCtrl&) {}, true},
        {"a text edited", [](CGridCtrl& g) { g.SetItemText(3, 1, u"edited"_qs); }, true},
        {"a height changed", [](CGridCtrl& g) { g.SetRowHeight(5, 31); }, true},
        {"a row added", [](CGridCtrl& g) { g.SetRowCount(kRows + 2); }, false},
        {"a column moved", [](CGridCtrl& g) { g.MoveColumn(0, 1); }, false},
    };
    // A fixed permutation of rows 1 to 40 that both grids take.
    std::vector<int> scrambled;
    for (int row = 1; row <= kRows; ++row) {
        scrambled.push_back(row);
    }
    QRandomGenerator random(11);
    std::shuffle(scrambled.begin(), scrambled.end(), random);
    for (const auto& test : cases) {
        // The same grid twice: one takes the order whole, one in slices.
        auto fill = [&] {
            make(kRows + 1, 2, 1, 0);
            for (int row = 1; row <= kRows; ++row) {
                grid->SetItemData(row, 0, row);
                grid->SetItemText(row, 1, QStringLiteral("text %1 \u00e9").arg(row));
                grid->SetRowHeight(row, 10 + row % 7);
            }
        };
        auto rowsNow = [&] {
            std::vector<qintptr> ids;
            std::vector<int> heights;
            for (int row = 1; row < grid->GetRowCount(); ++row) {
                ids.push_back(grid->GetItemData(row, 0));
                heights.push_back(grid->GetRowHeight(row));
            }
            return std::pair(ids, heights);
        };
        fill();
        // The reference: the same grid taking the whole order at once.
        ASSERT_TRUE(grid->ApplySortedOrder(1, true, scrambled, grid->GetCellLayoutChanges()));
        const auto whole = rowsNow();
        delete grid;
        grid = nullptr;

        fill();
        auto before = rowsNow();
        // BeginSortedRows starts the order; each GatherSortedRows takes at most 7 more rows,
        // gathered counts those taken, and the loop stops once all 40 are taken or a gather
        // refuses.
        CGridCtrl::SortedRows sorted = grid->BeginSortedRows(scrambled, 1);
        int eventsRun = 0;
        // A zero-interval timer counts how often the event loop ran between slices.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++eventsRun; });
        tick.start(0);
        bool gathered = true;
        for (size_t slice = 0; gathered && sorted.gathered < scrambled.size(); ++slice) {
            gathered = grid->GatherSortedRows(sorted, 7);
            EXPECT_EQ(rowsNow(), before) << test.what << ": rows moved before the order was taken";
            QCoreApplication::processEvents();
            // The change falls after the third slice; before is read again so a text or height
            // change is not taken for rows moved.
            if (slice == 2) {
                test.meanwhile(*grid);
                before = rowsNow();
            }
        }
        // 40 rows, 7 a slice: the loop ran after each of the six slices.
        EXPECT_GE(eventsRun, test.applied ? 6 : 3) << test.what;
        // The rows move only when every gather succeeded and ApplySortedRows accepts.
        const bool applied = gathered && grid->ApplySortedRows(1, true, sorted);
        EXPECT_EQ(applied, test.applied) << test.what;
        if (applied) {
            auto expected = whole;
            // The reference never had row 5's height changed, so the height at id 5's place is set
            // to 31.
            if (std::string(test.what) == "a height changed") {
                // Row 5's new height went with row 5 to its new place.
                const auto at = std::find(expected.first.begin(), expected.first.end(), 5) -
                                expected.first.begin();
                expected.second[static_cast<size_t>(at)] = 31;
            }
            EXPECT_EQ(rowsNow(), expected) << test.what;
            EXPECT_EQ(grid->GetSortColumn(), 1) << test.what;
        } else {
            // Refused, the sort column is not set to 1.
            EXPECT_NE(grid->GetSortColumn(), 1) << test.what;
        }
        delete grid;
        grid = nullptr;
    }
}

// A sort of some of the rows moves only those, each with its height, and
// the selection and the focus go with the cells they were on; rows of one
// height keep it.
TEST_F(GridSortTest, ARangeSortMovesOnlyItsRowsWithTheirHeightsSelectionAndFocus) {
    const struct {
        const char* what;
        int (*heightOf)(int id);
    } cases[] = {
        {"heights of their own", [](int id) { return 10 + id; }},
        {"one height", [](int) { return 12; }},
    };
    for (const auto& test : cases) {
        make(9, 2, 1, 0);
        for (int row = 1; row <= 8; ++row) {
            grid->SetItemData(row, 0, row);
            // Rows 1 to 8 read h down to a, so sorting rows 3 to 6 (f, e, d, c) ascending reverses
            // them to ids 6, 5, 4, 3, and id 4's selection and focus move from row 4 to row 5.
            grid->SetItemText(row, 1, QString(QChar(u'a' + 8 - row)));
            grid->SetRowHeight(row, test.heightOf(row));
        }
        grid->SetSelectedRange(4, 0, 4, 1);
        grid->SetFocusCell(4, 1);
        // Compare function, column 1, ascending, data 0, then the first and last rows of the
        // range.
        ASSERT_TRUE(grid->SortRowRange(&CGridCtrl::TextCompare, 1, true, 0, 3, 6)) << test.what;
        std::vector<qintptr> ids;
        for (int row = 1; row <= 8; ++row) {
            ids.push_back(grid->GetItemData(row, 0));
            EXPECT_EQ(grid->GetRowHeight(row), test.heightOf(static_cast<int>(ids.back())))
                << test.what << ", row " << row;
        }
        EXPECT_EQ(ids, (std::vector<qintptr>{1, 2, 6, 5, 4, 3, 7, 8})) << test.what;
        EXPECT_TRUE(grid->IsRowSelected(5)) << test.what;
        EXPECT_EQ(grid->GetSelectedRowCount(), 1) << test.what;
        EXPECT_EQ(grid->GetFocusCell().row, 5) << test.what;
        EXPECT_EQ(grid->GetFocusCell().col, 1) << test.what;
    }
}

TEST_F(GridSortTest, BorderDragsClampToTheirSmallestSizes) {
    make(6, 4, 1, 1);
    const QRect header = cellRect(0, 2);
    owner.notifications.clear();
    // The right edge of column 2's heading is dragged to x = 2; the width stops at 8 and one
    // GVN_COLUMNRESIZED names column 2.
    drag(QPoint(header.right(), header.center().y()), QPoint(2, header.center().y()));
    EXPECT_EQ(grid->GetColumnWidth(2), 8);
    ASSERT_EQ(owner.codes(GVN_COLUMNRESIZED).size(), 1u);
    EXPECT_EQ(owner.codes(GVN_COLUMNRESIZED)[0].col, 2);
    for (const bool zeroAllowed : {true, false}) {
        grid->SetRowsSizeToZero(zeroAllowed);
        grid->SetRowHeight(3, 20);
        const QRect rowHead = cellRect(3, 0);
        // Row 3's bottom edge dragged to y = 1 ends at 0 when rows may size to zero and at 1
        // otherwise.
        drag(QPoint(rowHead.center().x(), rowHead.bottom()), QPoint(rowHead.center().x(), 1));
        EXPECT_EQ(grid->GetRowHeight(3), zeroAllowed ? 0 : 1);
    }
}

TEST_F(GridSortTest, ADoubleClickOnABorderAutoSizesWithinTheFraction) {
    // Each text of 400 W's is far wider than the grid, so the double-click's auto-size is held to
    // the fraction.
    make(4, 3, 1, 1, QSize(500, 200));
    grid->SetMaxColumnWidthFraction(0.95f);
    for (int row = 0; row < 4; ++row) {
        grid->SetItemText(row, 1, QString(400, u'W'));
    }
    const QRect header = cellRect(0, 1);
    const QPoint border(header.right(), header.center().y());
    QTest::mouseMove(grid->viewport(), border);
    // Hovering the border puts the grid in column-divide mode.
    EXPECT_EQ(grid->GetMouseMode(), MOUSE_OVER_COL_DIVIDE);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, border);
    EXPECT_EQ(grid->GetMouseMode(), MOUSE_OVER_COL_DIVIDE) << "the hover runs after the release";
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, border);
    // The single-precision fraction times the width, truncated: 474 of 500.
    EXPECT_EQ(grid->GetColumnWidth(1),
              static_cast<int>(static_cast<double>(0.95f) * grid->viewport()->width()));
}

// A column's widest extent is found without laying out every text, and it
// is the widest of the cells' own measures whichever of two close texts
// comes first: kerned pairs against plain ones, ligatures, an invisible
// character, another script, a line break, an empty cell, a wrapping one,
// in the grid's font and a cell's own.
TEST_F(GridSortTest, TheWidestExtentIsTheWidestCellsOwnWhicheverComesFirst) {
    const std::vector<QString> texts{u"ToTo"_qs,
                                     u"TyTy"_qs,
                                     u"LTLT"_qs,
                                     u"AVAV"_qs,
                                     u"HHH"_qs,
                                     u"oooo"_qs,
                                     u"xxxx"_qs,
                                     u"xxxxx"_qs,
                                     u"nnnn"_qs,
                                     u"8888"_qs,
                                     u"office"_qs,
                                     u"Afi8rLt8,"_qs,
                                     u"soft\u00adhyphen"_qs,
                                     u"softhyphen"_qs,
                                     u"two\nlines"_qs,
                                     u"two lines"_qs,
                                     u"\u6771\u4eac"_qs,
                                     u"caf\u00e9"_qs,
                                     QString()};
    // Column 0 uses the grid's font, column 1 a 13-point serif font set on each of its two body
    // cells, and column 2 wraps words.
    CGridCtrl& g = make(3, 3, 1, 0, QSize(600, 200));
    for (int row = 1; row <= 2; ++row) {
        g.SetItemFormat(row, 2, DT_WORDBREAK);
        GridItemInfo serif;
        serif.row = row;
        serif.col = 1;
        serif.mask = GVIF_FONT;
        serif.lfFont.font = QFont(QStringLiteral("DejaVu Serif"), 13);
        g.SetItem(&serif);
    }
    // Every ordered pair of the texts, in each of the three columns.
    for (const QString& first : texts) {
        for (const QString& second : texts) {
            for (int col = 0; col < 3; ++col) {
                g.SetItemText(1, col, first);
                g.SetItemText(2, col, second);
                // The reference: the larger of the two cells' own extents.
                const int widest = qMax(g.GetCell(1, col)->GetCellExtent().width(),
                                        g.GetCell(2, col)->GetCellExtent().width());
                ASSERT_EQ(g.WidestExtent(col, 1, 2), widest)
                    << first.toStdString() << " then " << second.toStdString() << ", column "
                    << col;
            }
        }
    }
}

TEST_F(GridSortTest, AHeaderPressThatStaysInItsSquareIsAClick) {
    make(5, 6, 1, 1);
    grid->SetHeaderSort(true);
    grid->SetItemText(0, 3, QStringLiteral("three"));
    const QPoint press = centre(0, 3);
    // A 3-pixel move stays within the heading, so it sorts once, starts no column drag and leaves
    // the heading's text alone.
    drag(press, press + QPoint(3, 3));
    EXPECT_EQ(grid->GetItemText(0, 3), u"three");
    EXPECT_EQ(owner.codes(GVN_COLUMNSORTED).size(), 1u);
    EXPECT_TRUE(owner.codes(GVN_ENDDRAG).empty());
}

TEST_F(GridSortTest, MovingAColumnTakesItsSortFocusAndSelection) {
    make(5, 7, 1, 1, QSize(600, 200));
    for (int col = 0; col < 7; ++col) {
        grid->SetItemText(0, col, QStringLiteral("c%1").arg(col));
        // Widths of 60 + col make each column known by its width: column 2's 62 must end up at 5.
        grid->SetColumnWidth(col, 60 + col);
    }
    grid->SetSortColumn(5);
    grid->SetSelectedRange(2, 2, 3, 2);
    grid->SetFocusCell(2, 2);
    owner.notifications.clear();
    // Dropping heading 2 on heading 5 puts c2 after c5; sort column 5 shifts left to 4, the
    // selection follows to column 5, and GVN_ENDDRAG names the column dragged.
    drag(centre(0, 2), centre(0, 5));
    QStringList heads;
    for (int col = 0; col < 7; ++col) {
        heads << grid->GetItemText(0, col);
    }
    EXPECT_EQ(heads.join(u' '), u"c0 c1 c3 c4 c5 c2 c6");
    EXPECT_EQ(grid->GetColumnWidth(5), 62);
    EXPECT_EQ(grid->GetSortColumn(), 4);
    ASSERT_EQ(owner.codes(GVN_ENDDRAG).size(), 1u);
    EXPECT_EQ(owner.codes(GVN_ENDDRAG)[0].col, 2);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 5, 3, 5));
    // The header press cleared the focus; moved back, the focus goes along.
    grid->SetFocusCell(2, 5);
    grid->MoveColumn(5, 2);
    EXPECT_EQ(grid->GetItemText(0, 2), u"c2");
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 2, 3, 2));
    EXPECT_TRUE(grid->GetItemState(2, 2) & CELL_FOCUSED);
    // What shows as selected can be cleared.
    grid->ResetSelectedRange();
    // Every cell, fixed ones included, must lose both flags.
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 7; ++col) {
            EXPECT_FALSE(grid->GetItemState(row, col) & (CELL_SELECTED | CELL_FOCUSED))
                << row << "," << col;
        }
    }
}

TEST_F(GridSortTest, AHeaderDropOnAFixedColumnOrOutsideMovesNothing) {
    make(5, 5, 1, 1);
    for (int col = 0; col < 5; ++col) {
        grid->SetItemText(0, col, QStringLiteral("c%1").arg(col));
    }
    // A drop on fixed column 0 and a drop 40 pixels below the viewport both leave every heading in
    // place and send no GVN_ENDDRAG.
    drag(centre(0, 3), centre(0, 0));
    drag(centre(0, 3), QPoint(centre(0, 1).x(), grid->viewport()->height() + 40));
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(grid->GetItemText(0, col), QStringLiteral("c%1").arg(col));
    }
    EXPECT_TRUE(owner.codes(GVN_ENDDRAG).empty());
}

}  // namespace
