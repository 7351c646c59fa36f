#include "support/crashreport.h"

#include "framework/kcrash.h"
#include "support/signalsafetext.h"
#include "support/threadstacks.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

namespace crashreport {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMostFrames = 64;

// The running test's name, for the report to read without a lock: its
// length is set to 0 while the name changes.
char g_running[512];
std::atomic<size_t> g_runningLength{0};

// What each signal did before the report: a sanitizer's handler, or the
// default action.
struct sigaction g_previous[NSIG];

void setRunning(const std::string& name) {
    g_runningLength.store(0);
    const size_t length = name.copy(g_running, sizeof g_running - 1);
    g_running[length] = '\0';
    g_runningLength.store(length);
}

void report(int signalNumber) {
    char threadName[16] = {};
    ::prctl(PR_GET_NAME, threadName);
    CSignalSafeText headline;
    headline << "\n";
    if (g_runningLength.load() > 0) {
        headline << g_running;
    } else {
        headline << "The test binary, outside any test,";
    }
    // sigabbrev_np and sigdescr_np read a fixed table; strsignal would
    // look at the locale and may allocate.
    headline << " crashed: SIG" << sigabbrev_np(signalNumber) << " (" << sigdescr_np(signalNumber)
             << ") on thread \"" << threadName << "\" (id " << static_cast<long>(::gettid())
             << "). Its stack:\n";
    headline.WriteTo(STDERR_FILENO);
    void* frames[kMostFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, kMostFrames), STDERR_FILENO);
    (CSignalSafeText() << "Every thread's stack, the crashed thread's first:\n")
        .WriteTo(STDERR_FILENO);
    threadstacks::Print(::gettid());
}

// Installed with SA_RESETHAND: the default action is in force again here,
// and a fault inside the report takes it at once.
void onFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    report(signalNumber);
    const struct sigaction& previous = g_previous[signalNumber];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signalNumber, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signalNumber);
    }
    // The default action: raised now, since only a fault would come again
    // when the handler returns, a raised or sent signal not.
    ::raise(signalNumber);
}

}  // namespace

CCrashReport::CCrashReport() {
    // backtrace() loads the unwinder on its first call, which allocates:
    // that first call is made here, not in a crash.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : kFatalSignals) {
        ::sigaction(signalNumber, &action, &g_previous[signalNumber]);
    }
    kSetFatalSignalHook(report);
}

void CCrashReport::OnTestStart(const ::testing::TestInfo& test) {
    setRunning(std::string(test.test_suite_name()) + '.' + test.name());
}

void CCrashReport::OnTestEnd(const ::testing::TestInfo&) {
    setRunning({});
}

}  // namespace crashreport
