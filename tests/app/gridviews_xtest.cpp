// Data grids in the running program as a user meets them with the real
// pointer: each grid's columns fit its own texts, keep its own order and the
// widths the user gave them there; a reply that could not be read adds no
// row; a tall cell shows all its lines. A screenshot of each grid is kept
// beside the test binary.

#include "app/appfixture.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "grid/mygrid.h"
#include "gridctrl/gridcellbase.h"
#include "gridctrl/gridcellfont.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/xinput.h"
#include "tree/leftview.h"
#include "tree/mytree.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = FakeVelnixServer::Reply;

// The status bar's pane of the row count and of the load's outcome.
constexpr int kRowCountIndicator = 32811;
constexpr int kOutcomeIndicator = 32812;

// A column: name, head, the server's width ("" for none).
struct Column {
    const char* name;
    const char* head;
    const char* serverWidth;
};

QByteArray gridReply(const std::vector<Column>& columns,
                     const std::vector<std::vector<QByteArray>>& rows) {
    QByteArray xml = "<grid menu='element.menu'><grid-props><num-cols>" +
                     QByteArray::number(columns.size()) + "</num-cols></grid-props><headers>";
    for (const Column& column : columns) {
        xml += QByteArray("<col><colname>") + column.name + "</colname><colhead>" + column.head +
               "</colhead><colprops></colprops>";
        if (*column.serverWidth != '\0') {
            xml += QByteArray("<colwidth>") + column.serverWidth + "</colwidth>";
        }
        xml += "</col>";
    }
    xml += "</headers><data>";
    for (const auto& row : rows) {
        xml += "<r>";
        for (const QByteArray& cell : row) {
            xml += "<c>" + cell + "</c>";
        }
        xml += "</r>";
    }
    return xml + "</data></grid>";
}

// Forty lines in one cell, each line break as the server writes it.
QByteArray fortyLines() {
    QByteArray text;
    for (int line = 1; line <= 40; ++line) {
        text += (line > 1 ? "&#13;&#10;" : "") + QByteArray("line ") + QByteArray::number(line);
    }
    return text;
}

// The program on a World View whose server is the fake server. Its items
// "Elements" and "Find Elements" show grids of the same server menu with
// the same columns in another order, the server giving narrow widths; "Bad
// Tags" and "Bad Bytes" answer with replies that break off in a row, "Cut
// Heads" with one that breaks off in its headers; "Tall" shows a cell of
// forty lines.
class GridViewsProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        QByteArray items;
        for (const char* item :
             {"Elements", "Find Elements", "Bad Tags", "Bad Bytes", "Cut Heads", "Tall"}) {
            QByteArray action(item);
            action.replace(" ", "");
            items += QByteArray("<item label='") + item +
                     "' main-grid-url='/cmi/Services?Action=" + action + "'/>";
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(items);
        fakelogin::ScriptLoggingIn(server, login);
        const std::vector<std::vector<QByteArray>> elements{
            {"name with spaces in it", "100 Mb/s", "3 days", "router"},
            {"core-router-01.example.net", "1 Gb/s", "12 days", "switch"},
            {"edge", "10 Mb/s", "1 day", "host"}};
        script("Elements", gridReply({{"name", "Name", "60"},
                                      {"speed", "Speed", "40"},
                                      {"uptime", "Uptime", ""},
                                      {"kind", "Type", ""}},
                                     elements));
        script("FindElements", gridReply({{"name", "Name", "55"},
                                          {"uptime", "Uptime", ""},
                                          {"speed", "Speed", ""},
                                          {"kind", "Type", ""}},
                                         {{"a1", "2 days", "1 Gb/s", "host"},
                                          {"b2", "5 days", "10 Mb/s", "host"}}));
        const QByteArray head = gridReply({{"name", "Name", ""}, {"note", "Note", ""}}, {})
                                    .replace("</data></grid>", "");
        script("BadTags", head + "<r><c>a</x></r></data></grid>");
        script("BadBytes", head + "<r><c>caf\xff\xfe</c><c>n</c></r></data></grid>");
        script("CutHeads", head.left(head.indexOf("<colhead>Note")));
        script("Tall", gridReply({{"name", "Name", ""}, {"note", "Note", ""}},
                                 {{"tall", fortyLines()}, {"short", "one line"}}));
        writeLabWorldView(server.Port());

        startLoggedInToAlpha();
    }

    void script(const QByteArray& action, const QByteArray& reply) {
        server.Script(FakeVelnixServer::kServicesPath, "Action=" + action, Reply::Xml(reply));
    }

    QPoint centreOfItem(QTreeWidgetItem* item) const {
        CLeftView* pane = frame->GetLeftView();
        pane->scrollToItem(item);
        return pane->viewport()->mapToGlobal(pane->visualItemRect(item).center());
    }

    QString pane(int indicator) const {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(indicator));
    }

    void keepScreenshot(const char* name) const {
        const QString path = QCoreApplication::applicationDirPath() + u'/' +
                             QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(frame->grab().save(path)) << path.toStdString();
    }

    // Whether the cell's text shows whole in its column: nothing elided.
    static bool drawnWhole(CMyGrid& grid, int row, int col) {
        const CGridCellBase* cell = grid.GetCell(row, col);
        const QString text = cell->GetText();
        const int room = grid.GetColumnWidth(col) - 2 * static_cast<int>(cell->GetMargin()) - 1;
        return QFontMetrics(cell->GetFont()->font).elidedText(text, Qt::ElideRight, room) == text;
    }

    static QStringList columnNames(const CMyGrid& grid) {
        QStringList names;
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            names << grid.GetGridColumnEntry(col)->colname;
        }
        return names;
    }

    FakeVelnixServer server;
};

// At the default window size in a fresh home, and again after another
// grid of the same server menu was open, every name shows whole: neither
// the server's narrow widths nor the other grid's are taken.
TEST_F(GridViewsProgramTest, EachGridsColumnsFitItsOwnTexts) {
    CMyGrid* grid = showGrid("Elements", 3);
    ASSERT_NE(grid, nullptr);
    const int nameCol = grid->FindColumnByName(QStringLiteral("name"));
    ASSERT_GE(nameCol, 0);
    const auto namesWhole = [&] {
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            EXPECT_TRUE(drawnWhole(*grid, row, nameCol))
                << grid->GetItemText(row, nameCol).toStdString() << " in "
                << grid->GetColumnWidth(nameCol) << " px";
        }
    };
    namesWhole();
    keepScreenshot("grid-elements-fresh");

    ASSERT_NE(showGrid("Find Elements", 2), nullptr);
    ASSERT_NE(showGrid("Elements", 3), nullptr);
    namesWhole();
    keepScreenshot("grid-elements-after-find");
}

// A width the user drags a column to is kept for that grid only: the other
// grid of the same server menu fits its own texts, and the first shows the
// dragged width again when it comes back.
TEST_F(GridViewsProgramTest, AUsersWidthIsKeptForItsGridOnly) {
    CMyGrid* grid = showGrid("Find Elements", 2);
    ASSERT_NE(grid, nullptr);
    const int nameCol = grid->FindColumnByName(QStringLiteral("name"));
    QRect head;
    ASSERT_TRUE(grid->GetCellRect(0, nameCol, head));
    const QPoint border =
        grid->viewport()->mapToGlobal(QPoint(head.right() - 1, head.center().y()));
    const int before = grid->GetColumnWidth(nameCol);
    ASSERT_TRUE(pointerDrag({border, border + QPoint(40, 0), border + QPoint(150, 0)}));
    ASSERT_TRUE(waitInEventLoop([&] { return grid->GetColumnWidth(nameCol) > before + 100; }));
    const int dragged = grid->GetColumnWidth(nameCol);

    ASSERT_NE(showGrid("Elements", 3), nullptr);
    const int elementsName = grid->FindColumnByName(QStringLiteral("name"));
    EXPECT_NE(grid->GetColumnWidth(elementsName), dragged) << "the other grid fits its own texts";
    EXPECT_TRUE(drawnWhole(*grid, 2, elementsName));

    ASSERT_NE(showGrid("Find Elements", 2), nullptr);
    EXPECT_EQ(grid->GetColumnWidth(grid->FindColumnByName(QStringLiteral("name"))), dragged);
    keepScreenshot("grid-find-elements-dragged");
}

// Each grid of the same server menu keeps the order its server sends, however
// the grids are visited.
TEST_F(GridViewsProgramTest, EachGridKeepsItsOwnColumnOrder) {
    const QStringList elementsOrder{"name", "speed", "uptime", "kind"};
    const QStringList findOrder{"name", "uptime", "speed", "kind"};
    CMyGrid* grid = showGrid("Elements", 3);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(columnNames(*grid), elementsOrder);
    ASSERT_NE(showGrid("Find Elements", 2), nullptr);
    EXPECT_EQ(columnNames(*grid), findOrder);
    ASSERT_NE(showGrid("Elements", 3), nullptr);
    EXPECT_EQ(columnNames(*grid), elementsOrder) << "Speed and Uptime stay in place";
    keepScreenshot("grid-elements-order");
}

// A reply that breaks off inside a row (mismatched tags, bytes that are not
// UTF-8) shows that it could not be read and adds no row; one that breaks
// off in its headers leaves no empty header row either.
TEST_F(GridViewsProgramTest, AnUnreadableReplyAddsNoRow) {
    const struct {
        const char* label;
        int rows;
        const char* screenshot;
    } cases[] = {{"Bad Tags", 1, "grid-bad-tags"},
                 {"Bad Bytes", 1, "grid-bad-bytes"},
                 {"Cut Heads", 0, "grid-cut-heads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CMyGrid* grid = showGrid(c.label, 0);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(waitInEventLoop([&] { return pane(kOutcomeIndicator) == u"Reply unreadable"; }))
            << pane(kOutcomeIndicator).toStdString();
        EXPECT_EQ(grid->GetRowCount(), c.rows) << "the header row only, or none";
        EXPECT_FALSE(pane(kRowCountIndicator).startsWith(u"Rows:"))
            << pane(kRowCountIndicator).toStdString();
        keepScreenshot(c.screenshot);
    }
}

// A cell of forty lines makes its row tall enough for all of them.
TEST_F(GridViewsProgramTest, ATallCellShowsAllItsLines) {
    CMyGrid* grid = showGrid("Tall", 2);
    ASSERT_NE(grid, nullptr);
    const int noteCol = grid->FindColumnByName(QStringLiteral("note"));
    const int nameCol = grid->FindColumnByName(QStringLiteral("name"));
    int row = 1;
    while (row < grid->GetRowCount() && grid->GetItemText(row, nameCol) != u"tall") {
        ++row;
    }
    ASSERT_LT(row, grid->GetRowCount());
    const CGridCellBase* cell = grid->GetCell(row, noteCol);
    ASSERT_EQ(cell->GetText().count(u'\n'), 39);
    const int margin = static_cast<int>(cell->GetMargin());
    const QRect lines =
        QFontMetrics(cell->GetFont()->font)
            .boundingRect(QRect(0, 0, grid->GetColumnWidth(noteCol), 1 << 20),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cell->GetText());
    EXPECT_GE(grid->GetRowHeight(row) - 2 * margin, lines.height())
        << "the row holds every line: " << grid->GetRowHeight(row) << " px for " << lines.height();
    grid->EnsureVisible(row, noteCol);
    keepScreenshot("grid-tall-row");
}

}  // namespace
