#pragma once

// Every thread's stack on the error output, from a debugger attached to this
// process: where a test that hung or crashed had got to. Nothing but a line
// saying so where no debugger is installed.

#include <sys/types.h>

namespace threadstacks {

// The whole stack of the thread `first` (a thread id of this process), then
// the innermost frames of every thread. Safe in a signal handler: it builds
// its words without allocating, and starts the debugger with _Fork, which
// runs no fork handlers, and execve.
void Print(pid_t first);

}  // namespace threadstacks
