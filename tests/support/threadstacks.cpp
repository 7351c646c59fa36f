#include "support/threadstacks.h"

#include "support/sanitizedbuild.h"
#include "support/signalsafetext.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
std::atomic<long> g_workSeconds{scaledWait(std::chrono::seconds{30}).count()};
static_assert(std::atomic<long>::is_always_lock_free);

// A debugger that has used no CPU time for this long waits for something
// that will not come: under the thread sanitizer one now and then waited
// for ever on the process it had stopped, where the next one showed the
// stacks in seconds.
std::atomic<long> g_stalledSeconds{10};

// How many times a debugger that stalls is started in all.
constexpr long kMostStarts = 3;

// The clock ticks of a second of CPU time, read before main() runs:
// sysconf is no async-signal-safe call.
const long g_ticksPerSecond = ::sysconf(_SC_CLK_TCK);

// How often the watcher looks again.
constexpr long kLookEveryNanoseconds = 50'000'000;

long monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// The CPU time the process has used, in clock ticks; -1 when unknown.
long cpuTicks(pid_t process) {
    CSignalSafeText path;
    path << "/proc/" << static_cast<long>(process) << "/stat";
    const int file = ::open(path.Text(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    char stat[1024];
    const ssize_t length = ::read(file, stat, sizeof stat - 1);
    ::close(file);
    if (length <= 0) {
        return -1;
    }
    stat[length] = '\0';
    // After the name in parentheses come the state (field 3) and more;
    // user and system time are fields 14 and 15.
    const char* field = std::strrchr(stat, ')');
    long ticks = 0;
    for (int number = 2; field != nullptr && number < 15; ++number) {
        field = std::strchr(field + 1, ' ');
        if (field != nullptr && number >= 13) {
            ticks += std::strtol(field + 1, nullptr, 10);
        }
    }
    return field != nullptr ? ticks : -1;
}

enum class Run { Ended, Stalled, OutOfWork };

// Runs the debugger until it ends, stalls or has used its CPU time; one
// that has not ended is killed, which lets the threads it had stopped go
// on, and the process is continued, which it had left stopped whole.
Run runDebugger(char* const* arguments, long workTicks, long stalledSeconds) {
    const pid_t debugger = ::_Fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execve(g_debugger, arguments, environ);
        (CSignalSafeText() << "(the debugger " << g_debugger << " did not start)\n")
            .WriteTo(STDERR_FILENO);
        ::_exit(127);
    }
    if (debugger < 0) {
        return Run::Ended;
    }
    long ticks = -1;
    long busyAt = monotonicSeconds();
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(debugger, &status, WNOHANG);
        if (ended == debugger || (ended < 0 && errno != EINTR)) {
            return Run::Ended;
        }
        const long now = monotonicSeconds();
        if (const long used = cpuTicks(debugger); used != ticks) {
            ticks = used;
            busyAt = now;
        }
        const bool stalled = now - busyAt >= stalledSeconds;
        if (stalled || ticks >= workTicks) {
            ::kill(debugger, SIGKILL);
            while (::waitpid(debugger, &status, 0) < 0 && errno == EINTR) {
            }
            ::kill(::getppid(), SIGCONT);
            return stalled ? Run::Stalled : Run::OutOfWork;
        }
        const timespec pause{0, kLookEveryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

// Runs in a child of the process, which the debugger does not stop: runs
// the debugger on the process, again when it stalls, each start with the
// whole of its CPU time.
[[noreturn]] void watchDebugger(char* const* arguments) {
    const long work = g_workSeconds.load();
    const long stalled = g_stalledSeconds.load();
    for (long start = 1;; ++start) {
        const Run run = runDebugger(arguments, work * g_ticksPerSecond, stalled);
        if (run == Run::Ended) {
            break;
        }
        if (run == Run::OutOfWork) {
            (CSignalSafeText() << "(the debugger used " << work
                               << " s of CPU time without showing the stacks and was ended)\n")
                .WriteTo(STDERR_FILENO);
            break;
        }
        if (start == kMostStarts) {
            (CSignalSafeText() << "(the debugger stalled " << kMostStarts
                               << " times and was given up)\n")
                .WriteTo(STDERR_FILENO);
            break;
        }
        (CSignalSafeText() << "(the debugger stalled and was started again)\n")
            .WriteTo(STDERR_FILENO);
    }
    ::_exit(0);
}

}  // namespace

void SetDebuggerLimits(DebuggerLimits limits) {
    g_workSeconds.store(static_cast<long>(limits.work.count()));
    g_stalledSeconds.store(static_cast<long>(limits.stalled.count()));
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
