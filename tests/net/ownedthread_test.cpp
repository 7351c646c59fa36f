/*
 * Tests a wrapper that runs bodies one at a time on a worker thread other than the caller's,
 * reusing one worker thread for body after body. Start waits for any running body to end before it
 * launches the next and returns whether the new one runs. Join reports whether the body ended. A
 * Join whose bound passes abandons the running body, and the next Start then gets a new thread.
 * HeldBody and heldBody build a body that records its thread, signals that it began, blocks until
 * released and then signals its end.
 */
#include "net/ownedthread.h"

#include "support/sanitizedbuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A body that runs until the test lets it end.
struct HeldBody {
    std::promise<void> release;
    // Shared, so the body waits on it through the HeldBody it holds while the test keeps the
    // promise to release it.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<unsigned> ranOn{0};
    std::promise<void> began;
    std::atomic<bool> ended{false};
    std::promise<void> end;
};

std::function<void()> heldBody(const std::shared_ptr<HeldBody>& held) {
    // The lambda copies the shared_ptr, so an abandoned body keeps its HeldBody alive after the
    // test drops its own reference.
    return [held] {
        held->ranOn = CurrentThreadId();
        held->began.set_value();
        held->released.wait();
        held->ended = true;
        held->end.set_value();
    };
}

unsigned threadOfOneBody(COwnedThread& thread) {
    std::atomic<unsigned> ranOn{0};
    // ranOn is captured by reference, so this relies on Join returning only after the body has
    // run.
    EXPECT_TRUE(thread.Start("test-owned", [&ranOn] { ranOn = CurrentThreadId(); }));
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(thread.HasEnded());
    return ranOn;
}

TEST(OwnedThreadTest, BodiesRunOneAfterAnotherOnOneThreadOffTheCaller) {
    COwnedThread thread;
    EXPECT_FALSE(thread.IsRunning());
    const unsigned first = threadOfOneBody(thread);
    // A nonzero id shows the body ran, and the equal ids on the next lines show the same thread
    // serves each later body.
    EXPECT_NE(first, 0U);
    EXPECT_NE(first, CurrentThreadId());
    EXPECT_EQ(threadOfOneBody(thread), first);
    EXPECT_EQ(threadOfOneBody(thread), first);
}

TEST(OwnedThreadTest, AStartWaitsForTheBodyBeforeAndTellsWhetherOneRuns) {
    COwnedThread thread;
    auto held = std::make_shared<HeldBody>();
    ASSERT_TRUE(thread.Start("test-owned", heldBody(held)));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.HasEnded());
    std::atomic<bool> secondSawFirstEnded{false};
    // The second Start blocks until the first body ends, so it is issued from another thread
    // before the test releases the first body. secondSawFirstEnded then shows it ran only after
    // the first had ended.
    auto second = std::async(std::launch::async, [&] {
        return thread.Start("test-owned", [&] { secondSawFirstEnded = held->ended.load(); });
    });
    held->release.set_value();
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(secondSawFirstEnded);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(OwnedThreadTest, ABodyPastItsBoundIsAbandonedAndTheNextGetsAThreadOfItsOwn) {
    COwnedThread thread;
    const unsigned parked = threadOfOneBody(thread);
    auto held = std::make_shared<HeldBody>();
    ASSERT_TRUE(thread.Start("test-owned", heldBody(held)));
    // The held body waits on release, so the 20ms bound passes, Join returns false and the body is
    // abandoned.
    EXPECT_FALSE(thread.Join(20ms));
    EXPECT_FALSE(thread.IsRunning());
    // On a busy machine the body may begin only after the bound has passed.
    ASSERT_EQ(held->began.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(held->ranOn.load(), parked);

    const unsigned next = threadOfOneBody(thread);
    // The abandoned body keeps the parked thread, so the next body runs on a new one while the
    // first has not ended.
    EXPECT_NE(next, parked);
    EXPECT_FALSE(held->ended);
    // The abandoned body still ends on its own, with what it holds alive.
    std::future<void> ended = held->end.get_future();
    held->release.set_value();
    EXPECT_EQ(ended.wait_for(scaledWait(30s)), std::future_status::ready);
}

}  // namespace
