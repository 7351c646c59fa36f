/*
 * Routes requests to one CNetSession per server account, kept in a map keyed by the account's
 * string form and guarded by one mutex. SendRequest splits the URL, finds or makes the session,
 * then either posts synchronously or hands the request to a worker. The cancel, status and busy
 * queries look up or walk the same map. Sessions are taken out under the lock but destroyed after
 * it is released, because their destruction stops workers and waits for them.
 */
#include "net/netdispatcher.h"

#include "framework/klog.h"
#include "platform/httpshare.h"

namespace {

// Each new session's requester ids start this far above the previous session's: the first gets
// base 0, the second 100, the third 200.
constexpr quint16 kSessionIdSpan = 100;

}  // namespace

const std::vector<QString> CNetDispatcher::kSessionCookies = {
    QStringLiteral("KID"), QStringLiteral("RADIUS"), QStringLiteral("useFallback"),
    QStringLiteral("VelnixSession")};

CNetDispatcher::CNetDispatcher() {
    // m_uiCalls is declared before m_bridge, so the queue already exists when the bridge is
    // pointed at it.
    m_bridge.SetCallQueue(&m_uiCalls);
}

CNetDispatcher::~CNetDispatcher() {
    DropAllSessions();
    // A worker abandoned as stuck may still post; its calls are dropped from
    // here on, before the queue goes.
    m_bridge.SetCallQueue(nullptr);
}

void CNetDispatcher::DropAllSessions() {
    std::map<QString, std::shared_ptr<CNetSession>> sessions;
    {
        const std::lock_guard lock(m_mutex);
        // The swap empties the map in one step, so other threads see no session while the old ones
        // are being stopped.
        sessions.swap(m_sessions);
    }
    // Destroyed here, outside the lock, stopping their workers.
}

bool CNetDispatcher::SendRequest(NetRequestKind kind, quint16& requesterId, const QString& url,
                                 const QString& user, const QString& password,
                                 const QString& postData) {
    const HttpUrl target(url);
    if (!target.IsValid()) {
        kDebugLog(u"Invalid URL: %s", url);
        return false;
    }
    const HttpUrlParts& parts = target.Parts();
    const CNetServerKey server = CNetServerKey::FromParts(parts, user);
    const std::shared_ptr<CNetSession> session = sessionFor(server, password);
    // A POST does not involve the workers and leaves requesterId untouched; only the GET path may
    // give the requester a new id.
    if (!postData.isEmpty()) {
        return session->Post(target, postData);
    }
    return session->StartRequest(kind, requesterId, parts.objectPath, parts.service);
}

std::shared_ptr<CNetSession> CNetDispatcher::sessionFor(const CNetServerKey& server,
                                                        const QString& password) {
    const std::lock_guard lock(m_mutex);
    // operator[] inserts an empty entry for a new account, which is filled below. The password is
    // used only when the session is made, so later calls for the same account keep the first
    // call's password.
    std::shared_ptr<CNetSession>& session = m_sessions[server.ToString()];
    if (!session) {
        session = std::make_shared<CNetSession>(m_nextSessionBase, server, password, m_bridge);
        m_nextSessionBase += kSessionIdSpan;
    }
    return session;
}

std::shared_ptr<CNetSession> CNetDispatcher::Session(const CNetServerKey& server) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(server.ToString());
    return found != m_sessions.end() ? found->second : nullptr;
}

bool CNetDispatcher::IsRequestRunning(quint16 requesterId) const {
    const std::lock_guard lock(m_mutex);
    for (const auto& [key, session] : m_sessions) {
        // The first session that holds a worker under this id answers, busy or not; the sessions
        // after it are not asked.
        if (const std::shared_ptr<CNetConnection> worker = session->Worker(requesterId)) {
            return worker->IsBusy();
        }
    }
    return false;
}

bool CNetDispatcher::CancelRequest(quint16 requesterId) {
    const std::lock_guard lock(m_mutex);
    for (const auto& [key, session] : m_sessions) {
        if (session->CancelRequest(requesterId)) {
            return true;
        }
    }
    return false;
}

void CNetDispatcher::DropSession(const QString& url, const QString& user) {
    const std::optional<CNetServerKey> server = CNetServerKey::FromUrl(url, user);
    if (!server) {
        kDebugLog(u"Invalid URL: %s", url);
        return;
    }
    std::shared_ptr<CNetSession> dropped;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_sessions.find(server->ToString());
        if (found != m_sessions.end()) {
            dropped = std::move(found->second);
            m_sessions.erase(found);
        }
    }
    dropped.reset();  // stops its workers, outside the lock
    // The cookies are purged even when the account had no session.
    PurgeSessionCookies(server->host);
}

int CNetDispatcher::LastHttpStatus(const QString& url, const QString& user) const {
    const std::optional<CNetServerKey> server = CNetServerKey::FromUrl(url, user);
    const std::shared_ptr<CNetSession> session = server ? Session(*server) : nullptr;
    // A URL that does not split and an account without a session both give 0, the same as an
    // unanswered probe.
    return session ? session->LastHttpStatus() : 0;
}

int CNetDispatcher::PurgeSessionCookies(const QString& host) {
    return HttpDeleteCookies(host, kSessionCookies);
}
