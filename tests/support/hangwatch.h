#pragma once

// A test that runs far longer than any test should is taken for hung: its
// name and every thread's stack go to the error output, and the binary
// aborts. Otherwise only ctest's timeout of the whole binary ends it, and a
// long log then shows neither which test hung nor where.

#include "support/sanitizedbuild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace hangwatch {

// Longer than the slowest test takes on a loaded two-core machine, well
// within ctest's timeout of a whole binary.
inline constexpr std::chrono::seconds kHungAfter = scaledWait(std::chrono::seconds{150});

class CHangWatch : public ::testing::EmptyTestEventListener {
public:
    explicit CHangWatch(std::chrono::milliseconds hungAfter = kHungAfter);
    ~CHangWatch() override;
    CHangWatch(const CHangWatch&) = delete;
    CHangWatch& operator=(const CHangWatch&) = delete;

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

    // What the listener calls, for a run that is not a test's.
    void Started(std::string name);
    void Ended();

private:
    void watch();

    const std::chrono::milliseconds m_hungAfter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_running;  // empty between tests
    std::chrono::steady_clock::time_point m_startedAt;
    bool m_closing = false;
    std::thread m_thread;
};

}  // namespace hangwatch
