// A script that sleeps shows its status text through the UI thread once a
// second, and that text's pump handles the user's input: Stop, or a click
// in the World View, may be handled inside the very call the script's
// worker waits for. The abort must not wait for the worker there (the window
// froze for ten seconds and the worker was abandoned), and the program must
// go at once afterwards without the worker ever coming back into it.

#include "app/actions.h"
#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/xinput.h"

#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int kStopCommand = 32782;

class ScriptStopProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptLoggingIn(server);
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
    // until the click's abort has returned.
    bool clickWhileTheScriptWaitsHere(const std::function<bool()>& click) {
        CActions& actions = app->Actions();
        const quint64 abortsBefore = actions.AbortCount();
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
            handledInside =
                click() &&
                waitInEventLoop([&] { return actions.AbortCount() > abortsBefore; }, 30000);
        });
        watch.start();
        return waitInEventLoop([&] { return clicked; }, 30000) && handledInside;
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
        QAction* stop = frame->Commands().Action(kStopCommand);
        ASSERT_TRUE(waitInEventLoop([&] { return stop->isEnabled(); }, 30000));
        QWidget* button = frame->NavigationBar().widgetForAction(stop);
        const QPoint at =
            stopButton ? button->mapToGlobal(button->rect().center()) : centreOfItem(alpha);

        // The pointer comes to the spot from elsewhere, as a user's does,
        // not from wherever the test before left it.
        ASSERT_TRUE(moveTo(at + QPoint(60, 60)));
        EXPECT_TRUE(clickWhileTheScriptWaitsHere([&] { return clickAt(at); }));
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

}  // namespace
