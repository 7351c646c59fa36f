#include "app/appfixture.h"
#include "app/singleinstance.h"
#include "settings/windowtitletoken.h"
#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/sanitizedbuild.h"
#include "support/xinput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends the window the close box's message, as a window manager does, and
// makes sure the X server took it before the connection closes: a request
// only flushed may still be unread when the connection goes.
bool pressCloseBox(const QString& window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const auto atom = [&connection](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection.get(),
                                  xcb_intern_atom(connection.get(), 0,
                                                  static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(connection.get(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&message));
    // The check waits for the server's answer to this request (a round trip).
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection.get(), sent), &std::free);
    return error == nullptr && xcb_connection_has_error(connection.get()) == 0;
}

// The real program run on its own, ended by SIGTERM.
class ProgramSignalTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app.reset();  // the program runs on its own
    }

    void TearDown() override {
        program.Kill();
        AppFixture::TearDown();
    }

    QString ini() const { return settingsFolder() + QStringLiteral("/Quillex.ini"); }

    // True once the condition holds; false when it does not within `ms` or
    // the program ends first.
    bool whileRunning(const std::function<bool()>& condition, int ms = 60000) {
        return waitInEventLoop([&] { return condition() || !program.IsRunning(); }, ms) &&
               program.IsRunning();
    }

    void start(const QStringList& arguments) {
        ASSERT_TRUE(program.Start(QStringLiteral(QUILLEX_BINARY), arguments,
                                  ChildProcess::Output::Forwarded))
            << program.ErrorText().toStdString();
    }

    bool mainWindowShown() {
        return whileRunning([] { return TopLevelWindowTitles().contains(kMainTitle); });
    }

    // The program's message boxes carry its short name as their caption.
    bool boxShown() {
        return whileRunning([] { return boxOpen(); });
    }

    // Return in the open box, as its user would; true once the box has gone.
    // The box gets the keyboard first and the key goes where the keyboard
    // is: a key sent to the box's window itself loses its release when the
    // box closes on the press, and the key stays down for every later test
    // on this display, whose Return then never arrives.
    bool answerBox() {
        return xdotool(boxSearch() << QStringLiteral("windowfocus") << QStringLiteral("--sync")) &&
               xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
               whileRunning([] { return !boxOpen(); }, 10000);
    }

    // SIGTERM; true when the program ended, exit code 0. A program held by a
    // question never ends, so the bound only tells that from a slow exit (the
    // sanitized program on a busy machine takes tens of seconds).
    bool endsOnSigterm() {
        program.Terminate();
        const bool ended = waitInEventLoop([&] { return !program.IsRunning(); }, 60000);
        return ended && program.ExitCode() == 0;
    }

    // The close box of the program's main window, as a window manager
    // presses it.
    static bool pressMainCloseBox() {
        const QStringList windows = visibleWindowsTitled(kMainTitle);
        return !windows.isEmpty() && pressCloseBox(windows.first());
    }

    // Asked quietly: the search prints the ids it finds.
    static bool boxOpen() {
        QByteArray ids;
        return RunChildProcess(QStringLiteral("xdotool"), boxSearch(), ids, 10000) == 0;
    }

    static QStringList boxSearch() {
        return {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^Quillet for Velnix$")};
    }

    static inline const QString kMainTitle = QStringLiteral("Quillet for Velnix by Zorvic");
    ChildProcess program;
};

// SIGTERM (a log-out, `kill`, a service manager) ends the real program the
// way its close box does: the preferences are written, the hand-off socket
// is gone, and the next start comes up as usual.
TEST_F(ProgramSignalTest, SigtermRunsTheExitSequenceAndTheNextStartIsClean) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    const QString worldView = writeFile(QStringLiteral("start.zwv"),
                                        "<tree>\n  <root label='World View'>\n"
                                        "  </root>\n</tree>\n");
    for (int run = 1; run <= 2; ++run) {
        QFile::remove(ini());
        start({worldView});
        ASSERT_TRUE(mainWindowShown()) << "run " << run;
        ASSERT_TRUE(endsOnSigterm()) << "run " << run << ": SIGTERM did not end the program";
        EXPECT_TRUE(readFile(ini()).contains("Main.left=")) << "run " << run;
        EXPECT_FALSE(QFile::exists(CSingleInstance(settingsFolder()).SocketPath()))
            << "run " << run;
    }
}

// A World View named on the command line whose server never ends its
// reply (it holds the rest far longer than any wait here): a termination
// signal, or Alt+F4 on the window, ends the program, and its download with
// it.
TEST_F(ProgramSignalTest, AnEndlessWorldViewDownloadEndsWithTheProgram) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    FakeVelnixServer server;
    ASSERT_TRUE(server.IsListening());
    const FakeVelnixServer::Reply endless = FakeVelnixServer::Reply::Endless(
        "<?xml version=\"1.0\"?>\n<tree>\n  <root label='World View'>\n", "</root></tree>\n");
    server.Script("/views/Endless.zwv", endless);
    // The World View it starts with has no unsaved changes to ask about.
    const QString worldView = writeFile(QStringLiteral("start.zwv"),
                                        "<tree>\n  <root label='World View'>\n"
                                        "  </root>\n</tree>\n");
    const auto requested = [&server] { return !server.Requests().empty(); };
    const struct {
        const char* name;
        bool signal;  // else Alt+F4
    } cases[] = {{"SIGTERM", true}, {"Alt+F4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + worldView.toUtf8());
        start({server.BaseUrl() + QStringLiteral("/views/Endless.zwv")});
        ASSERT_TRUE(mainWindowShown());
        ASSERT_TRUE(whileRunning(requested));
        if (c.signal) {
            EXPECT_TRUE(endsOnSigterm());
        } else {
            ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), u'^' + kMainTitle + u'$',
                                 QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
            EXPECT_TRUE(waitInEventLoop([&] { return !program.IsRunning(); }, 60000));
        }
        program.Kill();
        server.ReleaseChunks(1);
    }
}

// Whether the process holds the file open.
bool holdsOpen(pid_t pid, const QString& path) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        if (descriptor.symLinkTarget() == target) {
            return true;
        }
    }
    return false;
}

// A World View named on the command line that takes long to read, because
// it is large or because it comes slowly through a pipe whose writer holds
// it open: a termination signal or Alt+F4 while it is read ends the program
// long before a whole read could, and the log says why the read stopped.
TEST_F(ProgramSignalTest, AnEndWhileAWorldViewIsReadStopsTheReadAndSaysWhy) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    // Tens of megabytes of a folder's text, no element in it where the parse
    // would look whether to stop by itself: in UTF-8, and in Latin-1, which
    // is read whole and converted before its parse.
    const auto writeLarge = [](const QString& name, const QByteArray& label) {
        return writeFile(name, "<tree>\n<root label='World View'>\n<folder label='" + label + "'>" +
                                   QByteArray(40 * 1024 * 1024, 'x') +
                                   "</folder>\n</root>\n</tree>\n");
    };
    const QString large = writeLarge(QStringLiteral("large.zwv"), "Z\xC3\xBCrich");
    const QString latin1 = writeLarge(QStringLiteral("latin1.zwv"), "Z\xFCrich");
    const QString slow = root() + QStringLiteral("/slow.zwv");
    const QByteArray slowPath = QFile::encodeName(slow);
    ASSERT_EQ(::mkfifo(slowPath.constData(), 0600), 0);
    // Opened for reading and writing, the pipe needs no reader to open; it
    // stays open, so the file never ends.
    const int slowWriter = ::open(slowPath.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(slowWriter, 0);
    const QByteArray slowHead = "<tree>\n<root label='World View'>\n<folder label='Lab'>\n";
    const QString worldView = writeFile(QStringLiteral("start.zwv"),
                                        "<tree>\n  <root label='World View'>\n"
                                        "  </root>\n</tree>\n");
    const struct {
        const char* name;
        QString file;
        bool signal;  // else Alt+F4
    } cases[] = {
        {"a large World View, SIGTERM", large, true},
        {"a large World View, Alt+F4", large, false},
        {"a large Latin-1 World View, SIGTERM", latin1, true},
        {"a World View that comes slowly, SIGTERM", slow, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = settingsFolder() + QStringLiteral("/Quillex.log");
        QFile::remove(log);
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + worldView.toUtf8());
        if (c.file == slow) {
            ASSERT_EQ(
                ::write(slowWriter, slowHead.constData(), static_cast<size_t>(slowHead.size())),
                slowHead.size());
        }
        start({c.file});
        ASSERT_TRUE(mainWindowShown());
        ASSERT_TRUE(whileRunning([&] { return holdsOpen(program.Pid(), c.file); }))
            << "the read never began";
        if (c.signal) {
            program.Terminate();
        } else {
            ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), u'^' + kMainTitle + u'$',
                                 QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
        }
        EXPECT_TRUE(waitInEventLoop([&] { return !program.IsRunning(); }, 60000))
            << "the program read on";
        program.Kill();
        EXPECT_TRUE(readFile(log).contains("stopped, the program is closing"))
            << readFile(log).right(2000).toStdString();
    }
    ::close(slowWriter);
}

// The program started on a World View or script through a pipe whose name
// is not a World View's (a FIFO named "wv"), with its debug log on.
class ProgramPipeTest : public ProgramSignalTest {
protected:
    void SetUp() override {
        ProgramSignalTest::SetUp();
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.dbg"), "1\n");
        const QString start = writeFile(QStringLiteral("start.zwv"),
                                        "<tree>\n  <root label='World View'>\n"
                                        "  </root>\n</tree>\n");
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + start.toUtf8() + '\n');
        pipe = root() + QStringLiteral("/wv");
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    }
    void TearDown() override {
        if (writer >= 0) {
            ::close(writer);
        }
        ProgramSignalTest::TearDown();
    }

    // Opens the writing end of the pipe, by default the fixture's, once the
    // program reads it.
    bool openWriter(const QString& path = {}) {
        const QByteArray name = QFile::encodeName(path.isEmpty() ? pipe : path);
        return whileRunning([this, &name] {
            writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        });
    }
    bool send(const QByteArray& bytes) const {
        return ::write(writer, bytes.constData(), static_cast<size_t>(bytes.size())) ==
               bytes.size();
    }
    QByteArray log() const { return readFile(settingsFolder() + QStringLiteral("/Quillex.log")); }
    bool logSays(const QByteArray& text) {
        return whileRunning([&] { return log().contains(text); });
    }

    QString pipe;
    int writer = -1;
};

// A World View through a pipe of any name is read once, as it comes, and
// shown: the program read the whole pipe to tell a script from a World
// View, then read the emptied pipe again and refused what it found there.
// The pipe never becomes the current World View nor a recent one, and the
// one current before stays: the next start read the pipe again, and waited
// for ever on a writer that was gone.
TEST_F(ProgramPipeTest, AWorldViewThroughAPipeIsReadOnceShownAndNeverKept) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    const QString previous = root() + QStringLiteral("/start.zwv");
    // A pipe named as a World View is opened as one, without the look first.
    const QString named = root() + QStringLiteral("/piped.zwv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
    for (const QString& path : {pipe, named}) {
        SCOPED_TRACE(path.toStdString());
        QFile::remove(settingsFolder() + QStringLiteral("/Quillex.log"));
        start({path});
        ASSERT_TRUE(openWriter(path));
        ASSERT_TRUE(send("<tree>\n  <root label='Piped'>\n    <folder label='Lab'>\n"));
        ASSERT_TRUE(send("    </folder>\n  </root>\n</tree>\n"));
        ::close(std::exchange(writer, -1));
        ASSERT_TRUE(logSays("CTheApp::InitInstance(done)")) << log().right(2000).toStdString();
        EXPECT_FALSE(boxOpen());
        EXPECT_FALSE(log().contains("Could not read")) << log().right(2000).toStdString();

        ASSERT_TRUE(endsOnSigterm());
        const QByteArray settings = readFile(ini());
        EXPECT_TRUE(settings.contains("Main.left=")) << "the exit did not save the settings";
        EXPECT_TRUE(settings.contains("ZWV=" + QFile::encodeName(previous) + '\n'))
            << settings.toStdString();
        EXPECT_FALSE(settings.contains(QFile::encodeName(path))) << settings.toStdString();
    }
}

// While the pipe's writer holds it open, the window's close box or a
// termination signal ends the program within seconds, and the log says why
// the read stopped: the whole pipe was read on the window's own thread,
// which then heard neither.
TEST_F(ProgramPipeTest, AnEndWhileAPipeIsReadEndsTheProgramPromptly) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    const struct {
        const char* name;
        bool signal;  // else the close box
    } cases[] = {{"SIGTERM", true}, {"close box", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFolder() + QStringLiteral("/Quillex.log"));
        start({pipe});
        ASSERT_TRUE(mainWindowShown());
        ASSERT_TRUE(openWriter());
        ASSERT_TRUE(send("<tree>\n  <root label='Piped'>\n"));
        if (c.signal) {
            program.Terminate();
        } else {
            ASSERT_TRUE(pressMainCloseBox());
        }
        EXPECT_TRUE(waitInEventLoop([&] { return !program.IsRunning(); }, 5000))
            << "the program read on";
        program.Kill();
        ::close(std::exchange(writer, -1));
        EXPECT_TRUE(log().contains("was not read: stopped, the program is closing"))
            << log().right(2000).toStdString();
    }
}

// The two shapes of a large World View: folders of folders go in, and open,
// one by one; a flat list of folders opens in one layout of the view's.
QByteArray foldersOfFolders() {
    QByteArray text;
    for (int folder = 0; folder < 1000; ++folder) {
        text += "    <folder label='Site " + QByteArray::number(folder) + "'>\n";
        for (int lab = 0; lab < 99; ++lab) {
            text += "      <folder label='Lab " + QByteArray::number(lab) + "'>\n      </folder>\n";
        }
        text += "    </folder>\n";
    }
    return text;
}

QByteArray flatFolders() {
    QByteArray text;
    for (int folder = 0; folder < 100000; ++folder) {
        const QByteArray number = QByteArray::number(folder);
        text += "    <folder label='F" + number + "'><system label='s" + number + "'/></folder>\n";
    }
    return text;
}

QByteArray worldViewOf(const QByteArray& folders) {
    return "<tree>\n  <root label='World View'>\n" + folders + "  </root>\n</tree>\n";
}

// A large World View stopped once it was read, while its items go into the
// tree: the program ends within seconds, the log says why, and the World
// View shown before, which the user did not change, leaves no recovery
// file. The items went in in one long call, after which the program went on
// for minutes; later the exit wrote the World View half moved in aside.
TEST_F(ProgramSignalTest, ASignalWhileALargeWorldViewGoesInEndsTheProgramPromptly) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.dbg"), "1\n");
    const struct {
        const char* shape;
        QByteArray (*folders)();
    } shapes[] = {{"folders of folders", foldersOfFolders}, {"a flat list", flatFolders}};
    const QString log = settingsFolder() + QStringLiteral("/Quillex.log");
    const QString recovery = settingsFolder() + QStringLiteral("/Quillex-recovered.zwv");
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        QFile::remove(log);
        const QString large = writeFile(QStringLiteral("large.zwv"), worldViewOf(shape.folders()));
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + large.toUtf8());
        start({});
        ASSERT_TRUE(whileRunning([&] {
            return readFile(log).contains("its items go into the tree");
        })) << "the World View never went in";
        program.Terminate();
        EXPECT_TRUE(waitInEventLoop([&] { return !program.IsRunning(); }, 5000))
            << "the program went on";
        program.Kill();
        EXPECT_TRUE(readFile(log).contains("World View not read: stopped, the program is closing"))
            << readFile(log).right(2000).toStdString();
        EXPECT_FALSE(QFile::exists(recovery)) << readFile(recovery).left(500).toStdString();
    }
}

// The window closed while a World View opened from the command line takes
// the place of a large one restored at the start: the exit opened the World
// View shown before again, folder by folder, before it could go on. The
// program ends within seconds, the open stopped, and the World View shown
// before stays the one kept, its file as it was and no recovery file.
TEST_F(ProgramSignalTest, ACloseWhileAWorldViewTakesThePlaceOfALargeOneKeepsTheLargeOne) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.dbg"), "1\n");
    const QByteArray shownText = worldViewOf(flatFolders());
    const QString shown = writeFile(QStringLiteral("shown.zwv"), shownText);
    const QString next = writeFile(QStringLiteral("next.zwv"), worldViewOf(foldersOfFolders()));
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + shown.toUtf8());
    const QString log = settingsFolder() + QStringLiteral("/Quillex.log");
    start({next});
    // The restored World View's items went in first, then the read of the
    // one opened ended and the World View shown began to close for it.
    ASSERT_TRUE(whileRunning([&] {
        return readFile(log).count("its items go into the tree") == 2;
    })) << readFile(log).right(2000).toStdString();
    ASSERT_TRUE(pressMainCloseBox());
    EXPECT_TRUE(waitInEventLoop([&] { return !program.IsRunning(); }, 5000))
        << "the program went on";
    program.Kill();
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_TRUE(readFile(log).contains("World View not read: stopped, the program is closing"))
        << readFile(log).right(2000).toStdString();
    const QByteArray settings = readFile(ini());
    EXPECT_TRUE(settings.contains("ZWV=" + QFile::encodeName(shown) + '\n'))
        << settings.toStdString();
    EXPECT_TRUE(readFile(shown) == shownText) << "the World View shown before was written";
    EXPECT_FALSE(QFile::exists(settingsFolder() + QStringLiteral("/Quillex-recovered.zwv")));
}

// A signal has nobody to answer a box: a box open at start-up is dismissed,
// and the program ends promptly with its preferences written.
TEST_F(ProgramSignalTest, SigtermEndsTheProgramPromptlyWhileAStartupBoxIsOpen) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    const struct {
        const char* box;
        QStringList arguments;
    } cases[] = {
        {"first run", {}},
        {"could not read file", {root() + QStringLiteral("/missing.zwv")}},
    };
    for (const auto& c : cases) {
        QFile::remove(ini());
        start(c.arguments);
        ASSERT_TRUE(boxShown()) << c.box;
        EXPECT_TRUE(endsOnSigterm()) << c.box << ": the box kept the program going";
        program.Kill();
        EXPECT_TRUE(readFile(ini()).contains("Main.left=")) << c.box;
    }
}

// Unsaved World View changes at a signal are kept without a question in the
// recovery file beside the World View; the World View's own file is not
// written.
TEST_F(ProgramSignalTest, SigtermKeepsUnsavedWorldViewChangesInTheRecoveryFile) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    start({});
    ASSERT_TRUE(boxShown());
    // The first-run box answered: the new World View gets its "New Server".
    ASSERT_TRUE(answerBox());
    ASSERT_TRUE(mainWindowShown());

    EXPECT_TRUE(endsOnSigterm()) << "the program waited on a question";
    EXPECT_TRUE(readFile(ini()).contains("Main.left="));
    const QString recovery = settingsFolder() + QStringLiteral("/Quillex-recovered.zwv");
    EXPECT_TRUE(readFile(recovery).contains("New Server")) << recovery.toStdString();
    EXPECT_FALSE(QFile::exists(settingsFolder() + QStringLiteral("/Quillex.zwv")));
}

// Two instances of the real program over one settings folder, the second
// started once the first is up: each saves at its exit only the settings it
// changed, over the file as the other left it, so that the one that ends last
// keeps the other's changes.
TEST_F(ProgramSignalTest, TwoInstancesEachKeepTheSettingsTheyChanged) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    const QString worldView = writeFile(QStringLiteral("start.zwv"),
                                        "<tree>\n  <root label='World View'>\n"
                                        "  </root>\n</tree>\n");
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
              "ZWV=" + worldView.toUtf8() + "\nShared=before\nUntouched=yes\n");
    // Runs the settings changes in an instance, then `after`; true once the
    // changes ran.
    const auto changeSettings = [](const QByteArray& name, const QByteArray& commands,
                                   const std::function<bool(const QString&)>& run,
                                   const QByteArray& after = {}) {
        const QString ran = root() + u'/' + QString::fromLatin1(name) + QStringLiteral(".ran");
        const QString script = writeFile(QString::fromLatin1(name) + QStringLiteral(".curl"),
                                         commands + "touch=" + ran.toUtf8() + '\n' + after);
        return run(script) && waitInEventLoop([&] { return QFile::exists(ran); }, 60000);
    };

    start({});
    ASSERT_TRUE(mainWindowShown());
    CSingleInstance first(settingsFolder());
    ASSERT_TRUE(whileRunning([&] {
        if (!first.AcquireStartupLock()) {
            return false;
        }
        first.ReleaseStartupLock();
        return true;
    })) << "the first instance never ended its start-up";
    ASSERT_TRUE(changeSettings(
        "first", "setpreference:FirstOnly=1\nsetpreference:Shared=first\n",
        [&](const QString& script) { return first.HandOff(script, scaledWait(20000)); }));

    // A script on the command line ends its program when it ends: this one
    // waits, so that the second instance is still up when the first ends.
    ChildProcess second;
    ASSERT_TRUE(changeSettings(
        "second", "setpreference:SecondOnly=2\n",
        [&](const QString& script) {
            return second.Start(QStringLiteral(QUILLEX_BINARY), {script},
                                ChildProcess::Output::Forwarded);
        },
        "sleep=600\n"))
        << "the second instance ran its script";

    ASSERT_TRUE(endsOnSigterm()) << "the first instance";
    EXPECT_TRUE(readFile(ini()).contains("\nFirstOnly=1\n")) << readFile(ini()).toStdString();
    second.Terminate();
    ASSERT_TRUE(waitInEventLoop([&] { return !second.IsRunning(); }, 60000));
    // Its script was cut short, which its exit status may tell; a signal
    // never ends it.
    EXPECT_GE(second.ExitCode(), 0) << "the second instance ended by the signal";
    const QByteArray saved = readFile(ini());
    for (const char* line :
         {"\nFirstOnly=1\n", "\nSecondOnly=2\n", "\nShared=first\n", "\nUntouched=yes\n"}) {
        EXPECT_TRUE(saved.contains(line)) << line << " in\n" << saved.toStdString();
    }
}

}  // namespace
