/*
 * Keeps two records. One is a numbered list of locators with a cursor for going back and forward,
 * where a move hands the locator to the replay callback. The other is a URL trail with each
 * entry's seconds since construction, shared under a mutex. Trail additions may come from any
 * thread but are recorded on the thread of m_uiCalls, and readers take a locked copy. The trail is
 * marked confidential because each entry also carries the server's user and password.
 */
#include "app/history.h"

#include "framework/klog.h"
#include "settings/datetimeformat.h"
#include "settings/urltext.h"

#include <QThread>

#include <ctime>

namespace {

qint64 secondsNow() {
    return static_cast<qint64>(std::time(nullptr));
}

}  // namespace

// With no clock given, time is whole seconds from std::time. The trail's start is the clock's
// value here, and each entry stores seconds relative to it.
CHistory::CHistory(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(secondsNow)), m_trailStart(m_clock()) {
    // The trail holds passwords.
    m_trail.SetConfidential(true);
}

int CHistory::AddCURL(const QString& locator) {
    // Nothing is added during a replay, for an empty locator, or for the locator already at the
    // cursor, so repeats do not grow the list.
    if (m_replaying || locator.isEmpty() || locator == LocatorAt(m_cursor)) {
        return m_history.Count();
    }
    ++m_cursor;
    // The entry's name is the new cursor in three digits: cursor 4 gives "004".
    const QString name = kFormat(u"%03u", static_cast<unsigned>(m_cursor));
    m_history.Add(name, locator);
    m_history.TruncateAfterName(name);
    kDebugLog(u"CHistory::AddCURL(%s)\n", locator);
    return m_history.Count();
}

// Positions count from 1. Position 0, or any position past the end, gives an empty string.
QString CHistory::LocatorAt(int position) const {
    return position < 1 || position > m_history.Count() ? QString()
                                                        : m_history.GetValueAt(position - 1);
}

int CHistory::GotoPreviousCURL() {
    // The first entry has nothing before it, so a cursor of 0 or 1 returns 0 and stays put.
    if (m_cursor < 2) {
        return 0;
    }
    --m_cursor;
    return replay(u"CHistory::GotoPreviousCURL()\n");
}

int CHistory::GotoNextCURL() {
    if (m_cursor >= m_history.Count()) {
        return 0;
    }
    ++m_cursor;
    return replay(u"CHistory::GotoNextCURL()\n");
}

// The cursor has already moved, even if there is no callback or it fails. m_replaying keeps
// locators the callback reports from being added again, and only a callback result of 1 counts as
// success.
int CHistory::replay(const char16_t* what) {
    kDebugLog(what);
    if (!m_replay) {
        return 0;
    }
    m_replaying = true;
    const int result = m_replay(LocatorAt(m_cursor));
    m_replaying = false;
    return result == 1 ? 1 : 0;
}

int CHistory::AddToURLTrail(const QString& url) {
    // about:blank is never recorded; the current count is returned.
    if (url == u"about:blank") {
        return static_cast<int>(TrailCopy().Count());
    }
    // The seconds are taken on the calling thread, so a queued entry keeps the time it was asked
    // for.
    const qint64 seconds = m_clock() - m_trailStart;
    if (QThread::currentThread() == m_uiCalls.thread()) {
        record(seconds, url);
    } else {
        // From another thread the entry is queued, so the count returned may not include it yet.
        m_uiCalls.Queue([this, seconds, url] { record(seconds, url); });
    }
    const std::lock_guard lock(m_trailMutex);
    return m_trail.Count();
}

void CHistory::record(qint64 seconds, const QString& url) {
    // The server is looked up when recording; only a relative URL gets its base URL.
    const TrailServer server = m_serverLookup ? m_serverLookup() : TrailServer{};
    const QString full = server.exists && !IsURL(url) ? server.baseUrl + url : url;
    const std::lock_guard lock(m_trailMutex);
    const int count = m_trail.Count();
    // Only the last entry is compared, so repeats are skipped only when consecutive.
    if (count > 0 && m_trail.GetValueAt(count - 1) == full) {
        return;
    }
    // The name is seconds and URL: 7 seconds after the start gives "007|" followed by the URL.
    m_trail.Add(kFormat(u"%03d|%s", static_cast<int>(seconds), full), full, server.user,
                server.password);
}

KPROPS CHistory::TrailCopy() const {
    const std::lock_guard lock(m_trailMutex);
    KPROPS copy(100, 10);
    copy.SetConfidential(true);
    copy.Merge(&m_trail);
    return copy;
}

// The seconds are the text before the first "|": "012|x" gives 12, and text that is not a number
// gives 0.
int CHistory::TrailSeconds(const QString& name) {
    return name.section(u'|', 0, 0).toInt();
}

QString CHistory::GetURLTrailHTML(const CPreferences& prefs) const {
    const KPROPS trail = TrailCopy();
    QString html;
    // Listed newest first, numbered by position, so the newest entry carries the highest number.
    for (int i = trail.Count() - 1; i >= 0; --i) {
        const std::time_t when =
            static_cast<std::time_t>(m_trailStart + TrailSeconds(trail.GetNameAt(i)));
        // Escaped whole, "&" too: a URL holding "&lt" must not read as "<".
        const QString url = trail.GetValueAt(i).toHtmlEscaped();
        html += QStringLiteral("<small>") + FormatTime(prefs, when) + QStringLiteral("</small>");
        const QString link = QStringLiteral("<a href= \"") + url +
                             QStringLiteral("\" target=\"_blank\"><small>") + url +
                             QStringLiteral("</small>") + QStringLiteral("</a><br>");
        html += kFormat(u"<small>[%03d]</small> %s\n\r\n", i + 1, link);
    }
    return html;
}
