// A World View named on the command line that its server sends without
// end, in the running program: Stop, clicked with the real pointer while it
// downloads, ends the download at once, and the World View the program
// restored at its start stays.

#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QAction>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr char kEndlessPath[] = "/views/Endless.zwv";

class WorldViewFetchTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(server.IsListening());
        writeLabWorldView(server.Port());
        const FakeVelnixServer::Reply endless = FakeVelnixServer::Reply::Endless(
            "<?xml version=\"1.0\"?>\n<tree>\n  <root label='World View'>\n"
            "    <folder label='Never'>\n",
            "</folder></root></tree>\n");
        server.Script(kEndlessPath, endless);
    }

    void TearDown() override {
        server.ReleaseChunks(1);
        RunningProgramTest::TearDown();
    }

    bool requested() const {
        const auto requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.path == kEndlessPath; });
    }

    FakeVelnixServer server;
};

TEST_F(WorldViewFetchTest, StopEndsTheDownloadAndTheRestoredWorldViewStays) {
    if (IsSkipped()) {
        return;
    }
    newProgram();
    // Start-up downloads the World View before it returns: the pointer
    // comes in while it does, once Stop is offered.
    bool stopped = false;
    bool ended = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CMainFrame* shown = app->MainFrame();
        QAction* stop = shown != nullptr ? shown->Commands().Action(32782) : nullptr;
        if (!stopped && stop != nullptr && requested() && stop->isEnabled()) {
            QWidget* button = shown->NavigationBar().widgetForAction(stop);
            stopped = clickAt(button->mapToGlobal(button->rect().center()));
        } else if (stopped && !app->IsBusy(false)) {
            ended = true;
            watch.stop();
        }
    });
    watch.start();
    ASSERT_TRUE(app->InitInstance({server.BaseUrl() + QString::fromLatin1(kEndlessPath)}));
    frame = app->MainFrame();
    ASSERT_TRUE(stopped) << "Stop was never offered while the World View downloaded";
    // The server holds the rest of its reply far longer than this.
    EXPECT_TRUE(waitInEventLoop([&] { return ended; }, 60000)) << "the download went on";

    CMyTree& tree = app->Tree();
    EXPECT_NE(tree.FindItemByName(QStringLiteral("Lab"), nullptr), nullptr);
    EXPECT_EQ(tree.FindItemByName(QStringLiteral("Never"), nullptr), nullptr);
    EXPECT_EQ(frame->StatusPanes().PaneText(CStatusBar::kMessagePane), u"Cancelled.");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

}  // namespace
