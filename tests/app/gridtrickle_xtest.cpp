// A data grid whose server sends it slowly, in the running program with the
// real pointer: the rows sent so far and the job's bar show while the rest
// is still to come, and Stop, clicked, ends the load and the bar and sends
// the job's cancel request.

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

namespace {

using Reply = FakeVelnixServer::Reply;

constexpr int kTrickledRows = 60;

// The item "Job", whose reply sends the start of a server job (its bar and
// its cancel request) and the first half of its rows at once, and the rest
// when the test releases it.
class TricklingGridProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Job' main-grid-url='/cmi/Services?Action=J'/>");
        fakelogin::ScriptLoggingIn(server, login);
        QByteArray reply = MakeTextCellGridReply(kTrickledRows);
        reply.insert(reply.indexOf('>', reply.indexOf("<grid ")) + 1,
                     "<pbar-start title=\"Job\" action=\"Counting\" estimate=\"10\"/>"
                     "<pbar-cancel-info url=\"/cmi/Services?Action=KillJob&amp;JobID=77\"/>"
                     "<pbar-update delta=\"3\"/>");
        Reply held;
        const qsizetype half = reply.indexOf("<r>", reply.size() / 2);
        held.chunks = {reply.left(half), reply.mid(half)};
        held.holdChunks = true;
        held.header("Content-Type", "text/xml");
        server.Script(FakeVelnixServer::kServicesPath, "Action=J", held);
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

    FakeVelnixServer server;
};

TEST_F(TricklingGridProgramTest, TheRowsAndTheJobSentSoFarShowAndStopEndsTheJob) {
    if (IsSkipped()) {
        return;
    }
    CMyGrid* grid = frame->GetGrid();
    const auto rowsShown = [grid] { return grid->GetRowCount() - grid->GetFixedRowCount(); };
    const auto barShown = [&] { return frame->StatusPanes().ProgressControl() != nullptr; };
    QTreeWidgetItem* item = app->Tree().FindItemByName(QStringLiteral("Job"), alpha);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(clickAt(centreOfItem(item)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return grid->isVisible() && rowsShown() > 0 && barShown(); }, 30000))
        << "what was sent so far waits for the end of the reply: " << rowsShown() << " rows, "
        << (barShown() ? "a bar" : "no bar");
    EXPECT_LT(rowsShown(), kTrickledRows);
    EXPECT_TRUE(grid->IsLoadRunning() || grid->IsReading());

    QAction* stop = frame->Commands().Action(32782);
    ASSERT_TRUE(QTest::qWaitFor([stop] { return stop->isEnabled(); }, 5000));
    QWidget* button = frame->NavigationBar().widgetForAction(stop);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(clickAt(button->mapToGlobal(button->rect().center())));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !grid->IsLoadRunning() && !grid->IsReading() && !frame->RowCounterRunning(); },
        10000));
    app->ProgressBar()->WaitForKill();
    const auto kills = fakelogin::RequestsOf(server, "Action=KillJob");
    ASSERT_EQ(kills.size(), 1U);
    EXPECT_EQ(kills[0].query, "Action=KillJob&JobID=77");
    EXPECT_FALSE(barShown()) << "the stopped job's bar stays up";
    EXPECT_LT(rowsShown(), kTrickledRows);
}

}  // namespace
