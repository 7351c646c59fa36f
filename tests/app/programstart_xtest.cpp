// The real program started as a newcomer or a packager meets it: as root
// without the tests' sandbox setting, matched to its desktop entry, and at a
// scale factor that makes a saved window larger than the screen.

#include "app/appfixture.h"
#include "resources/shippedfiles.h"
#include "support/childprocess.h"
#include "support/eventloopwait.h"
#include "support/xinput.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

// A start of the program, with the web engine, up to its window; and its
// exit.
constexpr int kStartMs = 60000;

class ProgramStartTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A World View of its own: no first-run box comes up.
        writeLabWorldView(1);
    }

    void TearDown() override {
        program.Kill();
        ProgramTest::TearDown();
    }

    void start(const QProcessEnvironment& environment) {
        ASSERT_TRUE(program.Start(QStringLiteral(QUILLEX_BINARY), {},
                                  ChildProcess::Output::Forwarded, environment))
            << program.ErrorText().toStdString();
    }

    // The X window ids of the program's shown windows titled `title`, once
    // there is one; empty when the program ends first or none comes.
    QStringList windowsOnceShown(const QString& title) {
        QStringList windows;
        const bool shownOrEnded = waitInEventLoop(
            [&] {
                windows = visibleWindowsTitled(title);
                return !windows.isEmpty() || !program.IsRunning();
            },
            kStartMs);
        return shownOrEnded ? windows : QStringList();
    }

    // SIGTERM; true when the program ended with exit status 0.
    bool endsOnSigterm() {
        program.Terminate();
        return waitInEventLoop([&] { return !program.IsRunning(); }, kStartMs) &&
               program.ExitCode() == 0;
    }

    QString logText() const {
        return QString::fromUtf8(
            readFile(configHome() + QStringLiteral("/Zorvic/QVX/Quillex.log")));
    }

    static inline const QString kMainTitle = QStringLiteral("Quillet for Velnix by Zorvic");
    ChildProcess program;
};

// The screen rectangle of an X window, in the X server's pixels.
QRect windowRect(const QString& window) {
    QByteArray output;
    if (RunChildProcess(QStringLiteral("xdotool"),
                        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                        output, kXdotoolTimeoutMs) != 0) {
        return {};
    }
    QMap<QString, int> values;
    for (const QString& line : QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts)) {
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
    }
    return {values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT"))};
}

// The class of an X window's WM_CLASS ("instance\0class\0"), read exactly:
// xdotool's search by class ignores case.
QString windowClass(const QString& window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, window.toUInt(),
                                                XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                               nullptr),
        &std::free);
    if (!reply) {
        return {};
    }
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> parts = value.split('\0');
    return parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
}

// As root (containers, fresh virtual machines, CI) the program turns the web
// engine's sandbox off itself and says so once in its log, where Chromium
// would otherwise end it before its window came up. Its windows carry the
// class that its desktop entry names, so docks match them to the entry.
TEST_F(ProgramStartTest, ANewcomersStartReachesTheWindowThatItsDesktopEntryNames) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    start(environment);
    const QStringList main = windowsOnceShown(kMainTitle);
    ASSERT_EQ(main.size(), 1) << "no main window; the program ended with " << program.ExitCode();

    const bool root = ::geteuid() == 0;
    EXPECT_EQ(logText().count(QStringLiteral("Running as root: the web engine's sandbox is off.")),
              root ? 1 : 0)
        << logText().toStdString();

    const QString entry =
        QString::fromUtf8(ShippedFile(QStringLiteral("desktop/zorvic-quillex.desktop.in")));
    const QRegularExpressionMatch wmClass =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"),
                           QRegularExpression::MultilineOption)
            .match(entry);
    ASSERT_TRUE(wmClass.hasMatch()) << entry.toStdString();
    EXPECT_EQ(windowClass(main.first()), wmClass.captured(1));
    EXPECT_TRUE(endsOnSigterm());
}

// At scale factor 2 a window saved at 960x768 on this 1280x1024 screen is
// twice the screen's height: the restored main window, and Tools > Options
// with its OK and Cancel, are fitted to the screen's available area.
TEST_F(ProgramStartTest, AtScaleTwoTheRestoredWindowAndOptionsFitTheScreen) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_GE(screen.width(), 960);
    const QByteArray ini = readFile(configHome() + QStringLiteral("/Zorvic/QVX/Quillex.ini"));
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
              ini + "Main.left=100\nMain.top=80\nMain.right=1060\nMain.bottom=848\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    start(environment);
    const QStringList main = windowsOnceShown(kMainTitle);
    ASSERT_EQ(main.size(), 1);
    EXPECT_TRUE(screen.contains(windowRect(main.first())))
        << "the main window at " << windowRect(main.first()).height() << " pixels high";

    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main.first()}));
    ASSERT_TRUE(typeKeys({QStringLiteral("alt+t"), QStringLiteral("o")}));
    const QStringList options = windowsOnceShown(QStringLiteral("Options"));
    ASSERT_EQ(options.size(), 1) << "no Options dialog";
    const QRect dialog = windowRect(options.first());
    EXPECT_TRUE(screen.contains(dialog)) << "Options at " << dialog.x() << "," << dialog.y() << " "
                                         << dialog.width() << "x" << dialog.height();
}

}  // namespace
