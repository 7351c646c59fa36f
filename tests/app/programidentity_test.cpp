#include "app/programidentity.h"
#include "settings/buildstamp.h"
#include "support/childprocess.h"
#include "support/temphome.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AnswerWithoutStartingTest, HelpAndVersionAreAnsweredAnyOtherArgumentKeepsItsMeaning) {
    const QString version = QStringLiteral("quillex ") + GetVersionString(false) + u'\n';
    const struct {
        QStringList arguments;
        std::optional<QString> answer;
    } cases[] = {
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("/views/lab.zwv"), QStringLiteral("--version")}, version},
        {{}, std::nullopt},
        {{QStringLiteral("/views/lab.zwv")}, std::nullopt},
        {{QStringLiteral("--helpers.curl")}, std::nullopt},
        {{QStringLiteral("-version")}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerWithoutStarting(c.arguments), c.answer)
            << c.arguments.join(u' ').toStdString();
    }
    EXPECT_TRUE(version.startsWith(QStringLiteral("quillex ") + ProductVersion() + u'.'));
    const std::optional<QString> help = AnswerWithoutStarting({QStringLiteral("--help")});
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(help->startsWith(QStringLiteral("Usage: quillex [WORLD-VIEW.zwv | SCRIPT.curl]\n")))
        << help->toStdString();
}

class ProgramAnswerTest : public TempHomeTest {};

// Asked for help or its version, the real program answers on standard output
// and ends with status 0 without opening a window: it does so without a
// display, where a window could not open.
TEST_F(ProgramAnswerTest, HelpAndVersionNeedNoWindow) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString& argument : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        SCOPED_TRACE(argument.toStdString());
        ChildProcess program;
        ASSERT_TRUE(program.Start(QStringLiteral(QUILLEX_BINARY), {argument},
                                  ChildProcess::Output::StandardOutputCaptured, environment))
            << program.ErrorText().toStdString();
        QByteArray output;
        for (QByteArray piece = program.Read(30000); !piece.isEmpty();
             piece = program.Read(30000)) {
            output += piece;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.IsRunning(); }, 30000));
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(output), AnswerWithoutStarting({argument}).value_or(QString()));
    }
}

}  // namespace
