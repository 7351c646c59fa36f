// A crash in a test binary shows the signal, the thread, the running test
// and the stacks in its error output, and ends the process as it would have
// ended without that report. Each crash happens in a child process: this
// binary started again on a case that crashes on purpose (here, beside the
// child processes the tests start).

#include "framework/kcrash.h"
#include "support/childprocess.h"
#include "support/sanitizedbuild.h"
#include "support/threadstacks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>

#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

namespace {

enum class Thread { Main, Worker };

struct Crash {
    const char* name;
    int signalNumber;
    const char* signalName;
    Thread thread;
    // As CTheApp installs it, whose report at debug level 0 ends the
    // process with status 255 and writes nothing.
    bool programHandler;
};

constexpr Crash kCrashes[] = {
    {"segfault", SIGSEGV, "SIGSEGV", Thread::Main, false},
    {"abort", SIGABRT, "SIGABRT", Thread::Main, false},
    {"bus-error", SIGBUS, "SIGBUS", Thread::Main, false},
    {"division-by-zero", SIGFPE, "SIGFPE", Thread::Main, false},
    {"illegal-instruction", SIGILL, "SIGILL", Thread::Main, false},
    {"segfault-on-a-worker", SIGSEGV, "SIGSEGV", Thread::Worker, false},
    {"segfault-in-the-program's-handler", SIGSEGV, "SIGSEGV", Thread::Main, true},
    {"abort-on-a-worker-in-the-program's-handler", SIGABRT, "SIGABRT", Thread::Worker, true},
};

constexpr char kCaseVariable[] = "QUILLEX_CRASH_CASE";
// The debugger's limits in the crashing process, when not the default:
// seconds of CPU time, then seconds stalled ("1,10").
constexpr char kDebuggerLimitsVariable[] = "QUILLEX_CRASH_DEBUGGER_LIMITS";
constexpr char kCrashingTest[] = "CrashOnPurpose.DISABLED_Crashes";
constexpr char kWorkerName[] = "crashing worker";

// A real fault of each kind, so that the report runs where a crash puts it.
[[gnu::noinline]] void crashingFunction(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV:
            *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
            break;
        case SIGABRT:
            std::abort();
        case SIGBUS: {
            // A page of a file that has no bytes behind it.
            const int empty = ::memfd_create("empty", 0);
            const auto* page = static_cast<volatile const char*>(
                ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, empty, 0));
            (void)*page;
            break;
        }
        case SIGFPE: {
            // A floating-point division made to trap: the undefined-behaviour
            // sanitizer ends an integer division by zero before it faults.
            ::feenableexcept(FE_DIVBYZERO);
            volatile double zero = 0.0;
            volatile double quotient = 1.0 / zero;
            (void)quotient;
            break;
        }
        case SIGILL:
            __builtin_trap();
    }
}

const Crash* crashNamed(const QByteArray& name) {
    for (const Crash& crash : kCrashes) {
        if (name == crash.name) {
            return &crash;
        }
    }
    return nullptr;
}

// Run only by the test below, in a child process.
TEST(CrashOnPurpose, DISABLED_Crashes) {
    const Crash* crash = crashNamed(qgetenv(kCaseVariable));
    ASSERT_NE(crash, nullptr) << kCaseVariable << " names no crash";
    if (const QList<QByteArray> limits = qgetenv(kDebuggerLimitsVariable).split(',');
        limits.size() == 2) {
        threadstacks::SetDebuggerLimits(
            {std::chrono::seconds{limits[0].toInt()}, std::chrono::seconds{limits[1].toInt()}});
    }
    if (crash->programHandler) {
        kInstallCrashHandler();
    }
    if (crash->thread == Thread::Main) {
        crashingFunction(crash->signalNumber);
    } else {
        std::thread worker([crash] {
            ::pthread_setname_np(::pthread_self(), kWorkerName);
            crashingFunction(crash->signalNumber);
        });
        worker.join();
    }
}

// The crash's error output, and the process's pid and end.
struct Ending {
    QString errors;
    pid_t pid = -1;
    int exitCode = -1;
    int signalNumber = 0;
};

// Starts this binary on the crash.
bool startCrash(ChildProcess& child, const Crash& crash,
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    environment.insert(QString::fromLatin1(kCaseVariable), QString::fromLatin1(crash.name));
    return child.Start(QCoreApplication::applicationFilePath(),
                       {u"--gtest_also_run_disabled_tests"_qs,
                        u"--gtest_filter="_qs + QString::fromLatin1(kCrashingTest)},
                       ChildProcess::Output::Captured, environment);
}

Ending endOf(ChildProcess& child) {
    // The debugger takes seconds of CPU time to show the stacks, and a
    // loaded machine gives it a small share of a core.
    const QDeadlineTimer reported(scaledWait(std::chrono::minutes{2}));
    QByteArray output;
    for (QByteArray chunk; !(chunk = child.Read(reported)).isEmpty();) {
        output += chunk;
    }
    child.WaitForEnd(reported);
    return {QString::fromLocal8Bit(output), child.Pid(), child.ExitCode(), child.EndSignal()};
}

TEST(CrashReportTest, ACrashShowsTheSignalTheThreadTheTestAndTheStack) {
    // The main thread bears the program's name, cut as thread names are.
    const QString mainThread =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    // All at once: each waits seconds for the debugger.
    ChildProcess children[std::size(kCrashes)];
    for (size_t i = 0; i < std::size(kCrashes); ++i) {
        ASSERT_TRUE(startCrash(children[i], kCrashes[i])) << children[i].ErrorText().toStdString();
    }
    for (size_t i = 0; i < std::size(kCrashes); ++i) {
        const Crash& crash = kCrashes[i];
        SCOPED_TRACE(crash.name);
        const Ending ending = endOf(children[i]);
        const std::string shown = ending.errors.toStdString();
        EXPECT_TRUE(ending.errors.contains(QString::fromLatin1(kCrashingTest) + u" crashed: "_qs +
                                           QString::fromLatin1(crash.signalName) + u" ("_qs))
            << shown;
        // The main thread's id is the process's.
        const QString thread =
            crash.thread == Thread::Main
                ? u'"' + mainThread + u"\" (id "_qs + QString::number(ending.pid) + u')'
                : u'"' + QString::fromLatin1(kWorkerName) + u"\" (id "_qs;
        EXPECT_TRUE(ending.errors.contains(u" on thread "_qs + thread)) << shown;
        EXPECT_TRUE(ending.errors.contains(u"crashingFunction"_qs)) << shown;
        if (crash.programHandler) {
            EXPECT_EQ(ending.exitCode, 255);
        } else if (!kSanitizedBuild) {
            // A sanitizer ends a fault its own way, after the report.
            EXPECT_EQ(ending.signalNumber, crash.signalNumber);
        }
    }
}

// A debugger is bounded by the CPU time it uses, not by the clock's: one
// that takes longer on the clock than its CPU time (as on a loaded machine)
// shows the stacks, and one that works without end is ended. One that
// stalls (uses no CPU time) is started again, and given up after its third
// start. Either way the crash ends the process as it would have.
TEST(CrashReportTest, ADebuggerIsBoundedByItsWorkNotByTheClock) {
    const struct {
        const char* name;
        const char* limits;  // none: the default
        // The debugger's script: $0 is its path.
        const char* script;
        std::vector<QString> shown;
    } cases[] = {
        {"a debugger slower on the clock than its CPU time",
         "1,10",
         "#!/bin/sh\nsleep 3\necho '(the slow debugger ran)'\n",
         {u"(the slow debugger ran)"_qs}},
        {"a debugger that works without end",
         "1,10",
         "#!/bin/sh\nwhile :; do :; done\n",
         {u"(the debugger used 1 s of CPU time without showing the stacks and was ended)"_qs}},
        {"a debugger that stalls once",
         nullptr,
         "#!/bin/sh\n"
         "if [ -e \"$0.stalled\" ]; then echo '(the second debugger ran)'; exit 0; fi\n"
         ": >\"$0.stalled\"\nexec sleep 600\n",
         {u"(the debugger stalled and was started again)"_qs, u"(the second debugger ran)"_qs}},
        {"a debugger that always stalls",
         "30,1",
         "#!/bin/sh\nexec sleep 600\n",
         {u"(the debugger stalled and was started again)"_qs,
          u"(the debugger stalled 3 times and was given up)"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QFile debugger(folder.filePath(u"gdb"_qs));
        ASSERT_TRUE(debugger.open(QIODevice::WriteOnly));
        debugger.write(c.script);
        debugger.close();
        debugger.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_qs, folder.path() + u':' + environment.value(u"PATH"_qs));
        if (c.limits != nullptr) {
            environment.insert(QString::fromLatin1(kDebuggerLimitsVariable),
                               QString::fromLatin1(c.limits));
        }
        const Crash& crash = kCrashes[0];
        ChildProcess child;
        ASSERT_TRUE(startCrash(child, crash, environment)) << child.ErrorText().toStdString();

        const Ending ending = endOf(child);
        const std::string errors = ending.errors.toStdString();
        for (const QString& line : c.shown) {
            EXPECT_TRUE(ending.errors.contains(line)) << line.toStdString() << "\n" << errors;
        }
        EXPECT_TRUE(
            ending.errors.contains(u" crashed: "_qs + QString::fromLatin1(crash.signalName)))
            << errors;
        if (!kSanitizedBuild) {
            EXPECT_EQ(ending.signalNumber, crash.signalNumber) << errors;
        }
    }
}

}  // namespace
