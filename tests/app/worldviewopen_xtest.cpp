// File > Open World View of a World View that takes long to read (a pipe
// whose writer holds it open), in the running program, with the real
// keyboard and pointer: Stop is offered while the file is read, and Stop
// ends the read at once, without a box, the World View shown staying.

#include "app/appfixture.h"
#include "frame/framecommands.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "support/eventloopwait.h"
#include "support/sanitizedbuild.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using WorldViewOpenTest = RunningProgramTest;

TEST_F(WorldViewOpenTest, StopEndsTheReadOfAnOpenedWorldViewWithoutABox) {
    if (IsSkipped()) {
        return;
    }
    const QString shown = writeLabWorldView(1);
    const QString slow = root() + QStringLiteral("/slow.zwv");
    const QByteArray slowPath = QFile::encodeName(slow);
    ASSERT_EQ(::mkfifo(slowPath.constData(), 0600), 0);
    // Opened for reading and writing, the pipe needs no reader to open; it
    // stays open, so the file never ends.
    const int writer = ::open(slowPath.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const QByteArray head = "<tree>\n<root label='World View'>\n<folder label='Never'>\n";
    ASSERT_EQ(::write(writer, head.constData(), static_cast<size_t>(head.size())), head.size());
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
            const auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto* name = dialog != nullptr
                                   ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                                   : nullptr;
            // A click gives the name field the keyboard, and the name is
            // typed once it has it: typed at once, the keys went to the
            // window that had the keyboard before.
            if (name != nullptr && name->isVisible() && !name->hasFocus()) {
                clickAt(name->mapToGlobal(name->rect().center()));
            } else if (name != nullptr && name->hasFocus()) {
                typed = xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                 QStringLiteral("20"), slow}) &&
                        typeKeys({QStringLiteral("Return")});
            }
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
    ::close(writer);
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

}  // namespace
