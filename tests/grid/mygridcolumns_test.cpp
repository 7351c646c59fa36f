// Column widths of data grids loaded from the server: columns without a
// width of their own show their header and their texts whole.

#include "gridctrl/gridprintfixture.h"
#include "mygridfixture.h"
#include "settings/preferences.h"

#include <QFontMetrics>

namespace {

// The texts of the reply: short heads over long values, a long head over
// short values, a value longer than half the view, a column the server
// gives a narrow width (never taken), and one the user has given a width
// before.
const QByteArray kColumnsReply =
    "<grid><grid-props><num-cols>6</num-cols><field-chooser>cols</field-chooser></grid-props>"
    "<headers>"
    "<col><colname>name</colname><colhead>Name</colhead><colprops></colprops></col>"
    "<col><colname>ip</colname><colhead>IP</colhead><colprops></colprops></col>"
    "<col><colname>kind</colname><colhead>Element Type Of The Device</colhead>"
    "<colprops></colprops></col>"
    "<col><colname>note</colname><colhead>Note</colhead><colprops></colprops></col>"
    "<col><colname>fixed</colname><colhead>Fixed Width</colhead><colprops></colprops>"
    "<colwidth>12</colwidth></col>"
    "<col><colname>kept</colname><colhead>Kept</colhead><colprops></colprops>"
    "<colwidth>77</colwidth></col>"
    "</headers><data>"
    "<r><c>core-router-01.example.net</c><c>192.168.100.200</c><c>ro</c>"
    "<c>short</c><c>a</c><c>k</c></r>"
    "<r><c>sw2</c><c>10.0.0.1</c><c>switch</c>"
    "<c>" +
    QByteArray(400, 'W') +
    "</c><c>b</c><c>k</c></r>"
    "</data></grid>";

class MyGridColumnsTest : public MyGridTest {
protected:
    void SetUp() override {
        MyGridTest::SetUp();
        prefs.SetInt(u"grid:cols/kept/w"_qs, 300);
        systemSite.prefs = &prefs;
    }
    void TearDown() override {
        systemSite.prefs = nullptr;
        MyGridTest::TearDown();
    }

    // The room a cell's text has when painted: its column less the margins,
    // the grid line and, in the sorted column's header, the sort mark.
    int textRoom(int row, int col) const {
        const CGridCellBase* cell = grid->GetCell(row, col);
        int room = grid->GetColumnWidth(col) - 2 * static_cast<int>(cell->GetMargin()) - 1;
        if (row == 0 && col == grid->GetSortColumn()) {
            room -= QFontMetrics(cell->GetFont()->font).height() - 4;
        }
        return room;
    }

    bool drawnWhole(int row, int col) const {
        const CGridCellBase* cell = grid->GetCell(row, col);
        const QString text = cell->GetText().simplified();
        const QFontMetrics metrics(cell->GetFont()->font);
        return metrics.elidedText(text, Qt::ElideRight, textRoom(row, col)) == text;
    }

    CPreferences prefs;
};

TEST_F(MyGridColumnsTest, ColumnsWithoutAWidthShowTheirHeadersAndTextsWhole) {
    ASSERT_TRUE(load(kColumnsReply));
    ASSERT_EQ(grid->GetRowCount(), 3);
    const int client = grid->viewport()->width();
    for (int col : {0, 1, 2, 4}) {
        for (int row = 0; row < grid->GetRowCount(); ++row) {
            EXPECT_TRUE(drawnWhole(row, col))
                << "cell " << row << "," << col << " " << grid->GetItemText(row, col).toStdString()
                << " in " << grid->GetColumnWidth(col) << " px";
        }
    }
    // A text longer than half the view takes half the view, its head whole.
    EXPECT_EQ(grid->GetColumnWidth(3), static_cast<int>(CMyGrid::kFittedShare * client));
    EXPECT_TRUE(drawnWhole(0, 3));
    EXPECT_EQ(grid->GetColumnWidth(5), 300) << "the user's width";
}

// Two grids of one server menu with the same columns in other orders keep
// each its own order and the widths given there; a width the load fitted is
// not kept, so the next load fits its own texts.
TEST_F(MyGridColumnsTest, GridsOfOneMenuKeepTheirOwnLayouts) {
    const auto reply = [](const std::vector<std::array<const char*, 3>>& columns,
                          const char* name) {
        return GridXml(columns, {{name, name, name}})
            .replace("<grid>", "<grid menu='element.menu'>");
    };
    const auto names = [this] {
        QStringList list;
        for (int col = 0; col < grid->GetColumnCount(); ++col) {
            list << grid->GetGridColumnEntry(col)->colname;
        }
        return list;
    };
    const std::vector<std::array<const char*, 3>> elements{
        {"name", "Name", ""}, {"speed", "Speed", ""}, {"uptime", "Uptime", ""}};
    const std::vector<std::array<const char*, 3>> found{
        {"name", "Name", ""}, {"uptime", "Uptime", ""}, {"speed", "Speed", ""}};

    ASSERT_TRUE(load(reply(elements, "core-01")));
    const QString elementsKey = grid->GetLayoutKey();
    EXPECT_TRUE(drawnWhole(1, 0)) << grid->GetColumnWidth(0) << " px";
    EXPECT_TRUE(elementsKey.startsWith(u"grid:element#")) << elementsKey.toStdString();
    grid->SaveColumnPrefs();
    EXPECT_EQ(prefs.GetInt(elementsKey + u"/name/w"_qs, -1), -1) << "a fitted width is not kept";

    ASSERT_TRUE(load(reply(found, "x")));
    const QString foundKey = grid->GetLayoutKey();
    EXPECT_NE(foundKey, elementsKey);
    EXPECT_EQ(names(), QStringList({"name", "uptime", "speed"}));
    grid->SetColumnWidth(0, 150);
    grid->SaveColumnPrefs();
    EXPECT_EQ(prefs.GetInt(foundKey + u"/name/w"_qs, -1), 150);

    ASSERT_TRUE(load(reply(elements, "core-01")));
    EXPECT_EQ(names(), QStringList({"name", "speed", "uptime"}));
    EXPECT_NE(grid->GetColumnWidth(0), 150);
    EXPECT_TRUE(drawnWhole(1, 0)) << grid->GetColumnWidth(0) << " px";
    ASSERT_TRUE(load(reply(found, "x")));
    EXPECT_EQ(grid->GetColumnWidth(0), 150) << "the grid's own width again";
}

// The fit measures every row of the load as it arrives: a text late in a
// long load widens its column as far as a fitted column may grow, the rows
// the end sort moves show whole, and a previous load's texts leave the next
// load's columns to their own.
TEST_F(MyGridColumnsTest, ColumnsFitTheTextsOfTheWholeLoad) {
    auto reply = [](const QByteArray& first, int rows, const QByteArray& late) {
        std::vector<QByteArray> texts{first};
        for (int row = 1; row < rows; ++row) {
            texts.push_back(row + 1 == rows ? late : "n" + QByteArray::number(row % 10));
        }
        std::vector<std::vector<const char*>> cells;
        for (const QByteArray& text : texts) {
            cells.push_back({text.constData()});
        }
        return GridXml({{"name", "Name", ""}}, cells);
    };
    constexpr int kRows = 3000;
    // Sorted last to first at the end: the first text ends far down, the
    // last one at the top.
    ASSERT_TRUE(load(reply("a first text", kRows, "z last text of the load, the longest")));
    const int wide = grid->GetColumnWidth(0);
    EXPECT_EQ(grid->GetItemText(kRows, 0), u"a first text");
    for (int row = 0; row <= kRows; ++row) {
        ASSERT_TRUE(drawnWhole(row, 0)) << row << " in " << wide << " px";
    }

    ASSERT_TRUE(load(reply("a first text", kRows, QByteArray(200, 'W'))));
    EXPECT_EQ(grid->GetColumnWidth(0),
              static_cast<int>(CMyGrid::kFittedShare * grid->viewport()->width()))
        << "the most a fitted column takes";

    ASSERT_TRUE(load(reply("b", kRows, "c")));
    EXPECT_LT(grid->GetColumnWidth(0), wide);
    for (int row = 0; row <= kRows; ++row) {
        ASSERT_TRUE(drawnWhole(row, 0)) << row;
    }
}

// A cell of forty lines makes its row tall enough for all of them in the
// grid's own font, whose lines may lie further apart than the default row
// height allows for; the page prints every line too.
TEST_F(MyGridColumnsTest, ATallCellShowsAndPrintsAllItsLines) {
    QByteArray lines;
    for (int line = 1; line <= 40; ++line) {
        lines += (line > 1 ? "&#13;&#10;" : "") + QByteArray("line") + QByteArray::number(line);
    }
    // The wide column makes the page tall enough for the row.
    ASSERT_TRUE(load(GridXml(
        {{"name", "Name", ""}, {"note", "Note", ""}, {"wide", "Wide", ""}},
        {{"tall", lines.constData(), "x"}, {"short", "one", QByteArray(300, 'W').constData()}})));
    int row = 1;
    while (row < grid->GetRowCount() && grid->GetItemText(row, 0) != u"tall") {
        ++row;
    }
    ASSERT_LT(row, grid->GetRowCount());
    const CGridCellBase* cell = grid->GetCell(row, 1);
    ASSERT_EQ(cell->GetText().count(u'\n'), 39);
    const int textHeight = QFontMetrics(cell->GetFont()->font)
                               .boundingRect(QRect(0, 0, grid->GetColumnWidth(1), 1 << 20),
                                             Qt::AlignLeft | Qt::AlignTop, cell->GetText())
                               .height();
    EXPECT_GE(grid->GetRowHeight(row) - 2 * static_cast<int>(cell->GetMargin()), textHeight)
        << grid->GetRowHeight(row) << " px for " << textHeight;

    const PrintedPdf pdf = PrintToPdf(*grid, tempFolder() + u"/tall.pdf"_qs);
    ASSERT_TRUE(pdf.printed);
    const QString printed = pdf.all();
    for (int line = 1; line <= 40; ++line) {
        EXPECT_EQ(occurrences(printed, kFormat(u"line%d", line)), 1) << "line " << line << " in:\n"
                                                                     << printed.toStdString();
    }
}

}  // namespace
