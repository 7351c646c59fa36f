// The test binaries' own watch for a hung test: a long log must name the
// test that hung and show where its threads wait.

#include "support/hangwatch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Waits on a condition nobody signals, as a hung test does.
void hang() {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

TEST(HangWatchDeathTest, AHungTestIsNamedWithItsStacksAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            hangwatch::CHangWatch watch(200ms);
            watch.Started("Suite.Hangs");
            hang();
        },
        "Suite.Hangs has run for [0-9]+ s: taken for hung(.|\n)*Thread 1 "
        "(.|\n)*hang\\(\\)(.|\n)*Suite.Hangs hung");
}

}  // namespace
