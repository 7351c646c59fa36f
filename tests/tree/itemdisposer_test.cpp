#include "tree/itemdisposer.h"

#include "framework/eventpump.h"
#include "nestedloops.h"
#include "support/eventloopwait.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

void inPump(const std::function<void()>& whileInside) {
    for (int pass = 0; pass < kNestedLoopPasses; ++pass) {
        PumpEvents();
    }
    whileInside();
}

// Disposes of the item in a turn of the main loop and runs `nested` there,
// calling `whileInside` at its end; false when that turn never came.
auto inMainLoopTurn(void (*nested)(const std::function<void()>&)) {
    return
        [nested](const std::function<void()>& dispose, const std::function<void()>& whileInside) {
            bool ran = false;
            QTimer::singleShot(0, [&] {
                dispose();
                nested(whileInside);
                ran = true;
            });
            return waitInEventLoop([&] { return ran; });
        };
}

// What a box, a dialog or a drag opened in a turn of the main loop runs, a
// pump of the program's own run from such a turn, and start-up, before the
// main loop: what left the World View waits in each until the main loop
// runs its own turn again. The disposer's timer freed the items inside
// each, under a caller that could still hold one of them.
TEST(ItemDisposerTest, FreesOnlyAtTheMainLoopsOwnLevel) {
    const struct {
        const char* name;
        // Disposes of the item in the main loop's turn and runs the nested
        // loop there, calling `whileInside` at its end; false when it could
        // not.
        std::function<bool(const std::function<void()>&, const std::function<void()>&)> run;
    } cases[] = {
        {"a box's loop", inMainLoopTurn(inNestedLoop)},
        {"a pump", inMainLoopTurn(inPump)},
        {"start-up",
         [](const std::function<void()>& dispose, const std::function<void()>& whileInside) {
             const CEventPump startingUp;
             dispose();
             inNestedLoop([&] {});
             inPump(whileInside);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool freed = false;
        bool freedInside = true;
        ASSERT_TRUE(c.run([&] { CItemDisposer::Instance().Dispose({new WatchedItem(freed)}); },
                          [&] { freedInside = freed; }));
        EXPECT_FALSE(freedInside);
        EXPECT_TRUE(waitInEventLoop([&] { return freed; }))
            << "not freed once the main loop ran its own turn";
        EXPECT_FALSE(CItemDisposer::Instance().IsBusy());
    }
}

}  // namespace
