// The hover tooltip: delayed show at the place given, timed hide, the two
// edge cases of its text and window, the width it wraps at, the screen's
// edge and the popup menus it gives way to.

#include "tree/tooltip.h"
#include "support/eventloopwait.h"

#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

TEST(TooltipTest, ShowsAfterItsDelayAtThePlaceGivenAndHidesAfterItsTime) {
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    Tooltip tip;
    tip.Create(&parent);
    tip.SetText(QStringLiteral("hover text"));
    const QRect place(QPoint(40, 50), QSize(150, 20));
    // The delay is 50 ms, so the tip is not shown right after the call, only once the event loop
    // runs the timer. The place gives the tip's top-left corner, and its 150-pixel width caps the
    // tip's width.
    tip.ShowLater(50, false, &place);
    EXPECT_FALSE(tip.IsShown());
    ASSERT_TRUE(waitInEventLoop([&] { return tip.IsShown(); }, 5000));
    EXPECT_EQ(tip.Geometry().topLeft(), place.topLeft());
    EXPECT_LE(tip.Geometry().width(), place.width());
    tip.HideLater(50);
    ASSERT_TRUE(waitInEventLoop([&] { return !tip.IsShown(); }, 5000));
}

TEST(TooltipTest, AnEmptyTextLeavesAnEmptyTipAndASecondCreateForgetsTheText) {
    QWidget parent;
    Tooltip tip;
    tip.Create(&parent);
    tip.SetText(QStringLiteral("first"));
    tip.SetText({});
    EXPECT_TRUE(tip.Text().isEmpty());
    tip.ShowAtCursor();
    // An empty text still shows: IsShown turns true with nothing in the tip.
    EXPECT_TRUE(tip.IsShown());
    tip.SetText(QStringLiteral("kept?"));
    // A second Create starts the tip over: the text set since then is dropped and the tip is
    // hidden.
    tip.Create(&parent);
    EXPECT_TRUE(tip.Text().isEmpty());
    EXPECT_FALSE(tip.IsShown());
}

TEST(TooltipTest, TextWrapsAtHalfTheScreenHowNarrowSoEverThePlace) {
    QWidget parent;
    parent.show();
    const QRect screen = parent.screen()->geometry();
    // The wrap limit is the larger of half the screen's width and the place's width. On a
    // 1920-wide screen half is 960, so a place 1060 wide raises the limit to 1060.
    const int half = screen.width() / 2;
    const struct {
        const char* name;
        QString text;
        int placeWidth;
        bool wraps;
    } cases[] = {
        {"a sentence below a short label stays on one line",
         QStringLiteral("All elements known to the server, by kind and by place"), 30, false},
        {"a text wider than half the screen wraps there", QStringLiteral("word ").repeated(60), 30,
         true},
        {"a place wider than half the screen is the limit", QStringLiteral("word ").repeated(90),
         half + 100, true},
    };
    for (const auto& c : cases) {
        Tooltip tip;
        tip.Create(&parent);
        tip.SetText(c.text);
        tip.ShowAt(QRect(screen.topLeft() + QPoint(10, 50), QSize(c.placeWidth, 20)));
        ASSERT_TRUE(tip.IsShown()) << c.name;
        const QFontMetrics metrics = parent.fontMetrics();
        // Lines are counted as height over line spacing, so one line gives 1 and any wrap gives 2
        // or more.
        const int lines = tip.Geometry().height() / metrics.lineSpacing();
        EXPECT_EQ(lines > 1, c.wraps) << c.name << ": " << lines << " lines";
        EXPECT_LE(tip.Geometry().width(), qMax(half, c.placeWidth)) << c.name;
        if (c.wraps) {
            // Wrapped lines must fill more than three quarters of the limit: with a limit of 960
            // the tip must be wider than 720.
            EXPECT_GT(tip.Geometry().width(), qMax(half, c.placeWidth) * 3 / 4)
                << c.name << ": lines as long as the limit lets them";
        }
    }
}

TEST(TooltipTest, ATipNearTheScreensRightEdgeStaysWholeOnTheScreen) {
    QWidget parent;
    parent.show();
    const QRect screen = parent.screen()->availableGeometry();
    Tooltip tip;
    tip.Create(&parent);
    tip.SetText(QStringLiteral("A tip of some length near the edge"));
    // The place starts 10 pixels left of the screen's right edge. The tip is pushed left until its
    // right edge meets the screen's, while its top stays at the place's top.
    tip.ShowAt(QRect(QPoint(screen.right() - 10, screen.top() + 50), QSize(40, 20)));
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.Geometry().right(), screen.right());
    EXPECT_EQ(tip.Geometry().top(), screen.top() + 50);
}

TEST(TooltipTest, APopupMenuThatOpensHidesTheTipShownOrToCome) {
    QWidget parent;
    parent.show();
    // Tips at the pointer: no pointer watch hides them before the menu does.
    const struct {
        const char* name;
        std::function<void(Tooltip&)> show;
    } cases[] = {
        {"shown", [](Tooltip& tip) { tip.ShowAtCursor(); }},
        {"to come", [](Tooltip& tip) { tip.ShowLater(100, true); }},
    };
    for (const auto& c : cases) {
        Tooltip tip;
        tip.Create(&parent);
        tip.SetText(QStringLiteral("tip"));
        c.show(tip);
        QMenu menu;
        menu.addAction(QStringLiteral("entry"));
        menu.popup(parent.mapToGlobal(QPoint(10, 10)));
        // 300 ms covers the 100 ms delay of the "to come" case, so a tip the menu had not
        // cancelled would have shown by now.
        QTest::qWait(300);
        EXPECT_FALSE(tip.IsShown()) << c.name;
        menu.hide();
    }
}
