/*
 * Runs the action queue's worker loop on a thread of its own, at a mildly lowered priority, and
 * lets the UI thread wait for that loop to end. Start launches run, which names the thread, stores
 * its id, hands control to CActions::RunWorker and, once that returns, sets the finished mark
 * under m_endMutex and wakes any Wait. Wait checks the mark until a time limit, optionally
 * handling the UI thread's events in 5 ms slices between checks. A thread still running when its
 * object goes is detached, since the destructor otherwise joins.
 */
#include "app/actionsthread.h"

#include "app/actions.h"
#include "framework/eventpump.h"
#include "framework/klog.h"

#include <QDeadlineTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

namespace {

// As the request threads: the worker yields to the windows, mildly.
constexpr int kActionThreadNiceness = 5;
// How often a waiting UI thread handles its events.
constexpr std::chrono::milliseconds kEventSlice{5};

}  // namespace

CActionsThread::CActionsThread(CActions& actions) : m_actions(actions) {}

// Joining blocks until run has returned, so a worker still inside an action must be detached first
// or this destructor waits for it.
CActionsThread::~CActionsThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CActionsThread::Start() {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        kWarningLog(u"CActionsThread: cannot start the action worker: %s\n",
                    QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

void CActionsThread::run() {
    ::pthread_setname_np(::pthread_self(), "ActionsThread");
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kActionThreadNiceness);
    // Stored before the loop starts, so an abort can mark this thread's id as aborted or
    // abandoned.
    m_threadId.store(QThread::currentThreadId());
    m_actions.RunWorker(*this);
    kDebugLog(u"ActionsThread::ExitInstance\n");
    {
        const std::lock_guard lock(m_endMutex);
        m_finished = true;
    }
    m_ended.notify_all();
}

bool CActionsThread::IsFinished() const {
    const std::lock_guard lock(m_endMutex);
    return m_finished;
}

bool CActionsThread::Wait(std::chrono::milliseconds limit, bool handleEvents) {
    const QDeadlineTimer deadline(limit);
    std::unique_lock lock(m_endMutex);
    while (!m_finished) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Without events the whole remaining time is waited at once; with them the wait wakes
        // every 5 ms to pump.
        const auto slice =
            handleEvents ? kEventSlice : std::chrono::milliseconds(deadline.remainingTime());
        m_ended.wait_for(lock, slice, [this] { return m_finished; });
        if (handleEvents && !m_finished) {
            lock.unlock();
            // A worker waiting on a window call is served.
            PumpEvents(QEventLoop::AllEvents);
            lock.lock();
        }
    }
    return true;
}

void CActionsThread::Detach() {
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}
