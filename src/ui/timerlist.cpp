/*
 * Keeps named timers in m_timers as text. A start stores the clock reading formatted with %f as
 * the value, and a stop stores it as the first extra. The elapsed time is the difference of the
 * two, parsed back. The clock can be injected; without one, steady-clock seconds are used.
 * DumpTimers writes each timer's elapsed time as CSV.
 */
#include "ui/timerlist.h"

#include "framework/kfile.h"
#include "framework/klog.h"

#include <chrono>

namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CTimerList::CTimerList(Clock clock) : m_clock(clock ? std::move(clock) : Clock(steadySeconds)) {}

int CTimerList::StartTimer(const QString& name) {
    const double now = m_clock();
    // A reading at or below -1 counts as a failed clock: nothing is added and 0 is returned.
    if (now <= -1) {
        kWarningLog(u"cmiTimer: Unable to get current timestamp.");
        return 0;
    }
    kDebugLog(u"cmiTimer: START [%s][%f]", name, now);
    return m_timers.Add(name, kFormat(u"%f", now), QString(), QString());
}

int CTimerList::StopTimer(const QString& name) {
    // Stopping a name that was never started changes nothing and returns 0.
    if (m_timers.FindIndex(name) < 0) {
        kWarningLog(u"cmiTimer: Can't stop timer [%s]; timer was not started.", name);
        return 0;
    }
    const double now = m_clock();
    kDebugLog(u"cmiTimer: STOP  [%s][%f]", name, now);
    return m_timers.SetExtras(name, kFormat(u"%f", now), QString());
}

double CTimerList::GetElapsed(const QString& name) const {
    const int index = m_timers.FindIndex(name);
    // An unknown or unstarted timer gives 0, while a timer that is unstopped or runs backwards
    // gives -1. Callers can tell these cases apart only by those values.
    if (index < 0 || m_timers.GetValueAt(index).isEmpty()) {
        kWarningLog(
            u"cmiTimer: Can't calculate elapsed time for timer [%s]; timer was not started.", name);
        return 0;
    }
    const QString start = m_timers.GetValueAt(index);
    const QString stop = m_timers.GetExtra1At(index);
    if (stop.isEmpty()) {
        kWarningLog(
            u"cmiTimer: Can't calculate elapsed time for timer [%s]; timer was not stopped.", name);
        return -1;
    }
    // Both times were written with %f, so a start of "12.500000" and a stop of "14.000000" give
    // 1.5 seconds.
    const double elapsed = stop.toDouble() - start.toDouble();
    if (elapsed < 0) {
        kWarningLog(u"cmiTimer: Got nonsensical elapsed time using %s - %s; returning -1.", stop,
                    start);
        return -1;
    }
    kDebugLog(u"cmiTimer: %9f ELAPSED [%s]", elapsed, name);
    return elapsed;
}

int CTimerList::DumpTimers(const QString& path) const {
    QString text = QStringLiteral("Timer,Seconds,Days\n");
    for (int index = 0; index < m_timers.Count(); ++index) {
        const QString name = m_timers.GetNameAt(index);
        const double seconds = GetElapsed(name);
        // An unstopped timer appears as -1.0. Days are seconds divided by 86400, so 43200 seconds
        // writes 0.50000000.
        text += kFormat(u"%s,%.1f,%.8f\n", name, seconds, seconds / 86400);
    }
    QString error;
    // Returns 1 when the file was saved and 0 when it could not be written.
    if (!kSaveFileAtomically(path, text.toUtf8(), &error)) {
        kErrorLog(u"DumpTimers(): cannot write %s: %s\n", path, error);
        return 0;
    }
    return 1;
}
