/*
 * Tests the application object through AppFixture: start-up with and without a restored World
 * View, command-line scripts and World Views, scripts handed over by a second start, the busy
 * counter with its throbber and wait cursor, the exit sequence and its preferences file, and
 * smaller services such as status panes, popups, the action log, temp paths, menu command ids,
 * page credentials and cascade rectangles. The fixture gives each test its own `app`; `services`
 * records the calls the program makes into it, and `boxes` records every box shown. Most tests
 * call InitInstance first, since the main frame and its panes exist only after it.
 */
#include "app/appfixture.h"
#include "frame/animatectrl.h"
#include "frame/browsersite.h"
#include "frame/browserview.h"
#include "frame/mainframe.h"
#include "frame/qvxtoolbar.h"
#include "frame/statusbar.h"
#include "resources/strings.h"
#include "support/eventloopwait.h"
#include "support/maderecords.h"
#include "support/sanitizedbuild.h"
#include "ui/busycursor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

using TheAppTest = AppFixture;

// With nothing restored, start-up shows exactly one information box and then calls NewWorldView;
// the expected call list also pins the order, with the blank page shown before the World View root
// is added and again after the restore.
TEST_F(TheAppTest, FirstRunShowsTheIntroductionAndStartsANewWorldView) {
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].type, kPopupInformation);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("It appears that you have not run Quillet for Velnix on this system "
                             "before.\nClick OK to add one or more Velnix systems to your World "
                             "View."));
    EXPECT_EQ(services->calls,
              (QStringList{"ShowCurl(browser:about:blank)", "AddRootItem(World View)",
                           "RestoreWorldView", "ShowCurl(browser:about:blank)", "NewWorldView"}));
    ASSERT_NE(app->MainFrame(), nullptr);
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_TRUE(app->IsUp());
    EXPECT_EQ(app->BusyCount(), 0) << "start-up's busy phase has ended";
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    // The filter returns false, so every event still reaches the widget; Qt drops the filter when
    // the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

// Counts the animation's paints while the event loop runs for a span that
// would show several of its frames, once a repaint already asked for is done.
bool waitCursorOn(const QWidget& frame) {
    // True only when the frame carries a cursor of its own (WA_SetCursor) and its shape is the
    // wait cursor; an unset or inherited cursor counts as none.
    return frame.testAttribute(Qt::WA_SetCursor) && frame.cursor().shape() == Qt::WaitCursor;
}

int throbberPaintsOver(CAnimateCtrl& throbber) {
    // Repaints already queued run before the counter is installed, so they are not counted; the
    // loop then spans 8 frame periods, each processEvents call bounded by one frame's length.
    QCoreApplication::processEvents();
    PaintCounter counter(&throbber);
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 8 * CAnimateCtrl::kFrameMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, CAnimateCtrl::kFrameMs);
    }
    return counter.paints;
}

TEST_F(TheAppTest, NoBusyAnimationOrWaitCursorWhileTheFirstRunBoxWaits) {
    // Each field starts at the value the checks reject (playing and waitCursor true, paints -1),
    // so a presenter that never runs fails the test instead of passing it.
    struct Seen {
        bool playing = true;
        bool waitCursor = true;
        int paints = -1;
    } whileOpen, busyAgain;
    // The presenter runs while the first-run box is up; it samples the throbber, then starts busy
    // work of its own to show that new work does not start the animation while the box is open.
    // Returning 1 is the box's answer.
    app->Popups().SetPresenter([&](QWidget*, const QString&, const QString&, int) {
        auto* throbber = app->MainFrame()->findChild<CAnimateCtrl*>();
        whileOpen = {throbber->IsPlaying(), waitCursorOn(*app->MainFrame()),
                     throbberPaintsOver(*throbber)};
        // Work that starts while the box is open waits with its animation too.
        const CBusyCursor busy;
        // paints is not measured for the nested busy work and is set to 0.
        busyAgain = {throbber->IsPlaying(), waitCursorOn(*app->MainFrame()), 0};
        return 1;
    });
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_FALSE(whileOpen.playing);
    EXPECT_FALSE(whileOpen.waitCursor);
    EXPECT_EQ(whileOpen.paints, 0);
    EXPECT_FALSE(busyAgain.playing);
    EXPECT_FALSE(busyAgain.waitCursor);
    // Once the box is gone and start-up has ended, the counter is back to 0 and the frame has no
    // wait cursor left.
    EXPECT_EQ(app->BusyCount(), 0);
    EXPECT_FALSE(waitCursorOn(*app->MainFrame()));
}

// A page the user waits for keeps the program busy while it loads; the
// empty page that the browser opens with, and returns to, does not.
TEST_F(TheAppTest, OnlyAPageWithContentKeepsTheProgramBusyWhileItLoads) {
    ASSERT_TRUE(app->InitInstance({}));
    auto* browser = app->MainFrame()->findChild<CBrowserView*>();
    ASSERT_NE(browser, nullptr);
    // mostBusy is the highest BusyCount seen during the load: a page with content must reach 1,
    // about:blank must stay at 0.
    const struct {
        const char* url;
        int mostBusy;
    } cases[] = {
        {"data:text/html,<p>Report</p>", 1},
        {"about:blank", 0},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        int mostBusy = 0;
        // Connected to both loadingChanged and loadProgress, so the count is sampled at each step
        // of the load; both connections are removed before the next case so a late signal cannot
        // touch its maximum.
        const auto sample = [&] { mostBusy = std::max(mostBusy, app->BusyCount()); };
        const QMetaObject::Connection loading =
            QObject::connect(browser->page(), &QWebEnginePage::loadingChanged, sample);
        const QMetaObject::Connection progress =
            QObject::connect(browser, &QWebEngineView::loadProgress, sample);
        browser->Navigate2(url.toString());
        EXPECT_TRUE(waitInEventLoop(
            [&] {
                return browser->url() == url && !browser->page()->isLoading() &&
                       !browser->IsNavigating();
            },
            // The first page of a process starts the web engine: seconds on a
            // busy machine. Only a load that never ends misses this bound.
            30000))
            << c.url;
        QObject::disconnect(loading);
        QObject::disconnect(progress);
        EXPECT_EQ(mostBusy, c.mostBusy) << c.url;
        EXPECT_EQ(app->BusyCount(), 0) << c.url;
    }
}

// Under CBusyCursor the throbber plays and paints; a box opened during that work pauses it, and it
// plays again once the presenter returns, while the frame keeps the wait cursor and the navigation
// bar keeps the arrow.
TEST_F(TheAppTest, TheBusyAnimationGoesOnOnceABoxClosesDuringBusyWork) {
    ASSERT_TRUE(app->InitInstance({}));
    auto* throbber = app->MainFrame()->findChild<CAnimateCtrl*>();
    const CBusyCursor busy;
    ASSERT_TRUE(throbber->IsPlaying());
    EXPECT_GT(throbberPaintsOver(*throbber), 0) << "the animation shows its frames";
    bool playingWhileOpen = true;
    app->Popups().SetPresenter([&](QWidget*, const QString&, const QString&, int) {
        playingWhileOpen = throbber->IsPlaying();
        return 1;
    });
    app->PopupMessage(QStringLiteral("Done?"), kPopupInformation);
    EXPECT_FALSE(playingWhileOpen);
    EXPECT_TRUE(throbber->IsPlaying());
    EXPECT_TRUE(waitCursorOn(*app->MainFrame()));
    EXPECT_EQ(app->MainFrame()->NavigationBar().cursor().shape(), Qt::ArrowCursor)
        << "the navigation bar keeps the arrow while busy";
}

TEST_F(TheAppTest, RestoredWorldViewSkipsTheFirstRun) {
    // With the restore succeeding there is neither an introduction box nor a NewWorldView call.
    services->restores = true;
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(services->calls.contains(QStringLiteral("NewWorldView")));
}

TEST_F(TheAppTest, ExitSequenceRunsInOrderAndWritesThePreferences) {
    // Set before InitInstance so the exit can write it as CurrentCurl; the calls are cleared after
    // start-up so only the exit's calls remain, and the ini file must not exist yet so the check
    // reads only what the exit wrote.
    services->fullCurl = QStringLiteral("grid:/cmi/x");
    ASSERT_TRUE(app->InitInstance({}));
    services->calls.clear();
    const QString ini = settingsFolder() + QStringLiteral("/Quillex.ini");
    ASSERT_FALSE(QFile::exists(ini));

    app->MainFrame()->close();

    EXPECT_FALSE(app->IsUp());
    EXPECT_EQ(services->calls, (QStringList{"LogoutAllServers", "SaveRebarLayout",
                                            "AskSaveWorldViewOnExit", "SaveColumnPreferences"}));
    const QByteArray written = readFile(ini);
    EXPECT_TRUE(written.contains("CurrentCurl=grid:/cmi/x")) << written.toStdString();
    EXPECT_TRUE(written.contains("Main.left=")) << "the window placement is saved";
    EXPECT_TRUE(app->Bridge().IsExiting());
}

// A close while start-up still restores the World View runs the exit
// sequence, and start-up then ends instead of entering the main loop.
TEST_F(TheAppTest, AWindowClosedDuringStartUpEndsTheProgram) {
    // The close happens inside the restore step; InitInstance then returns false rather than going
    // on to the first run.
    services->onRestore = [this] { app->MainFrame()->close(); };
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_FALSE(app->IsUp());
    EXPECT_TRUE(boxes.empty()) << "no first-run introduction after the close";
    EXPECT_FALSE(services->calls.contains(QStringLiteral("NewWorldView")));
    EXPECT_TRUE(readFile(settingsFolder() + QStringLiteral("/Quillex.ini")).contains("Main.left="))
        << "the exit sequence saved the preferences";
}

// A termination signal closes the main window as its close box does.
TEST_F(TheAppTest, ATerminationSignalRunsTheExitSequence) {
    ASSERT_TRUE(app->InitInstance({}));
    // The signal is turned into a close handled through the event loop, so the test waits for IsUp
    // to drop instead of checking at once.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(waitInEventLoop([this] { return !app->IsUp(); }, 10000));
    EXPECT_FALSE(app->MainFrame()->isVisible());
    EXPECT_TRUE(services->calls.contains(QStringLiteral("AskSaveWorldViewOnExit")));
    EXPECT_TRUE(readFile(settingsFolder() + QStringLiteral("/Quillex.ini")).contains("Main.left="));
}

TEST_F(TheAppTest, CommandLineScriptRunsAndEndsTheProgram) {
    // Quotes that belong to the file name stay.
    const QString script =
        writeFile(QStringLiteral("my \"quoted\" script.curl"), "# comment\nsleep=1\n");
    // InitInstance returns false with a command-line script: the script runs and the program ends
    // instead of entering its main loop. The whole path, quotes included, reaches RunActionScript.
    EXPECT_FALSE(app->InitInstance({script}));
    EXPECT_TRUE(services->calls.contains(QStringLiteral("RunActionScript(") + script + u')'));
    EXPECT_TRUE(boxes.empty()) << "no first-run box with a command line";
}

// A file is a World View by its name or, under any other name, by holding a
// tree; only what is neither runs as a script.
TEST_F(TheAppTest, CommandLineWorldViewIsOpenedNeverRunAsAScript) {
    // The four cases cover a .zwv name with a tree, another name with a tree, a .zwv name holding
    // bytes that are not a tree, and an empty file whose extension is upper case. The third
    // literal is given with its length 15 so the bytes after its zero byte are kept.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"views/mine.zwv", "<?xml version='1.0'?>\n<tree>\n</tree>\n"},
        {"views/tree.txt", "<?xml version='1.0'?>\n<tree>\n</tree>\n"},
        {"views/garbage.zwv", QByteArray("\xda\x12\xe8\x05\x00not a tree", 15)},
        {"views/empty.ZWV", ""},
    };
    for (const auto& c : cases) {
        const QString worldView = writeFile(QString::fromUtf8(c.name), c.content);
        // A fresh app per case, so calls recorded for an earlier file cannot satisfy the checks
        // for the next one.
        newApp();
        ASSERT_TRUE(app->InitInstance({worldView})) << c.name;
        EXPECT_TRUE(services->calls.contains(QStringLiteral("OpenWorldView(") + worldView + u')'))
            << c.name;
        EXPECT_FALSE(services->calls.join(u' ').contains(QStringLiteral("RunActionScript")))
            << c.name;
    }
}

// A running instance takes a handed-over script as the private message of a
// second start, and runs it.
TEST_F(TheAppTest, HandedOverScriptRunsInTheRunningInstance) {
    ASSERT_TRUE(app->InitInstance({}));
    const QString script = root() + QStringLiteral("/handed over.curl");
    // HandOff blocks until it has an answer, so it runs off the UI thread, leaving that thread
    // free to take the hand-off.
    const bool taken = onWorker([this, script] {
        return CSingleInstance(settingsFolder()).HandOff(script, scaledWait(30000));
    });
    EXPECT_TRUE(taken);
    EXPECT_TRUE(waitInEventLoop([&] {
        return services->calls.contains(QStringLiteral("RunActionScript(") + script + u')');
    }));
}

// A script may run far longer than its sender waits: the sender has its
// answer before the script starts, or it would run the script a second time.
TEST_F(TheAppTest, HandedOverScriptRunsAfterTheSenderHasItsAnswer) {
    // The script run waits inside RunActionScript until the sender has returned; if the answer
    // came only after the script, this wait would time out and answeredFirst would stay false.
    std::atomic<bool> senderDone{false};
    bool answeredFirst = false;
    services->onRunActionScript = [&](const QString&) {
        answeredFirst = waitInEventLoop([&] { return senderDone.load(); }, 20000);
    };
    ASSERT_TRUE(app->InitInstance({}));
    const QString script = root() + QStringLiteral("/long.curl");
    // A plain thread rather than onWorker, since the UI thread must meanwhile pump events in
    // waitInEventLoop; it is joined before answeredFirst is read.
    std::thread sender([this, &senderDone, script] {
        EXPECT_TRUE(CSingleInstance(settingsFolder()).HandOff(script, scaledWait(5000)));
        senderDone = true;
    });
    EXPECT_TRUE(waitInEventLoop(
        [&] {
            return services->calls.contains(QStringLiteral("RunActionScript(") + script + u')');
        },
        30000));
    sender.join();
    EXPECT_TRUE(answeredFirst);
}

TEST_F(TheAppTest, ImageListsHoldEveryTreeImageInBothSizes) {
    CImageLists& images = app->ImageLists();
    // Indexes 0 to 21 hold a 16x16 and a 32x32 image each; index 22, one past the end, gives a
    // null image.
    ASSERT_EQ(images.Count(), 22);
    for (int index = 0; index < images.Count(); ++index) {
        EXPECT_EQ(images.Small(index).size(), QSize(16, 16)) << index;
        EXPECT_EQ(images.Large(index).size(), QSize(32, 32)) << index;
    }
    EXPECT_TRUE(images.Small(22).isNull());
}

// A worker hands its busy change over and goes on: the UI thread may be
// joining that very worker (a logout ends its server's request threads), and
// a worker waiting for the UI thread then held the logout for the whole
// join's patience and was abandoned.
TEST_F(TheAppTest, BusyFromAWorkerRunsTheThrobberOnTheUiThreadWithoutWaitingForIt) {
    ASSERT_TRUE(app->InitInstance({}));
    CAnimateCtrl& throbber = app->MainFrame()->Throbber();
    // BeginBusy from a worker must return within the scaled ten seconds without the UI thread
    // running; the count reaches 1 only once the UI thread has handled the queued change.
    auto worker = std::async(std::launch::async, [this] { app->BeginBusy(); });
    EXPECT_EQ(worker.wait_for(scaledWait(std::chrono::seconds(10))), std::future_status::ready)
        << "the worker waited for the UI thread";
    ASSERT_TRUE(waitInEventLoop(
        [&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(waitInEventLoop([this] { return app->BusyCount() == 1; }));
    EXPECT_TRUE(throbber.IsPlaying());
    EXPECT_TRUE(app->IsBusy());
    {
        // Nested busy work raises the count to 2 and lowers it again when it leaves this scope.
        const CBusyCursor nested;
        EXPECT_EQ(app->BusyCount(), 2);
    }
    onWorker([this] { return app->EndBusy(); });
    EXPECT_TRUE(waitInEventLoop([this] { return app->BusyCount() == 0; }));
    EXPECT_FALSE(throbber.IsPlaying());
    // A further EndBusy at 0 returns 0 instead of going negative.
    EXPECT_EQ(app->EndBusy(), 0) << "the counter never goes below 0";
}

TEST_F(TheAppTest, PumpHandlesEventsOnlyWhileUpAndNotOnTheAbortedThread) {
    bool handled = false;
    // The queued call runs only when events are pumped: PumpMessages does nothing before
    // SetUp(true), nor on the thread set as the abort thread, and pumps once that is cleared.
    QMetaObject::invokeMethod(
        app.get(), [&handled] { handled = true; }, Qt::QueuedConnection);
    app->PumpMessages(true);
    EXPECT_FALSE(handled) << "nothing is pumped during start-up";
    app->SetUp(true);
    app->SetAbortThread(QThread::currentThreadId());
    app->PumpMessages(true);
    EXPECT_FALSE(handled) << "the thread being aborted pumps nothing";
    app->SetAbortThread(nullptr);
    app->PumpMessages(true);
    EXPECT_TRUE(handled);
}

TEST_F(TheAppTest, WaitForBrowserEndsAtTheTargetOrOnErrors) {
    ASSERT_TRUE(app->InitInstance({}));
    // With no error counted the wait ends at its target and returns 1; an error counted through
    // AddToCancelFlag during busy work makes it return 0 at once.
    EXPECT_EQ(app->WaitForBrowser(0, 30), 1);
    app->BeginBusy();
    app->AddToCancelFlag();
    EXPECT_EQ(app->WaitForBrowser(0, 30), 0) << "an error counted ends the wait at once";
    app->EndBusy();
}

TEST_F(TheAppTest, StatusTextGoesToThePaneOfItsIndicator) {
    ASSERT_TRUE(app->InitInstance({}));
    CStatusBar& panes = app->MainFrame()->StatusPanes();
    const struct {
        int indicator;
        int pane;
    } cases[] = {{0, 0}, {32834, 1}, {32811, 2}, {32812, 3}};
    for (const auto& c : cases) {
        const QString text = QStringLiteral("text %1").arg(c.indicator);
        app->SetStatusText(text, c.indicator);
        EXPECT_EQ(panes.PaneText(c.pane), text);
    }
    app->SetStatusText(QStringLiteral("nowhere"), 12345);
    for (const auto& c : cases) {
        EXPECT_NE(panes.PaneText(c.pane), QStringLiteral("nowhere"));
    }
    // The text from a worker is in pane 0 by the time onWorker has returned, with no further wait.
    onWorker([this] {
        app->SetStatusText(QStringLiteral("from a worker"), 0);
        return 0;
    });
    EXPECT_EQ(panes.PaneText(0), QStringLiteral("from a worker"));
}

TEST_F(TheAppTest, RequestThreadsReachTheStatusBarAndShowTheirBoxes) {
    ASSERT_TRUE(app->InitInstance({}));
    boxes.clear();
    CNetUiBridge& requests = app->Dispatcher().UiBridge();
    // Both posts come from a worker; the box appears only through the UI thread's event loop, and
    // unlike the UI thread's own error boxes it leaves CancelFlag at 0.
    onWorker([&requests] {
        requests.PostStatusText(QStringLiteral("Waiting for server..."));
        requests.PostErrorBox(QStringLiteral("Unable to connect to the Server"),
                              QStringLiteral("Connection"));
        return 0;
    });
    ASSERT_TRUE(waitInEventLoop([this] { return !boxes.empty(); }));
    EXPECT_EQ(app->MainFrame()->StatusPanes().PaneText(0), QStringLiteral("Waiting for server..."));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Connection"));
    EXPECT_EQ(boxes[0].type, kPopupError);
    EXPECT_EQ(app->CancelFlag(), 0) << "a worker's own box counts nothing";
}

TEST_F(TheAppTest, ActionLogGetsTimeStampedLinesEachFollowedByAnEmptyLine) {
    const QString log = root() + QStringLiteral("/actions.log");
    // Without a path LogAction returns 0. With one, each line is trimmed and written after a time
    // stamp and " | ", then followed by an empty line: "  login=srv  " becomes "YYYY-MM-DD
    // hh:mm:ss | login=srv" plus two newlines.
    EXPECT_EQ(app->LogAction(QStringLiteral("ignored")), 0) << "no action log set";
    app->SetActionLogPath(log);
    ASSERT_EQ(app->LogAction(QStringLiteral("  login=srv  ")), 1);
    ASSERT_EQ(app->LogAction(QStringLiteral("tab:2")), 1);
    const QString text = QString::fromUtf8(readFile(log));
    static const QRegularExpression lines(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| login=srv\n\n"
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| tab:2\n\n$"));
    EXPECT_TRUE(lines.match(text).hasMatch()) << text.toStdString();
}

TEST_F(TheAppTest, UnwritableActionLogShowsAnErrorBox) {
    // The folder does not exist, so the write fails: 0 is returned, one error box appears and
    // CancelFlag becomes 1.
    app->SetActionLogPath(root() + QStringLiteral("/missing/folder/actions.log"));
    EXPECT_EQ(app->LogAction(QStringLiteral("x")), 0);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].type, kPopupError);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Could not write to: ")));
    EXPECT_EQ(app->CancelFlag(), 1);
}

TEST_F(TheAppTest, ScriptErrorsShowABoxOnlyWhenTheRunAsksForIt) {
    // With no run flags set, a script error returns 0 and shows nothing; after
    // SetActionRunFlags(1) it shows an error box and raises CancelFlag to 1.
    EXPECT_EQ(app->ScriptError(QStringLiteral("bad action")), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->CancelFlag(), 0);
    app->SetActionRunFlags(1);
    app->ScriptError(QStringLiteral("bad action"));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].type, kPopupError);
    EXPECT_EQ(app->CancelFlag(), 1);
}

TEST_F(TheAppTest, SuppressAllPopupsUserVariableHidesInformation) {
    // The variable hides information and yes/no boxes, which return 1 and 6 without showing; error
    // boxes still show.
    app->SetUserVariable(QStringLiteral("suppressallpopups"), QStringLiteral("1"));
    EXPECT_EQ(app->PopupMessage(QStringLiteral("fyi"), kPopupInformation), 1);
    EXPECT_EQ(app->YesNoBox(QStringLiteral("sure?")), 6);
    EXPECT_TRUE(boxes.empty());
    app->ErrorBox(QStringLiteral("broken"));
    EXPECT_EQ(boxes.size(), 1U);
}

TEST_F(TheAppTest, TempFilePathsAreNamedAndRecorded) {
    // An empty extension gives .tmp, an extension is taken with or without its leading dot, and a
    // tag follows "Quillex-"; each path lies in the settings folder and is recorded as "FILE|temp
    // file".
    const struct {
        const char16_t* extension;
        const char16_t* tag;
        const char16_t* name;
    } cases[] = {
        {u"", u"", u"Quillex.tmp"},
        {u"csv", u"", u"Quillex.csv"},
        {u".html", u"grid", u"Quillex-grid.html"},
    };
    for (const auto& c : cases) {
        const QString path =
            app->MakeTempFilePath(QString::fromUtf16(c.extension), QString::fromUtf16(c.tag));
        EXPECT_EQ(path, settingsFolder() + u'/' + QString::fromUtf16(c.name));
        EXPECT_EQ(app->FileListCopy().GetValue(path), QStringLiteral("FILE|temp file"));
    }
}

TEST_F(TheAppTest, MenuCommandIdsBelongToTheSelectedServer) {
    // With no server selected the result is 0; once one is, ids count up from 40000, and
    // FreeMenuCommandIds starts them there again.
    EXPECT_EQ(app->AllocMenuCommandId(), 0) << "no server selected";
    services->serverId = 11;
    EXPECT_EQ(app->AllocMenuCommandId(), 40000);
    EXPECT_EQ(app->AllocMenuCommandId(), 40001);
    app->FreeMenuCommandIds();
    EXPECT_EQ(app->AllocMenuCommandId(), 40000);
}

// A page asking whether its server is logged in, or for its credentials,
// made the record and server connection of every item of the World View on
// the way. The entries are read where they are held, and an entry whose
// record was never made never logged in.
TEST_F(TheAppTest, PagesFindTheirServerWithoutMakingRecords) {
    // The tree is attached to a bare QTreeWidget, and the labels that have records are taken
    // before the page lookups and compared after them, so any record made on the way fails the
    // test.
    QTreeWidget control;
    CMyTree& tree = app->Tree();
    tree.AttachTreeCtrl(&control);
    ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='World View'><folder label='Lab'>"
                                  u"<system label='Alpha' hostname='alpha' web-port='8080'/>"
                                  u"<system label='Beta' hostname='beta' web-port='443' "
                                  u"protocol='https'/></folder></root></tree>"_qs),
              1);
    auto& alpha =
        dynamic_cast<CMySystem&>(*tree.GetSystem(tree.FindSystemByHost(u"alpha"_qs, 0, nullptr)));
    alpha.User = u"ops"_qs;
    alpha.Password = u"pw"_qs;
    alpha.LoggedIn = true;
    const QStringList before = LabelsWithRecords(control);

    CBrowserSite& site = BrowserSite();
    // Only the host and port of Alpha match: the host matches regardless of case, a URL without
    // port 8080 does not match, and Beta was never logged in.
    EXPECT_TRUE(site.IsLoggedInServer(QUrl(u"http://alpha:8080/page"_qs)));
    EXPECT_FALSE(site.IsLoggedInServer(QUrl(u"http://alpha/page"_qs))) << "another port";
    EXPECT_FALSE(site.IsLoggedInServer(QUrl(u"https://beta/page"_qs))) << "not logged in";
    QString user;
    QString password;
    EXPECT_TRUE(site.CredentialsFor(QUrl(u"http://ALPHA:8080/x"_qs), user, password));
    EXPECT_EQ(user, u"ops"_qs);
    EXPECT_EQ(password, u"pw"_qs);
    EXPECT_FALSE(site.CredentialsFor(QUrl(u"https://beta/x"_qs), user, password));
    EXPECT_EQ(LabelsWithRecords(control), before);
}

// Each call moves the top-left by 10,10 while the right edge stays put, so the width shrinks by 10
// per step: the twelfth rectangle is offset 110,110, and the thirteenth call comes back to the
// first's top-left.
TEST_F(TheAppTest, CascadeStepsTenPixelsAndWrapsAfterTwelve) {
    ASSERT_TRUE(app->InitInstance({}));
    const QRect first = app->GetCascadeRect();
    for (int step = 2; step <= 12; ++step) {
        const QRect next = app->GetCascadeRect();
        EXPECT_EQ(next.topLeft() - first.topLeft(), QPoint(10, 10) * (step - 1));
        EXPECT_EQ(next.left() + next.width(), first.left() + first.width());
    }
    EXPECT_EQ(app->GetCascadeRect().topLeft(), first.topLeft());
}

}  // namespace
