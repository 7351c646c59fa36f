#pragma once

// Every thread's stack on the error output, from a debugger attached to this
// process: where a test that hung or crashed had got to. Nothing but a line
// saying so where no debugger is installed.

#include <sys/types.h>

#include <chrono>

namespace threadstacks {

// The whole stack of the thread `first` (a thread id of this process), then
// the innermost frames of every thread. Safe in a signal handler: it builds
// its words without allocating, and starts the debugger with _Fork, which
// runs no fork handlers, and execve. A debugger that stalls (uses no CPU
// time for seconds) is started again; one that has not ended within the
// time limit is killed and the process it had stopped goes on, so that a
// report never hangs the run.
void Print(pid_t first);

// Sets the debugger's time limit. Until then it is half a minute, stretched
// in the sanitized builds: the debugger reads the binary's debug
// information first, which takes seconds.
void SetDebuggerTimeLimit(std::chrono::seconds limit);

}  // namespace threadstacks
