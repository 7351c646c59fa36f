#pragma once

// The action queue: a locked first-in, first-out list of actions that one
// worker thread (CActionsThread) takes off the head and runs one by one, so
// that actions that fetch, wait or sleep never block the windows. Any thread
// may add; the UI thread aborts and stops.
//
// Abort empties the queue, stops what the running action waits on (the
// grid's load, the current server's processes, the browser pane, the
// progress display) and waits for the worker, handling the UI thread's
// events so that a worker waiting on a window call can finish. An abort that
// arrives inside one of the worker's own window calls (a pump of a status
// text, a box) cannot wait there, since the worker waits for that very call
// to return: it returns at once and the worker's end is awaited from the
// event loop. A worker that does not end within about ten seconds is
// abandoned: its later window calls are refused, its reads stop, the busy
// count it held is given back, and a fresh worker takes the actions queued
// meanwhile. The abort lowers the cancel flag it raised before that worker
// starts. A Stop while an abort still awaits its worker is meant for the
// work begun since (a grid load, actions queued for the fresh worker): it
// stops that work as any abort does, and the flag it raises stays up.
//
// An action the user stopped has not failed: from the first step of a Stop
// on, and for an aborted or abandoned worker, IsStoppedThread tells the
// running action that what it sees fail is the stop's doing.
//
// Shutdown ends every worker, abandoned ones included, while the queue and
// the application are still whole: a worker coming back from a wait must
// find them so.

#include "app/actioncontext.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CTheApp;
class CActionsThread;

// One queued action: owned copies of the context's values.
struct CActionRecord {
    QString command;
    quint32 itemId = 0;
    QPointer<QTreeWidget> window;
    QString selected;
    QString target;
    QString extra;
    KPROPS list{100, 10};
    QString name;
    bool hasResult = false;
    int result = 0;
    quint64 ticket = 0;
};

class CActions {
public:
    // Runs one action on the worker (the interpreter's CurlPath).
    using Runner = std::function<void(CActionContext&)>;

    CActions(CTheApp& app, Runner run);
    ~CActions();
    CActions(const CActions&) = delete;
    CActions& operator=(const CActions&) = delete;

    // Queues a copy of the action; 1. `ticket` receives its number.
    int AddAction(const CActionContext& context, quint64* ticket = nullptr);
    // Unlinks the head, or null.
    std::unique_ptr<CActionRecord> PopAction();
    // Deletes every queued action.
    void Clear();
    // UI thread. Nothing between two actions.
    void Abort();
    // UI thread: a Stop of the user's begins, before it cancels anything:
    // the running action is stopped.
    void NoteStop();
    // Whether the calling thread is a worker whose running action the user
    // stopped, or that an abort ended or gave up on.
    bool IsStoppedThread() const;
    // UI thread: ends every worker, the current one after its running action
    // and the abandoned ones, and drops the queued actions; waits a bounded
    // time. False when a worker still runs, which may come back to the
    // application at any time.
    bool Shutdown();

    // Waits `duration`; false when it ended early because the calling
    // worker is stopped, aborted or abandoned. The UI thread's waits handle
    // its events.
    bool Pause(std::chrono::milliseconds duration);
    // UI thread: handles events until the worker has finished the action
    // with the ticket (or it was dropped); false when it never will run, the
    // program closes first, or the caller runs inside a window call of the
    // running action (the action queued runs only after the caller returns).
    bool WaitUntilDone(quint64 ticket);
    // Whether the calling thread is a worker an abort gave up on.
    static bool IsAbandonedThread();
    // Counts the aborts that stopped a running action.
    quint64 AbortCount() const { return m_abortCount.load(); }
    int QueuedCount() const;
    bool IsWorkerBusy() const;
    bool HasWorker() const { return m_worker != nullptr; }
    // UI thread: whether the worker waits for a window call that runs
    // further down this thread's stack, so that it cannot end before the
    // caller returns.
    bool IsWorkerWaitingHere() const;

    // The worker's loop; called by CActionsThread on its own thread.
    void RunWorker(CActionsThread& worker);

private:
    void runActions(CActionsThread& worker);
    void startThread();
    void stopRunningWork();
    void stopWorkBegunDuringAbort();
    void watchAbortedWorker();
    void endAbort(bool workerEnded);
    void abandonWorker();
    bool workerMustEnd(const CActionsThread& worker) const;
    // Whether the UI thread, waiting, must handle its events for a worker
    // that may wait on a window call.
    bool mustServeWhileWaiting() const;

    CTheApp& m_app;
    Runner m_run;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<CActionRecord>> m_queue;
    quint64 m_lastTicket = 0;
    quint64 m_doneThrough = 0;
    quint64 m_runningTicket = 0;
    quint64 m_stoppedTicket = 0;
    bool m_stopping = false;
    std::atomic<quint64> m_abortCount{0};
    bool m_aborting = false;  // UI thread
    // A Stop came while the abort awaited its worker: the cancel flag it
    // raised stays up when the abort ends. UI thread.
    bool m_stoppedDuringAbort = false;
    bool m_shutDown = false;  // UI thread
    // An abort that could not wait where it was asked for awaits the
    // worker's end with this timer, until the deadline.
    QTimer m_abortWatch;
    QDeadlineTimer m_abortDeadline;
    std::unique_ptr<CActionsThread> m_worker;
    std::vector<std::unique_ptr<CActionsThread>> m_abandoned;
};
