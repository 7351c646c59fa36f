#pragma once

// What the benchmarks share: the process's memory figures, median timing,
// the machine's load, the longest stall of the UI thread, a program started
// with an environment of its own, and the sections a run may be limited to.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <spawn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

extern char** environ;

// Kilobytes of a "VmRSS"-style line of /proc/self/status; -1 when unknown.
inline long statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Lets the process's peak memory (VmHWM) start again from what it holds now.
inline bool resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The median of the figures of the runs: one run slowed by the other work of
// a busy machine does not move it. An even count's is the mean of the middle
// two, not the upper one. 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of `runs` calls of `run`, which returns its own seconds.
template <typename Run>
double medianSeconds(int runs, Run run) {
    std::vector<double> seconds;
    for (int attempt = 0; attempt < runs; ++attempt) {
        seconds.push_back(run());
    }
    return median(std::move(seconds));
}

// The "machine load" line every figure is read against: the 1-minute load
// average and the cores it is spread over.
inline void printMachineLoad() {
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load =
        loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().split(' ').first() : "?";
    std::printf("machine load (1-minute average, %d cores): %s\n", QThread::idealThreadCount(),
                load.constData());
}

// Starts the command with the environment given, and nothing else of this
// process's; the new process's id, or 0 when it could not start.
inline pid_t spawnProgram(const std::vector<QByteArray>& command,
                          const std::vector<QByteArray>& environment) {
    std::vector<char*> argv;
    for (const QByteArray& part : command) {
        argv.push_back(const_cast<char*>(part.constData()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& entry : environment) {
        envp.push_back(const_cast<char*>(entry.constData()));
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "could not start %s\n", argv[0]);
        return 0;
    }
    return pid;
}

// Nanoseconds of CPU time the calling thread has used.
inline qint64 threadCpuNanoseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64{used.tv_sec} * 1000000000 + used.tv_nsec;
}

// The largest gap between two ticks of a 1 ms timer while it runs, and the
// most CPU time the thread that runs it (the UI thread) used between two
// ticks: its longest busy turn. On a busy machine the gap also holds the
// time the thread waited for a core, which no change of the program
// shortens; the busy turn holds the thread's own work only.
// A part of the run, such as the end of a load, may be measured apart as
// well: the turns that end while `inPart` holds.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.nsecsElapsed();
            m_clock.restart();
            const qint64 cpu = threadCpuNanoseconds();
            const qint64 busy = cpu - m_cpuAtTick;
            m_cpuAtTick = cpu;
            m_longest = std::max(m_longest, gap);
            m_longestBusy = std::max(m_longestBusy, busy);
            if (busy >= kLongBusy) {
                m_longBusyTurns.push_back(busy);
            }
            if (m_inPart && m_inPart()) {
                m_partLongest = std::max(m_partLongest, gap);
                m_partLongestBusy = std::max(m_partLongestBusy, busy);
            }
        });
    }
    void MeasurePart(std::function<bool()> inPart) { m_inPart = std::move(inPart); }
    void Start() {
        m_clock.start();
        m_cpuAtTick = threadCpuNanoseconds();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double LongestMs() const { return m_longest / 1e6; }
    double LongestBusyMs() const { return m_longestBusy / 1e6; }
    // How many busy turns took `ms` (50 at least) or more, the longest of
    // all left out.
    int BusyTurnsBesidesTheLongest(double ms) const {
        const auto over = std::count_if(m_longBusyTurns.begin(), m_longBusyTurns.end(),
                                        [ms](qint64 busy) { return busy >= ms * 1e6; });
        return static_cast<int>(std::max<qint64>(over - 1, 0));
    }
    double PartLongestMs() const { return m_partLongest / 1e6; }
    double PartLongestBusyMs() const { return m_partLongestBusy / 1e6; }

private:
    static constexpr qint64 kLongBusy = 50000000;

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<qint64> m_longBusyTurns;
    qint64 m_longest = 0;
    qint64 m_cpuAtTick = 0;
    qint64 m_longestBusy = 0;
    std::function<bool()> m_inPart;
    qint64 m_partLongest = 0;
    qint64 m_partLongestBusy = 0;
};

// A part of a benchmark that can be run by itself: `run` prints its figures
// and returns false when its work was not done.
struct BenchSection {
    const char* name;
    std::function<bool()> run;
};

// Runs the sections the command line names (after the options Qt took), in
// the benchmark's order, or every one when it names none: a long benchmark
// gives the figures of one part within minutes. 0 when each did its work,
// 1 when one did not, 2 for a name that is none of them.
inline int RunSections(std::initializer_list<BenchSection> sections) {
    QStringList named = QCoreApplication::arguments().mid(1);
    for (const QString& name : named) {
        const bool known =
            std::any_of(sections.begin(), sections.end(), [&name](const BenchSection& section) {
                return name == QLatin1StringView(section.name);
            });
        if (!known) {
            std::fprintf(stderr, "no section \"%s\"; the sections are:", qPrintable(name));
            for (const BenchSection& section : sections) {
                std::fprintf(stderr, " %s", section.name);
            }
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    bool done = true;
    for (const BenchSection& section : sections) {
        if (named.isEmpty() || named.contains(QLatin1StringView(section.name))) {
            std::printf("== %s\n", section.name);
            std::fflush(stdout);
            done = section.run() && done;
            std::fflush(stdout);
        }
    }
    return done ? 0 : 1;
}
