// A data grid whose server sends it slowly, in the running program with the
// real pointer: the rows sent so far and the job's bar show while the rest
// is still to come, and Stop, clicked, ends the load and the bar and tells
// the server once to stop the work behind the reply, whichever way the
// reply named that work; a load started at once shows all its rows.

#include "app/appfixture.h"
#include "dialogs/progressbar.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "grid/mygrid.h"
#include "server/mysystem.h"
#include "support/fakeloginreplies.h"
#include "support/gridreplies.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->isVisible() && rowsShown() > 0 && (barShown() || !job); }, 30000))
        << "what was sent so far waits for the end of the reply: " << rowsShown() << " rows, "
        << (barShown() ? "a bar" : "no bar") << (grid->isVisible() ? "" : ", the grid hidden");
    EXPECT_LT(rowsShown(), kTrickledRows);
    EXPECT_TRUE(grid->IsLoadRunning() || grid->IsReading());
    EXPECT_TRUE(stopRequests().empty()) << "the server was told to stop before Stop";

    QAction* stop = frame->Commands().Action(32782);
    ASSERT_TRUE(QTest::qWaitFor([stop] { return stop->isEnabled(); }, 5000));
    QWidget* button = frame->NavigationBar().widgetForAction(stop);
    ASSERT_NE(button, nullptr);
    QTreeWidgetItem* again = app->Tree().FindItemByName(QStringLiteral("Again"), alpha);
    ASSERT_NE(again, nullptr);
    const QPoint againAt = centreOfItem(again);
    // The next item is clicked at once, while Stop still works: its load
    // owes nothing to the stopped one.
    ASSERT_TRUE(clickAt(button->mapToGlobal(button->rect().center())));
    ASSERT_TRUE(clickAt(againAt));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return app->Tree().GetSelectedItem() == again && !grid->IsLoadRunning() &&
                   !grid->IsReading() && !frame->RowCounterRunning() &&
                   rowsShown() == kTrickledRows;
        },
        30000))
        << "the load after a stopped one shows " << rowsShown() << " rows";
    app->ProgressBar()->WaitForKill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stopRequests().empty(); }, 10000))
        << "Stop left the server's work running";
    const auto stops = stopRequests();
    ASSERT_EQ(stops.size(), 1U);
    const FakeVelnixServer::Request& sent = stops[0];
    EXPECT_EQ(sent.query.isEmpty() ? sent.body : sent.query, reply.stopRequest);
    EXPECT_FALSE(barShown()) << "a job's bar stays up";
}

INSTANTIATE_TEST_SUITE_P(Replies, TricklingGridProgramTest, ::testing::ValuesIn(kStoppedReplies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
