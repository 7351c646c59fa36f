#include "app/programidentity.h"
#include "settings/buildstamp.h"
#include "support/childprocess.h"
#include "support/eventloopwait.h"
#include "support/temphome.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The command line's answers, and the arguments it leaves to the program:
// the toolkit's own options, with their values, are no file to open.
TEST(ReadCommandLineTest, HelpVersionAndUnknownOptionsAreAnsweredTheRestIsOpened) {
    const QString version = QStringLiteral("quillex ") + GetVersionString(false) + u'\n';
    const QString help = ReadCommandLine({QStringLiteral("--help")}).answer.value().text;
    ASSERT_TRUE(help.startsWith(QStringLiteral("Usage: quillex [WORLD-VIEW.zwv | SCRIPT.curl]\n")))
        << help.toStdString();
    const auto unknown = [&help](const char* option) {
        return CommandLineAnswer{
            QStringLiteral("quillex: unknown option \"%1\"\n").arg(QLatin1String(option)) + help,
            2};
    };
    const struct {
        QStringList arguments;
        std::optional<CommandLineAnswer> answer;
        QStringList files;
    } cases[] = {
        {{u"--version"_qs}, CommandLineAnswer{version, 0}, {}},
        {{u"/views/lab.zwv"_qs, u"--version"_qs}, CommandLineAnswer{version, 0}, {}},
        {{u"--help"_qs, u"--version"_qs}, CommandLineAnswer{version, 0}, {}},
        {{u"--bogus"_qs}, unknown("--bogus"), {}},
        {{u"-version"_qs}, unknown("-version"), {}},
        {{u"--helpers.curl"_qs}, unknown("--helpers.curl"), {}},
        {{u"--help"_qs, u"-x"_qs}, unknown("-x"), {}},
        {{u"-platform=xcb"_qs}, unknown("-platform=xcb"), {}},
        {{u"-reverse=1"_qs}, unknown("-reverse=1"), {}},
        {{u"a.curl"_qs, u"-platform"_qs}, unknown("-platform"), {}},
        {{}, std::nullopt, {}},
        {{u"/views/lab.zwv"_qs}, std::nullopt, {u"/views/lab.zwv"_qs}},
        {{u"-"_qs}, std::nullopt, {u"-"_qs}},
        {{u"-session"_qs, u"1a2b"_qs, u"run.curl"_qs, u"--platform"_qs, u"xcb"_qs},
         std::nullopt,
         {u"run.curl"_qs}},
        {{u"-style=fusion"_qs, u"-stylesheet"_qs, u"s.qss"_qs, u"-reverse"_qs,
          u"-qmljsdebugger=port:1"_qs, u"-display"_qs, u":1"_qs, u"x.zwv"_qs, u"y"_qs},
         std::nullopt,
         {u"x.zwv"_qs, u"y"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine read = ReadCommandLine(c.arguments);
        EXPECT_EQ(read.answer.has_value(), c.answer.has_value());
        if (read.answer && c.answer) {
            EXPECT_EQ(read.answer->text.toStdString(), c.answer->text.toStdString());
            EXPECT_EQ(read.answer->exitStatus, c.answer->exitStatus);
        }
        if (!c.answer) {
            EXPECT_EQ(read.files, c.files);
        }
    }
    EXPECT_TRUE(version.startsWith(QStringLiteral("quillex ") + ProductVersion() + u'.'));
}

class ProgramAnswerTest : public TempHomeTest {
protected:
    // Runs the real program to its end; its exit code, -1 when it did not end.
    static int run(const QString& argument, const QProcessEnvironment& environment,
                   ChildProcess::Output output, QByteArray& written) {
        ChildProcess program;
        if (!program.Start(QStringLiteral(QUILLEX_BINARY), {argument}, output, environment)) {
            ADD_FAILURE() << program.ErrorText().toStdString();
            return -1;
        }
        for (QByteArray piece = program.Read(30000); !piece.isEmpty();
             piece = program.Read(30000)) {
            written += piece;
        }
        return waitInEventLoop([&] { return !program.IsRunning(); }, 30000) ? program.ExitCode()
                                                                            : -1;
    }

    // No display to open a window on.
    static QProcessEnvironment withoutDisplay() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // A platform the program's windows open on: the X display this test
    // has, else the offscreen one.
    static QProcessEnvironment withWindows() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           environment.contains(QStringLiteral("DISPLAY"))
                               ? QStringLiteral("xcb")
                               : QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return environment;
    }
};

// Asked for help or its version, the real program answers on standard output
// and ends with status 0 without opening a window: it does so without a
// display, where a window could not open.
TEST_F(ProgramAnswerTest, HelpAndVersionNeedNoWindow) {
    for (const QString& argument : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        SCOPED_TRACE(argument.toStdString());
        QByteArray output;
        EXPECT_EQ(
            run(argument, withoutDisplay(), ChildProcess::Output::StandardOutputCaptured, output),
            0);
        EXPECT_EQ(QString::fromUtf8(output), ReadCommandLine({argument}).answer.value().text);
    }
}

// An option the program does not know is a mistake of the command line, with
// or without a display: the usage goes to standard error and the status is 2,
// and nothing starts (no script of that name runs, no window opens).
TEST_F(ProgramAnswerTest, AnUnknownOptionGivesTheUsageAndStatusTwo) {
    const struct {
        const char* where;
        QProcessEnvironment environment;
    } cases[] = {{"without a display", withoutDisplay()}, {"with windows", withWindows()}};
    const QString expected = ReadCommandLine({u"--bogus"_qs}).answer.value().text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        QByteArray output;
        EXPECT_EQ(
            run(QStringLiteral("--bogus"), c.environment, ChildProcess::Output::Captured, output),
            2);
        EXPECT_EQ(output.toStdString(), expected.toStdString());
        EXPECT_FALSE(QFile::exists(configHome() + QStringLiteral("/Zorvic/QVX/Quillex.log")))
            << "the program started";
    }
}

}  // namespace
