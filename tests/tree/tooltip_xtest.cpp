// The hover tip under a real pointer (xdotool): it takes no input, so the
// pointer's moves and presses over it reach the window it covers, shown the
// first time, again after hiding, and after the tip was made again.

#include "support/eventloopwait.h"
#include "support/xinput.h"
#include "tree/tooltip.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

// A window that notes where the pointer moved and pressed over it, on the
// screen.
class Beneath : public QWidget {
public:
    Beneath() { setMouseTracking(true); }

    QPoint moved{-1, -1};
    QPoint pressed{-1, -1};

protected:
    void mouseMoveEvent(QMouseEvent* event) override { moved = event->globalPosition().toPoint(); }
    void mousePressEvent(QMouseEvent* event) override {
        pressed = event->globalPosition().toPoint();
    }
};

TEST(TooltipXTest, ThePointersMovesAndPressesOverTheTipReachTheWindowBeneath) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    Beneath beneath;
    beneath.resize(400, 200);
    beneath.show();
    ASSERT_TRUE(waitForWindowExposed(&beneath));
    Tooltip tip;
    tip.Create(&beneath);
    // Shown below the pointer, the tip stays while the pointer moves onto
    // it: nothing watches the pointer to hide it.
    const auto show = [&] {
        tip.SetText(QStringLiteral("A tip over the window"));
        return moveTo(beneath.mapToGlobal(QPoint(30, 30))) && waitInEventLoop([&] {
                   return beneath.rect().contains(beneath.mapFromGlobal(beneath.moved));
               }) &&
               (tip.ShowAtCursor(), tip.IsShown());
    };
    const struct {
        const char* name;
        std::function<void()> before;
    } cases[] = {
        {"shown the first time", [] {}},
        {"shown again after hiding", [&] { tip.Hide(); }},
        {"made again", [&] { tip.Create(&beneath); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ASSERT_TRUE(show());
        const QPoint over = tip.Geometry().center();
        ASSERT_TRUE(moveTo(over));
        EXPECT_TRUE(waitInEventLoop([&] { return beneath.moved == over; }));
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_TRUE(waitInEventLoop([&] { return beneath.pressed == over; }));
        EXPECT_TRUE(tip.IsShown()) << "the tip lay over the point all along";
    }
}

}  // namespace
