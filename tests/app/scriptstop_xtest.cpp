// A script that sleeps shows its status text through the UI thread once a
// second, and that text's pump handles the user's input: Stop, or a click
// in the World View, may be handled inside the very call the script's
// worker waits for. The abort must not wait for the worker there (the window
// froze for ten seconds and the worker was abandoned), and the program must
// go at once afterwards without the worker ever coming back into it. A
// script from the command line stopped so did not run to its end: the
// program ends with the status of a failed script. A double-click handled
// there runs its item's actions after the sleep, none of them lost.

#include "app/actions.h"
#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/gridreplies.h"
#include "support/xinput.h"

#include <QAction>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

class ScriptStopProgramTest : public RunningProgramTest {
protected:
    inline static const QByteArray kSteps[] = {"Action=One", "Action=Two", "Action=Three"};

    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.IsListening());
        // The item "Nodes" shows a grid, and a double-click on one of its
        // rows runs the three steps of its menu's item.
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Nodes' main-grid-url='/cmi/Services?Action=Nodes'/>");
        login.contextMenus =
            "<menu id='nodes.menu'><menu-item label='Open' double-click='1' "
            "action1='xml:/cmi/Services?" +
            kSteps[0] + "' action2='xml:/cmi/Services?" + kSteps[1] +
            "' action3='xml:/cmi/Services?" + kSteps[2] + "'/></menu>";
        fakelogin::ScriptLoggingIn(server, login);
        server.Script(FakeVelnixServer::kServicesPath, "Action=Nodes",
                      FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(3)));
        for (const QByteArray& step : kSteps) {
            server.Script(FakeVelnixServer::kServicesPath, step,
                          FakeVelnixServer::Reply::Xml("<cmi/>"));
        }
        writeLabWorldView(server.Port());
        // The log tells an abort that gave up on its worker.
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.dbg"), "1\n");
    }

    QString log() const {
        return QString::fromUtf8(
            readFile(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex.log")));
    }

    // Runs `click` with the real pointer as soon as the UI thread serves the
    // sleeping script's status text, and waits there, inside that call,
    // until the click is `handled`: by default, until its abort has returned.
    bool clickWhileTheScriptWaitsHere(const std::function<bool()>& click,
                                      std::function<bool()> handled = {}) {
        CActions& actions = app->Actions();
        const quint64 abortsBefore = actions.AbortCount();
        if (!handled) {
            handled = [&] { return actions.AbortCount() > abortsBefore; };
        }
        bool clicked = false;
        bool handledInside = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (clicked || !actions.IsWorkerWaitingHere() ||
                !frame->StatusPanes()
                     .PaneText(CStatusBar::kMessagePane)
                     .startsWith(QStringLiteral("Sleeping"))) {
                return;
            }
            clicked = true;
            watch.stop();
            handledInside = click() && waitInEventLoop(handled, 30000);
        });
        watch.start();
        return waitInEventLoop([&] { return clicked; }, 30000) && handledInside;
    }

    // Clicks Stop, or the World View, with the real pointer, inside the
    // sleeping script's status call or wherever the click comes, and waits
    // for the click's abort.
    bool stopTheSleepingScript(bool stopButton, bool insideItsStatusCall = true) {
        QAction* stop = frame->Commands().Action(kStopCommand);
        if (!waitInEventLoop([&] { return stop->isEnabled(); }, 30000)) {
            ADD_FAILURE() << "Stop is not offered";
            return false;
        }
        QWidget* button = frame->NavigationBar().widgetForAction(stop);
        const QPoint at = stopButton ? button->mapToGlobal(button->rect().center())
                                     : centreOfItem(app->Tree().GetRootItem());
        // The pointer comes to the spot from elsewhere, as a user's does,
        // not from wherever the test before left it.
        if (!moveTo(at + QPoint(60, 60))) {
            return false;
        }
        if (insideItsStatusCall) {
            return clickWhileTheScriptWaitsHere([&] { return clickAt(at); });
        }
        // Just after a status text, the next one is a second away.
        const quint64 abortsBefore = app->Actions().AbortCount();
        return waitInEventLoop(
                   [&] {
                       return !app->Actions().IsWorkerWaitingHere() &&
                              frame->StatusPanes()
                                  .PaneText(CStatusBar::kMessagePane)
                                  .startsWith(QStringLiteral("Sleeping"));
                   },
                   30000) &&
               clickAt(at) &&
               waitInEventLoop([&] { return app->Actions().AbortCount() > abortsBefore; }, 30000);
    }

    FakeVelnixServer server;
};

TEST_F(ScriptStopProgramTest, StopOrAWorldViewClickWhileAScriptSleepsThenCloseAtOnce) {
    if (IsSkipped()) {
        return;
    }
    for (const bool stopButton : {true, false, true, false}) {
        SCOPED_TRACE(stopButton ? "Stop" : "a World View click");
        startLoggedInToAlpha();
        ASSERT_FALSE(HasFatalFailure());
        app->DispatchCurl(QStringLiteral("sleep=120"));
        EXPECT_TRUE(stopTheSleepingScript(stopButton));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
        ASSERT_TRUE(waitInEventLoop([&] { return frame->HasExited(); }, 30000));
        app.reset();

        const QString written = log();
        EXPECT_TRUE(written.contains(QStringLiteral("CActions::Abort()")));
        EXPECT_FALSE(written.contains(QStringLiteral("TerminateThread")))
            << "the abort gave up on its worker";
        EXPECT_FALSE(written.contains(QStringLiteral("did not")))
            << written.right(3000).toStdString();
        QFile::remove(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex.log"));
    }
}

// A double-click on a grid row whose menu item holds several actions,
// handled inside the sleeping script's status call: the item's list cannot
// wait there for its actions, and runs whole once that call is over, every
// action in order, after the sleep.
TEST_F(ScriptStopProgramTest, ADoubleClickWhileAScriptSleepsRunsEveryActionOfItsItem) {
    if (IsSkipped()) {
        return;
    }
    startLoggedInToAlpha();
    ASSERT_FALSE(HasFatalFailure());
    CMyGrid* grid = showGrid("Nodes", 3);
    ASSERT_NE(grid, nullptr);
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(2, 1, cell));
    const QPoint row = grid->viewport()->mapToGlobal(cell.center());

    app->DispatchCurl(QStringLiteral("sleep=2"));
    ASSERT_TRUE(moveTo(row + QPoint(60, 60)));
    ReleaseCounter releases;
    EXPECT_TRUE(clickWhileTheScriptWaitsHere([&] { return clickAt(row, 2); },
                                             [&] { return releases.Count() >= 2; }));

    // The steps the server was asked for, in order.
    const auto stepsSent = [&] {
        QByteArrayList sent;
        for (const auto& request : server.Requests()) {
            for (const QByteArray& step : kSteps) {
                if (request.query.startsWith(step)) {
                    sent << step;
                }
            }
        }
        return sent.join(' ').toStdString();
    };
    EXPECT_TRUE(
        waitInEventLoop([&] { return stepsSent() == "Action=One Action=Two Action=Three"; }, 30000))
        << stepsSent();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u"; ").toStdString();
}

TEST_F(ScriptStopProgramTest, AScriptFromTheCommandLineThatTheUserStoppedFailsTheRun) {
    if (IsSkipped()) {
        return;
    }
    const QString never = root() + QStringLiteral("/never");
    const QString script =
        writeFile(QStringLiteral("run.curl"), "sleep=120\ntouch=" + never.toUtf8() + "\n");
    const struct {
        bool stopButton;  // else a World View click
        bool insideItsStatusCall;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stopButton ? "Stop" : "a World View click") +
                     (c.insideItsStatusCall ? " inside the sleep's status call" : ""));
        boxes.clear();
        app = std::make_unique<CTheApp>();
        app->Popups().SetPresenter([this](QWidget*, const QString&, const QString& text, int) {
            boxes << text;
            return 1;
        });
        // The script runs inside the start; the window is up by its sleep.
        bool stopped = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            frame = app->MainFrame();
            if (frame == nullptr || !frame->isVisible() || !app->Actions().IsWorkerBusy()) {
                return;
            }
            watch.stop();
            frame->activateWindow();
            stopped = waitForWindowActive(frame) &&
                      stopTheSleepingScript(c.stopButton, c.insideItsStatusCall);
        });
        watch.start();
        EXPECT_FALSE(app->InitInstance({script}));
        EXPECT_TRUE(stopped);
        EXPECT_EQ(app->ExitInstance(), 1) << "a stopped script ended the program as a success";
        EXPECT_FALSE(QFile::exists(never));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u"; ").toStdString();
        app.reset();
    }
}

}  // namespace
