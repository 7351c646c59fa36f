// A data grid whose server sends it slowly, in the running program with the
// real pointer: the rows sent so far and the job's bar show while the rest
// is still to come, and Stop, clicked, ends the load and the bar and tells
// the server once to stop the work behind the reply, whichever way the
// reply named that work, keeping every row it showed; a load started at
// once shows all its rows. A load that trickles to its end, after a stopped
// one or not, keeps the grid painted on the screen throughout, where the
// user scrolled it.

#include "app/appfixture.h"
#include "dialogs/progressbar.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "grid/mygrid.h"
#include "server/mysystem.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/gridreplies.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

using Reply = FakeVelnixServer::Reply;

constexpr int kTrickledRows = 60;

// A reply of kTrickledRows rows whose root names the server's request
// 4711, and the request the console must send once when the load is
// stopped.
struct StoppedReply {
    const char* name;
    // The server's own words about itself ("win32" keeps a list of its
    // requests in the console).
    QByteArray serverInfo;
    // Put at the start of the grid, before its properties.
    QByteArray jobTags;
    // The action of the stopping request, and its whole query or body.
    QByteArray stopAction;
    QByteArray stopRequest;
};

void PrintTo(const StoppedReply& reply, std::ostream* out) {
    *out << reply.name;
}

const StoppedReply kStoppedReplies[] = {
    {"AJobWithItsOwnCancel", "linux",
     "<pbar-start title=\"Job\" action=\"Counting\" estimate=\"10\"/>"
     "<pbar-cancel-info url=\"/cmi/Services?Action=KillJob&amp;JobID=77\"/>"
     "<pbar-update delta=\"3\"/>",
     "Action=KillJob", "Action=KillJob&JobID=77"},
    {"AJobCancelledByItsRequest", "linux",
     "<pbar-start title=\"Job\" action=\"Counting\" estimate=\"10\"/><pbar-update delta=\"3\"/>",
     fakelogin::kCancelQuery, "Action=CancelRequest&RequestID=4711"},
    {"ARequestTheServerListsWithNoJob", "Velnix on win32", "", fakelogin::kCancelQuery,
     "Action=CancelRequest&RequestID=4711"},
    {"ARequestWithNoJob", "linux", "", fakelogin::kCancelQuery,
     "Action=CancelRequest&RequestID=4711"},
};

// The item "Job", whose reply sends its first half at once and the rest
// when the test releases it; the item "Again" gets the same reply whole.
class TricklingGridProgramTest : public RunningProgramTest,
                                 public ::testing::WithParamInterface<StoppedReply> {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.serverInfo = GetParam().serverInfo;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Job' main-grid-url='/cmi/Services?Action=J'/>"
            "<item label='Again' main-grid-url='/cmi/Services?Action=J&amp;again=1'/>");
        fakelogin::ScriptLoggingIn(server, login);
        QByteArray reply = MakeTextCellGridReply(kTrickledRows);
        reply.insert(reply.indexOf('>', reply.indexOf("<grid ")) + 1, GetParam().jobTags);
        Reply held;
        const qsizetype half = reply.indexOf("<r>", reply.size() / 2);
        held.chunks = {reply.left(half), reply.mid(half)};
        held.holdChunks = true;
        held.header("Content-Type", "text/xml");
        server.Script(FakeVelnixServer::kServicesPath, "Action=J", held);
        // A request of its own, which the server hears of as its reply ends.
        server.Script(FakeVelnixServer::kServicesPath, "Action=J&again=1",
                      Reply::Xml(QByteArray(reply).replace("pid=\"4711\"", "pid=\"4712\"")));
        server.Script(FakeVelnixServer::kServicesPath, "Action=J&checkconnection=1",
                      Reply::Xml({}));
        server.Script(FakeVelnixServer::kServicesPath, "Action=KillJob", Reply::Xml({}));
        writeLabWorldView(server.Port());

        startLoggedInToAlpha();
    }

    void TearDown() override {
        server.ReleaseChunks(1);
        RunningProgramTest::TearDown();
    }

    // The requests that would stop the work of the item "Job" on the server.
    std::vector<FakeVelnixServer::Request> stopRequests() const {
        auto found = fakelogin::RequestsOf(server, "Action=KillJob");
        for (const auto& cancel : fakelogin::RequestsOf(server, fakelogin::kCancelQuery)) {
            if ((cancel.query + cancel.body).contains("RequestID=4711")) {
                found.push_back(cancel);
            }
        }
        return found;
    }

    FakeVelnixServer server;
};

TEST_P(TricklingGridProgramTest, TheRowsSentSoFarShowAndStopEndsTheLoadAndTheServersWork) {
    if (IsSkipped()) {
        return;
    }
    const StoppedReply& reply = GetParam();
    const bool job = !reply.jobTags.isEmpty();
    CMyGrid* grid = frame->GetGrid();
    const auto rowsShown = [grid] { return grid->GetRowCount() - grid->GetFixedRowCount(); };
    const auto barShown = [&] { return frame->StatusPanes().ProgressControl() != nullptr; };
    QTreeWidgetItem* item = app->Tree().FindItemByName(QStringLiteral("Job"), alpha);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(clickAt(centreOfItem(item)));
    ASSERT_TRUE(waitInEventLoop(
        [&] { return grid->isVisible() && rowsShown() > 0 && (barShown() || !job); }, 30000))
        << "what was sent so far waits for the end of the reply: " << rowsShown() << " rows, "
        << (barShown() ? "a bar" : "no bar") << (grid->isVisible() ? "" : ", the grid hidden");
    EXPECT_LT(rowsShown(), kTrickledRows);
    EXPECT_TRUE(grid->IsLoadRunning() || grid->IsReading());
    EXPECT_TRUE(stopRequests().empty()) << "the server was told to stop before Stop";

    QAction* stop = frame->Commands().Action(32782);
    ASSERT_TRUE(waitInEventLoop([stop] { return stop->isEnabled(); }, 5000));
    QWidget* button = frame->NavigationBar().widgetForAction(stop);
    ASSERT_NE(button, nullptr);
    QTreeWidgetItem* again = app->Tree().FindItemByName(QStringLiteral("Again"), alpha);
    ASSERT_NE(again, nullptr);
    const QPoint againAt = centreOfItem(again);
    // The next item is clicked at once, while Stop still works: its load
    // owes nothing to the stopped one.
    ASSERT_TRUE(clickAt(button->mapToGlobal(button->rect().center())));
    ASSERT_TRUE(clickAt(againAt));

    EXPECT_TRUE(waitInEventLoop(
        [&] {
            return app->Tree().GetSelectedItem() == again && !grid->IsLoadRunning() &&
                   !grid->IsReading() && !frame->RowCounterRunning() &&
                   rowsShown() == kTrickledRows;
        },
        30000))
        << "the load after a stopped one shows " << rowsShown() << " rows";
    app->ProgressBar()->WaitForKill();
    ASSERT_TRUE(waitInEventLoop([&] { return !stopRequests().empty(); }, 10000))
        << "Stop left the server's work running";
    const auto stops = stopRequests();
    ASSERT_EQ(stops.size(), 1U);
    const FakeVelnixServer::Request& sent = stops[0];
    EXPECT_EQ(sent.query.isEmpty() ? sent.body : sent.query, reply.stopRequest);
    EXPECT_FALSE(barShown()) << "a job's bar stays up";
}

INSTANTIATE_TEST_SUITE_P(Replies, TricklingGridProgramTest, ::testing::ValuesIn(kStoppedReplies),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr int kRowsPerChunk = 5;

// Pixels of a screen area dark enough to be text: darker than any
// background or line the grid paints.
bool showsText(const QImage& shot, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 96) {
                return true;
            }
        }
    }
    return false;
}

// What the X server shows of the grid. Watched, the screen is looked at
// after every update of the window has been painted and sent to the X
// server, inside an event loop the program runs for itself too (a progress
// step's pump): a frame whose header or rows show no text is a blank one.
class PaintedGridWatch : public QObject {
public:
    explicit PaintedGridWatch(const CMyGrid& grid) : m_grid(grid) {}
    ~PaintedGridWatch() override { Stop(); }
    // Whether the screen shows the header and rows now.
    bool ShowsGrid() const { return painted(shot()); }
    void Start() { m_grid.window()->installEventFilter(this); }
    void Stop() { m_grid.window()->removeEventFilter(this); }
    int BlankFrames() const { return m_blankFrames; }
    // The first blank frame, kept beside the test binary.
    QString BlankFramePath() const { return m_blankPath; }

protected:
    bool eventFilter(QObject* window, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || m_painting) {
            return false;
        }
        m_painting = true;
        QCoreApplication::sendEvent(window, event);
        m_painting = false;
        const QImage frame = shot();
        if (!painted(frame) && m_blankFrames++ == 0) {
            m_blankPath = QCoreApplication::applicationDirPath() + "/grid-blank-frame.png";
            frame.save(m_blankPath);
        }
        return true;
    }

private:
    QImage shot() const {
        const QWidget* viewport = m_grid.viewport();
        const QPoint at = viewport->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    }
    bool painted(const QImage& frame) const {
        const int header = m_grid.GetFixedRowHeight();
        return header > 0 && showsText(frame, QRect(0, 0, frame.width(), header)) &&
               showsText(frame, QRect(0, header, frame.width(), frame.height() - header));
    }

    const CMyGrid& m_grid;
    bool m_painting = false;
    int m_blankFrames = 0;
    QString m_blankPath;
};

// The item "Trickle", whose reply of kTrickledRows rows, with a job's
// progress tags, comes kRowsPerChunk rows at a time as the test releases
// them, at most every half second while a release timer runs, and its end
// after them.
class GridToItsEndProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Trickle' main-grid-url='/cmi/Services?Action=T'/>");
        fakelogin::ScriptLoggingIn(server, login);
        QByteArray reply = MakeTextCellGridReply(kTrickledRows);
        reply.insert(reply.indexOf('>', reply.indexOf("<grid ")) + 1,
                     "<pbar-start title=\"Job\" action=\"Counting\" estimate=\"60\"/>");
        Reply trickled;
        qsizetype at = reply.indexOf("<r>");
        trickled.chunks.push_back(reply.left(at));
        for (int row = 0; row < kTrickledRows; row += kRowsPerChunk) {
            qsizetype end = at;
            for (int more = 0; more < kRowsPerChunk; ++more) {
                end = reply.indexOf("</r>", end) + 4;
            }
            trickled.chunks.push_back(reply.mid(at, end - at) + "<pbar-update delta=\"5\"/>");
            at = end;
        }
        // The job's end comes last, on its own.
        trickled.chunks.push_back(reply.mid(at).replace("</data>", "</data><pbar-done/>"));
        trickled.holdChunks = true;
        trickled.header("Content-Type", "text/xml");
        server.Script(FakeVelnixServer::kServicesPath, "Action=T", trickled);
        server.Script(FakeVelnixServer::kServicesPath, "Action=T&checkconnection=1",
                      Reply::Xml({}));
        server.Script(FakeVelnixServer::kServicesPath, fakelogin::kCancelQuery, Reply::Xml({}));
        writeLabWorldView(server.Port());
        QObject::connect(&m_release, &QTimer::timeout, [this] {
            if (m_releasesLeft != 0) {
                --m_releasesLeft;
                server.ReleaseChunks(1);
            }
        });

        startLoggedInToAlpha();
        grid = frame->GetGrid();
    }

    void TearDown() override {
        m_release.stop();
        server.ReleaseChunks(100);
        RunningProgramTest::TearDown();
    }

    // Releases a chunk every half second, `count` of them (-1: no end).
    void trickle(int count) {
        m_releasesLeft = count;
        m_release.start(500);
    }

    bool clickCommand(int command) {
        QWidget* button = frame->NavigationBar().widgetForAction(frame->Commands().Action(command));
        return button != nullptr && waitInEventLoop([button] { return button->isEnabled(); }) &&
               clickAt(button->mapToGlobal(button->rect().center()));
    }

    int rowsShown() const { return grid->GetRowCount() - grid->GetFixedRowCount(); }
    bool loadEnded() const {
        return !grid->IsLoadRunning() && !grid->IsReading() && !frame->RowCounterRunning();
    }
    QString pane(int indicator) const {
        return frame->StatusPanes().PaneText(CStatusBar::PaneOfIndicator(indicator));
    }
    std::set<std::string> keys() const {
        std::set<std::string> shown;
        for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row) {
            shown.insert(grid->GetItemText(row, 0).toStdString());
        }
        return shown;
    }

    // Opens "Trickle" with a click; its reply is on its way.
    void open() {
        QTreeWidgetItem* item = app->Tree().FindItemByName(QStringLiteral("Trickle"), alpha);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(clickAt(centreOfItem(item)));
        ASSERT_TRUE(waitInEventLoop([&] { return grid->IsReading(); }, 30000));
    }

    // The first 25 rows in and on the screen, the rest held back, then Stop
    // clicked and the load ended.
    void stopAtTwentyFiveRows() {
        trickle(5);
        ASSERT_TRUE(waitInEventLoop([&] { return rowsShown() == 25 && grid->isVisible(); }, 30000))
            << rowsShown() << " rows";
        m_release.stop();
        ASSERT_TRUE(clickCommand(32782));
        ASSERT_TRUE(waitInEventLoop([&] { return loadEnded(); }, 30000));
    }

    FakeVelnixServer server;
    CMyGrid* grid = nullptr;

private:
    QTimer m_release;
    int m_releasesLeft = 0;
};

// Stop keeps every row that arrived whole, wherever the end sort put the
// row that came last.
TEST_F(GridToItsEndProgramTest, StopKeepsEveryRowItShowed) {
    if (IsSkipped()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(stopAtTwentyFiveRows());
    std::set<std::string> arrived;
    for (int row = 0; row < 25; ++row) {
        arrived.insert(TextCellGridReplyText(row, 0).toStdString());
    }
    EXPECT_EQ(keys(), arrived);
    EXPECT_EQ(pane(32811), u"Rows: 25");
    EXPECT_EQ(pane(32812), u"STOPPED");
}

class GridPaintedToItsEndProgramTest : public GridToItsEndProgramTest,
                                       public ::testing::WithParamInterface<bool> {};

// The load runs to its end, with or without a stopped load of the same
// grid before it, opened again with Refresh: the header and rows stay on
// the screen in every frame, the last ones included, and the rows stay
// where the user scrolled them with the wheel.
TEST_P(GridPaintedToItsEndProgramTest, TheGridStaysPaintedToTheEndOfItsLoad) {
    if (IsSkipped()) {
        return;
    }
    const bool afterAStop = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    if (afterAStop) {
        ASSERT_NO_FATAL_FAILURE(stopAtTwentyFiveRows());
        ASSERT_TRUE(clickCommand(32784));
        ASSERT_TRUE(waitInEventLoop([&] { return grid->IsReading(); }, 30000));
    }
    // More rows than the pane shows, the first of them on the screen; the
    // rest wait until the user has scrolled. (Nine chunks: a stopped load's
    // server may take one release for a chunk it can no longer send.)
    trickle(9);
    PaintedGridWatch watch(*grid);
    ASSERT_TRUE(waitInEventLoop([&] { return rowsShown() >= 40 && watch.ShowsGrid(); }, 30000))
        << rowsShown() << " rows";
    const QPoint inGrid = grid->viewport()->mapToGlobal(grid->viewport()->rect().center());
    ASSERT_TRUE(moveTo(inGrid));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    ASSERT_TRUE(waitInEventLoop([&] { return grid->verticalScrollBar()->value() > 0; }, 10000));
    // The pointer leaves the grid, so that no frame shows it there.
    ASSERT_TRUE(moveTo(centreOfItem(alpha)));
    const int scrolled = grid->verticalScrollBar()->value();
    const int topRow = grid->GetFirstScrollableCell().row;
    watch.Start();
    trickle(-1);
    ASSERT_TRUE(waitInEventLoop([&] { return loadEnded() && pane(32811) == u"Rows: 60"; }, 60000))
        << rowsShown() << " rows, " << pane(32811).toStdString();
    EXPECT_NE(pane(32812), u"Reply unreadable");
    // A frame painted after the end.
    const int framesAtEnd = watch.BlankFrames();
    EXPECT_TRUE(waitInEventLoop([&] { return watch.ShowsGrid(); }, 5000))
        << "the grid is blank after its load: " << watch.BlankFramePath().toStdString();
    watch.Stop();
    EXPECT_EQ(watch.BlankFrames(), 0)
        << framesAtEnd << " blank frames before the end, the first in "
        << watch.BlankFramePath().toStdString();
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(grid->GetFirstScrollableCell().row, topRow);
}

INSTANTIATE_TEST_SUITE_P(Loads, GridPaintedToItsEndProgramTest, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "AfterAStoppedLoad" : "Alone");
                         });

}  // namespace
