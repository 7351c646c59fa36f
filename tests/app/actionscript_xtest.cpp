#include "app/appfixture.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/gridreplies.h"
#include "support/sanitizedbuild.h"
#include "support/xinput.h"

#include "settings/windowtitletoken.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

using Reply = FakeVelnixServer::Reply;

// The real program with a World View whose server entry is the fake server,
// started with an action script on its command line.
class ActionScriptProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        QUILLEX_SKIP_WITHOUT_DESKTOP(false);
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptLoggingIn(server);
        server.Script(FakeVelnixServer::kServicesPath, "Action=Ping", Reply::Xml("<cmi/>"));
        writeLabWorldView(server.Port());
        actionLog = root() + QStringLiteral("/actions.log");
    }

    void start(const QByteArray& script) {
        const QString path = writeFile(QStringLiteral("run.curl"), script);
        ASSERT_TRUE(
            program.Start(QStringLiteral(QUILLEX_BINARY), {path}, ChildProcess::Output::Forwarded))
            << program.ErrorText().toStdString();
    }

    bool ended(int milliseconds) {
        return waitInEventLoop([&] { return !program.IsRunning(); }, milliseconds);
    }

    void stop() { program.Kill(); }

    void TearDown() override {
        stop();
        TempHomeTest::TearDown();
    }

    QString logText() const { return QString::fromUtf8(readFile(actionLog)); }

    FakeVelnixServer server;
    QString actionLog;
    ChildProcess program;
};

TEST_F(ActionScriptProgramTest, ScriptOnTheCommandLineRunsToItsEndThenTheProgramEnds) {
    const QString timers = root() + QStringLiteral("/timers.csv");
    const QString touched = root() + QStringLiteral("/touched");
    start("set:actionlog=" + actionLog.toUtf8() +
          "\n"
          "# the server entry, by its path\n"
          "//World View|Lab|Alpha\n"
          "login=ops/pw\n"
          "xml:/cmi/Services?Action=Ping\n"
          "timer:start,ping\n"
          "timer:stop,ping\n"
          "timer:dump," +
          timers.toUtf8() + "\ntouch=" + touched.toUtf8() + "\n");
    ASSERT_TRUE(ended(120000)) << "the program ends after its script";
    EXPECT_EQ(program.ExitCode(), 0) << "every step succeeded";

    EXPECT_EQ(fakelogin::RequestsOf(server, fakelogin::kLoginQuery).size(), 1U);
    EXPECT_FALSE(fakelogin::RequestsOf(server, "Action=Ping").empty());
    EXPECT_TRUE(readFile(timers).startsWith("Timer,Seconds,Days"))
        << readFile(timers).toStdString();
    EXPECT_TRUE(QFile::exists(touched));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("line:9: touch="))) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("| 0 errors"))) << log.toStdString();
}

// A script run with every trace on: the passwords its lines carry (a new
// server entry's, a login's in any case and behind "curl:") are masked in
// each trace of those lines, in Quillex.log and in the action log, while
// the user, the commands and a line without a password are traced whole.
// The server takes only that password, so the run's success shows that the
// logins themselves still used it.
TEST_F(ActionScriptProgramTest, TracesOfScriptLinesMaskTheirPasswords) {
    const QByteArray password = "Pl0v3rn-s3cret";
    server.RequireBasicAuth("ops", password);
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.dbg"), "9\n");
    const QString touched = root() + QStringLiteral("/touched");
    const QString newServer =
        QStringLiteral("newserver=Beta/http/127.0.0.1/%1/ops/").arg(server.Port());
    start("set:actionlog=" + actionLog.toUtf8() + "\n" + newServer.toUtf8() + password +
          "\nLOGIN=ops/" + password + "\ncurl:login=ops/" + password +
          "\ntouch=" + touched.toUtf8() + "\n");
    ASSERT_TRUE(ended(120000)) << "the program ends after its script";
    EXPECT_EQ(program.ExitCode(), 0) << "each login took the password it was given";
    EXPECT_TRUE(QFile::exists(touched));

    const QString debugLog =
        QString::fromUtf8(readFile(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex.log")));
    const QString masked = newServer + QStringLiteral("********");
    const QString touch = QStringLiteral("touch=") + touched;
    const QString traced[] = {
        QStringLiteral("KPROPS::Add(): name='line:2', value='") + masked + u'\'',
        QStringLiteral("Action[02/05/line:2] = ") + masked,
        QStringLiteral("CURLING: ") + masked,
        QStringLiteral("KPROPS::Add(): name='line:3', value='LOGIN=ops/********'"),
        QStringLiteral("Action[03/05/line:3] = LOGIN=ops/********"),
        QStringLiteral("CURLING: LOGIN=ops/********"),
        QStringLiteral("Action[04/05/line:4] = curl:login=ops/********"),
        QStringLiteral("CURLING: curl:login=ops/********"),
        QStringLiteral("KPROPS::Add(): name='line:5', value='") + touch + u'\'',
        QStringLiteral("Action[05/05/line:5] = ") + touch,
        QStringLiteral("CURLING: ") + touch,
    };
    for (const QString& line : traced) {
        EXPECT_TRUE(debugLog.contains(line)) << line.toStdString();
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("line:3: LOGIN=ops/********")))
        << logText().toStdString();
    for (const QString& log : {debugLog, logText()}) {
        for (const QString& line : log.split(u'\n')) {
            if (line.contains(QString::fromUtf8(password))) {
                ADD_FAILURE() << line.toStdString();
            }
        }
    }
}

// The program ends with a script on its command line and asks nobody about
// the World View: what the script changed in it is kept, as at a termination
// signal, in the recovery file beside it, which the log names; the World
// View's own file stays as it was. A script that changed nothing leaves no
// recovery file.
TEST_F(ActionScriptProgramTest, WorldViewChangesOfAScriptAreKeptInTheRecoveryFile) {
    const QString worldView = root() + QStringLiteral("/views/lab.zwv");
    const QString recovery = root() + QStringLiteral("/views/lab-recovered.zwv");
    const QByteArray before = readFile(worldView);
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* script;
        bool changes;
    } cases[] = {
        {"//World View|Lab\nnewfolder=Scripted\n", true},
        {"//World View|Lab\nset:unchanged=1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QFile::remove(recovery);
        start(c.script);
        ASSERT_TRUE(ended(120000)) << "the program ends after its script";
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_EQ(readFile(worldView), before);
        const QString log =
            QString::fromUtf8(readFile(root() + QStringLiteral("/.config/Zorvic/QVX/Quillex.log")));
        const QString named = QStringLiteral("Unsaved World View changes kept in ") + recovery;
        if (c.changes) {
            EXPECT_TRUE(readFile(recovery).contains("label='Scripted'"))
                << readFile(recovery).toStdString();
            EXPECT_TRUE(log.contains(named)) << log.right(3000).toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(recovery));
        }
    }
}

// The error box of line 3 stops the script: line 4 is never handed over.
// Once the box is answered the program ends, and its exit status tells a
// shell or a scheduler that the script failed.
TEST_F(ActionScriptProgramTest, UnknownPathShowsTheBoxStopsTheScriptAndFailsTheRun) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    const QString never = root() + QStringLiteral("/never");
    start("set:actionlog=" + actionLog.toUtf8() +
          "\ntimer:clear\n//World View|Lab|Nowhere\ntouch=" + never.toUtf8() + "\n");
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            return logText().contains(QStringLiteral("Could not find tree item: Nowhere")) ||
                   !program.IsRunning();
        },
        120000));
    // The script error's box waits for the user, and the script with it.
    EXPECT_TRUE(program.IsRunning());
    EXPECT_FALSE(QFile::exists(never));
    EXPECT_FALSE(logText().contains(QStringLiteral("line:4")));

    QStringList boxes;
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            boxes = visibleWindowsTitled(QStringLiteral("Quillet for Velnix"));
            return !boxes.isEmpty() || !program.IsRunning();
        },
        20000));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_TRUE(clickIntoWindowAndPress(boxes.first(), QStringLiteral("Return")));
    ASSERT_TRUE(ended(60000));
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_FALSE(QFile::exists(never));
}

// A script that shows a grid and then sleeps for minutes: the grid's
// request goes out while it sleeps, and its UI thread rests meanwhile.
TEST_F(ActionScriptProgramTest, AGridShownBeforeALongSleepLoadsWhileTheScriptSleeps) {
    server.Script("/cmi/Services", "Action=HostGrid", Reply::Xml(MakeTextCellGridReply(3)));
    start("set:actionlog=" + actionLog.toUtf8() +
          "\n//World View|Lab|Alpha\nlogin=ops/pw\n"
          "grid:/cmi/Services?Action=HostGrid\nsleep=400\n");
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            return logText().contains(QStringLiteral("line:5: sleep=")) || !program.IsRunning();
        },
        60000))
        << logText().toStdString();
    ASSERT_TRUE(program.IsRunning());
    EXPECT_TRUE(waitInEventLoop(
        [&] {
            const auto requests = fakelogin::RequestsOf(server, "Action=HostGrid");
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto& request) { return request.method == "GET"; });
        },
        10000))
        << "no grid request within " << scaledWait(10000) / 1000 << " s of the sleep's start";
    if (kSanitizedBuild) {
        GTEST_SKIP() << "the sanitizer checks each access of the busy animation's repaints "
                        "of the whole window: the resting UI thread costs ten times as much";
    }
    // The UI thread's: the browser pane's renderer threads may be busy.
    const auto cpuTicks = [&] {
        const qint64 pid = program.Pid();
        QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
        const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime, the 14th and 15th fields of the whole line.
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
    };
    const qint64 before = cpuTicks();
    QTest::qWait(2000);
    const qint64 used = cpuTicks() - before;
    EXPECT_LT(used, ::sysconf(_SC_CLK_TCK) / 2)
        << "the sleeping program's UI thread spins: " << used << " ticks in 2 s";
}

// A termination signal while a script sleeps for minutes closes the window
// and ends the program within moments, not when the sleep is over; the next
// start then runs its own script, held up by nothing the ended one left.
TEST_F(ActionScriptProgramTest, ATerminationSignalDuringASleepEndsTheProgram) {
    start("set:actionlog=" + actionLog.toUtf8() + "\nsleep=150\n");
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            return logText().contains(QStringLiteral("line:2: sleep=")) || !program.IsRunning();
        },
        60000))
        << logText().toStdString();
    ASSERT_TRUE(program.IsRunning());
    program.Terminate();
    // Generous for a busy machine, and far short of the sleep.
    EXPECT_TRUE(ended(20000)) << "the program outlived its window";

    const QString touched = root() + QStringLiteral("/touched");
    start("touch=" + touched.toUtf8() + "\n");
    EXPECT_TRUE(ended(120000));
    EXPECT_TRUE(QFile::exists(touched));
}

// Five megabytes of printable junk on one line, '|', ':', '%' and ',' among it.
QByteArray junkLine() {
    QByteArray junk(5 * 1024 * 1024, ' ');
    for (qsizetype i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>('!' + (i * 7919) % 94);
    }
    return junk;
}

// A script line of megabytes (a message or junk) must not freeze the
// window: its box shows soon after the main window, closes at a click and a
// key, and the program then runs on to its end.
TEST_F(ActionScriptProgramTest, MegabyteLineShowsAPromptBoxThatClosesAtOnce) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    const struct {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"message", "curl:message=" + QByteArray(5 * 1024 * 1024, 'x')},
        {"junk", junkLine()},
    };
    const QString mainTitle = QStringLiteral("Quillet for Velnix by Zorvic");
    const QString boxTitle = QStringLiteral("Quillet for Velnix");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("set:actionlog=" + actionLog.toUtf8() + '\n' + c.line + '\n');
        ASSERT_TRUE(waitInEventLoop(
            [&] { return TopLevelWindowTitles().contains(mainTitle) || !program.IsRunning(); },
            60000));
        // Generous bounds: only a freeze of the window misses them.
        QStringList boxes;
        ASSERT_TRUE(waitInEventLoop(
            [&] {
                boxes = visibleWindowsTitled(boxTitle);
                return !boxes.isEmpty() || !program.IsRunning();
            },
            20000))
            << "no box within " << scaledWait(20000) / 1000 << " s";
        ASSERT_EQ(boxes.size(), 1);
        ASSERT_TRUE(clickIntoWindowAndPress(boxes.first(), QStringLiteral("Return")));
        EXPECT_TRUE(
            waitInEventLoop([&] { return visibleWindowsTitled(boxTitle).isEmpty(); }, 20000))
            << "the box did not close within " << scaledWait(20000) / 1000 << " s";
        EXPECT_TRUE(ended(60000));
        stop();
    }
}

}  // namespace
