/*
 * Runs COwnedThread's bodies on one parked std::thread. Start hands a body to Shared under its
 * mutex and wakes Loop, which runs the body unlocked and then raises bodyEnded. Join waits on the
 * same condition variable for that flag. When Join runs out of patience, release detaches the
 * thread and drops the owner's Shared, so the next Start makes a new thread, while the abandoned
 * thread keeps its own Shared through its lambda.
 */
#include "net/ownedthread.h"

#include "framework/klog.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

namespace {

// Request threads yield to the UI thread, but only mildly: a thread that
// must wait for every other process of the machine would stall downloads.
constexpr int kRequestThreadNiceness = 5;

// On Linux a thread id passed with PRIO_PROCESS names that one thread, so only the calling request
// thread is lowered.
void lowerPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRequestThreadNiceness);
}

}  // namespace

unsigned CurrentThreadId() {
    return static_cast<unsigned>(::gettid());
}

COwnedThread::~COwnedThread() {
    release(Join());
}

// Joining first means a body never starts while another runs; after an abandoned Join m_shared is
// null, so a fresh thread starts.
bool COwnedThread::Start(const char* name, std::function<void()> body) {
    Join();
    if (m_shared == nullptr && !startThread(name)) {
        return false;
    }
    const std::lock_guard lock(m_shared->mutex);
    m_shared->body = std::move(body);
    // Cleared under the same lock that hands over the body, so any Join after this returns waits
    // for this body, not the one before.
    m_shared->bodyEnded = false;
    m_shared->changed.notify_all();
    return true;
}

bool COwnedThread::startThread(const char* name) {
    auto shared = std::make_shared<Shared>();
    try {
        // std::thread reports a thread it cannot create by throwing std::system_error; m_shared
        // then stays null and the next Start tries again.
        m_thread = std::thread([shared, name] { shared->Loop(name); });
    } catch (const std::system_error& error) {
        kErrorLog(u"Cannot start a request thread: %s", QString::fromLocal8Bit(error.what()));
        return false;
    }
    m_shared = std::move(shared);
    return true;
}

void COwnedThread::Shared::Loop(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
    lowerPriority();
    std::unique_lock lock(mutex);
    for (;;) {
        // A queued body is run even when quit is raised, because the body is looked at first.
        changed.wait(lock, [this] { return body != nullptr || quit; });
        if (body == nullptr) {
            return;
        }
        std::function<void()> run = std::move(body);
        body = nullptr;
        lock.unlock();
        run();
        // What the body holds goes before its owner learns that it ended.
        run = nullptr;
        lock.lock();
        bodyEnded = true;
        changed.notify_all();
    }
}

bool COwnedThread::Join(std::chrono::milliseconds patience) {
    if (m_shared == nullptr) {
        return true;
    }
    bool ended = false;
    {
        std::unique_lock lock(m_shared->mutex);
        // Returns at once when the last body has already ended, since bodyEnded is only false
        // between Start and the end of its body.
        ended = m_shared->changed.wait_for(lock, patience, [this] { return m_shared->bodyEnded; });
    }
    if (ended) {
        return true;
    }
    kErrorLog(u"A request thread did not end within %d ms: abandoned",
              static_cast<int>(patience.count()));
    // The detached thread still holds its own Shared and ends once its body returns and it sees
    // quit.
    release(false);
    return false;
}

void COwnedThread::release(bool join) {
    if (m_shared == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->changed.notify_all();
    }
    if (join) {
        // Joined only after the body has ended, so the parked thread leaves Loop as soon as it
        // sees quit.
        m_thread.join();
    } else {
        m_thread.detach();
    }
    m_shared.reset();
}

bool COwnedThread::HasEnded() const {
    if (m_shared == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->bodyEnded;
}
