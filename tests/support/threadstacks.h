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
// time for a while) is started again, twice at most; one that has used its
// CPU time without ending is killed, and the process it had stopped goes
// on, so that a report never hangs the run.
void Print(pid_t first);

// What one start of the debugger may take. Its bound is the CPU time it
// uses, not the clock's: on a loaded machine it gets a small share of a
// core, and the seconds it takes to read a binary's debug information
// alone stretch to half a minute.
struct DebuggerLimits {
    std::chrono::seconds work;     // CPU time, half a minute unless set
                                   // (stretched in the sanitized builds)
    std::chrono::seconds stalled;  // using none this long, it is started
                                   // again: ten seconds unless set
};
void SetDebuggerLimits(DebuggerLimits limits);

}  // namespace threadstacks
