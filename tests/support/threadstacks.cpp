#include "support/threadstacks.h"

#include "support/sanitizedbuild.h"
#include "support/signalsafetext.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace threadstacks {
namespace {

// The debugger's path, empty where there is none: execve, unlike execvp,
// looks up nothing, so Print may use it in a signal handler. Found before
// main() runs, while no other thread can be printing.
char g_debugger[4096] = {};

bool findDebugger() {
    const char* const path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t end = std::min(folders.find(':'), folders.size());
        const std::string candidate = std::string(folders.substr(0, end)) + "/gdb";
        if (candidate.size() < sizeof g_debugger && ::access(candidate.c_str(), X_OK) == 0) {
            candidate.copy(g_debugger, candidate.size());
            g_debugger[candidate.size()] = '\0';
            return true;
        }
        folders.remove_prefix(std::min(end + 1, folders.size()));
    }
    return false;
}

[[maybe_unused]] const bool g_debuggerFound = findDebugger();

// Read inside a signal handler: a lock-free load is async-signal-safe.
std::atomic<long> g_timeLimitSeconds{scaledWait(std::chrono::seconds{30}).count()};
static_assert(std::atomic<long>::is_always_lock_free);

// How often the watcher looks whether the debugger has ended.
constexpr long kLookEveryNanoseconds = 50'000'000;

long secondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec - start.tv_sec;
}

// Runs in a child of the process, which the debugger does not stop: starts
// the debugger on the process and waits for it, at most the time limit.
// Past it the debugger is killed, which lets the threads it had stopped go
// on, and the process is continued in case it was left stopped whole.
[[noreturn]] void watchDebugger(char* const* arguments) {
    const pid_t debugger = ::_Fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execve(g_debugger, arguments, environ);
        (CSignalSafeText() << "(the debugger " << g_debugger << " did not start)\n")
            .WriteTo(STDERR_FILENO);
        ::_exit(127);
    }
    const long limit = g_timeLimitSeconds.load();
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (debugger > 0) {
        int status = 0;
        const pid_t ended = ::waitpid(debugger, &status, WNOHANG);
        if (ended == debugger || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (secondsSince(start) >= limit) {
            ::kill(debugger, SIGKILL);
            while (::waitpid(debugger, &status, 0) < 0 && errno == EINTR) {
            }
            ::kill(::getppid(), SIGCONT);
            (CSignalSafeText() << "(the debugger showed no stacks within " << limit
                               << " s and was ended)\n")
                .WriteTo(STDERR_FILENO);
            break;
        }
        const timespec pause{0, kLookEveryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
}

}  // namespace

void SetDebuggerTimeLimit(std::chrono::seconds limit) {
    g_timeLimitSeconds.store(static_cast<long>(limit.count()));
}

void Print(pid_t first) {
    if (g_debugger[0] == '\0') {
        (CSignalSafeText() << "(no debugger to show the threads' stacks)\n").WriteTo(STDERR_FILENO);
        return;
    }
    CSignalSafeText process;
    process << static_cast<long>(::getpid());
    // The debugger shows the thread it stops first; this picks `first`
    // (where the debugger has no Python, it says so and shows the first).
    CSignalSafeText choose;
    choose << "python [t.switch() for t in gdb.selected_inferior().threads() if t.ptid[1] == "
           << static_cast<long>(first) << "]";
    // The debugger, a child's child, may trace this process only when it allows it.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const char* const arguments[] = {
        "gdb",         "-batch", "-nx", "-p",  process.Text(),           "-ex",
        choose.Text(), "-ex",    "bt",  "-ex", "thread apply all bt 12", nullptr};
    const pid_t watcher = ::_Fork();
    if (watcher == 0) {
        watchDebugger(const_cast<char* const*>(arguments));
    }
    int status = 0;
    while (watcher > 0 && ::waitpid(watcher, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace threadstacks
