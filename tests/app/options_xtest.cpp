// Tools > Options in the running program under the real pointer: the page
// list answers clicks and right double-clicks while the dialog stays up.

#include "app/appfixture.h"
#include "dialogs/optionsdialog.h"
#include "support/eventloopwait.h"
#include "support/modalcloser.h"
#include "support/xinput.h"
#include "ui/popupmessages.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

class OptionsProgramTest : public RunningProgramTest {
protected:
    // The program on a World View of its own (no first-run question comes
    // up), its window active.
    void startActive() {
        writeLabWorldView(1);
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        frame->activateWindow();
        ASSERT_TRUE(waitForWindowActive(frame));
    }
};

TEST_F(OptionsProgramTest, PageListAnswersTheRealPointer) {
    if (IsSkipped()) {
        return;
    }
    startActive();
    ASSERT_FALSE(HasFatalFailure());

    bool checked = false;
    const auto walk = [&](COptionsDialog& dialog) {
        QListWidget& list = dialog.PageList();
        const auto itemCentre = [&list](int row) {
            return list.viewport()->mapToGlobal(list.visualItemRect(list.item(row)).center());
        };
        const auto onScreen = [&dialog] {
            return waitInEventLoop(
                [&] {
                    return dialog.isVisible() &&
                           !visibleWindowsTitled(QStringLiteral("Options")).isEmpty();
                },
                5000);
        };
        ASSERT_TRUE(waitForWindowExposed(&dialog));

        ASSERT_TRUE(clickAt(itemCentre(1)));
        EXPECT_TRUE(waitInEventLoop([&] { return dialog.CurrentPage() == 1; }, 5000));
        EXPECT_TRUE(onScreen()) << "the dialog left the screen after a click";

        ASSERT_TRUE(rightDoubleClickAt(itemCentre(0)));
        EXPECT_TRUE(waitInEventLoop([&] { return list.count() == 6; }, 5000)) << list.count();
        EXPECT_EQ(dialog.CurrentPage(), 3);
        EXPECT_TRUE(onScreen());

        QTest::qWait(QApplication::doubleClickInterval() + 100);
        ASSERT_TRUE(rightDoubleClickAt(itemCentre(0)));
        EXPECT_TRUE(waitInEventLoop([&] { return list.count() == 3; }, 5000)) << list.count();
        EXPECT_EQ(dialog.CurrentPage(), 0);
        checked = true;
    };
    // Ended here even when hidden: a hidden modal dialog would hold the test.
    ModalCloser<COptionsDialog> closer([&](COptionsDialog& dialog) {
        walk(dialog);
        dialog.reject();
    });
    ASSERT_TRUE(typeKeys({"alt+t", "o"}));
    EXPECT_TRUE(waitInEventLoop([&] { return closer.seen; }, 10000)) << "no Options dialog";
    EXPECT_TRUE(checked);
}

// A termination signal that comes while Tools > Options asks whether to
// save the World View, before the dialog shows: the dialog closes as soon
// as it shows, and the program ends. While no loop ran that the signal had
// ended (a start-up, whose World View may take long to go in), the dialog
// came up after the signal and held the program.
TEST_F(OptionsProgramTest, ASignalWhileTheOptionsAskLeavesThemNotUp) {
    if (IsSkipped()) {
        return;
    }
    startActive();
    ASSERT_FALSE(HasFatalFailure());
    app->Tree().SetModified();
    bool signalled = false;
    app->Popups().SetPresenter([&](QWidget*, const QString&, const QString& text, int) {
        boxes << text;
        if (!signalled) {
            signalled = true;
            ::kill(::getpid(), SIGTERM);
            // The box is up until the signal dismisses it.
            EXPECT_TRUE(waitInEventLoop([&] { return app->Popups().IsDismissed(); }, 10000));
        }
        return int{kAnswerNone};
    });
    // A dialog left up is closed after a while, so that the test can say so.
    bool leftUp = false;
    ModalCloser<COptionsDialog> closer([&](const COptionsDialog& dialog) {
        leftUp = !QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000);
    });
    ASSERT_TRUE(typeKeys({"alt+t", "o"}));
    EXPECT_TRUE(waitInEventLoop([&] { return frame->HasExited(); }, 20000))
        << boxes.join(u'|').toStdString();
    EXPECT_TRUE(signalled) << "the options asked nothing";
    EXPECT_FALSE(leftUp) << "the options stayed up after the signal";
}

}  // namespace
