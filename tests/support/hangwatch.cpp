/*
 * Flags a test that runs past a limit. The gtest listener stores the running test's name and start
 * time under the mutex. A watcher thread, started in the constructor, sleeps on the condition
 * variable until that test's deadline. If the same test still runs then, the thread prints the
 * test's name and every thread's stack and aborts. The destructor sets m_closing, wakes the thread
 * and joins it.
 */
#include "support/hangwatch.h"

#include "support/threadstacks.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace hangwatch {

CHangWatch::CHangWatch(std::chrono::milliseconds hungAfter)
    : m_hungAfter(hungAfter), m_thread([this] { watch(); }) {}

CHangWatch::~CHangWatch() {
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CHangWatch::OnTestStart(const ::testing::TestInfo& test) {
    Started(std::string(test.test_suite_name()) + '.' + test.name());
}

void CHangWatch::OnTestEnd(const ::testing::TestInfo&) {
    Ended();
}

void CHangWatch::Started(std::string name) {
    {
        const std::lock_guard lock(m_mutex);
        m_running = std::move(name);
        m_startedAt = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
}

void CHangWatch::Ended() {
    const std::lock_guard lock(m_mutex);
    // No notify is needed: the watcher wakes at the deadline and then sees the empty name.
    m_running.clear();
}

void CHangWatch::watch() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_closing) {
            return;
        }
        if (m_running.empty()) {
            m_changed.wait(lock);
            continue;
        }
        // Kept so that after waking the thread can tell whether this is still the same test; a
        // later test of the same name has a different start time.
        const auto startedAt = m_startedAt;
        const auto deadline = startedAt + m_hungAfter;
        // Woken early by the next test's start, or by the end of the run.
        m_changed.wait_until(lock, deadline);
        // A spurious wake, a test's end or a new start all go back to the loop, which works out
        // the deadline again.
        if (m_closing || m_running.empty() || m_startedAt != startedAt ||
            std::chrono::steady_clock::now() < deadline) {
            continue;
        }
        std::fprintf(stderr, "\n%s has run for %lld s: taken for hung. Its threads:\n",
                     m_running.c_str(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(m_hungAfter).count()));
        std::fflush(stderr);
        // The main thread runs the tests.
        threadstacks::Print(::getpid());
        std::fprintf(stderr, "%s hung\n", m_running.c_str());
        // The hang is reported: the abort must not report it again as a crash.
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
}

}  // namespace hangwatch
