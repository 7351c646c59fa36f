/*
 * Runs a cpp-httplib server on a listener thread and answers from replies the test thread scripts.
 * Everything the two sides share lives in State behind one mutex: the scripted entries, the
 * request log, the expected credentials and a counter of releases for held replies and chunks.
 * Each request goes through State::answer, which parses and logs it, checks proxy then Basic
 * credentials, picks a reply with replyFor, optionally waits for a release, and sends the body
 * whole, chunked, or cut short. start binds and waits for the listener to run; the destructor
 * wakes any held waits, stops the server and joins the thread.
 */
#include "support/fakevelnixserver.h"

#include "support/sanitizedbuild.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Bounds of waits for a client, or for the listener's start, stretched in
// the sanitized builds. A client on a busy machine may leave a reply unread
// for seconds (a grid's download waits while its window takes the rows
// before): cpp-httplib's own 5 s for a write broke such replies off, so that
// a grid never showed and a World View larger than the limit ended as one
// cut short.
constexpr auto kStartLimit = scaledWait(std::chrono::seconds(10));
// Used for the keep-alive, read and write timeouts of every connection.
constexpr auto kClientPatience = scaledWait(std::chrono::seconds(30));

std::string toStd(const QByteArray& bytes) {
    return bytes.toStdString();
}

// Built with the size, so bytes after an embedded NUL are kept.
QByteArray fromStd(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The header value for these credentials: "Basic " followed by the Base64 of "user:password".
QByteArray basicCredentials(const QByteArray& user, const QByteArray& password) {
    return "Basic " + (user + ':' + password).toBase64();
}

// Deleters that let unique_ptr free the OpenSSL objects.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// A self-signed certificate for 127.0.0.1, valid for a day.
std::pair<std::unique_ptr<X509, CertificateFree>, std::unique_ptr<EVP_PKEY, KeyFree>>
makeCertificate() {
    // A P-256 key; either allocation failing yields a pair of nulls, which start checks before
    // making an HTTPS server.
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("prime256v1"));
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    if (!key || !certificate) {
        return {};
    }
    // The value is zero-based, so 2 means an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    // Valid from now until 24 * 60 * 60 = 86400 seconds later.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, which together with signing by its own key makes it self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // X509_sign returns 0 on failure; no unsigned certificate is handed out.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) {
        return {};
    }
    return {std::move(certificate), std::move(key)};
}

}  // namespace

// Shared by the test thread and the server's handler threads; the listener thread and the handlers
// refer to it by reference, and the destructor joins the listener before it goes.
struct FakeVelnixServer::State {
    struct Entry {
        QByteArray path;
        QByteArray queryPrefix;
        std::vector<Reply> replies;
        // Counts replies handed out and keeps growing past the end; replyFor clamps it to the last
        // reply.
        size_t used = 0;
    };

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // Stays -1 when no server could be made.
    int port = -1;
    QString scheme;
    QByteArray certificateDer;

    // Guards every field below it; mutable so the const Requests() can lock it.
    mutable std::mutex mutex;
    std::condition_variable released;
    // Releases not yet taken: each held chunk or reply that goes takes one.
    int releasedChunks = 0;
    // Set by the destructor so waiting handlers give up instead of running out their hold limit.
    bool stopping = false;
    std::vector<Entry> entries;
    std::vector<Request> requests;
    QByteArray expectedAuthorization;
    QByteArray expectedProxyAuthorization;

    Reply replyFor(const Request& request);
    // The entry of a path and prefix, made empty at the end when there is
    // none; the caller holds the mutex.
    Entry& entryFor(const QByteArray& path, const QByteArray& queryPrefix);
    void answer(const httplib::Request& in, httplib::Response& out);
    bool waitForRelease(std::chrono::seconds limit);
};

// Sets Content-Type, which answer then uses for the body in place of its "text/xml" default.
FakeVelnixServer::Reply FakeVelnixServer::Reply::Xml(const QByteArray& xml, int status) {
    Reply reply;
    reply.status = status;
    reply.body = xml;
    reply.header("Content-Type", "text/xml; charset=utf-8");
    return reply;
}

FakeVelnixServer::Reply FakeVelnixServer::Reply::Endless(const QByteArray& first,
                                                         const QByteArray& rest) {
    Reply reply;
    reply.chunks = {first, rest};
    reply.holdChunks = true;
    // Ten minutes, stretched further by scaledWait in waitForRelease; only the destructor's stop
    // ends the wait sooner, unless the test releases it.
    reply.holdLimit = std::chrono::minutes(10);
    return reply;
}

// A linear scan of the lower-cased names; an absent header gives a default-constructed null array,
// which is what hasHeader tests.
QByteArray FakeVelnixServer::Request::header(const QByteArray& name) const {
    const QByteArray lowered = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key == lowered) {
            return value;
        }
    }
    return {};
}

bool FakeVelnixServer::Request::hasHeader(const QByteArray& name) const {
    return !header(name).isNull();
}

FakeVelnixServer::Reply FakeVelnixServer::State::replyFor(const Request& request) {
    const QByteArray& query =
        request.query.isEmpty() && request.method == "POST" ? request.body : request.query;
    std::lock_guard lock(mutex);
    // Scanned from the back, so the entry added last wins: with "" and "Action=Login" both
    // scripted for one path, a login matches both and gets the one scripted later.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->path == request.path && query.startsWith(entry->queryPrefix)) {
            const Reply& reply =
                entry->replies.at(std::min(entry->used, entry->replies.size() - 1));
            ++entry->used;
            // Returned as a copy, so it is used after the lock is gone.
            return reply;
        }
    }
    // Unmatched requests get 404 with no headers; the body then goes out as text/xml.
    Reply missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

bool FakeVelnixServer::State::waitForRelease(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    // The limit is stretched in the sanitized builds; the predicate shields against spurious
    // wakeups.
    const bool go = released.wait_for(lock, scaledWait(limit),
                                      [this] { return stopping || releasedChunks > 0; });
    // Stopping wins even when a release is pending, so shutdown never sends a held reply.
    if (!go || stopping) {
        return false;
    }
    // One release lets one item go, so ReleaseChunks(2) frees two, whichever requests they belong
    // to.
    --releasedChunks;
    return true;
}

void FakeVelnixServer::State::answer(const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = fromStd(in.method);
    QByteArray target = fromStd(in.target);
    const qsizetype authority = target.indexOf("://");
    if (authority >= 0) {
        const qsizetype pathStart = target.indexOf('/', authority + 3);
        target = pathStart >= 0 ? target.mid(pathStart) : QByteArray("/");
    }
    // Split at the first "?"; a target without one has an empty query.
    const qsizetype mark = target.indexOf('?');
    request.path = target.left(mark >= 0 ? mark : target.size());
    request.query = mark >= 0 ? target.mid(mark + 1) : QByteArray();
    for (const auto& [name, value] : in.headers) {
        // Names are lower-cased here and in Request::header, so lookups ignore case.
        request.headers.emplace_back(fromStd(name).toLower(), fromStd(value));
    }
    request.body = fromStd(in.body);
    if (in.ssl != nullptr) {
        // The get1 call adds a reference, hence the X509_free; X509_NAME_oneline allocates the
        // line, freed with OPENSSL_free.
        if (X509* peer = SSL_get1_peer_certificate(in.ssl)) {
            char* line = X509_NAME_oneline(X509_get_subject_name(peer), nullptr, 0);
            request.clientSubject = line;
            OPENSSL_free(line);
            X509_free(peer);
        }
    }
    QByteArray authorization;
    QByteArray proxyAuthorization;
    {
        // The request is logged before the credentials are checked, so refused requests show in
        // Requests() too; the expected values are copied so the checks run without the lock.
        std::lock_guard lock(mutex);
        requests.push_back(request);
        authorization = expectedAuthorization;
        proxyAuthorization = expectedProxyAuthorization;
    }

    // An empty expectation means no check; the proxy check comes first, so a request lacking both
    // sets of credentials gets 407, not 401.
    if (!proxyAuthorization.isEmpty() &&
        request.header("Proxy-Authorization") != proxyAuthorization) {
        out.status = 407;
        out.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
        out.set_content("proxy authentication required", "text/plain");
        return;
    }
    if (!authorization.isEmpty() && request.header("Authorization") != authorization) {
        out.status = 401;
        out.set_header("WWW-Authenticate", "Basic realm=\"Velnix\"");
        out.set_content("unauthorized", "text/plain");
        return;
    }

    // Called only after the lock is released, since replyFor takes the same non-recursive mutex.
    const Reply reply = replyFor(request);
    // The wait comes before anything is written, so the client sees neither status nor headers
    // until the release; on timeout or stop it gets 503.
    if (reply.holdReply && !waitForRelease(reply.holdLimit)) {
        out.status = 503;
        out.set_content("never released", "text/plain");
        return;
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        out.set_header(toStd(name), toStd(value));
    }
    // Reads the Content-Type the scripted headers just set, else uses "text/xml".
    const std::string contentType =
        out.has_header("Content-Type") ? out.get_header_value("Content-Type") : "text/xml";
    if (!reply.chunks.empty()) {
        // The position lives in a shared_ptr so that it survives the copies httplib makes of the
        // provider and persists across its calls.
        auto next = std::make_shared<size_t>(0);
        out.set_chunked_content_provider(
            contentType, [this, reply, next](size_t, httplib::DataSink& sink) {
                if (*next >= reply.chunks.size()) {
                    sink.done();
                    return true;
                }
                // The first chunk goes at once; each later one waits for a release when chunks are
                // held, and returning false breaks the connection off.
                if (*next > 0 && reply.holdChunks && !waitForRelease(reply.holdLimit)) {
                    return false;
                }
                const QByteArray& chunk = reply.chunks[(*next)++];
                return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
            });
    } else if (reply.dropAfterBytes >= 0) {
        // For a 100-byte body with dropAfterBytes 40, the length announced is 100, 40 bytes go
        // out, and the connection is closed; left() returns the whole body when the count exceeds
        // its size.
        const QByteArray sent = reply.body.left(reply.dropAfterBytes);
        out.set_content_provider(static_cast<size_t>(reply.body.size()), contentType,
                                 [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                     // With dropAfterBytes 0 nothing of the body is written before
                                     // the close.
                                     if (offset == 0 && !sent.isEmpty()) {
                                         sink.write(sent.constData(),
                                                    static_cast<size_t>(sent.size()));
                                     }
                                     return false;  // breaks the connection off
                                 });
    } else if (reply.body.isEmpty()) {
        out.set_content(std::string(), contentType);
    } else {
        // Served from the scripted body itself: copying a large body into
        // the reply took the server longer than the client took to read it.
        const QByteArray body = reply.body;
        out.set_content_provider(static_cast<size_t>(body.size()), contentType,
                                 [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // Writes the slice httplib asks for, straight from the
                                     // captured copy of the body.
                                     return sink.write(body.constData() + offset, length);
                                 });
    }
}

FakeVelnixServer::FakeVelnixServer(Transport transport) : m_state(std::make_shared<State>()) {
    start(transport, {});
}

FakeVelnixServer::FakeVelnixServer(const QByteArray& clientCaPem)
    : m_state(std::make_shared<State>()) {
    start(Transport::Https, clientCaPem);
}

// Builds an HTTP or HTTPS server in State and starts its listener; when no valid server comes of
// it, nothing listens and the port stays -1.
void FakeVelnixServer::start(Transport transport, const QByteArray& clientCaPem) {
    State& state = *m_state;
    if (transport == Transport::Https) {
        auto [certificate, key] = makeCertificate();
        X509_STORE* clientCas = nullptr;
        if (!clientCaPem.isEmpty()) {
            // The server takes the store over.
            clientCas = X509_STORE_new();
            BIO* pem =
                BIO_new_mem_buf(clientCaPem.constData(), static_cast<int>(clientCaPem.size()));
            // Only the first certificate in the PEM is read; an unreadable PEM leaves the store
            // empty, so no client certificate is accepted.
            X509* ca = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
            BIO_free(pem);
            if (ca != nullptr) {
                // The store takes its own reference to the certificate, so the local one is freed.
                X509_STORE_add_cert(clientCas, ca);
                X509_free(ca);
            }
        }
        if (certificate && key) {
            // The usual two-call i2d pattern: the first call with a null buffer returns the size,
            // the second writes into the array and advances `der`; qMax keeps a failed size from
            // going negative.
            const int derSize = i2d_X509(certificate.get(), nullptr);
            state.certificateDer.resize(qMax(derSize, 0));
            auto* der = reinterpret_cast<unsigned char*>(state.certificateDer.data());
            i2d_X509(certificate.get(), &der);
            auto server =
                std::make_unique<httplib::SSLServer>(certificate.get(), key.get(), clientCas);
            // Clients resume their TLS sessions; with client certificates
            // that needs a session context, or the resumed handshake fails.
            static const unsigned char kSessionContext[] = "fakevelnix";
            SSL_CTX_set_session_id_context(server->ssl_context(), kSessionContext,
                                           sizeof kSessionContext - 1);
            state.server = std::move(server);
        } else if (clientCas != nullptr) {
            // Without a server to take it over, the store is freed here.
            X509_STORE_free(clientCas);
        }
        state.scheme = QStringLiteral("https");
    } else {
        state.server = std::make_unique<httplib::Server>();
        state.scheme = QStringLiteral("http");
    }
    if (!state.server || !state.server->is_valid()) {
        return;
    }
    const auto handler = [&state](const httplib::Request& in, httplib::Response& out) {
        state.answer(in, out);
    };
    // Each connection serves one request and is closed after it (the reply
    // says so), so stopping never waits out a client's idle connection. The
    // wait for that request is the keep-alive timeout: with 0, a connection
    // whose request was not there within 10 ms got no reply at all, which a
    // loaded machine readily exceeds.
    state.server->set_keep_alive_max_count(1);
    state.server->set_keep_alive_timeout(kClientPatience.count());
    state.server->set_read_timeout(kClientPatience);
    state.server->set_write_timeout(kClientPatience);
    // One route matching every path for GET, POST, PUT and DELETE; requests of any other method
    // never reach answer.
    const std::string anyPath = ".*";
    state.server->Get(anyPath, handler);
    state.server->Post(anyPath, handler);
    state.server->Put(anyPath, handler);
    state.server->Delete(anyPath, handler);
    // Lets the system choose a free port; a failed bind returns a non-positive value and no
    // listener is started.
    state.port = state.server->bind_to_any_port("127.0.0.1");
    if (state.port > 0) {
        state.listener = std::thread([&state] { state.server->listen_after_bind(); });
        // A stop() before the loop runs would be missed and the join would hang.
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (!state.server->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// The order matters: held waits are woken first, so their handlers end and stop() does not wait on
// them, then the loop is stopped and its thread joined.
FakeVelnixServer::~FakeVelnixServer() {
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        state.stopping = true;
    }
    state.released.notify_all();
    if (state.server) {
        state.server->stop();
    }
    if (state.listener.joinable()) {
        state.listener.join();
    }
}

// True once the bind succeeded and the thread was started, not a check that the loop still runs.
bool FakeVelnixServer::IsListening() const {
    return m_state->listener.joinable();
}

int FakeVelnixServer::Port() const {
    return m_state->port;
}

QString FakeVelnixServer::BaseUrl() const {
    // A server that never bound yields "...:-1".
    return m_state->scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_state->port);
}

QByteArray FakeVelnixServer::CertificateDer() const {
    return m_state->certificateDer;
}

// Matches path and prefix exactly; a new entry goes at the end, where replyFor looks first.
FakeVelnixServer::State::Entry& FakeVelnixServer::State::entryFor(const QByteArray& path,
                                                                  const QByteArray& queryPrefix) {
    for (Entry& entry : entries) {
        if (entry.path == path && entry.queryPrefix == queryPrefix) {
            return entry;
        }
    }
    return entries.emplace_back(Entry{path, queryPrefix, {}, 0});
}

void FakeVelnixServer::Script(const QByteArray& path, const QByteArray& queryPrefix,
                              const Reply& reply) {
    std::lock_guard lock(m_state->mutex);
    // An existing entry only grows, keeping its place, so scripting the same path and prefix again
    // does not raise its priority.
    m_state->entryFor(path, queryPrefix).replies.push_back(reply);
}

void FakeVelnixServer::Rescript(const QByteArray& path, const QByteArray& queryPrefix,
                                const Reply& reply) {
    std::lock_guard lock(m_state->mutex);
    // In its place: which of the entries matching a request wins stays as it was.
    State::Entry& entry = m_state->entryFor(path, queryPrefix);
    // Used and unused replies are dropped and the count restarts, so the next matching request
    // gets `reply`.
    entry.replies = {reply};
    entry.used = 0;
}

void FakeVelnixServer::RequireBasicAuth(const QByteArray& user, const QByteArray& password) {
    std::lock_guard lock(m_state->mutex);
    // Replaces any earlier credentials; the check in answer is an exact match of the whole header
    // value.
    m_state->expectedAuthorization = basicCredentials(user, password);
}

void FakeVelnixServer::RequireProxyAuth(const QByteArray& user, const QByteArray& password) {
    std::lock_guard lock(m_state->mutex);
    m_state->expectedProxyAuthorization = basicCredentials(user, password);
}

void FakeVelnixServer::ReleaseChunks(int count) {
    {
        std::lock_guard lock(m_state->mutex);
        // The lock is left before notify_all so the woken handlers need not wait for it; every
        // waiter wakes and each takes one release while any remain.
        m_state->releasedChunks += count;
    }
    m_state->released.notify_all();
}

std::vector<FakeVelnixServer::Request> FakeVelnixServer::Requests() const {
    std::lock_guard lock(m_state->mutex);
    // A copy taken under the lock, safe to read while handlers keep logging.
    return m_state->requests;
}

void FakeVelnixServer::ClearRequests() {
    std::lock_guard lock(m_state->mutex);
    m_state->requests.clear();
}
