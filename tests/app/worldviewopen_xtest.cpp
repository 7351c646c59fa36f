// File > Open World View of a World View that takes long to read (a pipe
// whose writer holds it open), in the running program, with the real
// keyboard and pointer: Stop is offered while the file is read, and Stop
// ends the read at once, without a box, the World View shown staying.

#include "app/actiondialog.h"
#include "app/appfixture.h"
#include "frame/folderlist.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/heldpipe.h"
#include "support/sanitizedbuild.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The start of a World View whose rest never comes while its pipe is held.
const QByteArray kNeverEnding = "<tree>\n<root label='World View'>\n<folder label='Never'>\n";

class WorldViewOpenTest : public RunningProgramTest {
protected:
    // One step of typing the path into the open dialog, from a timer: a
    // click gives the name field the keyboard, and the name is typed once
    // it has it (typed at once, the keys went to the window that had the
    // keyboard before). True once the path is typed.
    static bool typeIntoOpenDialog(const QString& path) {
        const auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        const auto* name = dialog != nullptr
                               ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                               : nullptr;
        if (name != nullptr && name->isVisible() && !name->hasFocus()) {
            clickAt(name->mapToGlobal(name->rect().center()));
        } else if (name != nullptr && name->hasFocus()) {
            return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                            path}) &&
                   typeKeys({QStringLiteral("Return")});
        }
        return false;
    }
};

TEST_F(WorldViewOpenTest, StopEndsTheReadOfAnOpenedWorldViewWithoutABox) {
    if (IsSkipped()) {
        return;
    }
    const QString shown = writeLabWorldView(1);
    const QString slow = root() + QStringLiteral("/slow.zwv");
    // The pipe stays open, so the file never ends.
    HeldPipe writer(slow);
    ASSERT_TRUE(writer.Write(kNeverEnding));
    startProgram();
    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));

    // The command's dialog, the read and Stop each run inside the one
    // before: the steps are taken from a timer as they come.
    bool typed = false;
    bool offered = false;
    bool ended = false;
    QElapsedTimer sinceStop;
    qint64 stopToEndMs = -1;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QAction* stop = frame->Commands().Action(32782);
        if (!typed) {
            typed = typeIntoOpenDialog(slow);
        } else if (!offered) {
            if (app->Tree().IsBuilding() && stop->isEnabled()) {
                QWidget* button = frame->NavigationBar().widgetForAction(stop);
                offered = clickAt(button->mapToGlobal(button->rect().center()));
                sinceStop.start();
            }
        } else if (!app->Tree().IsBuilding()) {
            stopToEndMs = sinceStop.elapsed();
            ended = true;
            watch.stop();
        }
    });
    watch.start();
    ASSERT_TRUE(typeKeys({QStringLiteral("ctrl+o")}));
    EXPECT_TRUE(waitInEventLoop([&] { return ended; }, 60000));
    watch.stop();
    writer.LetGo();
    ASSERT_TRUE(typed) << "the open dialog never came";
    ASSERT_TRUE(offered) << "Stop was never offered while the World View was read";
    // The writer holds the pipe open: the read ends only by the Stop. A
    // bound for a busy machine; a quiet one takes well under a second.
    EXPECT_LE(stopToEndMs, scaledWait(5000)) << "the read went on after Stop";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    CMyTree& tree = app->Tree();
    EXPECT_NE(tree.FindItemByName(QStringLiteral("Lab"), nullptr), nullptr);
    EXPECT_EQ(tree.FindItemByName(QStringLiteral("Never"), nullptr), nullptr);
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), shown);

    // The next World View opened after the Stop is read to its end.
    const QString next = writeFile(QStringLiteral("views/next.zwv"),
                                   "<tree><root label='World View'><folder label='Next'/>"
                                   "</root></tree>");
    ASSERT_TRUE(frame->OpenWorldViewFile(next)) << boxes.join(u'|').toStdString();
    EXPECT_NE(tree.FindItemByName(QStringLiteral("Next"), nullptr), nullptr);
    EXPECT_EQ(tree.FindItemByName(QStringLiteral("Lab"), nullptr), nullptr);
}

// A script run from the action pad while an opened World View goes in, its
// one step a new World View: the open made the World View it brought the
// current one when the pad closed, long after the script had shown the new
// World View, so that the next save wrote the new World View over the
// opened file; and Stop stayed lit after the script had ended. What the open
// does once its World View is in is done when it is in, and it is busy no
// longer.
TEST_F(WorldViewOpenTest, AScriptRunWhileAnOpenedWorldViewGoesInFindsTheOpenDone) {
    if (IsSkipped()) {
        return;
    }
    const QString shown = writeLabWorldView(1);
    QByteArray text = "<tree>\n  <root label='World View'>\n";
    for (int site = 0; site < 1000; ++site) {
        text += "    <folder label='Site " + QByteArray::number(site) + "'>\n";
        for (int lab = 0; lab < 99; ++lab) {
            text += "      <folder label='Lab " + QByteArray::number(lab) + "'>\n      </folder>\n";
        }
        text += "    </folder>\n";
    }
    const QByteArray largeBytes = text + "  </root>\n</tree>\n";
    const QString large = writeFile(QStringLiteral("views/large.zwv"), largeBytes);
    const QString touched = root() + QStringLiteral("/touched");
    startProgram();
    app->Tree().SetTurnTime(std::chrono::milliseconds(0));
    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));
    QAction* stop = frame->Commands().Action(kStopCommand);

    // The dialog, the fill and the pad each run inside the one before: the
    // steps are taken from a timer as they come.
    enum class Step { Open, OpenPad, RunScript, AwaitEnds, ClosePad, Done } step = Step::Open;
    bool fillingWhenRun = false;
    bool stopLitAfterwards = false;
    QDeadlineTimer stopGoesOut;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* pad = qobject_cast<CActionDialog*>(QApplication::activeModalWidget());
        switch (step) {
            case Step::Open:
                if (typeIntoOpenDialog(large)) {
                    step = Step::OpenPad;
                }
                return;
            case Step::OpenPad:
                if (app->Tree().IsFilling() && QApplication::activeModalWidget() == nullptr) {
                    step = Step::RunScript;
                    EXPECT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                         QString::number(frame->winId()), QStringLiteral("key"),
                                         QStringLiteral("ctrl+g")}));
                }
                return;
            case Step::RunScript:
                if (pad == nullptr || !pad->isVisible()) {
                    return;
                }
                step = Step::AwaitEnds;
                EXPECT_TRUE(typeIntoPad(
                    *pad, {QStringLiteral("newworldview"), QStringLiteral("touch=") + touched}));
                fillingWhenRun = app->Tree().IsFilling();
                EXPECT_TRUE(
                    clickAt(pad->RunButton().mapToGlobal(pad->RunButton().rect().center())));
                return;
            case Step::AwaitEnds:
                if (pad == nullptr || !QFile::exists(touched) || !pad->RunButton().isEnabled()) {
                    return;
                }
                step = Step::ClosePad;
                // The bars' states follow at the next idle update.
                stopGoesOut.setRemainingTime(scaledWait(5000));
                return;
            case Step::ClosePad:
                if (stop->isEnabled() && !stopGoesOut.hasExpired()) {
                    return;
                }
                stopLitAfterwards = stop->isEnabled();
                step = Step::Done;
                EXPECT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                     QString::number(pad->winId())}));
                EXPECT_TRUE(typeKeys({QStringLiteral("Escape")}));
                return;
            case Step::Done:
                return;
        }
    });
    watch.start();
    ASSERT_TRUE(typeKeys({QStringLiteral("ctrl+o")}));
    EXPECT_TRUE(waitInEventLoop(
        [&] {
            return step == Step::Done && QApplication::activeModalWidget() == nullptr &&
                   !app->Tree().IsFilling();
        },
        120000));
    watch.stop();
    ASSERT_EQ(step, Step::Done);
    EXPECT_TRUE(fillingWhenRun) << "the script ran once the World View was in";
    EXPECT_FALSE(stopLitAfterwards) << "Stop stayed lit after the script and the open had ended";
    CMyTree& tree = app->Tree();
    EXPECT_EQ(tree.FindItemByName(QStringLiteral("Site 0"), nullptr), nullptr)
        << "the new World View is not shown";
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), large);

    // The new World View has no file: saving it asks where, and a cancel
    // leaves the opened file as it was.
    bool asked = false;
    QTimer cancel;
    cancel.setInterval(20);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            asked = true;
            cancel.stop();
            dialog->reject();
        }
    });
    cancel.start();
    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));
    ASSERT_TRUE(typeKeys({QStringLiteral("ctrl+s")}));
    EXPECT_TRUE(waitInEventLoop([&] { return asked; }, 10000)) << "the save asked nothing";
    cancel.stop();
    EXPECT_TRUE(readFile(large) == largeBytes)
        << "the new World View was saved over the opened one";
}

// An item clicked while an opened World View is read is shown on the right
// once the read ends, Stop ending it or the file turning out damaged: the
// World View shown stays, and so does the selection, but the right-hand
// side went on showing the item selected before.
TEST_F(WorldViewOpenTest, AnItemClickedWhileAWorldViewIsReadIsShownOnceTheReadEnds) {
    if (IsSkipped()) {
        return;
    }
    writeLabWorldView(1);
    startProgram();
    frame->activateWindow();
    ASSERT_TRUE(waitForWindowActive(frame));
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* lab = tree.FindItemByName(QStringLiteral("Lab"), nullptr);
    ASSERT_NE(lab, nullptr);
    const struct {
        const char* end;
        bool stop;  // else the rest of the file is damaged
    } cases[] = {{"Stop", true}, {"a damaged file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_EQ(tree.SelectItem(tree.GetRootItem(), true), 1);
        const QString slow = root() + QStringLiteral("/slow-%1.zwv").arg(c.stop ? 1 : 0);
        HeldPipe writer(slow);
        ASSERT_TRUE(writer.Write(kNeverEnding));
        enum class Step { Open, Click, End, Done } step = Step::Open;
        QDeadlineTimer giveUp;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            switch (step) {
                case Step::Open:
                    if (typeIntoOpenDialog(slow)) {
                        step = Step::Click;
                    }
                    return;
                case Step::Click:
                    if (tree.IsBuilding() && QApplication::activeModalWidget() == nullptr) {
                        step = Step::End;
                        // On its label: the row beside it selects nothing.
                        CLeftView* pane = frame->GetLeftView();
                        pane->scrollToItem(lab);
                        EXPECT_TRUE(clickAt(
                            pane->viewport()->mapToGlobal(pane->ItemTextRect(lab).center())));
                        giveUp.setRemainingTime(scaledWait(20000));
                    }
                    return;
                case Step::End:
                    // A click that selects nothing ends the read all the
                    // same, so that the test can say so.
                    if (tree.GetSelectedItem() != lab && !giveUp.hasExpired()) {
                        return;
                    }
                    step = Step::Done;
                    if (c.stop) {
                        QAction* stop = frame->Commands().Action(kStopCommand);
                        QWidget* button = frame->NavigationBar().widgetForAction(stop);
                        EXPECT_TRUE(clickAt(button->mapToGlobal(button->rect().center())));
                    } else {
                        EXPECT_TRUE(writer.Write("</tree>\n"));
                        writer.LetGo();
                    }
                    return;
                case Step::Done:
                    return;
            }
        });
        watch.start();
        frame->activateWindow();
        ASSERT_TRUE(waitForWindowActive(frame));
        ASSERT_TRUE(typeKeys({QStringLiteral("ctrl+o")}));
        EXPECT_TRUE(
            waitInEventLoop([&] { return step == Step::Done && !tree.IsBuilding(); }, 60000));
        watch.stop();
        writer.LetGo();
        ASSERT_EQ(step, Step::Done);
        EXPECT_EQ(tree.GetSelectedItem(), lab);
        // The right-hand side lists what the clicked folder holds.
        CFolderList* list = frame->GetFolderList();
        EXPECT_TRUE(waitInEventLoop(
            [&] {
                return list->isVisible() && list->RowCount() == 1 &&
                       list->ItemOfRow(0) == lab->child(0);
            },
            10000))
            << "the clicked item is not shown";
        EXPECT_EQ(tree.FindItemByName(QStringLiteral("Never"), nullptr), nullptr);
        boxes.clear();
    }
}

// A World View opened from a pipe and changed: a termination signal keeps
// the changes in "Quillex-recovered.zwv" in the settings folder. They were
// named after the World View current before, which they have nothing to do
// with, and written beside it.
TEST_F(WorldViewOpenTest, ChangesToAWorldViewFromAPipeAreKeptUnderNoOtherWorldViewsName) {
    if (IsSkipped()) {
        return;
    }
    const QString shown = writeLabWorldView(1);
    startProgram();
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const QByteArray piped = "<tree><root label='World View'><folder label='Piped'/></root></tree>";
    ASSERT_EQ(::write(ends[1], piped.constData(), static_cast<size_t>(piped.size())), piped.size());
    ::close(ends[1]);
    const bool opened = frame->OpenWorldViewFile(QStringLiteral("/dev/fd/%1").arg(ends[0]));
    ::close(ends[0]);
    ASSERT_TRUE(opened) << boxes.join(u'|').toStdString();
    CMyTree& tree = app->Tree();
    ASSERT_NE(tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Mine")), nullptr);

    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(waitInEventLoop([&] { return frame->HasExited(); }, 20000));
    const QString settings = QFileInfo(CPreferences::GetDefaultWorldViewPath()).absolutePath();
    const QByteArray kept = readFile(settings + QStringLiteral("/Quillex-recovered.zwv"));
    EXPECT_TRUE(kept.contains("Piped") && kept.contains("Mine")) << kept.toStdString();
    EXPECT_FALSE(
        QFile::exists(QFileInfo(shown).absolutePath() + QStringLiteral("/lab-recovered.zwv")));
}

}  // namespace
