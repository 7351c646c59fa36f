/*
 * Keeps one server account's request workers in a map from requester id to CNetConnection, guarded
 * by one mutex, and sends POSTs on the caller's thread. StartRequest goes through workerFor, which
 * prunes ended workers, picks or makes an id and starts a worker if needed; it then resets the
 * shared probe status and hands the URL over. Every worker writes its probe's status into the one
 * counter that the session shares with it.
 */
#include "net/netsession.h"

#include "framework/klog.h"
#include "net/mywire.h"
#include "net/wireservices.h"
#include "platform/http.h"

namespace {

constexpr quint16 kAllRequesters = 0xFFFF;
const QString kCancelAction = QStringLiteral("Action=CancelRequest");

}  // namespace

CNetSession::CNetSession(quint16 sessionBase, CNetServerKey server, QString password,
                         CNetUiBridge bridge)
    : m_server(std::move(server)),
      m_password(std::move(password)),
      m_bridge(std::move(bridge)),
      m_highestRequesterId(sessionBase) {}

CNetSession::~CNetSession() {
    std::map<quint16, std::shared_ptr<CNetConnection>> workers;
    {
        const std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    // The map was emptied under the lock, so the lock is not held while Stop waits (bounded) for
    // each worker's threads.
    for (auto& [id, worker] : workers) {
        worker->Stop();
    }
}

bool CNetSession::StartRequest(NetRequestKind kind, quint16& requesterId, const QString& objectPath,
                               HttpService service) {
    const std::shared_ptr<CNetConnection> worker = workerFor(kind, requesterId);
    if (!worker) {
        return false;
    }
    // The status is reset before the hand-over, so a status read afterwards is never the previous
    // request's; the new probe stores its own once it is answered.
    m_lastHttpStatus->store(0);
    worker->SetRequest(kind, m_server.Url(service, objectPath));
    return true;
}

std::shared_ptr<CNetConnection> CNetSession::workerFor(NetRequestKind kind, quint16& requesterId) {
    const std::lock_guard lock(m_mutex);
    forgetEndedWorkers();
    // A requester without id gets a worker of its own, never another's.
    if (requesterId == 0) {
        requesterId = newRequesterId();
    }
    const auto found = m_workers.find(requesterId);
    std::shared_ptr<CNetConnection> worker =
        found != m_workers.end() ? found->second : createWorker(requesterId);
    // If the worker already serves the other kind, the requester moves to a fresh id and worker; a
    // tree request on an id whose worker serves grids returns with a new id. A failed start gives
    // null and skips this check.
    if (worker && worker->Kind() != kNetRequestNone && kind != kNetRequestNone &&
        worker->Kind() != kind) {
        requesterId = newRequesterId();
        worker = createWorker(requesterId);
    }
    return worker;
}

std::shared_ptr<CNetConnection> CNetSession::createWorker(quint16 requesterId) {
    auto worker = std::make_shared<CNetConnection>(requesterId, m_server, m_password, m_bridge,
                                                   m_lastHttpStatus);
    // A worker that fails to start is neither put in the map nor counted toward the highest id, so
    // the next request for that id tries again.
    if (!worker->Start()) {
        return nullptr;
    }
    m_highestRequesterId = std::max(m_highestRequesterId, requesterId);
    m_workers[requesterId] = worker;
    return worker;
}

quint16 CNetSession::newRequesterId() const {
    quint16 id = m_highestRequesterId;
    do {
        // Runs with m_mutex held by workerFor. quint16 wraps from 0xFFFF to 0, and both values are
        // skipped, so after a highest id of 0xFFFE the next id is 1.
        ++id;
    } while (id == 0 || id == kAllRequesters || m_workers.contains(id));
    return id;
}

// A worker whose loop ended takes no more requests: its requester gets a
// fresh one under the same id.
void CNetSession::forgetEndedWorkers() {
    std::erase_if(m_workers, [](const auto& entry) { return entry.second->HasEnded(); });
}

bool CNetSession::CancelRequest(quint16 requesterId) {
    const std::lock_guard lock(m_mutex);
    if (requesterId == kAllRequesters) {
        for (auto& [id, worker] : m_workers) {
            worker->RequestCancel();
        }
        return false;
    }
    const auto found = m_workers.find(requesterId);
    if (found == m_workers.end()) {
        return false;
    }
    found->second->RequestCancel();
    return true;
}

std::shared_ptr<CNetConnection> CNetSession::Worker(quint16 requesterId) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_workers.find(requesterId);
    return found != m_workers.end() ? found->second : nullptr;
}

bool CNetSession::Post(const HttpUrl& url, const QString& postData) {
    const WireRequestShape shape = ShapeWireRequest(url, postData);
    const QString& body = shape.body;
    // A body that carries the cancel action is left out of the URL trail; every other body is
    // recorded, even when its URL then proves invalid.
    if (!body.contains(kCancelAction)) {
        WireServices().RecordUrlTrail(QStringLiteral("[PostData] ") + body);
    }
    if (!shape.url.IsValid()) {
        kDebugLog(u"Invalid URL: %s", shape.url.Text());
        return false;
    }
    CHttpRequest request;
    request.SetUrl(shape.url);
    request.SetMethod(HttpMethod::Post);
    request.SetBody(body.toUtf8());
    request.SetCredentials(m_server.user, m_password);
    request.SetUserAgent(NetUserAgent());
    // The same request is sent again after each 407, with the proxy credentials the user gave. The
    // loop ends on a 2xx, on any other status, on a send failure or on a refused prompt.
    for (;;) {
        if (!request.Send()) {
            kDebugLog(u"Wire: %s\n", request.ErrorText());
            return false;
        }
        const int status = request.StatusCode();
        kDebugLog(u"CNetSession::Post(): got HTTP-%u:\n%s\n", status, request.RawHeaders());
        // Only 200 to 299 count as success: a 204 returns true, a 302 returns false.
        if (status >= 200 && status <= 299) {
            request.Close();
            return true;
        }
        if (status != 407) {
            kDebugLog(u"Wire: %s\n", kFormat(u"HTTP-%u", status));
            request.Close();
            return false;
        }
        kDebugLog(u"CNetSession::Post(): flushing unread data...");
        request.Close();
        QString proxyUser;
        QString proxyPassword;
        if (!WireServices().AskProxyCredentials(request.Proxy(), proxyUser, proxyPassword)) {
            return false;
        }
        request.SetProxyCredentials(proxyUser, proxyPassword);
    }
}
