/*
 * Tests CPopupMessages through a fixture whose presenter stands in for the real message box: it
 * records caption, text, type and thread, copies the wait-hook calls made so far, and answers with
 * a chosen value. The callbacks given at construction report suppression, give no owner, and count
 * errors and progress cancels into the fixture. Boxes asked for on a worker go through CUiBridge
 * to the UI thread. Once BeginExit or DismissAll has run, boxes answer kAnswerNone without
 * showing.
 */
#include "ui/popupmessages.h"
#include "support/modalcloser.h"
#include "support/onworker.h"
#include "support/sanitizedbuild.h"

#include "ui/uibridge.h"

#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

class PopupMessagesTest : public ::testing::Test {
protected:
    // With the presenter in place no window opens, and the value in answer plays the user's
    // choice.
    PopupMessagesTest()
        : popups(bridge, {.suppressed = [this] { return suppressed; },
                          .owner = []() -> QWidget* { return nullptr; },
                          .countError = [this] { ++cancelFlag; },
                          .cancelProgress = [this] { ++progressCancels; }}) {
        // Each open of a box appends true to waits and each close appends false.
        popups.SetWaitHook([this](bool open) { waits.push_back(open); });
        popups.SetPresenter(
            [this](QWidget*, const QString& caption, const QString& text, int type) {
                // Copying waits at show time lets a test see which hook calls came before the box
                // appeared.
                waitsWhileShown = waits;
                // The thread is kept so a test can prove where the presenter ran.
                shown.push_back({caption, text, type, QThread::currentThread()});
                return answer;
            });
    }

    struct Shown {
        QString caption;
        QString text;
        int type;
        QThread* thread;
    };

    // bridge is declared before popups, so it is constructed first and already exists when the
    // popups initialiser receives it.
    CUiBridge bridge;
    CPopupMessages popups;
    // Read through the callback each time, so a test may change it after construction.
    bool suppressed = false;
    int answer = kAnswerOk;
    // Counts calls of countError.
    int cancelFlag = 0;
    int progressCancels = 0;
    std::vector<bool> waits;  // true when a box opened, false when it closed
    std::vector<bool> waitsWhileShown;
    std::vector<Shown> shown;
};

TEST_F(PopupMessagesTest, SuppressionHidesEveryBoxButErrors) {
    suppressed = true;
    // A suppressed box returns its positive default rather than the presenter's Cancel; only
    // ErrorBox still shows and so returns Cancel.
    answer = kAnswerCancel;
    const struct {
        // A pointer to member lets one loop try every box kind with the same text.
        int (CPopupMessages::*box)(const QString&);
        int expected;
        bool shows;
    } cases[] = {
        {&CPopupMessages::WarningBox, kAnswerOk, false},
        {&CPopupMessages::OkCancelBox, kAnswerOk, false},
        {&CPopupMessages::YesNoBox, kAnswerYes, false},
        {&CPopupMessages::ErrorBox, kAnswerCancel, true},
    };
    for (const auto& c : cases) {
        shown.clear();
        EXPECT_EQ((popups.*c.box)(QStringLiteral("text")), c.expected);
        EXPECT_EQ(shown.size(), c.shows ? 1U : 0U);
    }
    // A plain information popup is suppressed too and answers Ok.
    EXPECT_EQ(popups.PopupMessage(QStringLiteral("info"), kPopupInformation), kAnswerOk);
}

TEST_F(PopupMessagesTest, ErrorsCancelsAndNoAnswersCountUpTheCancelFlag) {
    // ErrorBox counts one, then Cancel on OkCancelBox and No on YesNoBox count one each, so the
    // flag reaches 3.
    popups.ErrorBox(QStringLiteral("bad"));
    EXPECT_EQ(cancelFlag, 1);
    answer = kAnswerCancel;
    popups.OkCancelBox(QStringLiteral("go?"));
    answer = kAnswerNo;
    popups.YesNoBox(QStringLiteral("save?"));
    EXPECT_EQ(cancelFlag, 3);
    // Each of those three answers also cancelled the progress.
    EXPECT_EQ(progressCancels, 3);
    answer = kAnswerYes;
    popups.YesNoBox(QStringLiteral("save?"));
    answer = kAnswerOk;
    popups.OkCancelBox(QStringLiteral("go?"));
    EXPECT_EQ(cancelFlag, 3) << "positive answers count nothing";
}

TEST_F(PopupMessagesTest, BoxesShowTypeCaptionAndNormalisedText) {
    // The br tag, the two characters backslash and n, and CR LF each become one line feed, and the
    // trailing blank lines are trimmed, which gives one, two and three on their own lines.
    popups.PopupMessage(QStringLiteral("one<br>two\\nthree\r\n\r\n"), kPopupWarning);
    ASSERT_EQ(shown.size(), 1U);
    // The caption comes from CPopupMessages, not from the caller.
    EXPECT_EQ(shown[0].caption, QStringLiteral("Quillet for Velnix"));
    EXPECT_EQ(shown[0].text, QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(shown[0].type, kPopupWarning);
}

// Only the lowercase br tag is replaced, so the uppercase one stays. A line feed and carriage
// return in either order count as one break, so LF, CR, LF still leaves two breaks.
TEST(PopupText, LineBreaksBecomeOneLineFeedAndEndsAreTrimmed) {
    const struct {
        const char16_t* input;
        const char16_t* expected;
    } cases[] = {
        {u"a<br>b", u"a\nb"},     {u"a\\nb", u"a\nb"}, {u"a\n\rb", u"a\nb"},
        {u"a\r\nb", u"a\nb"},     {u"  a\n\n", u"a"},  {u"a<BR>b", u"a<BR>b"},
        {u"a\n\r\nb", u"a\n\nb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalisePopupText(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
    }
}

// Laying out megabytes in a box freezes the program for minutes: the box
// shows the start of an overlong text and an ellipsis.
TEST(MessageBox, OverlongTextIsCutWithAnEllipsis) {
    // About five million characters, far beyond what the box keeps.
    const QString huge = QStringLiteral("curl:message=") + QString(5 * 1024 * 1024, u'x');
    QString text;
    // The callback gets the box that ShowMessageBox opens and copies its text; seen tells that a
    // box was met.
    ModalCloser<QMessageBox> closer([&](QMessageBox& box) { text = box.text(); });
    ShowMessageBox(nullptr, QStringLiteral("c"), huge, kPopupInformation);
    ASSERT_TRUE(closer.seen);
    EXPECT_TRUE(text.startsWith(QStringLiteral("curl:message=xxx")));
    EXPECT_TRUE(text.endsWith(u'…'));
    // Whatever the exact cut, the shown text stays within 2000 characters.
    EXPECT_LE(text.size(), 2000);
}

TEST_F(PopupMessagesTest, ABoxSaysThatItWaitsForTheUserUntilItCloses) {
    // waitsWhileShown holds only true: the hook reported the open before the presenter ran and the
    // close only after it returned.
    popups.ShowWithoutOwner(QStringLiteral("x"), QStringLiteral("c"), kPopupInformation);
    EXPECT_EQ(waitsWhileShown, std::vector<bool>{true});
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
}

TEST_F(PopupMessagesTest, BoxAskedForOnAWorkerOpensOnTheUiThread) {
    // onWorker runs the call on another thread and returns its result, yet the box must still show
    // on this thread.
    answer = kAnswerYes;
    EXPECT_EQ(onWorker([this] { return popups.YesNoBox(QStringLiteral("from worker")); }),
              kAnswerYes);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].thread, QThread::currentThread());
}

TEST_F(PopupMessagesTest, BoxRefusedAtExitAnswersNothing) {
    // After BeginExit the bridge takes no more work, so no box shows and the answer is
    // kAnswerNone.
    bridge.BeginExit();
    EXPECT_EQ(popups.OkCancelBox(QStringLiteral("late")), kAnswerNone);
    EXPECT_TRUE(shown.empty());
}

// A signal to end the program has nobody to answer: boxes open at the time
// close, inner and outer alike, and later ones never open, whatever their
// kind and even while boxes are suppressed. The real message boxes are used.
TEST_F(PopupMessagesTest, DismissedBoxesCloseUnansweredAndNoneOpensAfter) {
    // A second instance with no presenter set, so its boxes are real.
    CPopupMessages real(bridge, {.suppressed = [this] { return suppressed; },
                                 .owner = []() -> QWidget* { return nullptr; },
                                 .countError = [] {},
                                 .cancelProgress = [] {}});
    int inner = -1;
    // The first timer fires inside the outer box's modal loop and opens the inner box; the second
    // fires inside the inner box's loop and calls DismissAll, which must close both.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { real.DismissAll(); });
        inner = real.YesNoBox(QStringLiteral("inner"));
    });
    // Should dismissal fail, the watchdog closes every box after scaledWait of ten seconds, so the
    // test fails instead of hanging.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        CloseMessageBoxes();
    });
    watchdog.start(scaledWait(10000));
    const int outer = real.OkCancelBox(QStringLiteral("outer"));
    EXPECT_FALSE(watchdogFired) << "the boxes stayed open";
    EXPECT_EQ(inner, kAnswerNone);
    EXPECT_EQ(outer, kAnswerNone);
    EXPECT_TRUE(real.IsDismissed());

    // Later boxes: the fixture's presenter stands for boxes that would open.
    popups.DismissAll();
    answer = kAnswerYes;
    // With suppression off and on, even ErrorBox, which suppression would still show, answers
    // kAnswerNone.
    for (const bool suppress : {false, true}) {
        suppressed = suppress;
        EXPECT_EQ(popups.YesNoBox(QStringLiteral("save?")), kAnswerNone);
        EXPECT_EQ(popups.OkCancelBox(QStringLiteral("go?")), kAnswerNone);
        EXPECT_EQ(popups.ErrorBox(QStringLiteral("bad")), kAnswerNone);
    }
    EXPECT_TRUE(shown.empty());
}

}  // namespace
