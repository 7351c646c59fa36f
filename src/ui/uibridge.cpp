/*
 * Carries work from any thread to the UI thread. run calls the work directly on the UI thread;
 * from other threads it uses runAcrossThreads, which queues the work on m_queuedCalls and blocks
 * on a PendingSend until the UI thread has run it or BeginExit has abandoned it. Every waiting
 * send is listed in m_pending under m_pendingMutex so that BeginExit can find it. While the UI
 * thread runs a sender's work, it records that sender in m_serving, which IsServing reads.
 */
#include "ui/uibridge.h"

#include "framework/klog.h"

#include <QThread>

#include <condition_variable>

QString UiMessageName(UiMessage message) {
    // Names a message by its offset from the user base for logs; a message 5 above the base reads
    // WM_USER+0x005.
    return kFormat(u"WM_USER+0x%03X", static_cast<int>(message) - uimessage_detail::kUserBase);
}

struct CUiBridge::PendingSend {
    // Queued until the UI thread picks the work up, Running while it runs, and Done afterwards.
    // BeginExit moves only Queued to Abandoned, so running work is never cut short.
    enum class State { Queued, Running, Done, Abandoned };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Queued;
    // Whether the work itself succeeded, kept apart from state: Done with done false means, for a
    // send, that no handler answered.
    bool done = false;
    qintptr result = 0;
};

CUiBridge::CUiBridge() = default;

// Releases any sender still waiting on queued work before the bridge goes away.
CUiBridge::~CUiBridge() {
    BeginExit();
}

void CUiBridge::SetHandler(UiMessage message, Handler handler) {
    m_handlers[message] = std::move(handler);
}

void CUiBridge::RemoveHandler(UiMessage message) {
    m_handlers.erase(message);
}

bool CUiBridge::onUiThread() const {
    return QThread::currentThread() == thread();
}

bool CUiBridge::IsServing(Qt::HANDLE sender) const {
    return sender != nullptr && m_serving.count(sender) != 0;
}

bool CUiBridge::dispatch(UiMessage message, quintptr wParam, quintptr lParam, qintptr& result) {
    const auto handler = m_handlers.find(message);
    // A message without a handler is refused rather than answered with a default result.
    if (handler == m_handlers.end()) {
        kWarningLog(u"CUiBridge: no window handles %s.\n", UiMessageName(message));
        return false;
    }
    result = handler->second(wParam, lParam);
    return true;
}

bool CUiBridge::Send(UiMessage message, quintptr wParam, quintptr lParam, qintptr* result) {
    return run(
        UiMessageName(message),
        [this, message, wParam, lParam](qintptr& answer) {
            return dispatch(message, wParam, lParam, answer);
        },
        result);
}

bool CUiBridge::Call(const std::function<qintptr()>& work, qintptr* result) {
    return run(
        QStringLiteral("UI call"),
        [&work](qintptr& answer) {
            answer = work();
            return true;
        },
        result);
}

bool CUiBridge::run(const QString& what, const Work& work, qintptr* result) {
    if (m_exiting.load()) {
        kDebugLog(u"CUiBridge: %s refused, the program is closing.\n", what);
        return false;
    }
    if (!onUiThread()) {
        const bool done = runAcrossThreads(work, result);
        if (!done && m_exiting.load()) {
            kDebugLog(u"CUiBridge: %s refused, the program is closing.\n", what);
        }
        return done;
    }
    qintptr answer = 0;
    if (!work(answer)) {
        return false;
    }
    if (result != nullptr) {
        *result = answer;
    }
    return true;
}

bool CUiBridge::runAcrossThreads(const Work& work, qintptr* result) {
    auto pending = std::make_shared<PendingSend>();
    {
        const std::lock_guard lock(m_pendingMutex);
        // Checked under m_pendingMutex, which BeginExit also holds. A send is therefore either
        // refused here or already in m_pending when BeginExit walks the set.
        if (m_exiting.load()) {
            return false;
        }
        m_pending.insert(pending);
    }
    // The work is referenced, not copied: the sender waits below until it
    // has run or has been abandoned, so it outlives every use.
    m_queuedCalls.Queue([this, pending, &work, sender = QThread::currentThreadId()] {
        {
            const std::lock_guard lock(pending->mutex);
            if (pending->state == PendingSend::State::Abandoned) {
                return;
            }
            pending->state = PendingSend::State::Running;
        }
        qintptr answer = 0;
        // Erasing by iterator removes only this call's entry, so nested calls from the same sender
        // each leave the others in place.
        const auto serving = m_serving.insert(sender);
        const bool done = work(answer);
        m_serving.erase(serving);
        {
            const std::lock_guard lock(pending->mutex);
            pending->done = done;
            pending->result = answer;
            pending->state = PendingSend::State::Done;
        }
        pending->changed.notify_all();
    });

    bool done = false;
    {
        std::unique_lock lock(pending->mutex);
        // The predicate also covers a state that changed before the wait began.
        pending->changed.wait(lock, [&pending] {
            return pending->state == PendingSend::State::Done ||
                   pending->state == PendingSend::State::Abandoned;
        });
        // An abandoned call reports false and leaves *result untouched.
        done = pending->state == PendingSend::State::Done && pending->done;
        if (done && result != nullptr) {
            *result = pending->result;
        }
    }
    // The record leaves m_pending only after the wait, so BeginExit can still reach it until then.
    // The shared_ptr keeps it alive for the queued lambda either way.
    const std::lock_guard lock(m_pendingMutex);
    m_pending.erase(pending);
    return done;
}

bool CUiBridge::Post(UiMessage message, quintptr wParam, quintptr lParam) {
    if (m_exiting.load()) {
        kDebugLog(u"CUiBridge: post of %s refused, the program is closing.\n",
                  UiMessageName(message));
        return false;
    }
    m_queuedCalls.Queue([this, message, wParam, lParam] {
        // A post queued before exit began is dropped if it comes up after exit has begun.
        if (m_exiting.load()) {
            return;
        }
        qintptr ignored = 0;
        dispatch(message, wParam, lParam, ignored);
    });
    return true;
}

void CUiBridge::BeginExit() {
    // Holding m_pendingMutex keeps new sends out of m_pending while the set is walked.
    const std::lock_guard lock(m_pendingMutex);
    m_exiting.store(true);
    // A call already running on the UI thread finishes normally: its sender's
    // record must stay valid until then. Calls that have not begun are abandoned.
    for (const auto& pending : m_pending) {
        {
            const std::lock_guard pendingLock(pending->mutex);
            if (pending->state == PendingSend::State::Queued) {
                pending->state = PendingSend::State::Abandoned;
            }
        }
        pending->changed.notify_all();
    }
}
