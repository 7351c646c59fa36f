// The grid's cells kept a row at a time: every text given comes back as it
// was, however it is kept (a byte a unit, two, or in a cell object), through
// every way the grid hands texts out; a cell changed leaves its neighbours
// alone; a cell asked for as an object keeps its values; and a row of
// Latin-1 texts costs about its texts' bytes.

#include "gridfixture.h"

#include "gridctrl/gridcell.h"
#include "gridctrl/gridrowstore.h"

#include <QStringList>

#include <vector>

namespace {

// The texts a grid is given: empty, ASCII, Latin-1 beyond ASCII, wide ones
// (a surrogate pair among them), texts too long for a record, and texts
// that repeat down a column.
struct TextCase {
    const char* what;
    QString text;
};

std::vector<TextCase> textCases() {
    return {
        {"empty", QString()},
        {"ascii", QStringLiteral("node-17.example.net")},
        {"latin-1", QStringLiteral("M\u00fcnchen \u00e0 \u00ff")},
        {"wide", QStringLiteral("\u6771\u4eac <HQ> \u20ac")},
        {"surrogates", QStringLiteral("\U0001F4E1 uplink")},
        {"long", QString(100000, u'x') + QStringLiteral("\u00e9")},
        {"too long for a record", QString(CGridRowStore::kMostRecordUnits + 1, u'y')},
        {"repeated", QStringLiteral("Up")},
        {"repeated again", QStringLiteral("Up")},
    };
}

class GridRowStoreTest : public GridTest {
protected:
    // Every way the grid hands the cell's text out.
    void expectText(int row, int col, const QString& expected, const char* what) {
        EXPECT_EQ(grid->GetItemText(row, col), expected) << what;
        EXPECT_TRUE(grid->GetItemTextView(row, col) == expected) << what;
        EXPECT_EQ(grid->GetCellView(row, col)->GetText(), expected) << what;
        EXPECT_EQ(grid->GetCellView(row, col)->GetTextView(), expected) << what;
    }
};

TEST_F(GridRowStoreTest, EveryTextComesBackAsItWasGivenWhateverItsNeighbours) {
    const std::vector<TextCase> cases = textCases();
    const int cols = static_cast<int>(cases.size());
    make(3, cols, 1, 0);
    // Each text in a row of its own, and all of them side by side.
    for (int col = 0; col < cols; ++col) {
        const auto& text = cases[static_cast<size_t>(col)].text;
        ASSERT_TRUE(grid->SetItemText(1, col, text));
        ASSERT_TRUE(grid->SetItemText(2, cols - 1 - col, text));
    }
    for (int col = 0; col < cols; ++col) {
        const TextCase& test = cases[static_cast<size_t>(col)];
        expectText(1, col, test.text, test.what);
        expectText(2, cols - 1 - col, test.text, test.what);
    }
    // A text replaced by a longer, a shorter, a wider and a narrower one
    // changes that cell alone.
    for (int col = 0; col < cols; ++col) {
        const QString replacement = cases[static_cast<size_t>((col + 3) % cols)].text;
        ASSERT_TRUE(grid->SetItemText(1, col, replacement));
        for (int other = 0; other < cols; ++other) {
            const TextCase& kept = cases[static_cast<size_t>(
                other <= col ? (other + 3) % cols : static_cast<size_t>(other))];
            expectText(1, other, kept.text, kept.what);
        }
    }
}

TEST_F(GridRowStoreTest, ATextGivenFromABufferReusedAfterwardsStaysWhole) {
    make(2, 3, 1, 0);
    QString buffer = QStringLiteral("first text");
    grid->SetItemText(1, 0, buffer);
    buffer.replace(0, 5, QStringLiteral("later"));
    grid->SetItemText(1, 1, buffer);
    buffer[0] = u'\u4e2d';
    grid->SetItemText(1, 2, buffer);
    buffer.fill(u'z');
    expectText(1, 0, QStringLiteral("first text"), "first");
    expectText(1, 1, QStringLiteral("later text"), "second");
    expectText(1, 2, QStringLiteral("\u4e2dater text"), "wide");
}

// A cell asked for as an object (as an editor or a caller that keeps it
// does) has the record's values, keeps being the cell, and what is set
// through it is what the grid shows; a record's state, format and data
// come back as set.
TEST_F(GridRowStoreTest, ACellAskedForAsAnObjectKeepsItsValuesAndStaysTheCell) {
    for (const TextCase& test : textCases()) {
        make(3, 3, 1, 1);
        grid->SetItemText(1, 1, test.text);
        grid->SetItemData(1, 1, 4711);
        grid->SetItemFormat(1, 1, DT_RIGHT | DT_SINGLELINE);
        grid->SetItemState(1, 1, grid->GetItemState(1, 1) | CELL_SELECTED | CELL_READONLY);
        const unsigned state = grid->GetItemState(1, 1);
        EXPECT_EQ(grid->GetItemData(1, 1), 4711) << test.what;
        EXPECT_EQ(grid->GetItemFormat(1, 1), unsigned(DT_RIGHT | DT_SINGLELINE)) << test.what;
        EXPECT_TRUE(grid->IsCellSelected(1, 1)) << test.what;

        CGridCellBase* cell = grid->GetCell(1, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(grid->GetCell(1, 1), cell) << test.what;
        EXPECT_EQ(cell->GetText(), test.text) << test.what;
        EXPECT_EQ(cell->GetData(), 4711) << test.what;
        EXPECT_EQ(cell->GetState(), state) << test.what;
        EXPECT_EQ(cell->GetFormat(), unsigned(DT_RIGHT | DT_SINGLELINE)) << test.what;
        EXPECT_EQ(cell->GetGrid(), grid);
        cell->SetText(QStringLiteral("set on the object"));
        cell->SetBackColour(GridColour::FromRgb(1, 2, 3));
        expectText(1, 1, QStringLiteral("set on the object"), test.what);
        EXPECT_EQ(grid->GetCellView(1, 1), cell) << test.what;
        // Its neighbours stay records of their own.
        expectText(1, 2, QString(), test.what);
        EXPECT_EQ(grid->GetItemState(1, 2), 0u) << test.what;
        delete grid;
        grid = nullptr;
    }
}

// A column moved, columns added and removed and rows deleted keep every
// remaining cell's text, data and object with its cell.
TEST_F(GridRowStoreTest, CellsMoveWithTheirColumnsAndRows) {
    make(4, 4, 1, 0);
    for (int row = 1; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QString text = QStringLiteral("%1/%2 \u00e9").arg(row).arg(col);
            grid->SetItemText(row, col, col == 2 ? text + QStringLiteral("\u4e2d") : text);
            grid->SetItemData(row, col, row * 10 + col);
        }
    }
    CGridCellBase* object = grid->GetCell(2, 1);
    grid->MoveColumn(1, 3);
    EXPECT_EQ(grid->GetCell(2, 3), object);
    EXPECT_EQ(grid->GetItemText(2, 3), u"2/1 \u00e9");
    EXPECT_EQ(grid->GetItemText(2, 1), u"2/2 \u00e9\u4e2d");
    EXPECT_EQ(grid->GetItemData(3, 0), 30);
    EXPECT_EQ(grid->GetItemData(3, 1), 32);
    EXPECT_EQ(grid->GetItemData(3, 2), 33);
    EXPECT_EQ(grid->GetItemData(3, 3), 31);
    ASSERT_TRUE(grid->SetColumnCount(6));
    EXPECT_EQ(grid->GetItemText(3, 5), u"");
    EXPECT_EQ(grid->GetItemText(3, 1), u"3/2 \u00e9\u4e2d");
    ASSERT_TRUE(grid->SetColumnCount(2));
    ASSERT_TRUE(grid->DeleteRow(1));
    EXPECT_EQ(grid->GetItemText(1, 0), u"2/0 \u00e9");
    EXPECT_EQ(grid->GetItemText(2, 1), u"3/2 \u00e9\u4e2d");
    EXPECT_EQ(grid->GetItemData(2, 1), 32);
    EXPECT_EQ(grid->GetItemText(1, 1), u"2/2 \u00e9\u4e2d");
}

// Rows of Latin-1 texts filled at once take the texts' bytes and eight
// more a cell, where a cell object each took 64 and a string.
TEST(GridRowStore, ARowOfLatin1TextsCostsItsTextsAndEightBytesACell) {
    constexpr int kRows = 1000;
    constexpr int kCols = 20;
    const QString text = QStringLiteral("Rack 7, shelf 2, north hall");
    CGridRowStore store;
    for (int row = 0; row < kRows; ++row) {
        store.AppendRow(kCols, 0, {}, {0, kDefaultCellFormat});
        store.Reserve(static_cast<size_t>(row), kCols * text.size(), 0);
        for (int col = 0; col < kCols; ++col) {
            store.SetText(static_cast<size_t>(row), col, text);
        }
        store.Trim(static_cast<size_t>(row));
    }
    const double perRow = static_cast<double>(store.Bytes()) / kRows;
    const double textBytes = static_cast<double>(kCols * text.size());
    EXPECT_LE(perRow, textBytes + 8.0 * kCols + 32);
    EXPECT_EQ(store.TextString(kRows - 1, kCols - 1), text);
}

}  // namespace
