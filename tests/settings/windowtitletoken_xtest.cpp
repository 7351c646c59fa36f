/*
 * Tests, under X11, the token a top-level window announces in its title as "[> ... <]", trimmed of
 * surrounding blanks. Real widgets are shown, and each test waits in the event loop until the X
 * server lists the title, since TopLevelWindowTitles reads the server's window list and Qt's calls
 * return before the server changes it.
 */
#include "settings/windowtitletoken.h"
#include "support/eventloopwait.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

// Until the X server lists a title, for at most a few seconds.
bool waitForTitle(const QString& title) {
    return waitInEventLoop([&] { return TopLevelWindowTitles().contains(title); });
}

TEST(WindowTitleTokenXTest, FindsTheTokenOfAVisibleWindow) {
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("No token here"));
    plain.show();
    QWidget announcing;
    // Blanks inside the brackets and after them test the trimming: the token comes out as "chapter
    // é".
    announcing.setWindowTitle(QStringLiteral("Help viewer [> chapter \u00e9 <]  "));
    announcing.show();
    ASSERT_TRUE(waitForWindowExposed(&announcing));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Help viewer [> chapter \u00e9 <]  ")));
    EXPECT_EQ(FindWindowTitleToken(), QStringLiteral("chapter \u00e9"));
    EXPECT_EQ(GetWindowTitleToken(), QStringLiteral("chapter \u00e9"));

    announcing.hide();
    // Hiding is asynchronous on the server, so the absence of the token is awaited rather than
    // checked at once.
    EXPECT_TRUE(waitInEventLoop([] { return FindWindowTitleToken().isEmpty(); }));
}

TEST(WindowTitleTokenXTest, OwnedWindowsArePassedOver) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.show();
    ASSERT_TRUE(waitForWindowExposed(&owner));
    // The dialog has an owner, so it is passed over even though its title carries a token.
    QWidget dialog(&owner, Qt::Dialog);
    dialog.setWindowTitle(QStringLiteral("Dialog [> owned <]"));
    dialog.show();
    ASSERT_TRUE(waitForWindowExposed(&dialog));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Owner")));
    EXPECT_TRUE(FindWindowTitleToken().isEmpty());
}

}  // namespace
