// The properties panel under the main grid as a user meets it: rows
// selected with the real pointer, one after the other, each showing its own
// properties page in the browser pane, and a grid loading after them.

#include "app/appfixture.h"
#include "frame/browserview.h"
#include "frame/mainframe.h"
#include "grid/mygrid.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QTest>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using Reply = FakeVelnixServer::Reply;

// Rows whose "URL" column names no page the panel may open: too short, a
// directory listing and a document.
const QByteArray kPanelRowUrls[] = {"x", "/cmi/Services?Action=GetDirectory&amp;d=1", "a.pdf"};
constexpr int kPanelRows = static_cast<int>(std::size(kPanelRowUrls));

QByteArray panelRowsReply(const QByteArray& gridAttributes) {
    QByteArray reply = "<grid" + gridAttributes +
                       "><grid-props><num-cols>2</num-cols></grid-props><headers>"
                       "<col><colname>Name</colname><colhead>Name</colhead></col>"
                       "<col><colname>URL</colname><colhead>URL</colhead></col></headers><data>";
    for (int row = 0; row < kPanelRows; ++row) {
        reply +=
            "<r><c>row" + QByteArray::number(row + 1) + "</c><c>" + kPanelRowUrls[row] + "</c></r>";
    }
    return reply + "</data></grid>";
}

// A server's properties form, whose stylesheet, script and picture the fake
// server does not have; the page's title is the row's values.
const QByteArray kRowPropertiesTemplate =
    "<html><head><title>{{beg:row}}{{V=VALUE}} {{end:row}}</title>"
    "<link rel=stylesheet href='{{V=STARTURL}}/cmi/props.css'>"
    "<script src='{{V=STARTURL}}/cmi/props.js'></script></head><body>"
    "<form name='BigForm' method='post' action='{{V=STARTURL}}/cmi/Services'>"
    "<input type=hidden name=DirtyBit value=0><a href='{{V=CLOSE}}'>Close</a><table>"
    "{{beg:row}}<tr><td>{{V=LABEL}}</td><td>{{V=VALUE}}</td></tr>{{end:row}}</table>"
    "<img src='{{V=STARTURL}}/cmi/logo.gif'></form></body></html>";

class GridPanelProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Plain' main-grid-url='/cmi/Services?Action=Plain'/>"
            "<item label='Menu' main-grid-url='/cmi/Services?Action=Menu'/>"
            "<item label='Other' main-grid-url='/cmi/Services?Action=Other'/>");
        login.contextMenus =
            "<menu id='rows.menu'><menu-item label='Properties' double-click='1' "
            "action1='properties'/></menu>";
        fakelogin::ScriptLoggingIn(server, login);
        for (const char* action : {"Action=Plain", "Action=Other"}) {
            server.Script(FakeVelnixServer::kServicesPath, action, Reply::Xml(panelRowsReply({})));
        }
        server.Script(FakeVelnixServer::kServicesPath, "Action=Menu",
                      Reply::Xml(panelRowsReply(" menu='rows.menu'")));
        Reply page;
        page.body = kRowPropertiesTemplate;
        page.header("Content-Type", "text/html; charset=utf-8");
        server.Script("/cmi/properties.html", page);
        writeLabWorldView(server.Port());

        startLoggedInToAlpha();
        if (HasFatalFailure()) {
            return;
        }
        browser = frame->GetBrowserView();
        ASSERT_NE(browser, nullptr);
    }

    // The named item clicked, and its rows loaded.
    CMyGrid* showGrid(const QString& label) {
        QTreeWidgetItem* item = app->Tree().FindItemByName(label, alpha);
        CMyGrid* grid = frame->GetGrid();
        // The grid shown before has as many rows: only the item's own
        // request tells its load from the one before.
        server.ClearRequests();
        const QByteArray action = "Action=" + label.toUtf8();
        const bool shown =
            item != nullptr && clickAt(centreOfItem(item)) &&
            waitInEventLoop(
                [&] {
                    return !fakelogin::RequestsOf(server, action).empty() &&
                           app->Tree().GetSelectedItem() == item && grid->isVisible() &&
                           !grid->IsLoadRunning() &&
                           grid->GetRowCount() - grid->GetFixedRowCount() == kPanelRows;
                },
                30000);
        return shown ? grid : nullptr;
    }

    static QPoint centreOfRow(CMyGrid* grid, int row) {
        QRect cell;
        EXPECT_TRUE(grid->GetCellRect(row, 0, cell));
        return grid->viewport()->mapToGlobal(cell.center());
    }

    // The pane shows the local properties page of the grid's row.
    bool showsPageOfRow(CMyGrid* grid, int row) {
        const QString name = grid->GetItemText(row, 0);
        return !name.isEmpty() && waitInEventLoop(
                                      [&] {
                                          return browser->title().startsWith(name + u' ') &&
                                                 browser->url().scheme() == u"file" &&
                                                 !browser->IsNavigating();
                                      },
                                      30000);
    }

    FakeVelnixServer server;
    CBrowserView* browser = nullptr;
};

// The panel opened by a double-click on a row and then following each row
// the pointer selects: in a grid whose menu has no item for it (the row's
// own properties), and in one whose menu item asks for them, shown after a
// grid whose panel was open.
TEST_F(GridPanelProgramTest, EachRowSelectedInTurnShowsItsOwnPropertiesAndGridsStillLoad) {
    for (const char* item : {"Plain", "Menu"}) {
        SCOPED_TRACE(item);
        CMyGrid* grid = showGrid(QString::fromLatin1(item));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(clickAt(centreOfRow(grid, 1), 2));
        ASSERT_TRUE(showsPageOfRow(grid, 1)) << browser->title().toStdString();
        ASSERT_TRUE(frame->PropertiesOpen());
        for (int row : {2, 3, 1}) {
            SCOPED_TRACE(row);
            ASSERT_TRUE(clickAt(centreOfRow(grid, row)));
            EXPECT_TRUE(showsPageOfRow(grid, row)) << browser->title().toStdString() << " at "
                                                   << browser->url().toString().toStdString();
        }
        EXPECT_NE(showGrid(QStringLiteral("Other")), nullptr) << "a grid load after them";
    }
}

}  // namespace
