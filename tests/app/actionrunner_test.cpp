/*
 * Tests for the action runner: running menu-style action lists, sleeping the configured delay
 * between steps, stopping at the first error, filling a help table instead of running, reading
 * script files line by line, and handing nested or stopped runs to the action queue. The fixture
 * sends the action log to a file under the test's root and swaps the runner's pause for a
 * recorder, so no test really sleeps. RunActions results are checked as observed here: 1 when the
 * list ends well, 4 when an action fails, is cancelled or is stopped, and 256 when only the help
 * table was filled. Boxes are caught by the fixture, so their texts and types can be compared.
 */
#include "app/actionrunner.h"
#include "app/actionfixture.h"
#include "app/actioninterpreter.h"
#include "app/actions.h"
#include "dialogs/promptdialog.h"
#include "support/modalcloser.h"
#include "tree/myitem.h"
#include "tree/mytree.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

class ActionRunnerTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        // Set before any run, so every test's summary and per-action lines land in a file that
        // logLines can read back.
        actionLog = root() + QStringLiteral("/actions.log");
        app->SetActionLogPath(actionLog);
        // Each pause the runner would sleep is recorded in steps instead, so the delay test counts
        // the slices without waiting for them.
        app->Runner().SetStepPause([this](int milliseconds) { steps << milliseconds; });
    }

    // Entries are named mitem0, mitem1, … in list order, as a menu's items are; {"a","b"} gives
    // mitem0=a, mitem1=b.
    static KPROPS listOf(const QStringList& actions) {
        KPROPS list;
        for (int i = 0; i < actions.size(); ++i) {
            list.Add(QStringLiteral("mitem%1").arg(i), actions[i]);
        }
        return list;
    }

    QStringList logLines() const {
        QStringList lines;
        // Blank lines, including the one after the final line feed, are skipped.
        for (const QString& line : QString::fromUtf8(readFile(actionLog)).split(u'\n')) {
            if (!line.isEmpty()) {
                // Drops the text up to the first " | " and keeps the rest whole, so "… | mitem0:
                // message=one" compares as "mitem0: message=one".
                lines << line.section(QStringLiteral(" | "), 1);
            }
        }
        return lines;
    }

    QString actionLog;
    QList<int> steps;
};

TEST_F(ActionRunnerTest, DelayIsSleptIn250MillisecondSteps) {
    struct Case {
        const char* delay;
        int steps;
    };
    // The number of pauses is the delay divided by 250 and rounded up: 251 gives two 250 ms
    // pauses. A delay of zero or below gives none.
    const Case cases[] = {{"1", 1}, {"250", 1}, {"251", 2}, {"1000", 4}, {"-5", 0}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        // Cleared per case, since the recorder from SetUp keeps appending across runs.
        steps.clear();
        CActionContext set;
        set.command = QStringLiteral("set:ActionDelayMSecs=") + QString::fromUtf8(c.delay);
        app->Interpreter().RunCommand(set);
        // A single harmless action is enough for the runner to apply the delay once.
        EXPECT_EQ(app->Runner().RunActions(listOf({QStringLiteral("timer:clear")}), u'X'), 1);
        EXPECT_EQ(steps.size(), c.steps);
        for (int step : steps) {
            EXPECT_EQ(step, 250);
        }
    }
}

TEST_F(ActionRunnerTest, EmptyListLogsNoErrors) {
    // Even a list with nothing in it writes its summary line.
    EXPECT_EQ(app->Runner().RunActions(KPROPS(), u'S'), 1);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("0 errors")});
}

// The worker runs each action before the next is handed over, so the error
// box of the second stops the third.
TEST_F(ActionRunnerTest, ErrorInTheSecondActionStopsTheThird) {
    const KPROPS list = listOf({QStringLiteral("message=one"), QStringLiteral("error=two"),
                                QStringLiteral("message=three")});
    EXPECT_EQ(app->Runner().RunActions(list, u'S'), 4);
    // The third message never shows: the run ended at the error before that action was handed
    // over.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("mitem0: message=one"),
                           QStringLiteral("mitem1: error=two"), QStringLiteral("1 error")}));
}

// An action holding a window word runs at once on the UI thread; its error
// ends the list as a queued action's does.
TEST_F(ActionRunnerTest, ErrorOfAnActionRunAtOnceEndsTheList) {
    // The first entry is looked up as a tree item and fails. The second must never reach the
    // queue.
    const KPROPS list = listOf({QStringLiteral("xfieldchooserx"), QStringLiteral("message=no")});
    EXPECT_EQ(app->Runner().RunActions(list, u'S'), 4);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Could not find tree item: xfieldchooserx")});
    // An empty queue shows that the message after the failed entry was never queued.
    EXPECT_EQ(app->Actions().QueuedCount(), 0);
}

TEST_F(ActionRunnerTest, HelpTableInsteadOfRunning) {
    QTreeWidget help;
    // With a help widget the list is only described, one row per known action (26 rows), and
    // nothing runs: error=x shows no box.
    EXPECT_EQ(app->Runner().RunActions(listOf({QStringLiteral("error=x")}), u'S', &help), 256);
    ASSERT_EQ(help.topLevelItemCount(), 26);
    EXPECT_EQ(help.topLevelItem(25)->text(0), QStringLiteral("tab:label"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ActionRunnerTest, ScriptsAreReadLineByLine) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList entries;  // name=value
    };
    // One megabyte of payload behind the action word, to show that line length is not limited.
    const QByteArray longLine = "message=" + QByteArray(1024 * 1024, 'x');
    const Case cases[] = {
        {"comments and blanks", "# c\n\n  message=a  \n", {"line:3=message=a"}},
        {"comment after blanks", "   # c\nmessage=a\n", {"line:2=message=a"}},
        {"CRLF", "message=a\r\nmessage=b\r\n", {"line:1=message=a", "line:2=message=b"}},
        {"BOM", "\xEF\xBB\xBFmessage=a\n", {"line:1=message=a"}},
        {"UTF-8",
         "message=Gr\xC3\xBC\xC3\x9F"
         "e\n",
         {"line:1=message=Grüße"}},
        {"Latin-1",
         "message=Gr\xFC\xDF"
         "e\n",
         {"line:1=message=Grüße"}},
        {"no last line feed", "message=a", {"line:1=message=a"}},
        {"NUL bytes",
         QByteArray("message=a\0b\n", 12),
         {QString::fromUtf16(u"line:1=message=a\u0000b", 18)}},
        {"a 1 MB line", longLine, {"line:1=" + QString::fromLatin1(longLine)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(QStringLiteral("script.curl"), c.bytes);
        KPROPS list;
        // 1 is a successful load. Only the loaded list is compared; nothing is run.
        ASSERT_EQ(app->Runner().LoadActionScript(path, list), 1);
        QStringList entries;
        for (int i = 0; i < list.Count(); ++i) {
            entries << list.GetNameAt(i) + u'=' + list.GetValueAt(i);
        }
        EXPECT_EQ(entries, c.entries);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ActionRunnerTest, UnreadableScriptShowsItsPathAndRunsNothing) {
    // A folder whose name ends like a script: it exists but cannot be read as a file. Writing a
    // file inside it creates it.
    const QString folder = root() + QStringLiteral("/a folder.curl");
    writeFile(QStringLiteral("a folder.curl/x"), "message=no\n");
    const QString missing = root() + QStringLiteral("/missing.curl");
    for (const QString& path : {folder, missing}) {
        SCOPED_TRACE(path.toStdString());
        boxes.clear();
        // Both paths fail with exactly one error box that names the path, and the cancel flag is
        // not raised by a file error.
        EXPECT_FALSE(app->Runner().RunActionScript(path));
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].type, kPopupError);
        EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
        EXPECT_EQ(app->CancelFlag(), 0) << "a file error counts no error";
    }
}

// A script's "tab:add" gives the selected item a tab and shows the item
// again: collapsed, its children go, and it stays selected.
TEST_F(ActionRunnerTest, ScriptAddsTabsToTheSelectedItem) {
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* ports = tree.AddFolderItem(worldView, QStringLiteral("Ports"));
    // The child checks that redisplaying the collapsed item removes existing children.
    tree.AddFolderItem(ports, QStringLiteral("old child"));
    tree.SelectItem(ports, true);
    // The second "tab:add" has no arguments. It still adds a part, with the placeholder label and
    // a "curl:error=missing action" value, and shows no box.
    const QString path =
        writeFile(QStringLiteral("tabs.curl"), "tab:add,Rows,grid:/cmi/Ports\ntab:add\n");

    EXPECT_TRUE(app->Runner().RunActionScript(path));

    const CMyItem* record = tree.GetMyItem(ports);
    ASSERT_NE(record, nullptr);
    QStringList tabs;
    for (int i = 0; i < record->Parts.Count(); ++i) {
        // Parts holds the action as the name and the label as the value, so each tab reads "label
        // = action".
        tabs << record->Parts.GetValueAt(i) + QStringLiteral(" = ") + record->Parts.GetNameAt(i);
    }
    EXPECT_EQ(tabs, (QStringList{"Rows = grid:/cmi/Ports",
                                 "{missing label} = curl:error=missing action"}));
    EXPECT_EQ(ports->childCount(), 0) << "the item was not shown again";
    EXPECT_EQ(tree.GetSelectedItem(), ports);
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(u'|').toStdString();
}

TEST_F(ActionRunnerTest, ScriptRunsInScriptMode) {
    const QString path =
        writeFile(QStringLiteral("run.curl"), "# first\n\nmessage=ok\nbogus\nmessage=never\n");
    EXPECT_FALSE(app->Runner().RunActionScript(path));
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("ok"),
                                       QStringLiteral("Could not find tree item: bogus")}));
    // The summary line is the last one in the log.
    EXPECT_EQ(logLines().last(), QStringLiteral("1 error"));
}

TEST_F(ActionRunnerTest, TreeMenusSendTheItemsIdAndGridMenusTheSelection) {
    CMyTree& tree = app->Tree();
    CMyItem record;
    record.SetLabel(QStringLiteral("Node 7"));
    record.ID = QStringLiteral("n 7");
    // The ID contains a space to show it is URL-encoded (as %20) when sent.
    QTreeWidgetItem* node = tree.InsertItemCopy(worldView, nullptr, record);
    ASSERT_NE(node, nullptr);
    tree.SelectItem(node, true);
    const KPROPS list = listOf({QStringLiteral("grid:/cmi/x")});

    // 'T' (tree menu) sends the selected item's ID as Selected, with a leading comma.
    app->Runner().RunActions(list, u'T');
    EXPECT_TRUE(services->calls.contains(QStringLiteral("ShowCurl(grid:/cmi/x&Selected=,n%207)")))
        << services->calls.join(u' ').toStdString();

    // The grid's selection as the fake windows report it, used by the 'G' run below.
    actionWindows->selectedKeys = QStringLiteral(",a@b");
    services->calls.clear();
    app->Runner().RunActions(list, u'G');
    // 'G' (grid menu) sends the grid selection as Selected and the tree item's ID as Target.
    EXPECT_TRUE(services->calls.contains(
        QStringLiteral("ShowCurl(grid:/cmi/x&Selected=,a@b&Target=n%207)")))
        << services->calls.join(u' ').toStdString();
}

// A list run inside one of the running action's window calls (a
// double-click handled by the pump of a sleeping script's status text)
// cannot wait there for its actions: none runs before that call has
// returned. It runs whole afterwards, every action in order, after the
// running one; an abort before it starts drops it with the queue.
TEST_F(ActionRunnerTest, AListRunInsideTheRunningActionsWindowCallRunsWholeAfterIt) {
    const KPROPS list = listOf({QStringLiteral("message=one"), QStringLiteral("message=two"),
                                QStringLiteral("message=three")});
    for (const bool abortedMeanwhile : {false, true}) {
        SCOPED_TRACE(abortedMeanwhile ? "aborted before it starts" : "run");
        boxes.clear();
        std::optional<int> result;
        // The presenter runs inside the running action's box. The nested RunActions made there
        // must return at once instead of waiting for its actions.
        app->Popups().SetPresenter([&](QWidget*, const QString&, const QString& text, int type) {
            boxes.push_back({text, type, {}});
            if (text == u"running") {
                result = app->Runner().RunActions(list, u'X');
                if (abortedMeanwhile) {
                    app->Actions().Abort();
                }
            }
            return 1;
        });
        app->DispatchCurl(QStringLiteral("message=running"));
        // Ticket filled by AddAction for the action queued after the abort.
        quint64 last = 0;
        ASSERT_TRUE(eventually([&] { return result.has_value(); }));
        // The nested run returns 1 without waiting, even though none of its actions has run yet.
        EXPECT_EQ(result, std::optional<int>(1));
        if (abortedMeanwhile) {
            // Whatever the user asks for after the stop still runs.
            CActionContext after;
            after.command = QStringLiteral("message=after");
            app->Actions().AddAction(after, &last);
            ASSERT_TRUE(eventually([&] { return boxes.size() == 2; }));
            // A 500 ms quiet period shows that the dropped list does not reappear after the later
            // action.
            EXPECT_FALSE(QTest::qWaitFor([&] { return boxes.size() > 2; }, 500));
            EXPECT_EQ(boxTexts(), (QStringList{"running", "after"}));
        } else {
            ASSERT_TRUE(eventually([&] { return boxes.size() == 4; }))
                << boxTexts().join(u", ").toStdString();
            EXPECT_EQ(boxTexts(), (QStringList{"running", "one", "two", "three"}));
        }
    }
}

// A script the user stopped (Stop, a World View click) did not run to its
// end: the run fails, as one whose step failed does, whether the stop came
// while the runner waited for the running step or inside one of that
// step's window calls (a click handled by the pump of its box).
TEST_F(ActionRunnerTest, AStoppedScriptFails) {
    const QString never = root() + QStringLiteral("/never");
    // Two ways to stop: a polling timer aborts while the runner waits on the running sleep, or the
    // presenter aborts from inside the step's own box.
    for (const bool insideTheStep : {false, true}) {
        SCOPED_TRACE(insideTheStep ? "inside the step's window call" : "while the runner waits");
        app->Popups().SetPresenter([&](QWidget*, const QString&, const QString& text, int type) {
            boxes.push_back({text, type, {}});
            if (text == u"stop me") {
                app->Actions().Abort();
            }
            return 1;
        });
        QTimer stopper;
        stopper.setInterval(10);
        // Polls every 10 ms and aborts only once the worker is busy with the sleep, then stops
        // itself so it aborts just once.
        stopper.callOnTimeout([&] {
            if (app->Actions().IsWorkerBusy()) {
                stopper.stop();
                app->Actions().Abort();
            }
        });
        if (!insideTheStep) {
            stopper.start();
        }
        const quint64 abortsBefore = app->Actions().AbortCount();
        const KPROPS list =
            listOf({insideTheStep ? QStringLiteral("message=stop me") : QStringLiteral("sleep=60"),
                    QStringLiteral("touch=") + never});
        // A stopped run returns 4, like a failed one. The abort count rises by exactly one, and
        // the touch after the stopped step never runs.
        EXPECT_EQ(app->Runner().RunActions(list, u'S'), 4);
        EXPECT_EQ(app->Actions().AbortCount(), abortsBefore + 1);
        EXPECT_FALSE(QFile::exists(never));
    }
}

// The program's own prompt: the worker that runs "prompt:" waits while the
// question is asked on the UI thread, and the answer reaches the next action.
class PromptActionTest : public AppFixture {};

TEST_F(PromptActionTest, TheWorkerWaitsForTheAnswerGivenOnTheUiThread) {
    const struct {
        const char* typed;
        Qt::Key key;
        int result;
        QStringList curls;
    } cases[] = {
        {"node 7&x", Qt::Key_Return, 1, {u"ShowCurl(grid:/cmi/x&v=node+7%26x)"_qs}},
        {"", Qt::Key_Return, 1, {u"ShowCurl(grid:/cmi/x&v=)"_qs}},
        {"never", Qt::Key_Escape, 4, {}},
    };
    KPROPS list;
    list.Add(u"mitem0"_qs, u"prompt:v=Which node?"_qs);
    list.Add(u"mitem1"_qs, u"grid:/cmi/x"_qs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        services->calls.clear();
        // Each case starts with the cancel flag cleared, so a cancel from one case cannot affect
        // the next.
        app->SetCancelFlag(0);
        bool onUiThread = false;
        bool workerWaits = false;
        QString question;
        // Runs when the prompt dialog opens modally. It records the thread it runs on and whether
        // the worker is still busy, reads the question, then types the answer and closes the
        // dialog with the key.
        ModalCloser<CPromptDialog> closer([&](CPromptDialog& dialog) {
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            workerWaits = app->Actions().IsWorkerBusy();
            question = dialog.findChild<QLabel*>()->text();
            auto* edit = dialog.findChild<QLineEdit*>();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            QTest::keyClick(edit, c.key);
        });
        // RunActions returns only after the prompt is answered and the grid action has run, so the
        // recorded calls are complete here.
        EXPECT_EQ(app->Runner().RunActions(list, u'S'), c.result);
        EXPECT_TRUE(closer.seen);
        EXPECT_TRUE(onUiThread);
        EXPECT_TRUE(workerWaits) << "the action worker asked";
        EXPECT_EQ(question, u"Which node?");
        EXPECT_EQ(services->calls, c.curls);
    }
}

}  // namespace
