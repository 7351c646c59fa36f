// A long server job run from a World View item's menu, as a user meets it:
// its bar shows in the status bar, and Stop, clicked with the real pointer,
// ends the job. The job's cancel request goes out once, the bar goes at
// once and the status says "Cancelled."; no box says that the job failed,
// since the user asked for the stop. The same holds once a script has run
// in the session, after which an action that fails shows its box.

#include "app/actions.h"
#include "app/appfixture.h"
#include "dialogs/progressbar.h"
#include "frame/framecommands.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/gridreplies.h"
#include "support/xinput.h"

#include <QAction>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Reply = FakeVelnixServer::Reply;

class StoppedJobProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Inventory' menu='inventory.menu' "
            "main-grid-url='/cmi/Services?Action=Inventory'/>");
        login.contextMenus =
            "<menu id='inventory.menu'><menu-item label='Run a Long Job' "
            "action1='xml:/cmi/Services?Action=LongJob&amp;steps=10'/></menu>";
        fakelogin::ScriptLoggingIn(server, login);
        // The job tells where its cancel request goes, and how far it is; the
        // rest of it waits for the test.
        Reply job;
        job.chunks = {
            "<cmi><pbar-start title=\"Long Job\" action=\"Working\" estimate=\"10\"/>"
            "<pbar-cancel-info url=\"/cmi/Services?Action=KillJob&amp;JobID=91\"/>"
            "<pbar-update delta=\"3\"/>",
            "<pbar-done/></cmi>"};
        job.holdChunks = true;
        server.Script(FakeVelnixServer::kServicesPath, "Action=LongJob", job);
        server.Script(FakeVelnixServer::kServicesPath, "Action=KillJob", Reply::Xml({}));
        // A grid of no menu of its own: the item's menu is the one at work.
        server.Script(FakeVelnixServer::kServicesPath, "Action=Inventory",
                      Reply::Xml(MakeTextCellGridReply(3).replace(" menu=\"nodes.menu\"", "")));
        writeLabWorldView(server.Port());
        startLoggedInToAlpha();
    }

    QProgressBar* bar() const { return frame->StatusPanes().ProgressControl(); }
    QString status() const { return frame->StatusPanes().PaneText(CStatusBar::kMessagePane); }

    // Clicks Stop with the real pointer once the job's bar shows how far it
    // is and Stop is offered, and waits there for the stop's effect. The
    // menu's action list waits for the job under this, so this runs from a
    // timer.
    void stopTheJobWhenItRuns() {
        m_stopper.setInterval(20);
        m_stopper.callOnTimeout(&m_stopper, [this] {
            QAction* stop = frame->Commands().Action(kStopCommand);
            if (bar() == nullptr || bar()->value() != 30 || !stop->isEnabled()) {
                return;
            }
            m_stopper.stop();
            QWidget* button = frame->NavigationBar().widgetForAction(stop);
            const QPoint at = button->mapToGlobal(button->rect().center());
            m_stopClicked = moveTo(at + QPoint(60, 60)) && clickAt(at);
            m_stoppedAtOnce =
                m_stopClicked &&
                waitInEventLoop([&] { return bar() == nullptr && status() == u"Cancelled."; },
                                1000);
        });
        m_stopper.start();
    }

    FakeVelnixServer server;
    MenuEntryChooser chooser;
    QTimer m_stopper;
    bool m_stopClicked = false;
    bool m_stoppedAtOnce = false;
};

TEST_F(StoppedJobProgramTest, StopEndsAJobOfAnItemsMenuWithoutAFailureBox) {
    if (IsSkipped()) {
        return;
    }
    // The item's own grid is in before its menu is used: the end of its
    // load would end the job's bar too.
    ASSERT_NE(showGrid("Inventory", 3), nullptr);
    QTreeWidgetItem* inventory = app->Tree().GetSelectedItem();
    const QString script = writeFile(QStringLiteral("scratch.curl"), "set:ran=1\n");
    for (const bool afterAScript : {false, true}) {
        SCOPED_TRACE(afterAScript ? "after a script ran" : "no script ran");
        if (afterAScript) {
            // As the action-script pad runs its text.
            ASSERT_TRUE(app->RunActionScript(script));
        }
        server.ClearRequests();
        boxes.clear();
        m_stopClicked = false;
        m_stoppedAtOnce = false;
        stopTheJobWhenItRuns();
        chooser.ChooseWhenOpen(QStringLiteral("Run a Long Job"));
        const QPoint at = centreOfItem(inventory);
        ASSERT_TRUE(moveTo(at) && xdotool({QStringLiteral("click"), QStringLiteral("3")}));

        ASSERT_TRUE(waitInEventLoop(
            [&] { return m_stopClicked && !app->Actions().IsWorkerBusy() && !app->IsBusy(false); },
            30000))
            << (chooser.Chosen() ? "" : "the menu entry was not clicked; ")
            << (m_stopClicked ? "the job did not end" : "Stop was not clicked");
        EXPECT_TRUE(m_stoppedAtOnce)
            << "the bar or the status outlived the stop: " << status().toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u"; ").toStdString();
        EXPECT_EQ(status(), u"Cancelled.");
        EXPECT_EQ(bar(), nullptr);
        app->ProgressBar()->WaitForKill();
        const auto kills = fakelogin::RequestsOf(server, "Action=KillJob");
        ASSERT_EQ(kills.size(), 1U);
        EXPECT_EQ(kills[0].query, "Action=KillJob&JobID=91");
        // The job's server thread is let go; it finds the request gone.
        server.ReleaseChunks(1);
    }
}

}  // namespace
