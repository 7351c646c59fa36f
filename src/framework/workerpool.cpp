/*
 * Runs handed-over work on up to mostAtOnce std::threads that share one mutex, condition variable,
 * queue and idle count. Run queues each piece and starts a thread only when the idle ones cannot
 * cover the queue. Every thread loops in serve, taking the oldest piece. The destructor flags the
 * stop, empties the queue, signals the stop token and joins.
 */
#include "framework/workerpool.h"

#include "framework/klog.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <iterator>

CWorkerPool::CWorkerPool(const char* name, int mostAtOnce)
    : m_name(name), m_mostAtOnce(std::max(1, mostAtOnce)) {
    m_threads.reserve(static_cast<size_t>(m_mostAtOnce));
}

CWorkerPool::~CWorkerPool() {
    std::deque<Work> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_waiting);
    }
    // Outside the lock: the stop may run callbacks of the work under way.
    m_stop.request_stop();
    m_changed.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool CWorkerPool::Run(Work work) {
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(std::move(work));
    // With two idle threads and three pieces queued, a thread is started; with three idle threads,
    // only a wake-up is sent.
    if (m_idle >= std::ssize(m_waiting) || std::ssize(m_threads) >= m_mostAtOnce) {
        lock.unlock();
        m_changed.notify_one();
        return true;
    }
    try {
        m_threads.emplace_back([this, stop = m_stop.get_token()] {
            ::pthread_setname_np(::pthread_self(), m_name);
            serve(stop);
        });
    } catch (const std::exception& error) {
        kErrorLog(u"Cannot start a %s thread: %s", QString::fromLatin1(m_name),
                  QString::fromLocal8Bit(error.what()));
        // When a thread already runs, the work stays queued for it and Run still returns true.
        if (m_threads.empty()) {
            m_waiting.pop_back();
            return false;
        }
    }
    return true;
}

void CWorkerPool::serve(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        --m_idle;
        if (m_stopping) {
            return;
        }
        Work work = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        work(stop);
        // The work's captures go before the lock is taken again.
        work = nullptr;
        lock.lock();
    }
}
