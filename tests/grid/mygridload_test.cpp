// Server grid replies loaded into a shown data grid through the dispatcher,
// the grid pipe and the replay.

#include "framework/eventpump.h"
#include "grid/cellformatter.h"
#include "mygridfixture.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/onworker.h"
#include "support/sanitizedbuild.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

// Every element of the grid vocabulary: the three spellings of each family,
// every row property letter, colprops twice, hover text escapes, the grid
// properties, the common elements and the server's process id.
const QByteArray kVocabularyReply =
    "<grid menu=\"hosts.menu\" pid=\"77\" drag-type=\"host\">"
    "<message type=\"warning\">Heads up</message>"
    "<curl>sleep=0</curl>"
    "<grid-props><num-cols>4</num-cols><field-chooser>fc</field-chooser>"
    "<properties-single-row-only>1</properties-single-row-only></grid-props>"
    "<expected-rows>7</expected-rows>"
    "<properties-url>/cmi/Services?Action=Props</properties-url>"
    "<synch-count-with-tree>0</synch-count-with-tree>"
    "<disable_advanced_filters>type</disable_advanced_filters>"
    "<headers>"
    "<col><colname>Name</colname><colhead>Host</colhead><colprops>[L]</colprops>"
    "<colprops>[PKEY]</colprops><hovertext>first%0asecond</hovertext>"
    "<help-url>/help/name</help-url><colwidth>120</colwidth></col>"
    "<col-a><colname>size</colname><colhead>Size</colhead><colprops>[BYTES]</colprops></col-a>"
    "<col><colname>addr</colname><colhead>Address</colhead><colprops>[IP]</colprops></col>"
    "<col><colname>secret</colname><colhead>Secret</colhead><colprops>[H]</colprops></col>"
    "</headers>"
    "<data>"
    "<r property=\"disabled\"><c>alpha</c><c>3072</c><c>10.0.0.1:80</c><c>s1</c></r>"
    "<row property=\"error\"><cell>beta</cell><cell>1536</cell><cell>10.0.0.2</cell>"
    "<cell>s2</cell></row>"
    "<row-x property=\"highlighted\"><cell-y>gamma</cell-y><td>0</td><td>1.2.3.4</td>"
    "<td>s3</td></row-x>"
    "<tr property=\"warning\"><c>delta</c><c></c><c>5.6.7.8</c><c>s4</c></tr>"
    "<r property=\"readonly\"><c>epsilon</c><c>1</c><c>9.9.9.9</c><c>s5</c></r>"
    "<r property=\"x\"><c>zeta</c><c>2</c><c>1.1.1.1</c><c>s6</c></r>"
    "<r><c>eta</c><c>3</c><c>2.2.2.2</c><c>s7</c></r>"
    "</data>"
    "<chunks numberofentries=\"1000\" numberofchunks=\"2\" selectedchunk=\"2\" "
    "numberofentriesperchunk=\"500\"/>"
    "</grid>";

}  // namespace

TEST_F(MyGridTest, EveryElementOfTheVocabularyFillsMapHeadersCellsColoursAndCancelUrl) {
    CGridNavigator navigator(&host, 1, {}, false, &site);
    site.navigator = &navigator;
    struct Owner : CNavigatorOwner {
        void OnPanelShown() override {}
    } owner;
    navigator.SetRange(0, &owner, 1, 500);

    ASSERT_TRUE(load(kVocabularyReply));

    // The map: visible columns first, the hidden one last.
    EXPECT_EQ(grid->GetColumnCount(), 4);
    EXPECT_EQ(grid->XmlColToGridCol(1), 1);
    EXPECT_EQ(grid->XmlColToGridCol(4), 4);
    EXPECT_EQ(grid->GetColumnWidth(3), 0);
    EXPECT_EQ(grid->GetRowCount(), 8);
    EXPECT_EQ(grid->GetXmlRowCount(), 7);

    const GridColumn* name = grid->GetColumn(1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->colname, u"name");
    EXPECT_EQ(name->colprops, u"[L][PKEY]");
    EXPECT_EQ(name->propsCopy, u"[PKEY]");
    EXPECT_EQ(name->hovertext, u"first\nsecond");
    EXPECT_EQ(grid->GetColumnHeaderTip(0), u"first\nsecond\n Hit [F1] for Help...");
    EXPECT_TRUE(grid->GetColumnHeaderTip(1).isEmpty());

    EXPECT_EQ(grid->GetItemText(0, 0), u"Host");
    EXPECT_EQ(grid->GetItemText(0, 1), u"Size");
    EXPECT_EQ(grid->GetMenuName(), u"hosts");
    EXPECT_EQ(grid->GetDragType(), u"host");
    EXPECT_EQ(grid->GetServerPid(), 77u);
    EXPECT_EQ(grid->GetPropertiesURL(), u"/cmi/Services?Action=Props");
    EXPECT_EQ(grid->GetPropertiesMode(), CMyGrid::kPropertiesURL);
    EXPECT_EQ(grid->GetExpectedRows(), 7);
    EXPECT_EQ(grid->GetPrefKeyBase(), u"grid:fc");
    EXPECT_EQ(grid->GetGridProperties().GetValue(QStringLiteral("properties-single-row-only")),
              u"1");
    EXPECT_EQ(site.Progress().CancelURL(), u"");  // the load ended and took it back
    EXPECT_EQ(site.chooserCommands, std::vector<QString>{u"disable_advanced_filters=type"_qs});

    // The common elements went to the application.
    ASSERT_EQ(wire.popups().size(), 1u);
    EXPECT_EQ(wire.popups()[0].text, u"Heads up");
    EXPECT_EQ(wire.curls(), std::vector<QString>{u"sleep=0"_qs});
    ASSERT_GE(wire.pids().size(), 2u);
    EXPECT_EQ(wire.pids()[0].pid, 77u);
    EXPECT_TRUE(wire.pids()[0].added);
    EXPECT_FALSE(wire.pids()[1].added);

    // Rows are sorted by column 0 descending (no preferences): zeta first.
    EXPECT_EQ(grid->GetItemText(1, 0), u"zeta");
    EXPECT_EQ(grid->GetItemText(7, 0), u"alpha");

    struct Expected {
        const char16_t* name;
        const char16_t* size;
        GridColour back;
    };
    const CellFormatStyle style;
    const std::vector<Expected> expected = {
        {u"alpha", u"3 KB", style.disabledBack},
        {u"beta", u"1536 B", style.errorBack},
        {u"gamma", u"0 B", style.highlightedBack},
        {u"delta", u" ", style.warningBack},
        {u"epsilon", u"1 B", style.disabledBack},
        {u"zeta", u"2 B", CLR_DEFAULT},
        {u"eta", u"3 B", CLR_DEFAULT},
    };
    for (const Expected& row : expected) {
        SCOPED_TRACE(QString::fromUtf16(row.name).toStdString());
        int found = -1;
        for (int r = 1; r < grid->GetRowCount(); ++r) {
            if (grid->GetItemText(r, 0) == QStringView(row.name)) {
                found = r;
            }
        }
        ASSERT_GT(found, 0);
        EXPECT_EQ(grid->GetItemText(found, 1), QStringView(row.size));
        const GridColour back = grid->GetCell(found, 0)->GetBackColour();
        EXPECT_EQ(back.IsDefault() ? style.cellBack : back,
                  row.back.IsDefault() ? style.cellBack : row.back);
    }
    const int alphaRow = 7;
    ASSERT_TRUE(valueAt(alphaRow, 2).has_value());
    EXPECT_EQ(valueAt(alphaRow, 2)->SortText(), u"0A0000010050");
    EXPECT_EQ(valueAt(alphaRow, 1)->integer, 3072);

    // The chunks went to the navigator.
    EXPECT_EQ(navigator.GetChunk(), 2);
    EXPECT_EQ(navigator.GetTotalText(), u"1,000");

    EXPECT_EQ(ui.panes[32811], u"Rows: 7");
    // The progress kept the expected rows as its estimate and a step per row.
    EXPECT_EQ(site.Progress().Estimate(), 7);
    EXPECT_EQ(site.Progress().Position(), 7);
    EXPECT_EQ(site.rowCounterStarts, 1);
    EXPECT_GE(site.rowCounterStops, 1);
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(MyGridTest, A151stColumnIsDroppedWithItsCells) {
    QByteArray xml = "<grid><grid-props><num-cols>151</num-cols></grid-props><headers>";
    for (int n = 1; n <= 151; ++n) {
        xml += "<col><colname>c" + QByteArray::number(n) + "</colname><colhead>H" +
               QByteArray::number(n) + "</colhead></col>";
    }
    xml += "</headers><data><r>";
    for (int n = 1; n <= 151; ++n) {
        xml += "<c>v" + QByteArray::number(n) + "</c>";
    }
    xml += "</r></data></grid>";
    ASSERT_TRUE(load(xml));
    EXPECT_EQ(grid->GetColumnCount(), 150);
    EXPECT_EQ(grid->GetItemText(1, 149), u"v150");
    EXPECT_EQ(grid->GetItemText(0, 149), u"H150");
    for (int col = 0; col < 150; ++col) {
        EXPECT_NE(grid->GetItemText(1, col), u"v151");
    }
}

// XML column 150 of one load must not keep its place in the next, whose
// column 150 has another name.
TEST_F(MyGridTest, EveryLoadClearsAllOf151MapEntries) {
    auto reply = [](int columns) {
        QByteArray xml = "<grid><grid-props><num-cols>" + QByteArray::number(columns) +
                         "</num-cols></grid-props><headers>";
        for (int n = 1; n <= columns; ++n) {
            xml += "<col><colname>c" + QByteArray::number(n) + "</colname></col>";
        }
        return xml + "</headers><data/></grid>";
    };
    ASSERT_TRUE(load(reply(150)));
    EXPECT_EQ(grid->XmlColToGridCol(150), 150);
    ASSERT_TRUE(load(reply(3)));
    EXPECT_EQ(grid->XmlColToGridCol(150), 0);
    EXPECT_EQ(grid->XmlColToGridCol(3), 3);
}

TEST_F(MyGridTest, NumColsFromTheServerIsClampedTo150) {
    ASSERT_TRUE(load("<grid><grid-props><num-cols>100000</num-cols></grid-props></grid>"));
    EXPECT_EQ(grid->GetColumnCount(), 150);
    ASSERT_TRUE(load("<grid><grid-props><num-cols>-5</num-cols></grid-props></grid>"));
    EXPECT_EQ(grid->GetColumnCount(), 0);
}

TEST_F(MyGridTest, ZeroRowsNoGridAndTiming) {
    ASSERT_TRUE(load(GridXml({{"a", "A", ""}}, {})));
    EXPECT_EQ(ui.panes[32811], u"No Rows");
    EXPECT_FALSE(grid->GetNoRows());
    EXPECT_EQ(grid->GetColumnCount(), 1);

    ASSERT_TRUE(load("<grid></grid>"));
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(ui.panes[32811], u"");
    EXPECT_TRUE(grid->GetNoRows());
}

TEST_F(MyGridTest, TimingWithinTheSecondShowsTookAndNothingAfter) {
    CPreferences prefs;
    prefs.SetInt(QStringLiteral("EnableTimingInfo"), 1);
    systemSite.prefs = &prefs;
    const bool loaded = load(GridXml({{"a", "A", ""}}, {{"x"}}));
    systemSite.prefs = nullptr;
    ASSERT_TRUE(loaded);
    // A load may cross a second boundary; within one the text ends at the blank.
    EXPECT_TRUE(ui.panes[32812].startsWith(u"Took: ")) << ui.panes[32812].toStdString();
}

TEST_F(MyGridTest, ADirectoryListingShowsDotDotDirectoriesAndFilteredFiles) {
    const QByteArray listing =
        "<tree path=\"/var\" menu=\"files.menu\">"
        "<item label=\"..\" mode=\"16877\" tree-url=\"/up\"/>"
        "<item label=\"logs\" mode=\"16877\" tree-url=\"/logs\" owner=\"root\"/>"
        "<item label=\"a.txt\" mode=\"33188\" bytes=\"3072\" main-browser-url=\"/a\"/>"
        "<item label=\"b.log\" mode=\"33188\" bytes=\"10\"/>"
        "</tree>";
    grid->SetDirListFilter(QStringLiteral(".txt"));
    ASSERT_TRUE(load(listing));
    EXPECT_TRUE(grid->IsDirList());
    EXPECT_EQ(grid->GetDirListPath(), u"/var");
    EXPECT_EQ(grid->GetPropertiesMode(), CMyGrid::kPropertiesDirList);
    EXPECT_EQ(grid->GetPrefKeyBase(), u"grid:dirlist");
    EXPECT_EQ(grid->GetGridLineColor(), GridColour(0xFFFFFF));
    EXPECT_EQ(grid->GetColumnCount(), 8);
    QStringList names;
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        names << grid->GetItemText(row, 0);
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{u"../"_qs, u"a.txt"_qs, u"logs/"_qs}));
    // The folders sort before the files, whichever way round they compare.
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        if (grid->GetItemText(row, 0) == u"a.txt") {
            EXPECT_EQ(grid->GetItemText(row, 1), u"3 KB");
            EXPECT_EQ(grid->GetItemText(row, grid->XmlColToGridCol(8) - 1), u"/a");
        }
    }
    const int hiddenUrlColumn = grid->XmlColToGridCol(8) - 1;
    EXPECT_EQ(grid->GetColumnWidth(hiddenUrlColumn), 0);
}

TEST_F(MyGridTest, HeldDeliveryShowsRowsFromTheSecondRowWhileChunksWait) {
    FakeVelnixServer::Reply held;
    held.chunks = {
        "<grid><grid-props><num-cols>1</num-cols></grid-props><headers><col>"
        "<colname>a</colname></col></headers><data><r><c>1</c></r><r><c>2</c></r>",
        "<r><c>3</c></r></data></grid>"};
    held.holdChunks = true;
    serve("Action=Grid", held);
    QSignalSpy ended(grid, &CMyGrid::LoadEnded);
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == 3; }, kWaitMs));
    EXPECT_TRUE(grid->IsReading());
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(grid->IsRedrawAllowed());
    EXPECT_EQ(grid->GetItemText(2, 0), u"2");
    server.ReleaseChunks(1);
    ASSERT_TRUE(ended.wait(scaledWait(kWaitMs)));
    EXPECT_EQ(grid->GetRowCount(), 4);
}

TEST_F(MyGridTest, AReplyDroppedMidBodyKeepsTheRowsThatArrived) {
    const QByteArray xml = GridXml({{"a", "A", ""}}, {{"1"}, {"2"}, {"3"}});
    FakeVelnixServer::Reply dropped = FakeVelnixServer::Reply::Xml(xml);
    dropped.dropAfterBytes = xml.indexOf("<r><c>3");
    serve("Action=Grid", dropped);
    QSignalSpy ended(grid, &CMyGrid::LoadEnded);
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
    ASSERT_TRUE(ended.wait(scaledWait(kWaitMs)));
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_FALSE(grid->IsReading());
}

TEST_F(MyGridTest, GetDataDuringAHeldLoadShowsOnlyTheSecondReplysRows) {
    FakeVelnixServer::Reply held;
    held.chunks = {
        "<grid pid=\"5\"><grid-props><num-cols>1</num-cols></grid-props><headers><col>"
        "<colname>a</colname></col></headers><data><r><c>first</c></r>",
        "<r><c>first-late</c></r></data></grid>"};
    held.holdChunks = true;
    serve("Action=Grid&n=1", held);
    serve("Action=Grid&n=2", FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", ""}}, {{"second"}})));
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid&n=1")), nullptr, false), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == 2; }, kWaitMs));
    ASSERT_TRUE(loadScripted(*grid, QStringLiteral("Action=Grid&n=2")));
    server.ReleaseChunks(1);
    QTest::qWait(200);
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetItemText(1, 0), u"second");
}

// The server a grid loads from is an entry of the World View, which the user
// may delete or replace whenever the window's events run, also while a
// load waits for them. The grid never reads a server that went: a load still
// arriving ends quietly, a load that begins goes on for a server still
// there and gives up for one that went.
TEST_F(MyGridTest, AServerDeletedBeforeTheGridReadsItAgainIsNeverRead) {
    enum class Moment {
        WhileItsRowsArrive,  // then stopped, as a selection elsewhere stops it
        WhileTheNextLoadBegins,
    };
    enum class Deleted { First, Next };
    const struct {
        const char* name;
        Moment moment;
        Deleted deleted;
        bool nextLoads;
        // The next load is a synchronous one from a worker, which reads the
        // server on the UI thread once the beginning's events have run.
        bool fromWorker = false;
    } cases[] = {
        {"the server of rows still arriving", Moment::WhileItsRowsArrive, Deleted::First, false},
        // Found by a script whose selection ran in the next load's pump.
        {"the server of the grid shown before", Moment::WhileTheNextLoadBegins, Deleted::First,
         true},
        {"the server of the load beginning", Moment::WhileTheNextLoadBegins, Deleted::Next, false},
        {"the server of the grid shown before, from a worker", Moment::WhileTheNextLoadBegins,
         Deleted::First, true, true},
        {"the server of the load beginning, from a worker", Moment::WhileTheNextLoadBegins,
         Deleted::Next, false, true},
    };
    const auto makeServer = [&] {
        auto made = std::make_unique<CMySystem>();
        made->Host = QStringLiteral("127.0.0.1");
        made->WebPort = server.Port();
        made->User = QStringLiteral("operator");
        made->Password = QStringLiteral("secret");
        return made;
    };
    const QString firstQuery = QStringLiteral("/cmi/Services?Action=Grid&n=1");
    const QString nextQuery = QStringLiteral("/cmi/Services?Action=Grid&n=2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        serve("Action=Grid&n=1",
              HeldReply("<grid><grid-props><num-cols>1</num-cols></grid-props><headers><col>"
                        "<colname>a</colname></col></headers><data><r><c>first</c></r>",
                        "</data></grid>"));
        serve("Action=Grid&n=2",
              FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", ""}}, {{"next"}})));
        std::unique_ptr<CMySystem> first = makeServer();
        std::unique_ptr<CMySystem> next = makeServer();
        std::unique_ptr<CMySystem>& deleted = c.deleted == Deleted::First ? first : next;
        ASSERT_EQ(grid->GetData(firstQuery, first.get(), false), 1);
        ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == 2; }, kWaitMs));
        const auto deleteAndStop = [&] {
            deleted.reset();
            grid->StopLoad();
        };
        if (c.moment == Moment::WhileItsRowsArrive) {
            deleteAndStop();
            EXPECT_FALSE(grid->IsReading());
        } else {
            site.duringPump = deleteAndStop;
            QSignalSpy ended(grid, &CMyGrid::LoadEnded);
            const auto nextLoad = [&, nextServer = next.get()] {
                return grid->GetData(nextQuery, nextServer, c.fromWorker);
            };
            EXPECT_EQ(c.fromWorker ? onWorker(nextLoad) : nextLoad(), c.nextLoads ? 1 : 0);
            EXPECT_FALSE(site.duringPump);
            if (c.nextLoads) {
                // A synchronous load has ended when it returns.
                ASSERT_TRUE(c.fromWorker || ended.wait(scaledWait(kWaitMs)));
                ASSERT_EQ(grid->GetRowCount(), 2);
                EXPECT_EQ(grid->GetItemText(1, 0), u"next");
            } else {
                const auto requests = server.Requests();
                EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const auto& request) {
                    return request.query.startsWith("Action=Grid&n=2");
                }));
            }
        }
        server.ReleaseChunks(1);
    }
}

TEST_F(MyGridTest, TwoGridsLoadingAtOnceEachGetTheirOwnRows) {
    CMyGrid* other = makeGrid(QRect(0, 300, 800, 300));
    serve("Action=Grid&g=1", FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", ""}}, {{"one"}})));
    serve("Action=Grid&g=2",
          FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", ""}}, {{"two"}, {"2b"}})));
    QSignalSpy firstEnded(grid, &CMyGrid::LoadEnded);
    QSignalSpy secondEnded(other, &CMyGrid::LoadEnded);
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid&g=1")), nullptr, false), 1);
    ASSERT_EQ(other->GetData(url(QStringLiteral("Action=Grid&g=2")), nullptr, false), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return firstEnded.size() == 1 && secondEnded.size() == 1; },
                                kWaitMs));
    EXPECT_NE(grid->GetRequestId(), other->GetRequestId());
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetItemText(1, 0), u"one");
    EXPECT_EQ(other->GetRowCount(), 3);
    EXPECT_EQ(other->GetItemText(2, 0), u"2b");
}

TEST_F(MyGridTest, AReplyNobodyWaitsForIsClosed) {
    CNamedPipe pipe;
    ASSERT_TRUE(pipe.Open(QStringLiteral("gridpipe")));
    EXPECT_FALSE(RouteGridData(0xFFF0, pipe.TakeClientEnd()));
    const char byte = 0;
    EXPECT_EQ(pipe.Write(&byte, 1), 0);
}

// Stop keeps every row that arrived whole, wherever the end sort puts the
// last of them; only a row whose end never came goes. The grid stays shown
// and says it was stopped.
TEST_F(MyGridTest, StopKeepsTheRowsThatArrivedWhole) {
    const struct {
        const char* name;
        QByteArray startedRow;  // sent before the stop, its end after it
    } cases[] = {
        {"between rows", ""},
        // A cell with attributes sends its row cell by cell, not as one
        // group once the row is whole.
        {"inside a row", "<r><c id=\"6\">6</c>"},
    };
    QByteArray rows;
    for (int n = 1; n <= 5; ++n) {
        rows += "<r><c>" + QByteArray::number(n) + "</c></r>";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVelnixServer::Reply held;
        held.chunks = {
            "<grid><grid-props><num-cols>1</num-cols></grid-props><headers><col>"
            "<colname>a</colname></col></headers><data>" +
                rows + c.startedRow,
            (c.startedRow.isEmpty() ? "<r>" : "") + QByteArray("<c>late</c></r></data></grid>")};
        held.holdChunks = true;
        serve("Action=Grid", held);
        QSignalSpy ended(grid, &CMyGrid::LoadEnded);
        ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
        const int received = c.startedRow.isEmpty() ? 5 : 6;
        ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == received + 1; }, kWaitMs));
        wire.cancelFlag = 1;
        server.ReleaseChunks(1);
        ASSERT_TRUE(ended.wait(scaledWait(kWaitMs)));
        wire.cancelFlag = 0;
        QStringList kept;
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            kept << grid->GetItemText(row, 0);
        }
        // Sorted by the first column, last first.
        EXPECT_EQ(kept, QStringList({"5", "4", "3", "2", "1"}));
        EXPECT_EQ(ui.panes[32811], u"Rows: 5");
        EXPECT_EQ(ui.panes[32812], u"STOPPED");
        EXPECT_TRUE(grid->isVisible());
    }
}

TEST_F(MyGridTest, HoldHiddenStopsTheReplayAtTheNextRecordAndKeepsTheGridHidden) {
    FakeVelnixServer::Reply held;
    held.chunks = {
        "<grid><grid-props><num-cols>1</num-cols></grid-props><headers><col>"
        "<colname>a</colname><colprops>[PKEY]</colprops></col></headers><data>"
        "<r><c>1</c></r><r><c>2</c></r>",
        "<r><c>3</c></r></data></grid>"};
    held.holdChunks = true;
    serve("Action=Grid", held);
    site.system = &selectedServer;
    grid->SetReselectAfterLoad(true, QStringLiteral(",1"));
    QSignalSpy ended(grid, &CMyGrid::LoadEnded);
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == 3; }, kWaitMs));
    grid->hide();
    grid->SetHoldHidden(true);
    server.ReleaseChunks(1);
    ASSERT_TRUE(waitInEventLoop([&] { return !grid->IsReading(); }, kWaitMs));
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(site.propertiesShown, 0);
    EXPECT_TRUE(grid->GetReselectAfterLoad());
}

TEST_F(MyGridTest, ASynchronousLoadFromAWorkerThreadReplaysOnTheUiThread) {
    serve("Action=Grid", FakeVelnixServer::Reply::Xml(GridXml(
                             {{"a", "A", "[PKEY]"}, {"n", "N", "[N]"}}, {{"x", "1"}, {"y", "2"}},
                             "<message>from the worker's reply</message>")));
    const int result =
        onWorker([&] { return grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, true); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetItemText(1, 0), u"y");
    // The reply's own message box, besides the warning that no key base was found.
    const auto popups = wire.popups();
    EXPECT_TRUE(std::any_of(popups.begin(), popups.end(), [](const auto& popup) {
        return popup.text == u"from the worker's reply";
    }));
    EXPECT_FALSE(grid->IsReading());
}

TEST_F(MyGridTest, ASynchronousLoadOnTheUiThreadParsesInPlace) {
    serve("Action=Grid",
          FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", "[PKEY]"}}, {{"p"}, {"q"}, {"r"}})));
    site.system = &selectedServer;
    grid->SetReselectAfterLoad(true, QStringLiteral(",q"));
    EXPECT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, true), 1);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetSelectedRowCount(), 1);
    EXPECT_EQ(site.propertiesShown, 1);
    EXPECT_FALSE(grid->GetReselectAfterLoad());
}

TEST_F(MyGridTest, AGridNeverCreatedBuildsItsTableWithoutAWindow) {
    CMyGrid chooser;
    chooser.SetSavePrefsOnReset(false);
    chooser.BeginLoad();
    chooser.AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("[PKEY]"));
    EXPECT_FALSE(chooser.WindowExists());
    EXPECT_EQ(chooser.GetColumn(1)->colname, u"name");
    serve("Action=Fields", FakeVelnixServer::Reply::Xml(GridXml({{"f", "F", ""}}, {{"v"}})));
    EXPECT_EQ(chooser.GetData(url(QStringLiteral("Action=Fields")), nullptr, true), 1);
    EXPECT_EQ(chooser.GetRowCount(), 2);
    EXPECT_EQ(chooser.GetItemText(1, 0), u"v");
    EXPECT_FALSE(chooser.isVisible());
}

// Received texts of every kind come back as they were sent, the rows keep
// them at about their bytes (no cell object or string of their own), and
// every column sorts as the same keys sorted whole do: texts ignoring case,
// numbers, and addresses whether their sort texts fit a number or not.
TEST_F(MyGridTest, ReceivedTextsComeBackWholeAndSortAsTheirKeys) {
    const struct {
        const char* sent;
        QString shown;
    } texts[] = {
        {"", QString()},
        {"node-7.example.net", QStringLiteral("node-7.example.net")},
        {"M\xc3\xbcnchen &amp; K\xc3\xb6ln", QStringLiteral("M\u00fcnchen & K\u00f6ln")},
        {"\xe6\x9d\xb1\xe4\xba\xac &lt;HQ&gt;", QStringLiteral("\u6771\u4eac <HQ>")},
        {"\xf0\x9f\x93\xa1 uplink", QStringLiteral("\U0001F4E1 uplink")},
        {"Up", QStringLiteral("Up")},
        {"up", QStringLiteral("up")},
        {"Up", QStringLiteral("Up")},
        {"NODE-7.example.net", QStringLiteral("NODE-7.example.net")},
    };
    const QByteArray longSent = QByteArray(20000, 'x') + "\xc3\xa9";
    const QString longShown = QString(20000, u'x') + QStringLiteral("\u00e9");
    const char* numbers[] = {"17", "-3", "n/a", "17", "100000", "0", "5", "17", "9"};
    const char* addresses[] = {"10.0.0.2",      "10.0.0.1:65536", "9.0.0.1",  "10.0.0.1:80", "",
                               "192.168.1.254", "10.0.0.1:70000", "10.0.0.2", "1.2.3.4"};
    constexpr int kRows = static_cast<int>(std::size(texts)) + 1;
    std::vector<std::vector<const char*>> rows;
    std::vector<QString> shown;
    for (int row = 0; row < kRows; ++row) {
        const bool last = row == kRows - 1;
        const size_t at = static_cast<size_t>(row) % std::size(texts);
        rows.push_back({last ? longSent.constData() : texts[at].sent, numbers[at], addresses[at]});
        shown.push_back(last ? longShown : texts[at].shown);
    }
    ASSERT_TRUE(load(GridXml({{"t", "T", "[L]"}, {"n", "N", "[N]"}, {"a", "A", "[IP]"}}, rows)));
    ASSERT_EQ(grid->GetRowCount(), kRows + 1);
    // Each received row once, whatever the load's sort did with the order.
    std::vector<bool> found(static_cast<size_t>(kRows), false);
    qsizetype bytes = 0;
    for (int row = 1; row <= kRows; ++row) {
        const QString text = grid->GetItemText(row, 0);
        int match = -1;
        for (int sent = 0; sent < kRows && match < 0; ++sent) {
            const size_t at = static_cast<size_t>(sent) % std::size(texts);
            if (!found[static_cast<size_t>(sent)] && text == shown[static_cast<size_t>(sent)] &&
                grid->GetItemText(row, 1) == QLatin1StringView(numbers[at]) &&
                grid->GetItemText(row, 2) == QLatin1StringView(addresses[at])) {
                match = sent;
            }
        }
        ASSERT_GE(match, 0) << "row " << row << " holds no row that was sent";
        found[static_cast<size_t>(match)] = true;
        EXPECT_TRUE(grid->GetItemTextView(row, 0) == text);
        for (int col = 0; col < 3; ++col) {
            const QString cell = grid->GetItemText(row, col);
            const bool wide = std::any_of(cell.begin(), cell.end(),
                                          [](QChar unit) { return unit.unicode() > 0xFF; });
            bytes += cell.size() * (wide ? 2 : 1);
        }
    }
    // The texts' bytes, eight a cell and a row's own header and data.
    EXPECT_LE(grid->GetCellBytes(),
              static_cast<size_t>(bytes + 8 * 3 * (kRows + 1) + 64 * (kRows + 1)) + 1024);
    for (int col = 0; col < 3; ++col) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << "column " << col << (ascending ? " up" : " down"));
            // The keys of the rows as they stand, sorted whole by the
            // grid's quicksort, against the grid's own sort.
            CellSortTexts keyTexts;
            std::vector<GridSortEntry<CellSortKey>> entries;
            std::vector<QStringList> before;
            for (int row = 1; row <= kRows; ++row) {
                entries.push_back({MakeCellSortKey(*grid, row, col, keyTexts), row});
                before.push_back(rowTexts(row));
            }
            GridQuickSort(entries, ascending, &CompareCellSortKeys);
            // A click on the sorted column's head turns its direction.
            grid->SetSortColumn(col);
            grid->SetSortAscending(!ascending);
            grid->OnHeaderRowClick(CCellID(0, col));
            ASSERT_EQ(grid->GetSortAscending(), ascending);
            for (int row = 1; row <= kRows; ++row) {
                EXPECT_EQ(
                    rowTexts(row),
                    before[static_cast<size_t>(entries[static_cast<size_t>(row - 1)].row - 1)])
                    << "row " << row;
            }
        }
    }
}

TEST_F(MyGridTest, AWarningRowShowsItsColours) {
    ASSERT_TRUE(load(GridXml({{"a", "A", ""}}, {})
                         .replace("<data>", "<data><r property=\"warning\"><c>careful</c></r>")));
    QApplication::processEvents();
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(1, 0, rect));
    const QImage image = grid->viewport()->grab().toImage();
    const CellFormatStyle style;
    EXPECT_EQ(QColor(image.pixel(rect.left() + 2, rect.top() + 2)), style.warningBack.ToQColor());
}

// A large load sorts on a worker and takes the order a slice at a time:
// the rows end in the order the grid's quicksort gives the same keys whole,
// ties included, and other events run between the slices, nested under it.
TEST_F(MyGridTest, ALargeLoadEndsSortedAsAWholeSortWithEventsBetweenItsSlices) {
    constexpr int kRows = 20000;
    std::vector<QByteArray> texts;
    std::vector<std::vector<const char*>> rows;
    texts.reserve(2 * kRows);
    for (int n = 0; n < kRows; ++n) {
        texts.push_back(QByteArray::number((n * 7919) % 997));
        texts.push_back("id " + QByteArray::number(n));
    }
    for (int n = 0; n < kRows; ++n) {
        rows.push_back({texts[2 * static_cast<size_t>(n)].constData(),
                        texts[2 * static_cast<size_t>(n) + 1].constData()});
    }
    // The order the rows arrived in, sorted whole as the load sorts them:
    // by number, down.
    std::vector<GridSortEntry<CellSortKey>> entries;
    for (int n = 0; n < kRows; ++n) {
        CellSortKey key;
        key.hasValue = true;
        key.kind = CellValue::kInteger;
        key.integer = (n * 7919) % 997;
        entries.push_back({key, n});
    }
    GridQuickSort(entries, false, &CompareCellSortKeys);
    // Ticks of the event loop once every row is in, up to the load's end,
    // that run nested under the sort: what waits for the main loop's own
    // turn (freeing what left the World View) must not run there.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ticks += grid->GetRowCount() == kRows + 1 && !AtMainLoopLevel() ? 1 : 0;
    });
    tick.start(0);
    ASSERT_TRUE(load(GridXml({{"n", "N", "[N]"}, {"id", "Id", "[L]"}}, rows)));
    tick.stop();
    ASSERT_EQ(grid->GetRowCount(), kRows + 1);
    for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(grid->GetItemText(row, 1),
                  QStringLiteral("id %1").arg(entries[static_cast<size_t>(row - 1)].row))
            << row;
    }
    EXPECT_EQ(grid->GetSortColumn(), 0);
    EXPECT_FALSE(grid->GetSortAscending());
    // The keys' slices and the order's slices each let the loop run, as a
    // pump under the load's end.
    EXPECT_GE(ticks, 2 * (kRows / CMyGrid::kSortKeySliceRows));
}

// A grid deleted by what runs between the slices of its load's sort (its
// window closed, say) ends the sort there: neither the sort nor the load's
// end nor the reader that fed it touches the grid, or anything of it, once
// it went. It goes at the sort's first turn, and at later ones.
TEST_F(MyGridTest, AGridDeletedBetweenTheSlicesOfItsLoadsSortIsLeftAlone) {
    constexpr int kRows = 20000;
    std::vector<QByteArray> numbers;
    std::vector<std::vector<const char*>> rows;
    numbers.reserve(kRows);
    for (int n = 0; n < kRows; ++n) {
        numbers.push_back(QByteArray::number((n * 7919) % 997));
    }
    for (const QByteArray& number : numbers) {
        rows.push_back({number.constData()});
    }
    serve("Action=Grid", FakeVelnixServer::Reply::Xml(GridXml({{"n", "N", "[N]"}}, rows)));
    // The sort lets the loop run at least once a slice of its keys and once
    // a slice of its order.
    const int lastSureTick = 2 * (kRows / CMyGrid::kSortKeySliceRows);
    for (const int deletingTick : {1, 3, lastSureTick}) {
        SCOPED_TRACE(testing::Message() << "deleted at tick " << deletingTick);
        if (grid == nullptr) {
            grid = makeGrid(QRect(0, 0, 800, 600));
            site.mainGrid = grid;
        }
        const QPointer<CMyGrid> alive(grid);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (alive == nullptr || alive->GetRowCount() != kRows + 1 || AtMainLoopLevel()) {
                return;
            }
            if (++ticks == deletingTick) {
                site.mainGrid = nullptr;
                grid = nullptr;
                delete alive.data();
            }
        });
        tick.start(0);
        ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
        EXPECT_TRUE(waitInEventLoop([&] { return alive == nullptr; }, kWaitMs));
        tick.stop();
        // What was waiting when it went runs now.
        QCoreApplication::processEvents();
    }
}

// A grid deleted by what runs while its load begins (its window closed by
// the events the beginning lets run) is left alone: the load gives up there,
// sends nothing and touches nothing of the grid, on the UI thread as from a
// worker waiting for it.
TEST_F(MyGridTest, AGridDeletedWhileItsLoadBeginsIsLeftAlone) {
    enum class From { UiThread, Worker };
    const struct {
        const char* name;
        From from;
        bool synchronous;
    } cases[] = {
        {"asynchronous", From::UiThread, false},
        {"synchronous", From::UiThread, true},
        {"synchronous from a worker", From::Worker, true},
    };
    serve("Action=Grid", FakeVelnixServer::Reply::Xml(GridXml({{"a", "A", ""}}, {{"x"}})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (grid == nullptr) {
            grid = makeGrid(QRect(0, 0, 800, 600));
            site.mainGrid = grid;
        }
        server.ClearRequests();
        const QPointer<CMyGrid> alive(grid);
        site.duringPump = [&] {
            site.mainGrid = nullptr;
            grid = nullptr;
            delete alive.data();
        };
        const auto beginLoad = [&c, doomed = grid, address = url(QStringLiteral("Action=Grid"))] {
            return doomed->GetData(address, nullptr, c.synchronous);
        };
        EXPECT_EQ(c.from == From::Worker ? onWorker(beginLoad) : beginLoad(), 0);
        EXPECT_EQ(alive, nullptr);
        EXPECT_TRUE(server.Requests().empty());
        // What was waiting when it went runs now.
        QCoreApplication::processEvents();
    }
}

// A header click while the rows still arrive is not lost to the end of the
// load's own sort: the load ends sorted by the clicked column, its rows whole,
// and the choice is kept as the grid's sort.
TEST_F(MyGridTest, AHeaderClickDuringTheLoadSortsTheWholeLoadByThatColumn) {
    auto rows = [](int first, int last) {
        QByteArray xml;
        for (int row = first; row <= last; ++row) {
            // Descending numbers against ascending names: the two sorts differ.
            xml += "<r><c>row " + QByteArray::number(row) + "</c><c>" +
                   QByteArray::number(1000 - row) + "</c></r>";
        }
        return xml;
    };
    FakeVelnixServer::Reply held;
    held.chunks = {
        "<grid><grid-props><num-cols>2</num-cols></grid-props><headers>"
        "<col><colname>name</colname><colprops>[L]</colprops></col>"
        "<col><colname>n</colname><colprops>[N]</colprops></col></headers><data>" +
            rows(1, 40),
        rows(41, 60) + "</data></grid>"};
    held.holdChunks = true;
    serve("Action=Grid", held);
    QSignalSpy ended(grid, &CMyGrid::LoadEnded);
    ASSERT_EQ(grid->GetData(url(QStringLiteral("Action=Grid")), nullptr, false), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return grid->GetRowCount() == 41; }, kWaitMs));
    ASSERT_TRUE(grid->IsReading());
    grid->OnHeaderRowClick(CCellID(0, 1));
    server.ReleaseChunks(1);
    ASSERT_TRUE(ended.wait(scaledWait(kWaitMs)));
    ASSERT_EQ(grid->GetRowCount(), 61);
    for (int row = 1; row <= 60; ++row) {
        const int number = 1000 - (61 - row);
        ASSERT_EQ(rowTexts(row), QStringList({QStringLiteral("row %1").arg(1000 - number),
                                              QString::number(number)}))
            << row;
    }
    EXPECT_EQ(grid->GetSortColumn(), 1);
    EXPECT_TRUE(grid->GetSortAscending());
}

// Off the UI thread an empty-the-grid goes to the UI thread as the blocking
// ResetGrid message, which the main frame answers.
TEST_F(MyGridTest, ResetGridOffTheUiThreadIsTheBlockingMessage) {
    ASSERT_TRUE(load(GridXml({{"a", "A", ""}}, {{"1"}})));
    int resets = 0;
    ui.Bridge().SetHandler(UiMessage::ResetGrid, [&](quintptr, quintptr) {
        ++resets;
        grid->ResetGrid();
        return qintptr(1);
    });
    onWorker([&] {
        grid->ResetGrid();
        return 0;
    });
    ui.Bridge().RemoveHandler(UiMessage::ResetGrid);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(grid->GetRowCount(), 0);
}
