// The properties panel under the main grid as a user meets it: rows
// selected with the real pointer, one after the other, each showing its own
// properties page in the browser pane, and a grid loading after them; a
// row double-clicked running the grid menu's double-click item, the panel
// open or closed.

#include "app/appfixture.h"
#include "frame/browserview.h"
#include "frame/mainframe.h"
#include "grid/mygrid.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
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

// Elements keyed by their name, whose menu opens a server page of the
// selected rows' details with Alt+Enter and asks for an element's
// interfaces on a double-click.
const QByteArray kElementsReply =
    "<grid menu='elements.menu'><grid-props><num-cols>2</num-cols></grid-props><headers>"
    "<col><colname>Name</colname><colhead>Name</colhead><colprops>[PKEY]</colprops></col>"
    "<col><colname>Type</colname><colhead>Type</colhead></col></headers><data>"
    "<r><c>elem1</c><c>router</c></r><r><c>elem2</c><c>switch</c></r>"
    "<r><c>elem3</c><c>router</c></r><r><c>elem4</c><c>firewall</c></r></data></grid>";
constexpr int kElementRows = 4;

const QByteArray kDetailsPage =
    "<html><head><title>Details</title></head><body><form name='BigForm'>"
    "<input type=hidden name=DirtyBit value=0></form></body></html>";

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
            "<item label='Other' main-grid-url='/cmi/Services?Action=Other'/>"
            "<item label='Elements' main-grid-url='/cmi/Services?Action=Elements'/>");
        login.contextMenus =
            "<menu id='rows.menu'><menu-item label='Properties' double-click='1' "
            "action1='properties'/></menu>"
            "<menu id='elements.menu'><menu-item label='Details...' alt-enter='1' "
            "action1='properties:/cmi/Services?Action=Details'/><menu-item "
            "label='Open Interfaces' double-click='1' "
            "action1='xml:/cmi/Services?Action=Interfaces'/></menu>";
        fakelogin::ScriptLoggingIn(server, login);
        for (const char* action : {"Action=Plain", "Action=Other"}) {
            server.Script(FakeVelnixServer::kServicesPath, action, Reply::Xml(panelRowsReply({})));
        }
        server.Script(FakeVelnixServer::kServicesPath, "Action=Menu",
                      Reply::Xml(panelRowsReply(" menu='rows.menu'")));
        server.Script(FakeVelnixServer::kServicesPath, "Action=Elements",
                      Reply::Xml(kElementsReply));
        server.Script(FakeVelnixServer::kServicesPath, "Action=Interfaces", Reply::Xml("<cmi/>"));
        Reply details;
        details.body = kDetailsPage;
        details.header("Content-Type", "text/html; charset=utf-8");
        server.Script(FakeVelnixServer::kServicesPath, "Action=Details", details);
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

// A double-click on another row runs the menu's double-click item for that
// row, with the panel that Alt+Enter opened ("Details...") open or closed.
// The open panel follows the row the first click selects, and that refresh
// must not swallow the second click.
TEST_F(GridPanelProgramTest, ADoubleClickRunsTheDoubleClickItemWithThePanelOpenOrClosed) {
    CMyGrid* grid = RunningProgramTest::showGrid("Elements", kElementRows);
    ASSERT_NE(grid, nullptr);
    // The row keys a URL's query selects.
    const auto selectedIn = [](const QUrlQuery& query) {
        return query.queryItemValue(QStringLiteral("Selected"), QUrl::FullyDecoded);
    };
    const auto keyOf = [&](int row) { return u',' + grid->GetItemText(row, 0); };
    const auto detailsOfRow = [&](int row) {
        return waitInEventLoop(
            [&] {
                const QUrl url = browser->url();
                const QUrlQuery query(url);
                return frame->PropertiesOpen() &&
                       query.queryItemValue(QStringLiteral("Action")) == u"Details" &&
                       selectedIn(query) == keyOf(row) && !browser->IsNavigating();
            },
            30000);
    };
    // The double-click item's request, for the row.
    const auto interfacesAskedFor = [&](int row) {
        const auto requests = fakelogin::RequestsOf(server, "Action=Interfaces");
        return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
            return selectedIn(QUrlQuery(QString::fromUtf8(request.query))) == keyOf(row);
        });
    };
    int row = 1;
    for (const bool panelOpen : {false, true}) {
        for (int turn = 0; turn < 10; ++turn) {
            SCOPED_TRACE(testing::Message() << (panelOpen ? "panel open" : "panel closed")
                                            << ", double-click " << turn + 1);
            if (panelOpen && !frame->PropertiesOpen()) {
                ASSERT_TRUE(clickAt(centreOfRow(grid, row)));
                ASSERT_TRUE(typeKeys({QStringLiteral("alt+Return")}));
                ASSERT_TRUE(detailsOfRow(row)) << browser->url().toString().toStdString();
            }
            ASSERT_EQ(frame->PropertiesOpen(), panelOpen);
            row = row % kElementRows + 1;
            server.ClearRequests();
            ASSERT_TRUE(clickAt(centreOfRow(grid, row), 2));
            EXPECT_TRUE(waitInEventLoop([&] { return interfacesAskedFor(row); }, 10000))
                << "no request for the interfaces of row " << row;
            if (panelOpen) {
                EXPECT_TRUE(detailsOfRow(row)) << browser->url().toString().toStdString();
            }
        }
    }
}

}  // namespace
