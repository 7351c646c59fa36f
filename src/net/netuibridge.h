#pragma once

// How the request threads reach the windows. The data-ready calls hand a
// reply's client pipe end to its reader, the status call shows the waiting
// text, the error call shows the boxes that a worker must not show itself,
// and the logout call tells the server connection that a server answered
// 401. Every call waits in the registered call queue, which runs it on the UI
// thread, and is delivered to whoever is registered then; a call that finds
// nobody is logged and dropped, which closes a pipe end it carried. The call
// queue, not Qt's event queue, carries the calls so that the thread
// sanitizer sees each one handed over under a lock it knows. A data-ready
// call of a request that a later request or a cancel of its requester has
// replaced is dropped too: queued before that and run after it, it would
// hand the old reply to the reader waiting for the new one.

#include "net/namedpipe.h"
#include "net/netserverkey.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CThreadCallQueue;

// Which of its requester's requests a download serves. The requester counts
// its requests and cancels; a download's ticket is current while no later
// one came.
struct CNetRequestTicket {
    quint64 serial = 0;
    std::shared_ptr<const std::atomic<quint64>> latest;
    // How many of the requester's replies are on their way to their reader.
    std::shared_ptr<std::atomic<int>> onTheirWay;

    // A ticket of no requester is always current.
    bool IsCurrent() const { return latest == nullptr || latest->load() == serial; }
    // Counts a reply as on its way until the token returned goes.
    std::shared_ptr<void> ReplyOnItsWay() const;
};

class INetUiReceiver {
public:
    virtual ~INetUiReceiver() = default;
    // A grid reply is ready: the data grid reads its events from the end.
    virtual void OnGridDataReady(quint16 requesterId, CNamedPipe clientEnd) = 0;
    // A tree reply is ready: the main frame collects its chunks from the end.
    virtual void OnTreeDataReady(quint16 requesterId, CNamedPipe clientEnd) = 0;
    // The status bar text.
    virtual void OnStatusText(const QString& text) = 0;
    // An error box without an owner window.
    virtual void OnErrorBox(const QString& text, const QString& caption) = 0;
};

// Implemented by the server connection: logs the server out after a 401.
class INetLogout {
public:
    virtual ~INetLogout() = default;
    virtual void LogoutUnauthorized(const CNetServerKey& server) = 0;
};

// A handle: copies share one registration, so a thread can keep its own copy
// and outlive the object it was taken from.
class CNetUiBridge {
public:
    CNetUiBridge();

    // `calls` lives on the thread that must run the calls (the UI thread)
    // and stays registered until it is replaced or cleared with null; until
    // one is registered, calls are dropped. Once this returns, no call
    // reaches the queue replaced: it may be deleted.
    void SetCallQueue(CThreadCallQueue* calls);
    void SetReceiver(INetUiReceiver* receiver);
    void SetLogout(INetLogout* logout);

    void PostGridDataReady(quint16 requesterId, CNamedPipe clientEnd, CNetRequestTicket ticket);
    void PostTreeDataReady(quint16 requesterId, CNamedPipe clientEnd, CNetRequestTicket ticket);
    void PostStatusText(const QString& text);
    void PostErrorBox(const QString& text, const QString& caption);
    void PostUnauthorized(const CNetServerKey& server);

private:
    struct State {
        std::mutex mutex;
        CThreadCallQueue* calls = nullptr;
        INetUiReceiver* receiver = nullptr;
        INetLogout* logout = nullptr;
    };
    template <class Target>
    void postTo(Target* State::*target, const QString& what, std::function<void(Target&)> call);
    void postDataReady(void (INetUiReceiver::*dataReady)(quint16, CNamedPipe), const QString& what,
                       quint16 requesterId, CNamedPipe clientEnd, CNetRequestTicket ticket);

    // Shared with the queued calls, which may outlive the bridge.
    std::shared_ptr<State> m_state;
};
