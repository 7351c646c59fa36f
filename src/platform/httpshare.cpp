/*
 * Keeps the HTTP state that every request of the process shares. A single libcurl share object,
 * built on first use, holds cookies, DNS and TLS sessions behind one mutex per kind of data. A
 * per-server count, guarded by a mutex and woken through a condition variable, lets each
 * `CHttpServerSlot` claim and free one of the allowed open requests. Cookie calls each make a
 * short-lived easy handle on the share: they read the jar as tab-separated lines and write lines
 * back, and deleting a cookie rewrites its expiry into the past. A set guarded by a mutex records
 * which auth keys take Basic alone.
 */
#include "platform/httpshare.h"

#include "framework/kformat.h"
#include "framework/klog.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// One lock per kind of shared data, as libcurl asks for.
std::array<std::mutex, CURL_LOCK_DATA_LAST> g_shareLocks;

// libcurl passes the kind of data it is about to touch. The access mode is ignored, so shared
// reads are exclusive too.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    g_shareLocks.at(data).lock();
}

void unlockShare(CURL*, curl_lock_data data, void*) {
    g_shareLocks.at(data).unlock();
}

CURLSH* createShare() {
    // `createShare` runs only from the static initialiser in `HttpShare`, so global init happens
    // once.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShare);
    // Connections are not shared: libcurl cannot share its connection cache
    // between threads safely. Each thread keeps its own (see http.cpp).
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return share;
}

struct ServerSlots {
    std::mutex mutex;
    std::condition_variable released;
    std::map<QString, int> open;
};

ServerSlots& serverSlots() {
    static ServerSlots slots;
    return slots;
}

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// A handle on the shared cookie jar, for reading and changing it.
std::unique_ptr<CURL, EasyFree> cookieJarHandle() {
    // An empty cookie file name turns on the cookie engine without reading any file, so this
    // handle sees the shared jar.
    std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    if (handle) {
        curl_easy_setopt(handle.get(), CURLOPT_SHARE, HttpShare());
        curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "");
    }
    return handle;
}

constexpr char kHttpOnlyPrefix[] = "#HttpOnly_";

// One line of libcurl's cookie list: domain, subdomains flag, path, secure
// flag, expiry, name, value, separated by tabs.
bool parseCookieLine(const QByteArray& line, HttpCookie& cookie) {
    // Field 1, the subdomains flag, is not read: `HttpCookie` carries that meaning in a leading
    // "." of the domain.
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 7) {
        return false;
    }
    QByteArray domain = fields[0];
    if (domain.startsWith(kHttpOnlyPrefix)) {
        // `sizeof` counts the terminating NUL, hence minus one. For example "#HttpOnly_.a.test"
        // gives ".a.test".
        domain.remove(0, sizeof(kHttpOnlyPrefix) - 1);
    }
    cookie.domain = QString::fromUtf8(domain);
    cookie.path = QString::fromUtf8(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    cookie.expires = fields[4].toLongLong();
    cookie.name = QString::fromUtf8(fields[5]);
    cookie.value = QString::fromUtf8(fields[6]);
    return true;
}

// Calls `visit` with each line of the jar and the cookie it holds.
template <typename Visit>
void forEachCookie(Visit visit) {
    const auto handle = cookieJarHandle();
    curl_slist* list = nullptr;
    // The list belongs to the caller only when the call succeeded, so the early return has nothing
    // to free.
    if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const curl_slist* item = list; item != nullptr; item = item->next) {
        const QByteArray line(item->data);
        HttpCookie cookie;
        // Deleted cookies linger, expired, until libcurl next tidies the jar.
        if (parseCookieLine(line, cookie) && (cookie.expires == 0 || cookie.expires > now)) {
            visit(line, cookie);
        }
    }
    curl_slist_free_all(list);
}

bool cookieBelongsTo(const HttpCookie& cookie, const QString& host) {
    if (host.isEmpty()) {
        return true;
    }
    QStringView domain(cookie.domain);
    if (domain.startsWith(u'.')) {
        domain = domain.mid(1);
    }
    return domain.compare(host, Qt::CaseInsensitive) == 0;
}

}  // namespace

CURLSH* HttpShare() {
    static CURLSH* const share = createShare();
    return share;
}

CHttpServerSlot::CHttpServerSlot(const QString& server, std::chrono::milliseconds patience,
                                 const std::function<bool()>& keepWaiting,
                                 std::chrono::milliseconds hookInterval)
    : m_server(server.toLower()) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    ServerSlots& slots = serverSlots();
    std::unique_lock lock(slots.mutex);
    // `operator[]` creates a zero entry for a server seen for the first time.
    const auto slotFree = [&] { return slots.open[m_server] < kMaxPerServer; };
    while (!slotFree()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return;
        }
        // Each wait lasts at most the shorter of the time left and `hookInterval`. With 1000 ms
        // patience and a 100 ms interval, the hook is asked about every 100 ms, up to ten times.
        slots.released.wait_for(lock, std::min<Clock::duration>(deadline - now, hookInterval),
                                slotFree);
        // The hook is asked only when the wake left no free slot.
        if (keepWaiting && !slotFree()) {
            // The hook may take locks of its own: never ask it under ours.
            lock.unlock();
            const bool keepOn = keepWaiting();
            lock.lock();
            // `m_acquired` stays false, so the destructor gives nothing back.
            if (!keepOn) {
                m_abandoned = true;
                return;
            }
        }
    }
    // A timeout returns earlier with both flags false, which callers can tell apart from an
    // abandoned wait.
    m_acquired = true;
    ++slots.open[m_server];
}

CHttpServerSlot::~CHttpServerSlot() {
    if (!m_acquired) {
        return;
    }
    ServerSlots& slots = serverSlots();
    {
        std::lock_guard lock(slots.mutex);
        // The count changes under the lock. The notify follows after unlocking, so woken waiters
        // do not block straight away on the mutex.
        --slots.open[m_server];
    }
    slots.released.notify_all();
}

int CHttpServerSlot::OpenCount(const QString& server) {
    ServerSlots& slots = serverSlots();
    std::lock_guard lock(slots.mutex);
    // The name is lower-cased as in the constructor, so "Host.Test" and "host.test" share one
    // count.
    const auto found = slots.open.find(server.toLower());
    return found != slots.open.end() ? found->second : 0;
}

std::vector<HttpCookie> HttpCookies() {
    std::vector<HttpCookie> cookies;
    forEachCookie([&](const QByteArray&, const HttpCookie& cookie) { cookies.push_back(cookie); });
    return cookies;
}

namespace {

std::mutex g_purgeObserverMutex;
std::function<void(const QString&, const std::vector<QString>&)> g_purgeObserver;

}  // namespace

void SetHttpCookiePurgeObserver(
    std::function<void(const QString& host, const std::vector<QString>& names)> observer) {
    std::lock_guard lock(g_purgeObserverMutex);
    g_purgeObserver = std::move(observer);
}

bool HttpAddCookie(const HttpCookie& cookie) {
    // A tab or line break would split the field or the line in libcurl's cookie-line format.
    const auto clean = [](const QString& field) {
        return !field.contains(u'\t') && !field.contains(u'\n') && !field.contains(u'\r');
    };
    if (cookie.name.isEmpty() || !clean(cookie.domain) || !clean(cookie.path) ||
        !clean(cookie.name) || !clean(cookie.value)) {
        return false;
    }
    const auto handle = cookieJarHandle();
    if (!handle) {
        return false;
    }
    // A leading "." is what sets the subdomains flag, mirroring how `parseCookieLine` reads it
    // back.
    const bool subdomains = cookie.domain.startsWith(u'.');
    const QByteArray line =
        QStringList{cookie.domain,
                    subdomains ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                    cookie.path.isEmpty() ? QStringLiteral("/") : cookie.path,
                    cookie.secure ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                    QString::number(cookie.expires),
                    cookie.name,
                    cookie.value}
            .join(u'\t')
            .toUtf8();
    // Handing a cookie-format line to `CURLOPT_COOKIELIST` stores it in the shared jar.
    return curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.constData()) == CURLE_OK;
}

int HttpDeleteCookies(const QString& host, const std::vector<QString>& names) {
    // Writes go through this handle. `forEachCookie` walks a list it fetched before any edit, so
    // the edits do not disturb the walk.
    const auto handle = cookieJarHandle();
    if (!handle) {
        return 0;
    }
    int deleted = 0;
    forEachCookie([&](const QByteArray& line, const HttpCookie& cookie) {
        const bool named =
            names.empty() || std::find(names.begin(), names.end(), cookie.name) != names.end();
        if (!named || !cookieBelongsTo(cookie, host)) {
            return;
        }
        // The same cookie stored again as long expired replaces it, and
        // libcurl drops expired cookies.
        QList<QByteArray> fields = line.split('\t');
        // `parseCookieLine` accepted this line, so it has at least seven fields. An expiry of 1,
        // one second after 1970, is in the past.
        fields[4] = "1";
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, fields.join('\t').constData());
        ++deleted;
        kDebugLog(u"HttpDeleteCookies(): deleted %s for %s", cookie.name, cookie.domain);
    });
    // Called under the lock, so that once the observer is cleared no call of
    // it is still running and its owner may go.
    std::lock_guard lock(g_purgeObserverMutex);
    // The observer is told even when nothing matched and `deleted` is 0.
    if (g_purgeObserver) {
        g_purgeObserver(host, names);
    }
    return deleted;
}

namespace {

struct LearnedAuth {
    std::mutex mutex;
    std::set<QString> basic;
};

LearnedAuth& learnedAuth() {
    static LearnedAuth learned;
    return learned;
}

}  // namespace

QString HttpAuthKey(int service, const QString& server, int port) {
    return kFormat(u"%d://%s:%d", service, server.toLower(), port);
}

long HttpLearnedAuth(const QString& key) {
    LearnedAuth& learned = learnedAuth();
    std::lock_guard lock(learned.mutex);
    // An unknown key falls back to `CURLAUTH_ANY`.
    return learned.basic.count(key) != 0 ? static_cast<long>(CURLAUTH_BASIC)
                                         : static_cast<long>(CURLAUTH_ANY);
}

void HttpNoteAuthOutcome(const QString& key, int status, long challengedSchemes) {
    constexpr int kUnauthorized = 401;
    LearnedAuth& learned = learnedAuth();
    std::lock_guard lock(learned.mutex);
    // Only a challenge mask exactly equal to Basic teaches it. A mask of Basic combined with
    // another scheme leaves the set unchanged.
    if (status == kUnauthorized) {
        learned.basic.erase(key);
    } else if (challengedSchemes == static_cast<long>(CURLAUTH_BASIC)) {
        learned.basic.insert(key);
    }
}
