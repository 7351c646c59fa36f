/*
 * Runs one worker thread per connection that takes download requests from other threads and starts
 * each one on a CNetThread. SetRequest, RequestCancel and Stop write into the shared State under
 * its mutex and wake the worker. Run copies the latest request out, cancels the running download
 * with the lock released, and starts the next one. Only the latest kind and URL are kept, so a
 * request replaced before the worker wakes is never started. IsBusy reads the same state, counting
 * a pending request, a running download and replies still on their way.
 */
#include "net/netconnection.h"

#include "framework/klog.h"

#include <condition_variable>
#include <mutex>

namespace {

// The worker also wakes this often to notice a download that ended.
constexpr std::chrono::milliseconds kIdleRound{100};

}  // namespace

// Shared between the worker's thread and the threads that hand it requests;
// kept alive by the worker's thread, which may outlive an abandoning owner.
struct CNetConnection::State {
    quint16 requesterId = 0;
    CNetServerKey server;
    QString password;
    CNetUiBridge bridge;
    std::shared_ptr<std::atomic<int>> lastHttpStatus;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    bool requestPending = false;
    bool cancelRequested = false;
    NetRequestKind kind = kNetRequestNone;
    HttpUrl url;
    bool busy = false;
    // Counts the requests and cancels handed over; the latest request's
    // number.
    std::shared_ptr<std::atomic<quint64>> handedOver = std::make_shared<std::atomic<quint64>>(0);
    quint64 requestSerial = 0;
    // The replies handed over on their way to the reader.
    std::shared_ptr<std::atomic<int>> repliesOnTheirWay = std::make_shared<std::atomic<int>>(0);

    void Run();
    bool startDownload(COwnedThread& thread, std::unique_ptr<CNetThread>& download,
                       const CNetDownload& request);
};

CNetConnection::CNetConnection(quint16 requesterId, CNetServerKey server, QString password,
                               CNetUiBridge bridge,
                               std::shared_ptr<std::atomic<int>> lastHttpStatus)
    : m_state(std::make_shared<State>()) {
    m_state->requesterId = requesterId;
    m_state->server = std::move(server);
    m_state->password = std::move(password);
    m_state->bridge = std::move(bridge);
    m_state->lastHttpStatus = std::move(lastHttpStatus);
}

CNetConnection::~CNetConnection() {
    Stop();
}

bool CNetConnection::Start() {
    return m_thread.Start("qvx-request", [state = m_state] { state->Run(); });
}

// busy is set here as well as by the worker, so IsBusy answers true from the moment a request is
// handed over. The serial is the counter's new value: for the third handover it is 3.
void CNetConnection::SetRequest(NetRequestKind kind, HttpUrl url) {
    const std::lock_guard lock(m_state->mutex);
    m_state->kind = kind;
    m_state->url = std::move(url);
    m_state->requestSerial = ++*m_state->handedOver;
    m_state->requestPending = true;
    m_state->busy = true;
    m_state->wake.notify_all();
}

void CNetConnection::RequestCancel() {
    const std::lock_guard lock(m_state->mutex);
    // A cancel also advances the counter, so the counter no longer equals the latest request's
    // serial.
    ++*m_state->handedOver;
    m_state->cancelRequested = true;
    m_state->wake.notify_all();
}

void CNetConnection::Stop() {
    {
        const std::lock_guard lock(m_state->mutex);
        ++*m_state->handedOver;
        m_state->stopRequested = true;
        m_state->cancelRequested = true;
        m_state->wake.notify_all();
    }
    // The worker waits for its download within the same bound.
    m_thread.Join(2 * COwnedThread::kDefaultPatience);
}

quint16 CNetConnection::RequesterId() const {
    return m_state->requesterId;
}

NetRequestKind CNetConnection::Kind() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->kind;
}

bool CNetConnection::IsBusy() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->requestPending || m_state->busy || *m_state->repliesOnTheirWay > 0;
}

void CNetConnection::State::Run() {
    // One thread serves all downloads: each reuses the connections and the
    // memory its predecessors left warm.
    COwnedThread downloadThread;
    std::unique_ptr<CNetThread> download;
    std::unique_lock lock(mutex);
    for (;;) {
        // The bounded wait lets each round recompute busy even when nothing is notified, so a
        // download that has ended turns IsBusy false within about kIdleRound.
        wake.wait_for(lock, kIdleRound,
                      [this] { return stopRequested || requestPending || cancelRequested; });
        busy = requestPending || (download && download->IsRunning());
        if (stopRequested) {
            break;
        }
        if (!requestPending && !cancelRequested) {
            continue;
        }
        // A cancel without a new request only cancels the running download. With pending false
        // nothing starts, and the round counts as started.
        cancelRequested = false;
        const bool pending = std::exchange(requestPending, false);
        // The request is copied while the lock is held, so the download runs on this copy while
        // callers may already replace the next one.
        const CNetRequestTicket ticket{requestSerial, handedOver, repliesOnTheirWay};
        const CNetDownload request{kind, requesterId, url, server, password, ticket};
        // Unlocked for the cancel and the start, so callers of SetRequest and IsBusy do not wait
        // on them.
        lock.unlock();
        if (download) {
            download->Cancel();
            download.reset();
        }
        const bool started = !pending || startDownload(downloadThread, download, request);
        lock.lock();
        // A request that could not start ends the worker. busy drops to false, and no later
        // request is taken.
        if (!started) {
            busy = false;
            break;
        }
    }
    lock.unlock();
    download.reset();  // cancels a download still running
}

// Only HTTP, HTTPS and FTP URLs start a download. Any other service, or a thread that does not
// start, answers false, which ends Run. A failed start also posts an error box through the bridge.
bool CNetConnection::State::startDownload(COwnedThread& thread,
                                          std::unique_ptr<CNetThread>& download,
                                          const CNetDownload& request) {
    const HttpService service = request.url.Parts().service;
    if (service != kHttpServiceHttp && service != kHttpServiceHttps && service != kHttpServiceFtp) {
        kWarningLog(u"CNetConnection: unknown service type %d", static_cast<int>(service));
        return false;
    }
    download = std::make_unique<CNetThread>(thread, request, bridge, lastHttpStatus);
    if (download->Start()) {
        return true;
    }
    download.reset();
    bridge.PostErrorBox(kFormat(u"CNetConnection::InitInstance()\nErrorMessage:\n\"%s\"",
                                QStringLiteral("The download thread could not be started.")),
                        kFormat(u"Quillet Error (Thread 0x%X)", CurrentThreadId()));
    return false;
}
