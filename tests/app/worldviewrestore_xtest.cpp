// The start-up restore of a current World View that is a pipe nobody writes
// any more (an older version kept a pipe as the current World View), in the
// running program: the restore waits on the pipe while the program is busy,
// so Stop is offered and, clicked with the real pointer, ends the wait; the
// window goes on, without a box, and closes as usual, and the settings no
// longer name the pipe.

#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "support/eventloopwait.h"
#include "support/xinput.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using WorldViewRestoreTest = RunningProgramTest;

TEST_F(WorldViewRestoreTest, StopEndsTheRestoreOfAPipeNobodyWrites) {
    if (IsSkipped()) {
        return;
    }
    const QString pipe = root() + QStringLiteral("/wv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString ini =
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
                  "ZWV=" + pipe.toUtf8() + "\nZWV:" + pipe.toUtf8() + '=' + pipe.toUtf8() + '\n');
    newProgram();
    // The restore runs inside the start-up: the pointer comes in while it
    // waits, once Stop is offered. A restore that Stop cannot reach is
    // ended after a long while, so that the test can say so.
    bool stopped = false;
    bool gaveUp = false;
    const QDeadlineTimer giveUp(scaledWait(60000));
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CMainFrame* shown = app->MainFrame();
        QAction* stop = shown != nullptr ? shown->Commands().Action(32782) : nullptr;
        if (!stopped && stop != nullptr && stop->isEnabled() && shown->isVisible()) {
            QWidget* button = shown->NavigationBar().widgetForAction(stop);
            const QPoint at = button->mapToGlobal(button->rect().center());
            // The pointer comes to the button from elsewhere, as a user's does.
            stopped = moveTo(at + QPoint(60, 60)) && clickAt(at);
        }
        if (giveUp.hasExpired()) {
            gaveUp = true;
            app->SetCancelFlag(1);
            watch.stop();
        }
    });
    watch.start();
    const bool started = app->InitInstance({});
    watch.stop();
    frame = app->MainFrame();
    ASSERT_TRUE(stopped) << "Stop was never offered while the restore waited on the pipe";
    ASSERT_FALSE(gaveUp) << "Stop did not end the restore";
    ASSERT_TRUE(started) << "the window did not go on";
    EXPECT_TRUE(app->WorldViewFile().WasStopped());
    EXPECT_EQ(frame->StatusPanes().PaneText(CStatusBar::kMessagePane), u"Cancelled.");
    // Neither an error nor the first-run introduction: the user stopped it.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));
    ASSERT_TRUE(typeKeys({QStringLiteral("alt+F4")}));
    ASSERT_TRUE(waitInEventLoop([&] { return frame->HasExited(); }, 30000))
        << "the window did not close";
    const QByteArray settings = readFile(ini);
    EXPECT_TRUE(settings.contains("Main.left=")) << "the exit did not save the settings";
    // Read this once, the pipe is kept no longer: every start waited on it.
    EXPECT_FALSE(settings.contains(QFile::encodeName(pipe))) << settings.toStdString();
}

}  // namespace
