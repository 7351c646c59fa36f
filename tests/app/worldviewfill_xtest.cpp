// A large World View goes into the pane in turns of the event loop, at
// start-up as later. What the user opens meanwhile runs an event loop of its
// own: the fill must go on there, and what runs from it must find the World
// View whole.

#include "app/actiondialog.h"
#include "app/appfixture.h"
#include "support/eventloopwait.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr int kSites = 1000;

// The program started in this process on a World View of a thousand
// sites of a hundred labs, each slice of its fill a turn of its own.
class WorldViewFillProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        QByteArray text = "<tree>\n  <root label='World View'>\n";
        for (int site = 0; site < kSites; ++site) {
            text += "    <folder label='Site " + QByteArray::number(site) + "'>\n";
            for (int lab = 0; lab < 99; ++lab) {
                text +=
                    "      <folder label='Lab " + QByteArray::number(lab) + "'>\n      </folder>\n";
            }
            text += "    </folder>\n";
        }
        const QString large =
            writeFile(QStringLiteral("views/large.zwv"), text + "  </root>\n</tree>\n");
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + large.toUtf8());
    }

    // Starts the program; `watch` runs at every turn of its event loop while
    // the start-up fill goes on and after, until it says it is done.
    void startWatching(const std::function<bool()>& watch) {
        newProgram();
        app->Tree().SetTurnTime(std::chrono::milliseconds(0));
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (watch()) {
                watcher.stop();
            }
        });
        watcher.start();
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        EXPECT_TRUE(waitInEventLoop([&] { return !watcher.isActive(); }, 60000));
    }
};

// The action pad opened with its key while the start-up World View goes in:
// the World View goes on into the pane while the pad is open, and a script
// run from the pad meanwhile finds it whole. The fill waited for the pad to
// close, the pane empty, and the script failed at once: "Could not find
// tree item: World View".
TEST_F(WorldViewFillProgramTest, ThePadOpenedWhileAWorldViewGoesInRunsItsScriptOnItWhole) {
    if (IsSkipped()) {
        return;
    }
    const QString touched = root() + QStringLiteral("/touched");
    enum class Step { OpenPad, RunScript, ClosePad } step = Step::OpenPad;
    bool fillingWhenRun = false;
    bool inWhilePadOpen = false;
    startWatching([&] {
        CMainFrame* main = app->MainFrame();
        auto* pad = qobject_cast<CActionDialog*>(QApplication::activeModalWidget());
        switch (step) {
            case Step::OpenPad:
                if (app->Tree().IsFilling() && main != nullptr && main->isVisible()) {
                    step = Step::RunScript;
                    EXPECT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                         QString::number(main->winId()), QStringLiteral("key"),
                                         QStringLiteral("ctrl+g")}));
                }
                return false;
            case Step::RunScript:
                if (pad == nullptr || !pad->isVisible()) {
                    return false;
                }
                step = Step::ClosePad;
                EXPECT_TRUE(typeIntoPad(
                    *pad, {QStringLiteral("//World View|Site %1|Lab 98").arg(kSites - 1),
                           QStringLiteral("touch=") + touched}));
                fillingWhenRun = app->Tree().IsFilling();
                EXPECT_TRUE(
                    clickAt(pad->RunButton().mapToGlobal(pad->RunButton().rect().center())));
                return false;
            case Step::ClosePad:
                if (pad == nullptr || !QFile::exists(touched)) {
                    return pad == nullptr;
                }
                inWhilePadOpen = !app->Tree().IsFilling();
                EXPECT_TRUE(typeKeys({QStringLiteral("Escape")}));
                return false;
        }
        return true;
    });
    EXPECT_TRUE(fillingWhenRun) << "the script ran once the World View was in";
    EXPECT_TRUE(inWhilePadOpen);
    EXPECT_TRUE(QFile::exists(touched)) << "the script did not run to its end";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    const QTreeWidgetItem* top = app->Tree().GetRootItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->childCount(), kSites);
}

}  // namespace
