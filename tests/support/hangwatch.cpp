#include "support/hangwatch.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace hangwatch {
namespace {

// The main thread's stack, which runs the tests, then the innermost frames
// of every thread, from a debugger attached to this process; nothing where
// none is installed.
void printStacks() {
    const std::string pid = std::to_string(::getpid());
    // A child may trace its parent only when the parent allows it.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const pid_t debugger = ::fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execlp("gdb", "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "bt", "-ex",
                 "thread apply all bt 12", static_cast<char*>(nullptr));
        std::fprintf(stderr, "(no debugger to show the threads' stacks)\n");
        ::_exit(127);
    }
    if (debugger > 0) {
        int status = 0;
        ::waitpid(debugger, &status, 0);
    }
}

}  // namespace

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
        const auto startedAt = m_startedAt;
        const auto deadline = startedAt + m_hungAfter;
        // Woken early by the next test's start, or by the end of the run.
        m_changed.wait_until(lock, deadline);
        if (m_closing || m_running.empty() || m_startedAt != startedAt ||
            std::chrono::steady_clock::now() < deadline) {
            continue;
        }
        std::fprintf(stderr, "\n%s has run for %lld s: taken for hung. Its threads:\n",
                     m_running.c_str(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(m_hungAfter).count()));
        std::fflush(stderr);
        printStacks();
        std::fprintf(stderr, "%s hung\n", m_running.c_str());
        std::abort();
    }
}

}  // namespace hangwatch
