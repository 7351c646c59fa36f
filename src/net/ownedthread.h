#pragma once

// A thread that its owner runs bodies on, one at a time, and whose bodies
// it waits for within a bound. Between bodies the thread stays parked, and
// the next body runs on it: what the thread keeps of its own (the
// allocator's arena, the connections it keeps open) stays warm from one
// body to the next. A body must keep everything it uses alive itself
// (shared state), because a body that does not end within the bound is
// abandoned: its thread is detached, logged, and left to end on its own
// while its owner goes on, and the next body gets a new thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class COwnedThread {
public:
    COwnedThread() = default;
    // Waits for the body with the default patience and ends the thread.
    ~COwnedThread();
    COwnedThread(const COwnedThread&) = delete;
    COwnedThread& operator=(const COwnedThread&) = delete;

    static constexpr std::chrono::seconds kDefaultPatience{10};

    // Waits for the running body (Join), then runs `body` on the parked
    // thread, or on a new one named `name` (at most 15 characters, as
    // debuggers and profilers show it) at a lowered priority; false when a
    // thread cannot be created.
    bool Start(const char* name, std::function<void()> body);
    // Waits up to `patience` for the body to end; true once no body runs.
    // False when it is still running: its thread is abandoned.
    bool Join(std::chrono::milliseconds patience = kDefaultPatience);
    // Whether the body last started has ended.
    bool HasEnded() const;
    bool IsRunning() const { return m_shared != nullptr && !HasEnded(); }

private:
    // Between the owner and the thread; the thread keeps it alive.
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> body;
        bool bodyEnded = true;
        bool quit = false;

        void Loop(const char* name);
    };

    bool startThread(const char* name);
    // Lets the parked thread end; it is joined when `join`, or else left
    // to end on its own.
    void release(bool join);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

// The id of the calling thread as the log lines show it.
unsigned CurrentThreadId();
