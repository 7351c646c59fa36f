#include "support/threadstacks.h"

#include "support/signalsafetext.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

}  // namespace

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
    // A child may trace its parent only when the parent allows it.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const pid_t debugger = ::_Fork();
    if (debugger == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const char* const arguments[] = {
            "gdb",         "-batch", "-nx", "-p",  process.Text(),           "-ex",
            choose.Text(), "-ex",    "bt",  "-ex", "thread apply all bt 12", nullptr};
        ::execve(g_debugger, const_cast<char* const*>(arguments), environ);
        (CSignalSafeText() << "(the debugger " << g_debugger << " did not start)\n")
            .WriteTo(STDERR_FILENO);
        ::_exit(127);
    }
    int status = 0;
    while (debugger > 0 && ::waitpid(debugger, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace threadstacks
