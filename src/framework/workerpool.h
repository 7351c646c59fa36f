#pragma once

// A few threads of their owner's that run the work handed to them, at most
// a given number at once, in the order it came. Destroying the pool asks the
// work under way to stop (through the stop token each piece is given),
// drops the work not yet started and joins every thread: no work outlives
// the pool. The threads are std::threads, so that the thread sanitizer sees
// each join.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class CWorkerPool {
public:
    using Work = std::function<void(std::stop_token)>;

    // `name` names the threads as debuggers and profilers show them (at most
    // 15 characters); it must outlive the pool.
    CWorkerPool(const char* name, int mostAtOnce);
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Any thread but the pool's own. Hands the work to an idle thread, to a
    // new one while there are fewer than mostAtOnce, or else to the first
    // that comes free. False, the work dropped, when the pool has no thread
    // and cannot create one.
    bool Run(Work work);

private:
    void serve(const std::stop_token& stop);

    const char* const m_name;
    const int m_mostAtOnce;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_waiting;
    int m_idle = 0;
    bool m_stopping = false;
    std::stop_source m_stop;
    std::vector<std::thread> m_threads;
};
