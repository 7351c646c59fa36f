/*
 * Drives the started application through its main frame and checks what each locator or selection
 * puts on screen. ShowCurl and tree selection choose which right-hand row shows (grid view,
 * browser, editor or tab strip); the tests then read the rows, grid, status-bar panes and the
 * requests a FakeVelnixServer received. RenderTest registers panel factories that record their
 * locators, adds a server item on the fake server with a "Services" folder below it, and selects
 * that folder. HeldGridTest serves grid replies in two chunks and holds the second, so a load can
 * be watched midway and ended by release, a command or another selection. TabsTest gives the
 * folder three parts for the tab strip; later tests cover the folder list, tree replies and World
 * View file commands.
 */
#include "app/actionrunner.h"
#include "app/actions.h"
#include "app/actionwindows.h"
#include "app/appfixture.h"
#include "app/history.h"
#include "dialogs/progressbar.h"
#include "frame/browserview.h"
#include "frame/dialogview.h"
#include "frame/editor.h"
#include "frame/folderlist.h"
#include "frame/folderrowsview.h"
#include "frame/mainframe.h"
#include "frame/myview.h"
#include "frame/statusbar.h"
#include "frame/tabs.h"
#include "framework/kformat.h"
#include "grid/mygrid.h"
#include "net/treereplywriter.h"
#include "server/mysystem.h"
#include "server/mysystemsite.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/gridreplies.h"
#include "support/sanitizedbuild.h"
#include "tree/leftview.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/worldviewfile.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <time.h>
#include <unistd.h>

namespace {

// A panel that keeps the locator it was made with.
class RecordingPanel : public CMyViewDlg {
public:
    // Each panel appends "code locator" to a list that the fixture owns, so the list outlives the
    // panel and a test can ask afterwards which panels were made and for which absolute locator.
    RecordingPanel(const CPanelRequest& request, QStringList& made)
        : CMyViewDlg(request.code, request.parent, request.context) {
        made << kFormat(u"%d %s", request.code, request.locator);
    }
};

// The started program with a World View: a server on the fake server with
// one item below it, and a folder with two servers of its own.
class RenderTest : public AppFixture {
protected:
    // The order matters: the panel factories and the dispatch result are set before InitInstance,
    // and the tree is built after it, because the main frame and tree exist only once the instance
    // is up.
    void SetUp() override {
        AppFixture::SetUp();
        services->dispatchResult = 1;  // the actions are watched, not run
        // The three panel codes each get a factory. The lambda captures this, so every
        // RecordingPanel writes into this fixture's madePanels.
        for (int code : {5621, 302, 303}) {
            app->Panels().Register(code, [this](const CPanelRequest& request) {
                return new RecordingPanel(request, madePanels);
            });
        }
        // A failed start ends the test here. Every later step dereferences frame or the
        // application's tree.
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        // The server item carries the fake server's port, so a relative locator such as "/cmi/j"
        // on an item below it resolves to base() plus that path.
        serverItem = addLocalServerUnderRoot(server.Port());
        CMyTree& tree = app->Tree();
        // Most tests rely on this "Services" folder being the current item, so that locators shown
        // through the frame use its server.
        item = tree.AddFolderItem(serverItem, QStringLiteral("Services"));
        tree.SelectItem(item, true);
        // Popups and dispatches from the start-up and the first selection are dropped, so each
        // test counts only its own.
        boxes.clear();
        services->dispatched.clear();
    }

    // The item record is dereferenced without a check. It is meant only for items that the tests
    // added through the tree.
    CMyItem& record(QTreeWidgetItem* of) { return *app->Tree().GetMyItem(of); }
    // Tells whether a row of the right-hand splitter is shown; the kXxxRow constants name the
    // rows.
    bool rowShown(int row) { return frame->RightSplitter().IsRowVisible(row); }
    // The absolute prefix that the frame is expected to put in front of server-relative locators,
    // as in "5621 " + base() + "/cmi/j".
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.Port()); }

    // A fixture member, so it is built before SetUp runs and Port() is valid when the server item
    // is added.
    FakeVelnixServer server;
    CMainFrame* frame = nullptr;
    QTreeWidgetItem* serverItem = nullptr;
    QTreeWidgetItem* item = nullptr;
    // Filled by RecordingPanel with one entry per panel made during the test.
    QStringList madePanels;
};

TEST_F(RenderTest, LocatorsShowTheirRowsWithAbsoluteUrls) {
    // Every grid load in this test is answered with a fixed three-row reply for that path and
    // query.
    server.Script("/cmi/Services", "Action=G",
                  FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(3)));
    // ShowCurl returns 1 when it accepts the locator. The grid row replaces the editor row that
    // shows before any content.
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
    EXPECT_TRUE(rowShown(CMainFrame::kMyViewRow));
    EXPECT_FALSE(rowShown(CMainFrame::kBrowserRow));
    EXPECT_FALSE(rowShown(CMainFrame::kEditorRow)) << "the placeholder row goes again";
    CMyGrid* grid = frame->GetGrid();
    // The wait needs both conditions: exactly three data rows below the fixed header rows, and the
    // load over. A row count reached while the load still runs could still change. On failure the
    // number of popups hints at an error box.
    ASSERT_TRUE(waitInEventLoop([&] {
        return grid->GetRowCount() - grid->GetFixedRowCount() == 3 && !grid->IsLoadRunning();
    })) << boxes.size();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(frame->GetMyView()->IsGridShown());
    // The request check uses startsWith, so any parameters after "Action=G" still match, while the
    // method and the path must match exactly.
    bool requested = false;
    for (const auto& request : server.Requests()) {
        requested = requested || (request.method == "GET" && request.path == "/cmi/Services" &&
                                  request.query.startsWith("Action=G"));
    }
    EXPECT_TRUE(requested) << "the server's base URL with the payload";
    // The action language reads the same grid through ActionWindows, so its row count must match
    // the loaded grid.
    CActionWindows& actions = app->ActionWindows();
    EXPECT_TRUE(actions.HasGrid());
    EXPECT_EQ(actions.GridRowCount(), 3) << "the action language sees the loaded grid";
    // After selecting every cell, the first column's values, taken directly and taken by column
    // name (the heading at row 0), must be the same string when ',' is the separator.
    grid->SelectAllCells();
    int selectedRows = 0;
    const QString firstColumn = grid->GetSelectedValuesOfColumn(0, selectedRows);
    EXPECT_EQ(selectedRows, 3);
    EXPECT_EQ(actions.GridSelectedRowsByColName(grid->GetItemText(0, 0), QStringLiteral(",")),
              firstColumn);

    // A JobChooser locator makes panel 5621 through the registered factory. Its locator arrives
    // absolute, with the server's base in front of "/cmi/j".
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("JobChooser:/cmi/j")), 1);
    EXPECT_TRUE(rowShown(CMainFrame::kMyViewRow));
    EXPECT_TRUE(madePanels.contains(QStringLiteral("5621 ") + base() + QStringLiteral("/cmi/j")))
        << madePanels.join(u'|').toStdString();
    // The job chooser and the view's current panel are the same object, so the chooser is what
    // shows in the view row.
    EXPECT_EQ(frame->GetMyView()->GetJobChooser(), frame->GetMyView()->Panel());
    EXPECT_NE(frame->GetMyView()->Navigator(), nullptr) << "the navigator above the grid";
    EXPECT_TRUE(frame->GetMyView()->Panel()->isVisible());

    // Every load names its URL: the engine refuses port 1 at once, and on a
    // slow run it reported the refusal without the start before it.
    QList<QUrl> loaded;
    QStringList loadings;  // every change seen, for the failure message
    // Every loadingChanged of the browser page is recorded. The browser view is the context
    // object, so the connection ends when the view is destroyed.
    QObject::connect(frame->GetBrowserView()->page(), &QWebEnginePage::loadingChanged,
                     frame->GetBrowserView(), [&](const QWebEngineLoadingInfo& info) {
                         loaded << info.url();
                         loadings << QStringLiteral("%1 %2 %3")
                                         .arg(QString::number(info.status()), info.url().toString(),
                                              info.errorString());
                     });
    // Port 1 refuses at once, so the load fails fast. The percent escape in the query lets the
    // check below prove that the URL is passed through without re-encoding.
    const QUrl page(QStringLiteral("http://127.0.0.1:1/p?x=%41"));
    // Spaces and a tab after "browser:" must be trimmed: the load is expected at the QUrl built
    // from the bare URL.
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("browser: \t ") + page.toString()), 1);
    EXPECT_TRUE(rowShown(CMainFrame::kBrowserRow));
    // Showing the browser hides the view row. Only one of the content rows shows at a time.
    EXPECT_FALSE(rowShown(CMainFrame::kMyViewRow));
    // At a load average of 40 the load was once not seen within 30 s; the
    // bound tells a browser that never loads from a slow one.
    EXPECT_TRUE(waitInEventLoop([&] { return loaded.contains(page); }, 90000))
        << "the browser opens that URL unchanged; seen: "
        << loadings.join(QStringLiteral(" | ")).toStdString();
    // A refused browser load raises no popup box.
    EXPECT_TRUE(boxes.empty());
}

// A grid of 400 rows whose second half waits until it is released.
class HeldGridTest : public RenderTest {
protected:
    // 400 rows make a reply large enough to cut into two real halves, each holding many rows.
    static constexpr int kRows = 400;
    // `leading` goes right after the root's start tag.
    void serveHeld(int expectedRows, const QByteArray& leading = {}) {
        QByteArray reply = MakeTextCellGridReply(kRows);
        // Finds the '>' that closes the "<grid " start tag and inserts after it. An empty
        // `leading` inserts nothing.
        reply.insert(reply.indexOf('>', reply.indexOf("<grid ")) + 1, leading);
        // With 0 the counter shows "Row: n". With a nonzero expected count it shows "Row: n of m",
        // as the first HeldGridTest checks.
        reply.replace("<expected-rows>0</expected-rows>",
                      "<expected-rows>" + QByteArray::number(expectedRows) + "</expected-rows>");
        FakeVelnixServer::Reply held;
        // The search for "<r>" starts at the middle, so the cut lands on the first row start after
        // it. For a reply of 40,000 bytes that is the first "<r>" at or after byte 20,000, so no
        // row is cut in two.
        const qsizetype half = reply.indexOf("<r>", reply.size() / 2);
        held.chunks = {reply.left(half), reply.mid(half)};
        held.holdChunks = true;
        held.header("Content-Type", "text/xml");
        server.Script("/cmi/Services", "Action=G", held);
        // The connection probe gets its answer at once: only the load waits.
        server.Script("/cmi/Services", "Action=G&checkconnection=1",
                      FakeVelnixServer::Reply::Xml({}));
    }
    // PaneOfIndicator turns the indicator id into a pane index. The text read is the row
    // counter's.
    QString rowCounter() {
        return frame->StatusPanes().PaneText(
            CStatusBar::PaneOfIndicator(CStatusBar::kRowCounterPane));
    }
    // All three flags must be off: the load, the reading of the reply, and the frame's row-counter
    // timer. If only the grid's flags were off, the counter could still write one more tick.
    bool loadEnded() {
        return waitInEventLoop([&] {
            return !frame->GetGrid()->IsLoadRunning() && !frame->GetGrid()->IsReading() &&
                   !frame->RowCounterRunning();
        });
    }
};

TEST_F(HeldGridTest, RowCounterCountsDuringTheLoadAndStopsAtItsEnd) {
    // Expected 0 gives a bare count, and 400 gives the count out of 400. Both are checked while
    // the second half is still held.
    const struct {
        int expected;
        const char* pattern;
    } cases[] = {{0, "^Row: \\d+$"}, {kRows, "^Row: \\d+ of 400$"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        serveHeld(c.expected);
        // Each case resets the cancel flag. A flag left set makes ShowCurl refuse a locator
        // without loading anything, as a later test shows.
        app->SetCancelFlag(0);
        ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
        // The pattern must match while the load is paused on the held chunk. This proves that the
        // counter ticks during the load and not only at its end.
        EXPECT_TRUE(waitInEventLoop([&] {
            return QRegularExpression(QString::fromLatin1(c.pattern))
                .match(rowCounter())
                .hasMatch();
        })) << rowCounter().toStdString();
        EXPECT_TRUE(frame->RowCounterRunning());
        // Releasing the held chunk lets the load finish. After it every row is in, and the counter
        // has stopped.
        server.ReleaseChunks(1);
        EXPECT_TRUE(loadEnded());

        EXPECT_EQ(frame->GetGrid()->GetRowCount() - frame->GetGrid()->GetFixedRowCount(), kRows);
    }
}

// The counter's tick must never write over the load's final count: the
// load that ends while a tick runs (here, the first thing the event loop
// runs once the tick lets it) leaves "Rows:" in the pane, not the tick's
// "Row: n of m".
TEST_F(HeldGridTest, TheCountShownAtTheEndIsTheLoadsWhenItEndsDuringATick) {
    serveHeld(kRows);
    ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
    CMyGrid* grid = frame->GetGrid();
    // A "Row: " text means that the counter is ticking and the first half has been read.
    ASSERT_TRUE(waitInEventLoop([&] { return rowCounter().startsWith(u"Row: "); }));
    // The rows loaded so far. With the second half held, no more rows can arrive, so this is the
    // count the load ends with.
    const int rows = grid->GetRowCount() - grid->GetFixedRowCount();
    // A zero-delay timer queues StopLoad, so it runs at the first event processing, which is the
    // one that the tick lets happen below.
    QTimer::singleShot(0, grid, [grid] { grid->StopLoad(); });
    // The tick is called directly, so the load's end falls inside it rather than between two
    // ticks.
    frame->OnTimer(CMainFrame::kRowCounterTimerId);
    EXPECT_TRUE(loadEnded());
    // The final text is the load's own "Rows: n" with the count taken above. For example, 200 rows
    // read before the hold gives "Rows: 200", not the tick's "Row: 200 of 400".
    EXPECT_EQ(rowCounter(), kFormat(u"Rows: %d", rows));
    // The held half is freed so that the server's reply ends.
    server.ReleaseChunks(1);
}

TEST_F(HeldGridTest, StopEndsAHeldLoad) {
    serveHeld(0);
    ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return rowCounter().startsWith(u"Row: "); }));
    // Command 32782 is given while the second half is still held.
    frame->OnCommand(32782);
    EXPECT_TRUE(loadEnded());
    // Fewer than 400 rows shows that the load ended on the command and did not wait for the held
    // data.
    EXPECT_LT(frame->GetGrid()->GetRowCount() - frame->GetGrid()->GetFixedRowCount(), kRows);
    server.ReleaseChunks(1);
}

// A status-bar progress has no Cancel button: Stop is the only way to end
// the server's job, whether or not an action script waits for it.
TEST_F(HeldGridTest, StopAndAbortSendTheRunningJobsCancelRequestOnce) {
    const struct {
        const char* name;
        bool actionRunning;
        // Each case ends with either command 32782 or Actions().Abort(), with or without an action
        // running.
        bool stopCommand;  // else the abort a click in the World View pane makes
    } cases[] = {{"Stop", false, true},
                 {"Stop during an action", true, true},
                 {"abort of an action", true, false}};
    // The cancel URL gets an answer, so the progress bar's kill request can complete and
    // WaitForKill returns.
    server.Script("/cmi/Services", "Action=KillJob", FakeVelnixServer::Reply::Xml({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case, so the count of KillJob requests is this case's alone.
        server.ClearRequests();
        app->SetCancelFlag(0);
        // The leading tags start a progress bar and give it a cancel URL. In the attribute "&amp;"
        // is an escaped '&', so the request expected below has the query
        // "Action=KillJob&JobID=77".
        serveHeld(0,
                  "<pbar-start title=\"Job\" action=\"Counting\"/>"
                  "<pbar-cancel-info url=\"/cmi/Services?Action=KillJob&amp;JobID=77\"/>");
        // For the action cases a sleep=60 action occupies the worker before the grid is shown. The
        // wait makes sure the command or abort meets a busy worker.
        if (c.actionRunning) {
            CActionContext sleep;
            sleep.command = QStringLiteral("sleep=60");
            app->Actions().AddAction(sleep);
            ASSERT_TRUE(waitInEventLoop([&] { return app->Actions().IsWorkerBusy(); }));
        }
        ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
        CProgressBar& progress = *app->ProgressBar();
        // A non-empty cancel URL shows that the first chunk, with its progress tags, has been
        // read. Only then is there a job to cancel.
        ASSERT_TRUE(waitInEventLoop([&] { return !progress.CancelURL().isEmpty(); }));

        if (c.stopCommand) {
            frame->OnCommand(32782);
        } else {
            app->Actions().Abort();
        }

        EXPECT_TRUE(loadEnded());
        // The sleeping action is ended too, in every case. The worker is free again.
        EXPECT_FALSE(app->Actions().IsWorkerBusy());
        EXPECT_FALSE(progress.IsActive()) << "the stopped job's bar ends with it";
        // With the bar inactive, its control also leaves the status bar.
        EXPECT_EQ(frame->StatusPanes().ProgressControl(), nullptr);
        // WaitForKill lets the cancel request reach the server before the requests are counted.
        // Without it the count could be 0.
        progress.WaitForKill();
        const auto kills = fakelogin::RequestsOf(server, "Action=KillJob");
        ASSERT_EQ(kills.size(), 1U);
        EXPECT_EQ(kills[0].query, "Action=KillJob&JobID=77");
        // The held half is freed and the load allowed to finish, so the next case starts with no
        // load running.
        server.ReleaseChunks(1);
        ASSERT_TRUE(loadEnded());
    }
}

// A server job an action waits on (its reply drives the status-bar bar
// and then goes quiet): Stop sends the job's cancel request once and the
// bar goes with the job, rather than staying up at its last value.
TEST_F(HeldGridTest, StopEndsTheBarOfAJobAnActionWaitsOn) {
    server.Script("/cmi/Services", "Action=KillJob", FakeVelnixServer::Reply::Xml({}));
    FakeVelnixServer::Reply job;
    // The first chunk starts a bar with an estimate of 10 and adds 3 to it. The second, held,
    // chunk would finish the job.
    job.chunks = {
        "<cmi><pbar-start title=\"Job\" action=\"Counting\" estimate=\"10\"/>"
        "<pbar-cancel-info url=\"/cmi/Services?Action=KillJob&amp;JobID=78\"/>"
        "<pbar-update delta=\"3\"/>",
        "<pbar-done/></cmi>"};
    job.holdChunks = true;
    server.Script("/cmi/Services", "Action=Job", job);
    CActionContext action;
    // itemId ties the action to the folder, so its request goes to that folder's server.
    action.command = QStringLiteral("xml:/cmi/Services?Action=Job");
    action.itemId = record(item).GetItemId();
    app->Actions().AddAction(action);
    CProgressBar& progress = *app->ProgressBar();
    // An update of 3 against an estimate of 10 shows as 30. The wait ensures that the bar is up
    // and mid-job when the command comes.
    ASSERT_TRUE(waitInEventLoop([&] {
        const QProgressBar* bar = frame->StatusPanes().ProgressControl();
        return bar != nullptr && bar->value() == 30;
    }));

    // The command comes while the job's reply is held before its end.
    frame->OnCommand(32782);

    EXPECT_TRUE(waitInEventLoop([&] { return !app->Actions().IsWorkerBusy(); }));
    EXPECT_FALSE(progress.IsActive());
    EXPECT_EQ(frame->StatusPanes().ProgressControl(), nullptr);
    // The message pane tells the user the job was cancelled.
    EXPECT_EQ(frame->StatusPanes().PaneText(CStatusBar::kMessagePane), u"Cancelled.");
    progress.WaitForKill();
    EXPECT_EQ(fakelogin::RequestsOf(server, "Action=KillJob").size(), 1U);
    // The held end of the job is freed so the server's reply can finish.
    server.ReleaseChunks(1);
}

// A server that goes quiet after the headers of its reply: the loading text
// shows and Stop is offered; Stop, or selecting another item, drops the
// connection at once instead of when the server gives up.
TEST_F(HeldGridTest, AStalledRequestShowsAndCanBeStopped) {
    // The server goes quiet after the reply's first tag. An empty first
    // piece would not do: the server would count the reply as ended and
    // close the idle connection after its keep-alive time, which on a busy
    // machine comes before the test looks.
    const QByteArray reply = MakeTextCellGridReply(3);
    // The cut comes right after the reply's first '>', so the first piece is the opening tag alone
    // and the body is held.
    const qsizetype firstTagEnd = reply.indexOf('>') + 1;
    FakeVelnixServer::Reply stalled;
    stalled.chunks = {reply.left(firstTagEnd), reply.mid(firstTagEnd)};
    stalled.holdChunks = true;
    server.Script("/cmi/Services", "Action=G", stalled);
    server.Script("/cmi/Services", "Action=G&checkconnection=1", FakeVelnixServer::Reply::Xml({}));
    // The second case selects this item to leave the stalled load.
    QTreeWidgetItem* other = app->Tree().AddFolderItem(serverItem, QStringLiteral("Inventory"));
    const struct {
        const char* name;
        bool stop;  // else another item is selected
    } cases[] = {{"Stop", true}, {"another item", false}};
    const auto messagePane = [&] {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(CStatusBar::kMessagePane));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is selected again each case, because the second case leaves the other item
        // selected.
        app->Tree().SelectItem(item, true);
        app->SetCancelFlag(0);
        server.ClearRequests();
        ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
        // The wait looks for the load's own query "Action=G" exactly, not the connection probe
        // whose query also starts with it.
        ASSERT_TRUE(waitInEventLoop([&] {
            for (const auto& request : server.Requests()) {
                if (request.query == "Action=G") {
                    return true;
                }
            }
            return false;
        }));
        EXPECT_TRUE(waitInEventLoop([&] {
            return messagePane() == u"Loading... (Press Stop button in Toolbar to Cancel)";
        })) << messagePane().toStdString();
        // UpdateCommandUI fills a CCmdUI for command 32782. An enabled state means that it is
        // offered during the stall.
        CCmdUI stop;
        frame->UpdateCommandUI(32782, stop);
        EXPECT_TRUE(stop.enabled);

        if (c.stop) {
            frame->OnCommand(32782);
        } else {
            app->Tree().SelectItem(other, true);
        }

        // The 5 s bound is far shorter than a server's own timeout, so passing shows that the
        // connection was dropped by the client.
        EXPECT_TRUE(waitInEventLoop([&] { return !app->IsBusy(false); }, 5000))
            << "the download still waits for the server";
        // No release here: a server slow to notice the dropped connection
        // never asks for it, and the next case's reply would then come
        // whole at once. The server's end frees a reply still held.
    }
}

// The rows of a load cut short by another selection are nobody's count.
TEST_F(HeldGridTest, AnItemSelectedDuringALoadGetsNoCountFromIt) {
    // The reply asks for the row count to go into the tree item's label. The inserted tag precedes
    // the rows.
    serveHeld(0, "<synch-count-with-tree>1</synch-count-with-tree>");
    ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
    ASSERT_TRUE(waitInEventLoop([&] { return rowCounter().startsWith(u"Row: "); }));
    // The other item is added only after the load has started, so it exists solely as the
    // selection that interrupts it.
    QTreeWidgetItem* other = app->Tree().AddFolderItem(serverItem, QStringLiteral("Inventory"));

    // The selection changes before the rest of the rows arrive. The released rows therefore belong
    // to a load that no longer matches the selection.
    app->Tree().SelectItem(other, true);
    server.ReleaseChunks(1);

    EXPECT_TRUE(loadEnded());
    // The pause gives any late label update time to happen before the label is checked.
    QTest::qWait(300);
    EXPECT_EQ(other->text(0), QStringLiteral("Inventory"));
}

// A server job runs in an action while the grid rests with the rows of an
// item that counts them in its label; another item is selected by then.
// Stop ends the job and leaves the grid, its counts and every label alone.
TEST_F(RenderTest, StopBesideAGridAtRestKeepsItsRowsAndCounts) {
    // The grid-props of this reply ask for the row count to be shown in the item's label.
    QByteArray reply = MakeTextCellGridReply(10);
    reply.replace("<grid-props>", "<grid-props><synch-count-with-tree>1</synch-count-with-tree>");
    server.Script("/cmi/Services", "Action=G", FakeVelnixServer::Reply::Xml(reply));
    CMyItem& r = record(item);
    // A grid part with this locator makes a later selection of the item load that grid.
    r.PanelParts = kPanelGrid;
    r.Parts.Add(QStringLiteral("grid:/cmi/Services?Action=G"), QStringLiteral(" "));
    app->Tree().SelectItem(item, true);
    CMyGrid* grid = frame->GetGrid();
    ASSERT_TRUE(waitInEventLoop([&] {
        return !grid->IsLoadRunning() && !grid->IsReading() &&
               grid->GetRowCount() - grid->GetFixedRowCount() == 10;
    }));
    // The label as changed by the counted load. It must not change again.
    const QString countedLabel = item->text(0);
    QTreeWidgetItem* other = app->Tree().AddFolderItem(serverItem, QStringLiteral("Inventory"));
    // The grid keeps the folder's ten rows while another item becomes the selection.
    app->Tree().SelectItem(other, true);
    const auto rowCountPane = [&] {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(32811));
    };
    // The row-count pane text before the command. It must stay the same.
    const QString rowCount = rowCountPane();
    CActionContext sleep;
    sleep.command = QStringLiteral("sleep=60");
    // A sleeping action makes the worker busy, so the command has a job to end.
    app->Actions().AddAction(sleep);
    ASSERT_TRUE(waitInEventLoop([&] { return app->Actions().IsWorkerBusy(); }));

    frame->OnCommand(32782);

    // The action ends, while the grid, both labels and the pane are left as they were.
    EXPECT_FALSE(app->Actions().IsWorkerBusy());
    EXPECT_EQ(grid->GetRowCount() - grid->GetFixedRowCount(), 10);
    EXPECT_EQ(other->text(0), QStringLiteral("Inventory"));
    EXPECT_EQ(item->text(0), countedLabel);
    EXPECT_EQ(rowCountPane(), rowCount);
}

// A "win32" server's job named in a grid reply is cancelled once, however
// the load ends: the reply read to its end, Stop, or a failure the reply
// reports while an action script loads the grid (its progress display runs
// through the whole load, and the failure's box cancels it).
TEST_F(HeldGridTest, AServerJobGetsOneCancelRequest) {
    FakeLoginReply login;
    // A "win32" server info is what the test's title calls a win32 server; the cancel requests
    // below are counted against it.
    login.serverInfo = "win32";
    fakelogin::ScriptLoggingIn(server, login);
    auto* system = dynamic_cast<CMySystem*>(app->Tree().GetSystem(serverItem));
    ASSERT_NE(system, nullptr);
    QString error;
    // Login must succeed (return 1) before the cases run. Any error text is printed on failure.
    ASSERT_EQ(system->Login(error, nullptr, nullptr, false), 1) << error.toStdString();
    app->Tree().SelectItem(item, true);
    enum class End { ReadToItsEnd, Stop, FailureInAnActionsLoad };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"read to its end", End::ReadToItsEnd},
                 {"Stop", End::Stop},
                 {"a failure in an action's load", End::FailureInAnActionsLoad}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetCancelFlag(0);
        server.ClearRequests();
        if (c.end == End::FailureInAnActionsLoad) {
            QByteArray reply = MakeTextCellGridReply(3);
            // The failure tag comes before the headers, so the failure is reported at the start of
            // a reply that otherwise reads whole.
            reply.replace("<headers>", "<pbar-failed title=\"Job failed\"/><headers>");
            server.Script("/cmi/Services", "Action=G", FakeVelnixServer::Reply::Xml(reply));
            CMyGrid* grid = frame->GetGrid();
            // onWorker runs the load off the UI thread, as an action script would. The grid's own
            // progress display then spans the whole load.
            onWorker([&] {
                return grid->GetData(QStringLiteral("/cmi/Services?Action=G"), system, true);
            });
        } else {
            serveHeld(0);
            ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
            // Registrant(4711) appears once the reply's job is known to the system. Only then is
            // there a request to cancel.
            ASSERT_TRUE(waitInEventLoop(
                [&] { return system->GetServerProcesses().Registrant(4711) != nullptr; }));
            // In the Stop case the command comes while the rest is held, and the release follows.
            // In the other case the release alone ends the load.
            if (c.end == End::Stop) {
                frame->OnCommand(32782);
            }
            server.ReleaseChunks(1);
        }
        ASSERT_TRUE(loadEnded());
        // WaitForKill and the pause give a second cancel request, if any were sent, time to arrive
        // before counting.
        app->ProgressBar()->WaitForKill();
        QTest::qWait(200);
        int cancels = 0;
        // The request id may be in the query or the body, so both are searched. Exactly one
        // request naming RequestID=4711 may be found.
        for (const auto& request : fakelogin::RequestsOf(server, fakelogin::kCancelQuery)) {
            cancels += (request.query + request.body).contains("RequestID=4711") ? 1 : 0;
        }
        EXPECT_EQ(cancels, 1);
    }
}

// A reply that cannot be read is a failure, never an empty table: the
// status bar says so beside the rows read so far. A reply cut short before
// its headers ended, or without a column count, leaves no empty header or
// row beside it: the grid is empty.
TEST_F(RenderTest, AnUnreadableGridReplySaysSoBesideNoEmptyRow) {
    const QByteArray good = MakeTextCellGridReply(3);
    // Returns a copy of the good reply with one substring replaced. The good reply itself stays
    // unchanged for the other cases.
    const auto changed = [&good](const char* from, const char* to) {
        return QByteArray(good).replace(from, to);
    };
    // Keeps the good reply up to and including the first occurrence of `text`. For "</num-cols>"
    // it ends right after that tag.
    const auto cutAfter = [&good](const char* text) {
        return good.left(good.indexOf(text) + qstrlen(text));
    };
    // With kNoGrid the expected row count is 0, since GetRowCount() is compared with dataRows + 1
    // (the data rows plus one header row).
    constexpr int kNoGrid = -1;
    const struct {
        const char* name;
        QByteArray reply;
        bool unreadable;
        int dataRows;  // under a header row, or kNoGrid
    } cases[] = {
        {"a whole reply", good, false, 3},
        {"a mismatched end tag", changed("</data>", "</dat>"), true, 3},
        {"cut in the middle, inside the headers", good.left(good.size() / 2), true, kNoGrid},
        {"HTML", "<html><body><p>Internal error<br></p></body></html>", true, kNoGrid},
        {"an undefined entity", changed("<c>node-0.example.net</c>", "<c>&nbsp;</c>"), true, 0},
        {"invalid UTF-8", changed("node-1.example.net", "node-\xff\xfe.example.net"), true, 1},
        {"two roots", good + "<grid/>", true, 3},
        {"an empty body", {}, true, kNoGrid},
        {"no column count", changed("<num-cols>20</num-cols>", ""), true, kNoGrid},
        {"cut after the column count", cutAfter("</num-cols>"), true, kNoGrid},
        {"cut inside the headers", cutAfter("<col><colname>field5"), true, kNoGrid},
        {"a mismatched tag in the headers", changed("</colhead>", "</colhed>"), true, kNoGrid},
        {"an undefined entity in a heading", changed("Field 3", "Field &bogus;"), true, kNoGrid},
        {"cut inside the first cell", cutAfter("<r><c>nod"), true, 0},
    };
    CMyGrid* grid = frame->GetGrid();
    const auto pane = [&](int indicator) {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(indicator));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script("/cmi/Services", "Action=G", FakeVelnixServer::Reply::Xml(c.reply));
        app->SetCancelFlag(0);
        // The spy is made before ShowCurl, so an end that comes at once is still counted.
        QSignalSpy ended(grid, &CMyGrid::LoadEnded);
        ASSERT_EQ(frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G")), 1);
        ASSERT_TRUE(waitInEventLoop([&] { return ended.count() > 0; }, 30000));
        // The pane of indicator 32812 reads "Reply unreadable" exactly when the case is
        // unreadable, and not for the whole reply.
        EXPECT_EQ(pane(32812) == u"Reply unreadable", c.unreadable) << pane(32812).toStdString();
        EXPECT_EQ(grid->GetRowCount(), c.dataRows + 1);
        // Whenever a grid is expected, no heading in the header row may be empty.
        for (int col = 0; c.dataRows != kNoGrid && col < grid->GetColumnCount(); ++col) {
            EXPECT_FALSE(grid->GetItemText(0, col).isEmpty()) << "an empty heading, column " << col;
        }
        // No grid gives an empty pane, no rows gives "No Rows", and otherwise "Rows: n". For
        // example, the mismatched end tag keeps 3 rows and so expects "Rows: 3".
        const QString rows = c.dataRows == kNoGrid ? QString()
                             : c.dataRows == 0     ? QStringLiteral("No Rows")
                                                   : QStringLiteral("Rows: %1").arg(c.dataRows);
        EXPECT_EQ(pane(32811), rows);
    }
}

TEST_F(RenderTest, RefreshKeepsTheSelectedRows) {
    server.Script("/cmi/Services", "Action=G",
                  FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(5)));
    CMyItem& r = record(item);
    r.PanelParts = kPanelGrid;
    r.Parts.Add(QStringLiteral("grid:/cmi/Services?Action=G"), QStringLiteral(" "));
    app->Tree().SelectItem(item, true);
    CMyGrid* grid = frame->GetGrid();
    const auto loaded = [&] {
        return waitInEventLoop([&] {
            return grid->isVisible() && !grid->IsLoadRunning() && !grid->IsReading() &&
                   grid->GetRowCount() - grid->GetFixedRowCount() == 5;
        });
    };
    ASSERT_TRUE(loaded());
    // The third data row, counting below the fixed header rows.
    const int row = grid->GetFixedRowCount() + 2;
    grid->SetSelectedRange(row, 0, row, grid->GetColumnCount() - 1, true);
    // The row's first-column text is its key. After the reload the selection is checked against
    // this key.
    const QString key = grid->GetItemText(row, 0);
    server.ClearRequests();
    // Command 32769 returns true, and a new request to the server shows that a reload went out,
    // not a mere repaint.
    EXPECT_TRUE(frame->OnCommand(32769));
    ASSERT_TRUE(waitInEventLoop([&] { return !server.Requests().empty(); }));
    // loaded() waits for five rows again, so the checks below see the reloaded grid.
    ASSERT_TRUE(loaded());
    EXPECT_EQ(grid->GetSelectedRowCount(), 1);
    const CCellRange selected = grid->GetSelectedCellRange();
    ASSERT_GE(selected.minRow, 0);
    // The reloaded grid selects one row, the one whose key matches, wherever that row now stands.
    EXPECT_EQ(grid->GetItemText(selected.minRow, 0), key) << "the same row, found by its key";
}

TEST_F(RenderTest, ALogoutKeepsTheMainGridHidden) {
    // The call works on the site object directly, and the grid reports the hold.
    MySystemSite().KeepMainGridHidden();
    EXPECT_TRUE(frame->GetGrid()->GetHoldHidden());
}

TEST_F(RenderTest, AGridAnswered401LogsTheServerOut) {
    // The server accepts only these credentials. The system below uses a wrong password and is
    // marked logged in, so no login is tried first.
    server.RequireBasicAuth("ops", "secret");
    server.Script("/cmi/Services", "Action=G",
                  FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(3)));
    auto* system = dynamic_cast<CMySystem*>(app->Tree().GetSystem(serverItem));
    ASSERT_NE(system, nullptr);
    system->User = QStringLiteral("ops");
    system->Password = QStringLiteral("wrong");
    system->LoggedIn = true;
    // The grid's request is handed over before the server answers its
    // probe: the 401 logs the server out a moment later.
    frame->ShowCurl(QStringLiteral("grid:/cmi/Services?Action=G"));
    // The grid's 401 reply turns the system's login off and marks it expired.
    EXPECT_TRUE(waitInEventLoop([&] { return !system->LoggedIn; }));
    EXPECT_TRUE(system->LoginExpired);
    const int userPane = CStatusBar::PaneOfIndicator(CStatusBar::kUserPane);
    // The user pane follows the logout, reading "Not Logged In".
    EXPECT_TRUE(waitInEventLoop([&] {
        return frame->StatusPanes().PaneText(userPane) == QStringLiteral("Not Logged In");
    })) << frame->StatusPanes().PaneText(userPane).toStdString();
}

TEST_F(RenderTest, ActionsGoToTheDispatcherUndecorated) {
    // The attribute asks for date and time parameters on URLs. The check below shows that an
    // action locator does not get them.
    record(item).Attributes.Add(QStringLiteral("client-datetime-info"), QStringLiteral("1"));
    // Two browser parts give the item a tab strip, which is why the tabs row shows and no content
    // row does.
    record(item).Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/a"), QStringLiteral("A"));
    record(item).Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/b"), QStringLiteral("B"));
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("curl:x")), 1);
    EXPECT_EQ(services->dispatched, QStringList{QStringLiteral("curl:x")})
        << "an action is no URL: no date and time parameters";
    EXPECT_TRUE(rowShown(CMainFrame::kTabsRow));
    for (int row : {CMainFrame::kMyViewRow, CMainFrame::kEditorRow, CMainFrame::kBrowserRow}) {
        EXPECT_FALSE(rowShown(row)) << row;
    }
}

TEST_F(RenderTest, MalformedOrCancelledLocatorsAreRefused) {
    // An unknown scheme is refused with 0 and one error box that quotes the locator.
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("foo:bar")), 0);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error: CMO has malformed curl: foo:bar"));
    EXPECT_EQ(boxes[0].type, kPopupError);

    boxes.clear();
    // With the cancel flag set, even a valid locator is refused with 0, with no box, no request
    // and no view row.
    app->SetCancelFlag(1);
    server.ClearRequests();
    EXPECT_EQ(frame->ShowCurl(QStringLiteral("list:/cmi/t")), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(rowShown(CMainFrame::kMyViewRow));
}

TEST_F(RenderTest, ItemsShowWhatTheirPartsName) {
    CMyTree& tree = app->Tree();
    // Each case prepares a fresh item's record before it is selected, and then checks what the
    // selection shows.
    struct Case {
        const char* what;
        std::function<void(CMyItem&)> prepare;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"mask 0 shows the folder list",
         [&](CMyItem& r) { tree.AddFolderItem(item, QStringLiteral("Child")), r.PanelParts = 0; },
         [&] {
             EXPECT_TRUE(rowShown(CMainFrame::kMyViewRow));
             EXPECT_TRUE(frame->GetMyView()->IsListShown());
             EXPECT_EQ(frame->GetFolderList()->RowCount(), 1);
         }},
        {"one tab: the strip is rendered, its row hidden",
         [&](CMyItem& r) {
             r.PanelParts = kPanelBrowser;
             r.Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/one"), QStringLiteral("One"));
         },
         [&] {
             // A single tab still builds the strip, with one tab, but its row stays hidden, and
             // the browser row shows the tab's page.
             EXPECT_FALSE(rowShown(CMainFrame::kTabsRow));
             ASSERT_NE(frame->GetDialogView()->Tabs(), nullptr);
             EXPECT_EQ(frame->GetDialogView()->Tabs()->TabCount(), 1);
             EXPECT_TRUE(rowShown(CMainFrame::kBrowserRow));
         }},
        {"the editor part keeps the editor row, empty",
         [&](CMyItem& r) {
             r.PanelParts = kPanelSecond;
             // Text left in the editor must be cleared when the editor part is shown.
             frame->GetEditor()->setPlainText(QStringLiteral("left over"));
         },
         [&] {
             EXPECT_TRUE(rowShown(CMainFrame::kEditorRow));
             EXPECT_TRUE(frame->GetEditor()->toPlainText().isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh item per case keeps parts and masks from one case out of the next.
        QTreeWidgetItem* fresh = tree.AddFolderItem(serverItem, QStringLiteral("Fresh"));
        // `item` is reassigned before prepare runs, so the first case's child goes under the fresh
        // item.
        item = fresh;
        c.prepare(record(fresh));
        tree.SelectItem(fresh, true);
        c.check();
    }
}

TEST_F(RenderTest, ADirectoryEntryShowsItsUrlAsAGrid) {
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* folder = tree.AddFolderItem(serverItem, QStringLiteral("etc"));
    // A directory item with a tree URL is shown in the view row. Its full locator is stored in the
    // history and in the preferences.
    record(folder).ItemType = kKindDirectory;
    record(folder).TreeURL = QStringLiteral("/cmi/Files?dir=/etc");
    tree.AddFolderItem(folder, QStringLiteral("passwd"));
    tree.SelectItem(folder, true);
    EXPECT_TRUE(rowShown(CMainFrame::kMyViewRow));
    // The history entry at HistoryCount() and the CurrentCurl preference both hold the folder's
    // full locator.
    EXPECT_EQ(app->History().LocatorAt(app->History().HistoryCount()), tree.GetFullCurl(folder));
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("CurrentCurl")), tree.GetFullCurl(folder));
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("CurrentServer")),
              QStringLiteral("127.0.0.1:%1").arg(server.Port()));
}

TEST_F(RenderTest, NothingSelectedLeavesOnlyTheEmptyEditor) {
    // setCurrentItem(nullptr) clears the selection without a render, so ConstructRHS is called by
    // hand below.
    app->Tree().GetTreeCtrl()->setCurrentItem(nullptr);
    frame->GetEditor()->setPlainText(QStringLiteral("left over"));
    // With no selection ConstructRHS still succeeds. It shows only the editor row, emptied.
    EXPECT_EQ(frame->ConstructRHS(), 1);
    EXPECT_TRUE(rowShown(CMainFrame::kEditorRow));
    for (int row : {CMainFrame::kTabsRow, CMainFrame::kMyViewRow, CMainFrame::kBrowserRow}) {
        EXPECT_FALSE(rowShown(row)) << row;
    }
    EXPECT_TRUE(frame->GetEditor()->toPlainText().isEmpty());
}

TEST_F(RenderTest, RendersFromAWorkerGiveTheUiThreadsAnswer) {
    CMyView* view = frame->GetMyView();
    const QString locator = base() + QStringLiteral("/cmi/j");
    // No factory was registered for panel code 4242, so Render fails. It fails in the same way
    // when called from a worker.
    view->SetRequest(CMyView::kShowPanel, 4242, kKindFolder);
    EXPECT_EQ(onWorker([&] { return view->Render(locator, item); }), 0)
        << "a panel code nothing makes fails on the worker too";
    // Code 5621 has a factory. Rendered from a worker it returns 1, and the job chooser exists
    // afterwards.
    view->SetRequest(CMyView::kShowPanel, 5621, kKindFolder);
    EXPECT_EQ(onWorker([&] { return view->Render(locator, item); }), 1);
    EXPECT_NE(view->GetJobChooser(), nullptr);

    CDialogView* tabsView = frame->GetDialogView();
    // Render(1234) on the tab view returns 0 and raises a single box with the text shown.
    EXPECT_EQ(onWorker([&] { return tabsView->Render(1234); }), 0);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, QStringLiteral("BUG in CDialogView::Render() logic."));
}

// An action script that shows a grid and then sleeps: the grid loads while
// the script sleeps, also when the script runs again after an abort ended
// the last run's sleep (the fresh worker may get the ended one's thread id),
// and the UI thread that waits for the script stays idle meanwhile. An abort
// ends each sleep, at the latest after ten seconds.
TEST_F(RenderTest, AGridShownByAScriptLoadsWhileTheScriptSleeps) {
    server.Script("/cmi/Services", "Action=G",
                  FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(3)));
    KPROPS script(100, 10);
    // The script's first line shows the grid and its second line sleeps. The grid must load while
    // the second line runs.
    script.Add(QStringLiteral("line:1"), QStringLiteral("grid:/cmi/Services?Action=G"));
    script.Add(QStringLiteral("line:2"), QStringLiteral("sleep=400"));
    services->passesThrough = true;
    CMyGrid* grid = frame->GetGrid();
    // CLOCK_THREAD_CPUTIME_ID measures the calling thread. The watch timer calls it on the UI
    // thread, so it gives that thread's CPU time.
    const auto uiCpuTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    // After the grid has loaded, the UI thread's CPU time is watched for one second before the
    // sleep is aborted.
    constexpr std::chrono::milliseconds kIdleWindow{1000};
    for (const char* run : {"first run", "run after an abort"}) {
        SCOPED_TRACE(run);
        // ResetGrid empties the grid, so in the second run the three rows must come from a fresh
        // load.
        grid->ResetGrid();
        server.ClearRequests();
        QElapsedTimer sinceStart;
        sinceStart.start();
        bool loadedWhileSleeping = false;
        std::optional<std::chrono::nanoseconds> cpuAtLoad;
        qint64 msAtLoad = 0;
        std::chrono::nanoseconds cpuWhileSleeping{};
        QTimer watch;
        // Every 50 ms the watch looks whether the load has finished while the worker still sleeps.
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The first tick that finds three rows, the load over and the worker busy records the
            // CPU time and the elapsed time. cpuAtLoad keeps it from being recorded twice.
            if (!cpuAtLoad && app->Actions().IsWorkerBusy() && !grid->IsLoadRunning() &&
                !grid->IsReading() && grid->GetRowCount() - grid->GetFixedRowCount() == 3) {
                loadedWhileSleeping = true;
                cpuAtLoad = uiCpuTime();
                msAtLoad = sinceStart.elapsed();
            }
            const bool idleWindowOver =
                cpuAtLoad && sinceStart.elapsed() - msAtLoad >= kIdleWindow.count();
            // The watch ends after the idle window or after 10 s without a load. Abort then ends
            // the sleep, so RunActions returns.
            if (idleWindowOver || sinceStart.elapsed() >= 10000) {
                watch.stop();
                if (cpuAtLoad) {
                    // The UI thread's CPU time used during the idle window.
                    cpuWhileSleeping = uiCpuTime() - *cpuAtLoad;
                }
                app->Actions().Abort();
            }
        });
        watch.start();

        // RunActions returns only when the script has ended. The watch timer keeps running on the
        // UI thread meanwhile.
        app->Runner().RunActions(script, u'S');

        EXPECT_TRUE(loadedWhileSleeping)
            << "grid requests: " << fakelogin::RequestsOf(server, "Action=G").size()
            << ", rows: " << grid->GetRowCount();
        // A sanitizer checks each access of the resting UI thread's timers
        // and repaints: its CPU time there is no measure of a spin.
        if (!kSanitizedBuild) {
            // Less than 250 ms of CPU in the 1000 ms window counts as idle.
            EXPECT_LT(cpuWhileSleeping, kIdleWindow / 4) << "the sleeping script's UI thread spins";
        }
        // Each run, abort included, must end within the scaled bound of 20 s.
        EXPECT_LT(sinceStart.elapsed(), scaledWait(20000));
    }
}

// ---- the tab strip ----

TEST(TabPrefKey, ComesFromPrefKeyMenuOrId) {
    // A pref-key attribute wins, and the value "none" gives no key. Without it a menu name
    // "nodes.menu" gives "tab:nodes", and without a menu the id "7" gives "tab:7". With none of
    // them there is no key.
    const struct {
        const char16_t* prefKey;
        const char16_t* menu;
        const char16_t* id;
        const char16_t* key;
    } cases[] = {
        {u"", u"nodes.menu", u"7", u"tab:nodes"},
        {u"mine", u"nodes", u"7", u"mine"},
        {u"none", u"nodes", u"7", u""},
        {u"", u"", u"7", u"tab:7"},
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        CMyItem record;
        // An empty pref key leaves the attribute absent rather than set to an empty value.
        if (*c.prefKey != 0) {
            record.Attributes.Add(QStringLiteral("pref-key"), QString::fromUtf16(c.prefKey));
        }
        record.SetMenuName(QString::fromUtf16(c.menu));
        record.ID = QString::fromUtf16(c.id);
        EXPECT_EQ(CTabs::PrefKeyOf(record), QString::fromUtf16(c.key));
    }
}

class TabsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CMyItem& r = record(item);
        // With the ID "svc" and no menu or pref-key, the tab preference key is "tab:svc" by the
        // rules tested above.
        r.ID = QStringLiteral("svc");
        r.PanelParts = kPanelBrowser;
        r.Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/one"), QStringLiteral("One"));
        r.Parts.Add(QStringLiteral("browser:http://127.0.0.1:1/two"), QStringLiteral("2"));
        // The third part is an action, so selecting its tab dispatches "curl:third" and shows no
        // page.
        r.Parts.Add(QStringLiteral("curl:third"), QStringLiteral("Third"));
    }
    CTabs* tabs() { return frame->GetDialogView()->Tabs(); }
};

TEST_F(TabsTest, RemembersTheTabPerItemAndFallsBackToTheFirst) {
    // A remembered tab 5 exceeds the three tabs, so the strip falls back to the first tab, index
    // 0.
    app->Prefs().SetUInt(QStringLiteral("tab:svc"), 5);
    app->Tree().SelectItem(item, true);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_TRUE(rowShown(CMainFrame::kTabsRow));
    EXPECT_EQ(tabs()->TabBar()->currentIndex(), 0) << "5 of 3 tabs becomes 1";

    // SelectTab numbers tabs from 1. Tab 3 is index 2, and it is stored both in the preference and
    // in the item's SelectedTab.
    EXPECT_EQ(tabs()->SelectTab(3), 1);
    EXPECT_EQ(services->dispatched, QStringList{QStringLiteral("curl:third")});
    EXPECT_EQ(app->Prefs().GetInt(QStringLiteral("tab:svc"), 0), 3);
    EXPECT_EQ(record(item).SelectedTab, 3);

    // Selecting the item again restores tab 3, which the tab bar shows as index 2.
    app->Tree().SelectItem(item, true);
    EXPECT_EQ(tabs()->TabBar()->currentIndex(), 2) << "the remembered tab comes back";
}

TEST_F(TabsTest, LabelsWinOverNumbers) {
    app->Tree().SelectItem(item, true);
    ASSERT_NE(tabs(), nullptr);
    // The label "2" matches the second tab's label, so the label wins over the number 2, which
    // would also be the second tab.
    EXPECT_EQ(tabs()->SelectTabByLabel(QStringLiteral("2")), 1);
    EXPECT_EQ(tabs()->TabBar()->currentIndex(), 1) << "the tab labelled 2 is the second";
    // No tab is labelled "3", so it is read as a number: the third tab, index 2.
    EXPECT_EQ(tabs()->SelectTabByLabel(QStringLiteral("3")), 1);
    EXPECT_EQ(tabs()->TabBar()->currentIndex(), 2);
    // Tab 4 does not exist and "Nope" is neither a label nor a number, so both return 0 and the
    // current tab stays.
    EXPECT_EQ(tabs()->SelectTabByLabel(QStringLiteral("4")), 0);
    EXPECT_EQ(tabs()->SelectTabByLabel(QStringLiteral("Nope")), 0);
    EXPECT_EQ(tabs()->TabBar()->currentIndex(), 2);
}

TEST_F(TabsTest, AStripWhoseItemIsNoLongerSelectedSelectsNothing) {
    app->Tree().SelectItem(item, true);
    // The QPointer would read null if the strip were destroyed. The checks below call it while it
    // still exists.
    QPointer<CTabs> strip = tabs();
    ASSERT_NE(strip, nullptr);
    // Another item becomes the selection without a render of the strip.
    app->Tree().GetTreeCtrl()->setCurrentItem(serverItem);
    services->dispatched.clear();
    // The strip's item is no longer current, so selecting a tab returns 0 and dispatches nothing.
    EXPECT_EQ(strip->SelectTab(3), 0);
    EXPECT_TRUE(services->dispatched.isEmpty());
    app->Tree().GetTreeCtrl()->setCurrentItem(item);
    // With the strip's item deleted, selecting a tab still returns 0.
    app->Tree().DeleteItem(item);
    EXPECT_EQ(strip->SelectTab(3), 0) << "its item is gone";
}

TEST_F(TabsTest, AUsersTabChoiceClearsTheCancelFlagOfAnEarlierError) {
    app->Tree().SelectItem(item, true);
    ASSERT_NE(tabs(), nullptr);
    app->SetCancelFlag(1);
    QTabBar* bar = tabs()->TabBar();
    // A click at the centre of the third tab's rectangle chooses it as a user would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    // The user's choice clears the cancel flag, so the action runs despite the earlier error.
    EXPECT_EQ(app->CancelFlag(), 0);
    EXPECT_EQ(services->dispatched, QStringList{QStringLiteral("curl:third")});
}

// ---- the folder list ----

TEST(FolderColumns, FullPathStaysUsableOnNarrowLists) {
    const struct {
        int width;
        int fullPath;
    } cases[] = {{1000, 200}, {800, 200}, {600, 115}, {457, 60}, {400, 60}, {100, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(FullPathColumnWidth(c.width), c.fullPath) << c.width;
    }
}

TEST_F(RenderTest, FolderListDetailsAndCopy) {
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* folder = tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Net"));
    CMySystem https;
    https.Host = QStringLiteral("127.0.0.1");
    https.WebPort = 8443;
    https.Protocol = QStringLiteral("https");
    tree.AddSystemItem(folder, QStringLiteral("A"), https);
    tree.AddSystemItem(folder, QStringLiteral("B"), https);
    tree.SelectItem(folder, true);
    CFolderList* list = frame->GetFolderList();
    ASSERT_TRUE(frame->GetMyView()->IsListShown());
    ASSERT_EQ(list->RowCount(), 2);
    // Column 1 of a server row shows "host:port (protocol)".
    EXPECT_EQ(list->Model().index(0, 1).data().toString(),
              QStringLiteral("127.0.0.1:8443 (https)"));
    EXPECT_EQ(list->Model().headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Server Type"));

    // Column widths depend on the kind of the folder and on the list width. The values checked are
    // for a folder at 1000 and a directory at 400.
    list->SetColumns(kKindFolder, 1000);
    EXPECT_EQ(list->View()->ColumnWidth(0), 200);
    EXPECT_EQ(list->View()->ColumnWidth(4), 100);
    list->SetColumns(kKindDirectory, 400);
    EXPECT_EQ(list->View()->ColumnWidth(0), 80);
    EXPECT_EQ(list->View()->ColumnWidth(5), 60);

    // The clipboard is set first, so that an unchanged text proves nothing was copied.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    frame->GetMyView()->CopyListSelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"))
        << "nothing selected copies nothing";
    list->View()->selectAll();
    frame->GetMyView()->CopyListSelection();
    // Each selected row's label is copied, ending in CR LF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\r\nB\r\n"));
}

TEST_F(RenderTest, ActivatingARowSelectsItsItem) {
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* child = tree.AddFolderItem(item, QStringLiteral("Child"));
    tree.SelectItem(item, true);
    CFolderList* list = frame->GetFolderList();
    ASSERT_EQ(list->RowCount(), 1);
    // The view's activated signal is emitted directly, as a double click or Enter would emit it.
    Q_EMIT list->View()->activated(list->Model().index(0, 0));
    EXPECT_EQ(tree.GetSelectedItem(), child);
}

// The list shows its folder's children as the World View has them: a
// child opened or closed there changes its image here, one deleted there
// leaves the list, and a row activated then selects the item it shows now.
TEST_F(RenderTest, TheFolderListFollowsTheWorldView) {
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* folder = tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Net"));
    QTreeWidgetItem* gone = tree.AddFolderItem(folder, QStringLiteral("Gone"));
    // Passing gone as the third argument puts Child after it, so Gone is row 0 and Child is row 1.
    QTreeWidgetItem* child = tree.AddFolderItem(folder, QStringLiteral("Child"), gone);
    // The grandchild gives Child something to expand. Expanding and collapsing it changes its
    // icon.
    tree.AddFolderItem(child, QStringLiteral("Grandchild"));
    tree.SelectItem(folder, true);
    CFolderList* list = frame->GetFolderList();
    ASSERT_EQ(list->RowCount(), 2);
    const auto iconOfRow = [list](int row) {
        return list->Model().index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    // Icons are compared by cacheKey. The row must show the tree item's own current icon.
    const qint64 closed = iconOfRow(1);
    frame->GetLeftView()->expandItem(child);
    EXPECT_NE(iconOfRow(1), closed);
    EXPECT_EQ(iconOfRow(1), child->icon(0).cacheKey());
    frame->GetLeftView()->collapseItem(child);
    EXPECT_EQ(iconOfRow(1), closed);

    // Removing Gone takes its row out of the list, so row 0 is now Child, and activating it
    // selects Child.
    tree.RemoveItem(gone);
    ASSERT_EQ(list->RowCount(), 1);
    Q_EMIT list->View()->activated(list->Model().index(0, 0));
    EXPECT_EQ(tree.GetSelectedItem(), child);
}

// ---- tree replies ----

TEST_F(RenderTest, ATreeReplyGoesUnderItsItemUnlessTheTargetChanged) {
    CMyTree& tree = app->Tree();
    // The label ends in a character that takes two bytes in UTF-8, so the reply can be cut inside
    // it.
    const QString reply = QStringLiteral("<tree><item label='Ab\u00e9' tree-url='/x'/></tree>");
    const auto deliver = [&] {
        CTreeReplyWriter writer;
        EXPECT_TRUE(writer.Open());
        // The frame gets the client end before anything is written, so it reads the reply as it
        // comes.
        frame->ReadTreeReply(writer.TakeClientEnd());
        const QByteArray bytes = reply.toUtf8();
        // Cut inside the two-byte character.
        const qsizetype cut = bytes.indexOf('\xc3') + 1;
        EXPECT_TRUE(writer.Write(bytes.data(), cut));
        EXPECT_TRUE(writer.Write(bytes.data() + cut, bytes.size() - cut));
        writer.Finish();
        writer.Close();
    };
    quint16 requester = 0;
    const quint32 itemId = tree.GetMyItem(item)->GetItemId();
    // The request is tied to the folder's item id. The reply is added under that item while it is
    // still the target.
    frame->SendTreeRequest(requester, QStringLiteral("http://127.0.0.1:1/t"), {}, {}, itemId);
    deliver();
    ASSERT_TRUE(waitInEventLoop([&] { return tree.GetChildCount(item) == 1; }));
    EXPECT_EQ(tree.GetChildItem(item)->text(0), QStringLiteral("Ab\u00e9"));
    EXPECT_TRUE(tree.IsItemExpanded(item));

    QTreeWidgetItem* other = tree.AddFolderItem(serverItem, QStringLiteral("Other"));
    frame->SendTreeRequest(requester, QStringLiteral("http://127.0.0.1:1/t"), {}, {}, itemId);
    // Another item becomes current before the second reply arrives, so that reply is dropped.
    tree.GetTreeCtrl()->setCurrentItem(other);
    deliver();
    // qWait(0) lets queued events run. The 300 ms wait must then pass without children appearing
    // under the other item.
    QTest::qWait(0);
    EXPECT_FALSE(QTest::qWaitFor([&] { return tree.GetChildCount(other) > 0; }, 300))
        << "a reply for an item no longer the target is dropped";
    EXPECT_EQ(tree.GetChildCount(item), 1);
}

// ---- World View file commands ----

TEST_F(RenderTest, AWorldViewThatFailsToLoadChangesNothing) {
    CMyTree& tree = app->Tree();
    // The modified mark is cleared, so a failed load cannot leave it set unnoticed.
    tree.ClearModified();
    const int before = tree.GetChildCount(tree.GetRootItem());
    // The root element is never closed, so the load fails.
    const QString bad = writeFile(QStringLiteral("bad.zwv"), "<tree><root label='W'>");
    // The failed load shows one error box and keeps the tree's children and selection as they
    // were.
    EXPECT_FALSE(frame->OpenWorldViewFile(bad));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].type, kPopupError);
    EXPECT_EQ(tree.GetChildCount(tree.GetRootItem()), before);
    EXPECT_EQ(tree.GetSelectedItem(), item);

    const QString good = writeFile(
        QStringLiteral("good.zwv"),
        "<tree><root label='World View'><folder label='Lab'><system label='Alpha' "
        "server-type='.' hostname='alpha' web-port='8080' protocol='http'/></folder></root>"
        "</tree>");
    // The earlier error box does not block the next load. The good file replaces the tree and
    // selects the root.
    EXPECT_TRUE(frame->OpenWorldViewFile(good)) << "the error box before stops no new load";
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
    EXPECT_EQ(tree.GetChildItem(tree.GetRootItem())->text(0), QStringLiteral("Lab"));
}

// File > Open's fill may end inside a box shown while it reads: its
// refusal is settled there, before an open run in that box, which goes in
// and stays. The box of the refusal came once the box had closed, after the
// other open; a file read again whole was then filled over it.
TEST_F(RenderTest, AnOpenRefusedInsideABoxGivesWayToTheOneOpenedThere) {
    CMyTree& tree = app->Tree();
    const QString other = writeFile(QStringLiteral("other.zwv"),
                                    "<tree><root label='World View'><folder label='Other'/>"
                                    "</root></tree>");
    // This file declares ISO-8859-1 and holds a non-ASCII byte in its folder label.
    const QString latin1 =
        writeFile(QStringLiteral("latin1.zwv"),
                  "<?xml version='1.0' encoding='ISO-8859-1'?><tree><root label='World View'>"
                  "<folder label='M\xFCnster'/></root></tree>");
    // The damaged text never closes its root element, so a load of it is refused.
    const QByteArray damaged = "<tree>\n  <root label='World View'>\n  </tree>\n";
    const QString held = QStringLiteral("A World View goes in.");
    const struct {
        const char* name;
        // A pipe is read once: its refusal is for good.
        bool pipe;
    } cases[] = {{"a file read again whole", false}, {"a pipe refused for good", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a small World View that was opened successfully.
        ASSERT_TRUE(frame->OpenWorldViewFile(
            writeFile(QStringLiteral("shown.zwv"), "<tree><root label='World View'/></tree>")));
        int ends[2] = {-1, -1};
        QString opened = latin1;
        if (c.pipe) {
            // The damaged text is written into a pipe whose write end is then closed. Its read end
            // is opened through /proc/self/fd, so it can be read only once.
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::write(ends[1], damaged.constData(), static_cast<size_t>(damaged.size())),
                      damaged.size());
            ::close(ends[1]);
            opened = QStringLiteral("/proc/self/fd/%1").arg(ends[0]);
        }
        QStringList shown;
        std::optional<QStringList> shownBeforeOther;
        // Boxes other than the held one are recorded and answered. The held box waits for the fill
        // to end, records what was shown so far, and opens the other World View inside its own
        // loop.
        app->Popups().SetPresenter([&](QWidget*, const QString&, const QString& text, int) {
            if (text != held) {
                shown << text;
                return 1;
            }
            // The fill ends in this box's loop, and another World View is
            // opened there.
            EXPECT_TRUE(waitInEventLoop([&] { return !tree.IsFilling(); }, 60000));
            shownBeforeOther = shown;
            EXPECT_TRUE(frame->OpenWorldViewFile(other));
            return 1;
        });
        QTimer showHeld;
        showHeld.setInterval(0);
        // The zero-interval timer shows the held box on the first tick that finds the tree
        // filling, which puts the box inside the open below.
        QObject::connect(&showHeld, &QTimer::timeout, [&] {
            if (tree.IsFilling()) {
                showHeld.stop();
                app->Popups().PopupMessage(held, kPopupInformation);
            }
        });
        showHeld.start();
        // The open of the file or pipe returns false, because another World View was opened while
        // its box was up.
        EXPECT_FALSE(frame->OpenWorldViewFile(opened));
        if (c.pipe) {
            ::close(ends[0]);
        }
        ASSERT_TRUE(shownBeforeOther.has_value());
        // The other World View stays loaded and is remembered as the ZWV preference.
        EXPECT_EQ(tree.GetChildItem(tree.GetRootItem())->text(0), QStringLiteral("Other"));
        EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), other);
        // Before the other open, the pipe case has shown one box, its refusal, and the file case
        // none.
        EXPECT_EQ(shownBeforeOther->size(), c.pipe ? 1 : 0)
            << shownBeforeOther->join(u'|').toStdString();
        // No box may come after the other open.
        EXPECT_EQ(shown, *shownBeforeOther) << "a box came after the other open";
        // The presenter captured this iteration's locals by reference, so it is replaced before
        // they go out of scope.
        app->Popups().SetPresenter([](QWidget*, const QString&, const QString&, int) { return 1; });
    }
}

TEST_F(RenderTest, NewWorldViewAsksFirstAndCancelKeepsEverything) {
    CMyTree& tree = app->Tree();
    // The modified mark makes a new World View ask whether to save first.
    tree.SetModified();
    boxAnswer = kAnswerCancel;
    frame->NewWorldView();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Would you like to save your changes?"));
    // Cancel leaves the one server item under the root.
    EXPECT_EQ(tree.GetChildCount(tree.GetRootItem()), 1) << "Cancel keeps the World View";
    EXPECT_FALSE(frame->NewWorldViewUnsaved());

    boxAnswer = kAnswerNo;
    // Answering No discards the changes. The new World View holds one "New Server" item and counts
    // as unsaved and modified.
    frame->NewWorldView();
    ASSERT_EQ(tree.GetChildCount(tree.GetRootItem()), 1) << "only the one new server";
    EXPECT_EQ(tree.GetChildItem(tree.GetRootItem())->text(0), QStringLiteral("New Server"));
    EXPECT_TRUE(frame->NewWorldViewUnsaved());
    EXPECT_TRUE(tree.IsModified());
}

}  // namespace
