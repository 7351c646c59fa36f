/*
 * Drives CProgressBar through the server's pbar tags, using the fixture's tag helper, and directly
 * through Start, Step, Done and OnCancelButton. Each test checks the bar's state, estimate,
 * position and percent, and what it shows: the status bar's pane and control when SetStatusBar was
 * called, its own CProgressDialog when not. The fixture's site holds the shared cancel flag, the
 * clock, the error boxes shown and counts of calls made from workers. Cancel tests count the kill
 * requests a FakeVelnixServer receives at the URL named by pbar-cancel-info. Worker tests run the
 * bar off the UI thread and keep the event loop turning while they wait.
 */
#include "dialogs/progressbar.h"
#include "framework/klog.h"
#include "progressfixture.h"
#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/onworker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

// Gives the tests the fixture's site and statusBar under a name of their own.
class ProgressBarTest : public ProgressFixture {};

// Every case starts from an estimate of 100: a leading plus adds to it (100 + 10 + 10 = 120), a
// plain number replaces it, and zero or no estimate leaves it. An update without a delta steps
// once, while a delta of 0 or 5 steps that many.
TEST_F(ProgressBarTest, UpdatesChangeTheTotalAndStepAsTheServerSays) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> updates;
        qint64 total;
        qint64 position;
    } cases[] = {
        {"two additions", {{"estimate", "+10"}, {"estimate", "+10"}}, 120, 2},
        {"a replacement", {{"estimate", "50"}}, 50, 1},
        {"zero leaves it", {{"estimate", "0"}}, 100, 1},
        {"no estimate leaves it", {{"action", "x"}}, 100, 1},
        {"delta zero", {{"delta", "0"}}, 100, 0},
        {"delta five", {{"delta", "5"}}, 100, 5},
    };
    for (const auto& c : cases) {
        // A new bar for each case, so no estimate or position carries over from the case before.
        CProgressBar bar(site, nullptr);
        bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
        tag(bar, "pbar-start", {{"title", "T"}, {"estimate", "100"}});
        for (const auto& [name, value] : c.updates) {
            EXPECT_EQ(tag(bar, "pbar-update", {{name, value}}), CProgressBar::Running) << c.what;
        }
        EXPECT_EQ(bar.Estimate(), c.total) << c.what;
        EXPECT_EQ(bar.Position(), c.position) << c.what;
        // Ending each case with pbar-done also checks that the bar goes back to Idle from any of
        // these states.
        EXPECT_EQ(tag(bar, "pbar-done"), CProgressBar::Idle) << c.what;
    }
}

TEST_F(ProgressBarTest, StatusBarControlFollowsThePercent) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    EXPECT_EQ(tag(bar, "pbar-start", {{"title", "Loading"}}), CProgressBar::Running);
    // The start alone is enough to put the progress control into the status bar.
    ASSERT_NE(statusBar.ProgressControl(), nullptr);
    // Without an estimate 50 steps make one percent.
    bar.Step(qint64{49});
    // 49 steps are still under one percent, so the percent rounds down to 0.
    EXPECT_EQ(bar.Percent(), 0);
    bar.Step(qint64{1});
    EXPECT_EQ(bar.Percent(), 1);
    EXPECT_EQ(statusBar.ProgressControl()->value(), 1);
    // 49 + 1 + 4950 = 5000 steps, exactly 100 percent.
    bar.Step(qint64{4950});
    EXPECT_EQ(bar.Percent(), 100);
    // At 10000 steps the percent reads 200, while the control stays at its maximum of 100.
    bar.Step(qint64{5000});
    EXPECT_EQ(bar.Percent(), 200);
    EXPECT_EQ(statusBar.ProgressControl()->value(), 100);
    // A delta of 0 sets the action without taking a step, and the action shows in pane 0.
    tag(bar, "pbar-update", {{"action", "Reading"}, {"delta", "0"}});
    EXPECT_EQ(statusBar.PaneText(0), u"Reading");
    bar.Done();
    EXPECT_EQ(statusBar.ProgressControl(), nullptr);
    EXPECT_FALSE(bar.IsActive());
}

// 30,000,000 steps times 100 is 3,000,000,000, past what a 32-bit int holds, so any percent worked
// out in int would fail here; the right answer is 75.
TEST_F(ProgressBarTest, PercentOfManyRowsDoesNotOverflow) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    bar.Start(u"Rows"_qs, QString(), qint64{40'000'000}, true, nullptr);
    bar.Step(qint64{30'000'000});
    EXPECT_EQ(bar.Percent(), 75);
}

TEST_F(ProgressBarTest, StartingOverEndsTheRunningDisplay) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    tag(bar, "pbar-start", {{"estimate", "10"}});
    tag(bar, "pbar-update", {{"delta", "4"}});
    // A nonzero flag, so the test can see the second start reset it.
    site.cancelFlag = 3;
    EXPECT_EQ(tag(bar, "pbar-start", {{"estimate", "20"}}), CProgressBar::Running);
    // The second start begins over: no steps taken, and the new estimate of 20 in place of 10.
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.Estimate(), 20);
    EXPECT_EQ(site.cancelFlag.load(), 0);
}

// With neither text the box says "Failed."; one text alone is the message, and both join as the
// title, a CRLF and the action indented by three spaces.
TEST_F(ProgressBarTest, FailedInTheStatusBarShowsOneErrorBox) {
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char16_t* text;
    } cases[] = {
        {{}, u"Failed."},
        {{{"title", "T"}}, u"T"},
        {{{"action", "A"}}, u"A"},
        {{{"title", "T"}, {"action", "A"}}, u"T\r\n   A"},
    };
    for (const auto& c : cases) {
        // Cleared so each case counts only its own box.
        site.errorBoxes.clear();
        CProgressBar bar(site, nullptr);
        bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
        KPROPS props;
        for (const auto& [name, value] : c.attributes) {
            props.Add(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        // The bar was never started: pbar-failed alone is enough to show the box.
        bar.HandlePbarTag(u"pbar-failed"_qs, props, QString(), {});
        ASSERT_EQ(site.errorBoxes.size(), 1u);
        EXPECT_EQ(site.errorBoxes[0], QString::fromUtf16(c.text));
    }
}

TEST_F(ProgressBarTest, AnErrorBoxCancelsARunningBar) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    // As the application's error box does.
    site.onErrorBox = [&] { bar.OnCancelButton(); };
    tag(bar, "pbar-start");
    // Showing the failure's box runs onErrorBox, which presses the bar's Cancel.
    tag(bar, "pbar-failed", {{"title", "Broken"}});
    EXPECT_TRUE(bar.IsCancelled());
    EXPECT_EQ(site.cancelFlag.load(), 1);
    EXPECT_EQ(bar.Step(qint64{1}), CProgressBar::Cancelled);
    // Step returns Cancelled and leaves the position where it was.
    EXPECT_EQ(bar.Position(), 0) << "a cancelled bar takes no steps";
}

// Without SetStatusBar the bar shows its own dialog, filled from the start tag's texts.
TEST_F(ProgressBarTest, DialogModeShowsTheServersTexts) {
    CProgressBar bar(site, nullptr);
    EXPECT_EQ(tag(bar, "pbar-start",
                  {{"title", "Copy"},
                   {"action", "Starting"},
                   {"estimate", "10"},
                   {"cancelButton", "No"}}),
              CProgressBar::Running);
    CProgressDialog* dialog = bar.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), u"Copy");
    EXPECT_EQ(dialog->Message()->text(), u"Starting");
    // A cancelButton value of "No" still leaves the button shown.
    EXPECT_TRUE(dialog->CancelButton()->isVisible()) << "only \"no\" hides it";
    // No detail has come yet, so there is nothing for the Details button to show.
    EXPECT_FALSE(dialog->DetailsButton()->isVisible());

    // 5 of 10 steps is 50 percent; the detail's trailing tab, CR and LF are trimmed, and it is
    // stored with a single newline.
    tag(bar, "pbar-update", {{"delta", "5"}, {"detail", "first line \t\r\n"}});
    EXPECT_EQ(dialog->Bar()->value(), 50);
    // The percent label stays hidden until kLabelDelay has passed on the site's clock.
    EXPECT_FALSE(dialog->PercentLabel()->isVisible()) << "hidden for the first seconds";
    EXPECT_TRUE(dialog->DetailsButton()->isVisible());
    EXPECT_EQ(dialog->DetailsButton()->text(), u"Show &Details");
    EXPECT_EQ(dialog->DetailsBox()->toPlainText(), u"first line\n");

    // Moves the site's clock just past kLabelDelay, so the next update shows the label.
    site.now = site.now + CProgressBar::kLabelDelay + 1;
    // 5 + 20 = 25 steps of 10 is 250 percent, but the label is capped and reads 100%.
    tag(bar, "pbar-update", {{"delta", "20"}, {"action", "Copying"}});
    EXPECT_TRUE(dialog->PercentLabel()->isVisible());
    EXPECT_EQ(dialog->PercentLabel()->text(), u"[ 100% done ]");
    EXPECT_EQ(bar.Percent(), 250);
    EXPECT_EQ(dialog->Message()->text(), u"Copying");

    // In the dialog a failure retitles the window, sets the cancel flag and turns Cancel into
    // Done, but the bar keeps Running until the user answers.
    tag(bar, "pbar-failed");
    EXPECT_EQ(dialog->windowTitle(), u"FAILED.");
    EXPECT_EQ(dialog->Message()->text(), u"FAILED.");
    EXPECT_EQ(dialog->CancelButton()->text(), u"&Done");
    EXPECT_EQ(site.cancelFlag.load(), 1) << "a failure counts as an error";
    EXPECT_EQ(bar.GetState(), CProgressBar::Running);

    // Pressing Done after the failure cancels the bar: the details log the cancel, and the button
    // waits, disabled.
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(bar.GetState(), CProgressBar::Cancelled);
    EXPECT_TRUE(dialog->DetailsBox()->toPlainText().endsWith(u"User cancelled!\n"));
    EXPECT_EQ(dialog->CancelButton()->text(), u"( wait )");
    EXPECT_FALSE(dialog->CancelButton()->isEnabled());
    // SetAction returns 2 once the bar is cancelled, and the text is not taken.
    EXPECT_EQ(bar.SetAction(u"late"_qs), 2) << "a cancelled bar refuses";

    // Done closes and drops the dialog.
    bar.Done();
    EXPECT_EQ(bar.Dialog(), nullptr);
}

// The leave-up option keeps the dialog open after pbar-done, filled to its estimate of 8 (100
// percent), until the user presses Done.
TEST_F(ProgressBarTest, LeftUpDialogCompletesAndWaitsForTheUser) {
    CProgressBar bar(site, nullptr);
    tag(bar, "pbar-start", {{"estimate", "8"}});
    tag(bar, "pbar-update", {{"option", "leave-up"}, {"delta", "2"}});
    EXPECT_EQ(tag(bar, "pbar-done"), CProgressBar::Idle);
    CProgressDialog* dialog = bar.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(bar.Position(), 8);
    EXPECT_EQ(dialog->Bar()->value(), 100);
    EXPECT_EQ(dialog->CancelButton()->text(), u"&Done");
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(bar.Dialog(), nullptr) << "its Done button closes it";
}

// Showing the details makes the dialog taller, and hiding them brings it back to exactly its
// collapsed height.
TEST_F(ProgressBarTest, DetailsToggleGrowsAndShrinksTheDialog) {
    CProgressBar bar(site, nullptr);
    tag(bar, "pbar-start");
    tag(bar, "pbar-update", {{"detail", "one"}, {"delta", "0"}});
    CProgressDialog* dialog = bar.Dialog();
    // The height before the details box is opened, for the comparisons below.
    const int collapsed = dialog->height();
    QTest::mouseClick(dialog->DetailsButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->DetailsBox()->isVisible());
    EXPECT_GT(dialog->height(), collapsed);
    // A further detail while the box is open leaves the button offering to hide it.
    tag(bar, "pbar-update", {{"detail", "two"}, {"delta", "0"}});
    EXPECT_EQ(dialog->DetailsButton()->text(), u"Hide &Details");
    QTest::mouseClick(dialog->DetailsButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->DetailsBox()->isVisible());
    EXPECT_EQ(dialog->height(), collapsed);
}

// The program closes at once although the server has not answered its kill.
TEST_F(ProgressBarTest, AKillStillUnansweredDoesNotHoldTheClose) {
    // The log is written into a temporary folder, so the test can read it afterwards.
    const QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("Quillex.log"));
    kInit(QStringLiteral("ZRM"), logPath, logFolder.filePath(QStringLiteral("Quillex.dbg")), 0);
    FakeVelnixServer server;
    // The server sends "started" and then holds back the rest, so the kill request never finishes.
    FakeVelnixServer::Reply unanswered;
    unanswered.chunks = {"started", "never sent"};
    unanswered.holdChunks = true;
    server.Script("/x", unanswered);
    // Started only once the server has received the kill, so it times just the bar's destruction
    // at the end of the scope.
    QElapsedTimer closing;
    {
        CProgressBar bar(site, nullptr);
        bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
        tag(bar, "pbar-start");
        site.select(u"srv"_qs, server.BaseUrl(), u"ann"_qs, u"pw"_qs);
        tag(bar, "pbar-cancel-info", {{"url", "/x"}});
        ASSERT_EQ(bar.OnCancelButton(), CProgressBar::Cancelled);
        // Waits up to 10 seconds for the kill request to reach the server.
        ASSERT_TRUE(waitInEventLoop([&] { return !server.Requests().empty(); }, 10000));
        closing.start();
    }
    // Destroying the bar must not wait on the unfinished request for 2 seconds or more.
    EXPECT_LT(closing.elapsed(), 2000);
    QFile log(logPath);
    // If the log cannot be opened, this check passes.
    EXPECT_FALSE(log.open(QIODevice::ReadOnly) && log.readAll().contains("abandoned"));
}

// The first server asks for credentials, so its request shows which user and password the kill
// carried.
TEST_F(ProgressBarTest, CancelSendsOneKillToTheServerThatNamedIt) {
    FakeVelnixServer first;
    FakeVelnixServer second;
    first.RequireBasicAuth("ann", "pw1");
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    tag(bar, "pbar-start");
    site.select(u"first"_qs, first.BaseUrl(), u"ann"_qs, u"pw1"_qs);
    tag(bar, "pbar-cancel-info", {{"url", "/x"}});
    // Selecting another server after pbar-cancel-info must not redirect the kill.
    site.select(u"second"_qs, second.BaseUrl(), u"bob"_qs, u"pw2"_qs);
    EXPECT_EQ(bar.OnCancelButton(), CProgressBar::Cancelled);
    // A second Cancel sends nothing.
    EXPECT_EQ(bar.OnCancelButton(), CProgressBar::Cancelled) << "a second Cancel sends nothing";
    // WaitForKill must report the kill request done before the server's requests are read.
    ASSERT_TRUE(bar.WaitForKill());
    EXPECT_TRUE(second.Requests().empty());
    std::vector<FakeVelnixServer::Request> kills;
    // Only requests to /x that carry credentials count as kills.
    for (const auto& request : first.Requests()) {
        if (request.path == "/x" && request.hasHeader("authorization")) {
            kills.push_back(request);
        }
    }
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].method, "GET");
    // Basic authentication: "Basic " and then the base64 of user:password.
    EXPECT_EQ(kills[0].header("authorization"), "Basic " + QByteArray("ann:pw1").toBase64());
    EXPECT_EQ(site.cancelFlag.load(), 1);
}

// With no server selected, Cancel only marks the bar cancelled and sends no request.
TEST_F(ProgressBarTest, CancelWithoutURLOrServerOnlyCancelsLocally) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    tag(bar, "pbar-start");
    tag(bar, "pbar-cancel-info", {{"url", "/x"}});  // no server selected
    EXPECT_EQ(bar.OnCancelButton(), CProgressBar::Cancelled);
    EXPECT_TRUE(bar.IsCancelled());
    // Done returns 0 and ends the run, after which Cancel finds nothing to cancel.
    EXPECT_EQ(bar.Done(), 0);
    EXPECT_EQ(bar.OnCancelButton(), CProgressBar::Idle) << "nothing to cancel once done";
}

// While the site reports the worker aborted, Step and Done both return 1 and change nothing: no
// steps are taken and the bar stays active.
TEST_F(ProgressBarTest, AbortedWorkerNeitherStepsNorEnds) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    tag(bar, "pbar-start");
    site.aborted = true;
    EXPECT_EQ(bar.Step(qint64{3}), 1);
    EXPECT_EQ(bar.Done(), 1);
    site.aborted = false;
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(bar.IsActive());
}

TEST_F(ProgressBarTest, ServerDrivesTheStatusBarFromAWorker) {
    CProgressBar bar(site, nullptr);
    bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
    // onWorker runs the tags on another thread, and the site counts the shows and hides that start
    // there.
    onWorker([&] {
        tag(bar, "pbar-start", {{"estimate", "4"}});
        for (int step = 0; step < 3; ++step) {
            tag(bar, "pbar-update", {{"action", "work"}});
        }
        return 0;
    });
    EXPECT_EQ(site.shownFromWorker.load(), 1);
    ASSERT_NE(statusBar.ProgressControl(), nullptr);
    // 3 updates of estimate 4 make 75 percent; the control may change later than the worker's
    // calls, so the test waits for it.
    EXPECT_TRUE(waitInEventLoop([&] { return statusBar.ProgressControl()->value() == 75; }));
    EXPECT_EQ(statusBar.PaneText(0), u"work");
    // pbar-done from the worker hides the control, counted once.
    onWorker([&] { return tag(bar, "pbar-done"); });
    EXPECT_EQ(site.hiddenFromWorker.load(), 1);
    EXPECT_EQ(statusBar.ProgressControl(), nullptr);
}

TEST_F(ProgressBarTest, DialogFromAWorkerStaysUsable) {
    CProgressBar bar(site, nullptr);
    onWorker([&] {
        bar.Start(u"Login"_qs, u"Servers"_qs, qint64{2}, true, nullptr);
        bar.AddDetail(u"server one"_qs);
        return bar.Step(qint64{1});
    });
    ASSERT_NE(bar.Dialog(), nullptr);
    // 1 step of 2 makes 50 percent, and the dialog may show it later than the worker's call.
    EXPECT_TRUE(waitInEventLoop([&] { return bar.Dialog()->Bar()->value() == 50; }));
    // Cancel is pressed on the UI thread, and the worker's next Step sees it.
    QTest::mouseClick(bar.Dialog()->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(onWorker([&] { return bar.Step(qint64{1}); }), CProgressBar::Cancelled);
    onWorker([&] { return bar.Done(); });
    EXPECT_EQ(bar.Dialog(), nullptr);
}

// A worker feeds the server's elements as fast as it can while the UI
// thread reads the counters and presses Cancel: the worker sees the cancel
// at its next step, and the one cancel request goes to the server that
// named it.
TEST_F(ProgressBarTest, CancelOnTheUiThreadStopsAWorkerDrivingTheBar) {
    // The most updates the worker sends if nothing stops it.
    constexpr int kUpdates = 100000;
    // The same run once in the status bar and once in the bar's own dialog.
    for (const bool dialogMode : {false, true}) {
        SCOPED_TRACE(dialogMode ? "dialog" : "status bar");
        FakeVelnixServer server;
        site.select(u"srv"_qs, server.BaseUrl(), u"ann"_qs, u"pw"_qs);
        // The site outlives each pass, so its cancel flag is reset first.
        site.cancelFlag = 0;
        CProgressBar bar(site, nullptr);
        if (!dialogMode) {
            bar.SetStatusBar(&statusBar, CStatusBar::kProgressPane);
        }
        // Written by the worker and read on the UI thread, hence atomic.
        std::atomic<int> lastState{CProgressBar::Idle};
        auto worker = std::async(std::launch::async, [&] {
            tag(bar, "pbar-start", {{"title", "Job"}, {"estimate", "1000"}});
            tag(bar, "pbar-cancel-info", {{"url", "/kill?job=7"}});
            int sent = 0;
            while (sent < kUpdates) {
                ++sent;
                // Every tenth update carries texts the window shows.
                const int state = sent % 10 == 0
                                      ? tag(bar, "pbar-update",
                                            {{"action", "Working"}, {"detail", "row done"}})
                                      : tag(bar, "pbar-update");
                // Each update's answer is kept, so the test can see that the loop ended on
                // Cancelled.
                lastState = state;
                if (state == CProgressBar::Cancelled) {
                    break;
                }
            }
            // pbar-done still follows the cancel, which brings the bar back to Idle.
            tag(bar, "pbar-done");
            return sent;
        });
        // Waits until 200 steps have been taken, so the cancel lands while the worker is busy.
        ASSERT_TRUE(waitInEventLoop([&] { return bar.Position() >= 200; }, 60000));
        EXPECT_TRUE(bar.IsActive());
        EXPECT_EQ(bar.Estimate(), 1000);
        if (dialogMode) {
            ASSERT_NE(bar.Dialog(), nullptr);
            QTest::mouseClick(bar.Dialog()->CancelButton(), Qt::LeftButton);
        } else {
            EXPECT_EQ(bar.OnCancelButton(), CProgressBar::Cancelled);
        }
        // Polls the worker's future without blocking, so the event loop keeps running for up to 60
        // seconds.
        ASSERT_TRUE(waitInEventLoop(
            [&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            60000));
        EXPECT_LT(worker.get(), kUpdates) << "the worker stops at the cancel";
        EXPECT_EQ(lastState.load(), CProgressBar::Cancelled);
        EXPECT_EQ(bar.GetState(), CProgressBar::Idle);
        EXPECT_EQ(site.cancelFlag.load(), 1);
        ASSERT_TRUE(bar.WaitForKill());
        int kills = 0;
        for (const auto& request : server.Requests()) {
            // A kill is a request whose path and query match the URL from pbar-cancel-info.
            kills += request.path == "/kill" && request.query == "job=7" ? 1 : 0;
        }
        EXPECT_EQ(kills, 1);
        // The dialog or the status bar control may go away later than the worker ends, hence the
        // wait.
        EXPECT_TRUE(waitInEventLoop([&] {
            return dialogMode ? bar.Dialog() == nullptr : statusBar.ProgressControl() == nullptr;
        }));
    }
}

}  // namespace
