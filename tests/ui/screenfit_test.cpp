/*
 * Checks that FitRectInto keeps a rectangle that lies inside the area. A stray one is moved back
 * with its size kept, and one larger than the area is cut to the area's size on that side. An
 * empty area leaves the rectangle as it is.
 */
#include "ui/screenfit.h"

#include <gtest/gtest.h>

namespace {

TEST(FitRectIntoTest, KeepsWhatFitsMovesWhatStraysShrinksWhatIsTooLarge) {
    // A 640x512 area: a 1280x1024 screen at scale factor 2, below a 24-pixel panel.
    const QRect area(0, 24, 640, 488);
    // Example: 500 + 300 passes the right edge at 640, so x becomes 640 − 300 = 340; 400 + 200
    // passes the bottom at 24 + 488 = 512, so y becomes 312.
    const struct {
        const char* name;
        QRect rect;
        QRect fitted;
    } cases[] = {
        {"inside", QRect(10, 40, 300, 200), QRect(10, 40, 300, 200)},
        {"off to the right and below", QRect(500, 400, 300, 200), QRect(340, 312, 300, 200)},
        {"off to the left and above", QRect(-50, -30, 300, 200), QRect(0, 24, 300, 200)},
        {"saved at scale 1", QRect(100, 80, 960, 768), QRect(0, 24, 640, 488)},
        {"too wide only", QRect(20, 100, 900, 200), QRect(0, 100, 640, 200)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitRectInto(c.rect, area), c.fitted) << c.name;
    }
    EXPECT_EQ(FitRectInto(QRect(5, 5, 50, 50), QRect()), QRect(5, 5, 50, 50)) << "no screen";
}

}  // namespace
