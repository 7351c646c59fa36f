#pragma once

// Sends logins on threads of its own, at most a given number at once, and
// hands each result back on the thread that owns the sender. Destroying it
// stops the logins under way, joins their threads and drops the results not
// yet handed back: no login outlives the sender.

#include "framework/workerpool.h"
#include "server/mysystem.h"
#include "ui/threadcallqueue.h"

#include <functional>

class CLoginSender {
public:
    using Finished = std::function<void(const CLoginResult&)>;

    explicit CLoginSender(int mostAtOnce);

    // The owner's thread. `finished` runs there, in a later turn of its
    // event loop, once the login has ended.
    void Send(const CLoginRequest& request, Finished finished);

private:
    CThreadCallQueue m_results;
    // Destroyed first: once its threads are joined, no login is left to
    // queue a result.
    CWorkerPool m_threads;
};
