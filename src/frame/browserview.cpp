/*
 * Drives an embedded web view whose navigations worker threads and the UI thread can both start
 * and wait on. Each navigation records one pending URL under a mutex. Load finishes, refused
 * program links, scripts that start no page, popup targets and Stop end it, waking workers through
 * a condition variable and the UI thread's nested loop through pendingEnded. Calls made on a
 * worker are handed to the UI thread through the UI bridge. A set DirtyBit in the page's form
 * needs the user's consent before navigating, and progress steps translate marked texts, register
 * the page's server process and set the cursor.
 */
#include "frame/browserview.h"

#include "frame/browsersite.h"
#include "frame/webprofile.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "net/wireservices.h"
#include "resources/strings.h"
#include "settings/langpack.h"
#include "ui/popupmessages.h"
#include "ui/stringtriple.h"
#include "ui/uibridge.h"
#include "ui/uimessage.h"
#include "ui/uiservices.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

#include <chrono>

namespace {

// URLs longer than this with a query and no post data are sent as a form POST instead.
constexpr qsizetype kLongUrl = 2000;
// The step at which waits check again whether the pending navigation has ended.
constexpr int kWaitStepMs = 500;
// Caps a MISMATCH log line: the pending URL is cut to 10000 - 5 - prefix length characters plus
// "...", so the whole line stays under the limit.
constexpr qsizetype kMismatchLineLimit = 10000;

const QString kBigForm = QStringLiteral("BigForm");

// The low 32 bits of the thread id, used as the tag in the navigation log lines.
unsigned long threadTag() {
    return static_cast<unsigned long>(reinterpret_cast<quintptr>(QThread::currentThreadId()) &
                                      0xffffffffu);
}

bool isScriptUrl(const QString& url) {
    return url.startsWith(u"javascript:", Qt::CaseInsensitive);
}

void logLook() {
    kDebugLog(u"[0x%08lx]    LOOK: %s\n", threadTag(), QStringLiteral("I am here!"));
}

}  // namespace

// The engine draws into a widget of its own that needs a GL surface, and it
// makes that widget once the view has a page. Made after the window is
// shown, it would change the surface of a window already mapped, which is
// torn down and mapped again: a flicker at every start. So the view opens
// its blank page now, before any window shows it.
CBrowserView::CBrowserView(QWidget* parent) : CWebPane(parent) {
    // Only the start of a load is forwarded here; its end arrives through loadFinished.
    connect(WebPage(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& loading) {
                if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    onLoadStarted(loading.url());
                }
            });
    connect(this, &QWebEngineView::loadFinished, this, &CBrowserView::onLoadFinished);
    // Engine progress is a percentage, so the maximum passed on is 100.
    connect(this, &QWebEngineView::loadProgress, this,
            [this](int progress) { onProgress(progress, 100); });
    connect(WebPage(), &CWebPage::navigationRefused, this, [this](const QUrl&) {
        // A program link never completes as a page.
        const QString pending = pendingUrl();
        if (pending.startsWith(u"curl:", Qt::CaseInsensitive) ||
            pending.startsWith(u"app:", Qt::CaseInsensitive)) {
            // Without this, a waiter on a curl: or app: link would wait until the site goes down
            // or the browser row is hidden.
            EndPendingNavigation(pending);
        }
    });
    Open(QUrl(QStringLiteral("about:blank")));
}

CBrowserView::~CBrowserView() {
    // Releasing the busy hold keeps BeginBusy and EndBusy paired. Clearing the pending URL and
    // notifying lets a worker blocked in WaitWhileBusy return.
    holdBusy(false);
    // A worker waiting for this view's page is let go.
    std::lock_guard lock(m_pendingMutex);
    m_pendingUrl.clear();
    m_pendingChanged.notify_all();
}

// Without UI services every caller counts as the UI thread.
bool CBrowserView::onWorker() const {
    return HaveUiServices() && !UiServices().Bridge().onUiThread();
}

bool CBrowserView::browserRowShown() const {
    if (!onWorker()) {
        return BrowserSite().IsBrowserRowShown();
    }
    qintptr shown = 0;
    // On a worker the site is asked on the UI thread through the bridge, with the answer carried
    // back as 1 or 0.
    UiServices().Bridge().Call([] { return BrowserSite().IsBrowserRowShown() ? 1 : 0; }, &shown);
    return shown != 0;
}

QString CBrowserView::pendingUrl() const {
    std::lock_guard lock(m_pendingMutex);
    return m_pendingUrl;
}

// ---- navigation ----

void CBrowserView::Navigate2(const QString& url, int flags, const QString& targetFrame,
                             const QString& headers, const QByteArray& postData) {
    // False means the user chose to keep editing: no navigation starts and nothing becomes
    // pending.
    if (!CheckDirtyBit()) {
        return;
    }
    WireServices().RecordUrlTrail(url);
    BeginPendingNavigation(url);
    CNavigateArgs args{url, flags, targetFrame, headers, postData};
    const qsizetype query = url.indexOf(u'?');
    if (url.size() > kLongUrl && postData.isEmpty() && query >= 2) {
        // Too long for a request line: the query goes as a form body.
        args.headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
        args.postData = url.mid(query + 1).toUtf8();
        args.url = url.left(query);
    }
    if (onWorker()) {
        // args lives on this stack frame, so the UI side must be done with it before Navigate2
        // returns.
        UiServices().Bridge().Send(UiMessage::Navigate2, reinterpret_cast<quintptr>(&args));
    } else {
        Navigate(args);
    }
}

// Unlike Navigate2, a long URL is sent as given; the caller supplies any body.
void CBrowserView::Navigate2Post(const QString& url, int flags, const QByteArray& postData,
                                 const QString& targetFrame, const QString& headers) {
    if (!CheckDirtyBit()) {
        return;
    }
    WireServices().RecordUrlTrail(url);
    BeginPendingNavigation(url);
    CNavigateArgs args{url, flags, targetFrame, headers, postData};
    if (onWorker()) {
        UiServices().Bridge().Send(UiMessage::NavigatePost, reinterpret_cast<quintptr>(&args));
    } else {
        Navigate(args);
    }
}

void CBrowserView::NavigateAndWait(const QString& url, int flags, const QString& targetFrame) {
    // The URL passed to WaitWhileBusy is only logged; the wait lasts while any navigation is
    // pending.
    Navigate2(url, flags, targetFrame);
    WaitWhileBusy(url);
}

void CBrowserView::Navigate(const CNavigateArgs& args) {
    kDebugLog(u"CBrowserView::Navigate(%s) with %d bytes of post data\n", args.url,
              static_cast<int>(args.postData.size()));
    if (isScriptUrl(args.url)) {
        // "javascript:" is 11 characters; the rest is percent-decoded and run in the page instead
        // of being loaded.
        runPageScript(QUrl::fromPercentEncoding(args.url.mid(11).toUtf8()));
        return;
    }
    CopySessionCookiesToBrowsers();
    // The URL goes to the engine as written; it is never re-encoded here.
    QWebEngineHttpRequest request(QUrl(args.url, QUrl::TolerantMode));
    // Headers come as "Name: value" lines separated by CRLF; a line with no colon, or one starting
    // with it, is skipped.
    for (const QString& line : args.headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0) {
            request.setHeader(line.left(colon).trimmed().toUtf8(),
                              line.mid(colon + 1).trimmed().toUtf8());
        }
    }
    // Any post data turns the request into a POST.
    if (!args.postData.isEmpty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(args.postData);
    }
    if (!args.targetFrame.isEmpty()) {
        // A named target is a new window; this pane loads nothing.
        CPopupBrowser::Open()->Pane().Open(request);
        // The popup does the loading, so this pane's pending navigation ends at once.
        EndPendingNavigation(args.url);
        return;
    }
    Open(request);
}

void CBrowserView::runPageScript(const QString& code) {
    const QString url = pendingUrl();
    // onLoadStarted sets this flag again, so the callbacks can tell whether the script started a
    // page.
    m_loadStartedSinceScript = false;
    const ScriptHandle self(this);
    // The callback ends the wait only if the view still exists, no load started meanwhile and the
    // pending URL is still this one. A script naming the form ends it only when the page has no
    // such form, since an existing form's submit is left to end it through the load.
    page()->runJavaScript(code, [self, url, code](const QVariant&) {
        if (!self || self->m_loadStartedSinceScript || self->pendingUrl() != url) {
            return;
        }
        // Only a submit of the page's form starts a page; a script that
        // starts none must not hold a waiting script for ever.
        if (!code.contains(kBigForm)) {
            self->EndPendingNavigation(url);
            return;
        }
        self->page()->runJavaScript(
            QStringLiteral("document.forms[%1] != null").arg(JavaScriptString(kBigForm)),
            [self, url](const QVariant& hasForm) {
                if (self && !hasForm.toBool() && !self->m_loadStartedSinceScript &&
                    self->pendingUrl() == url) {
                    self->EndPendingNavigation(url);
                }
            });
    });
}

void CBrowserView::Stop() {
    // Clears loading and the busy hold, and ends whatever navigation is pending without naming a
    // URL.
    StopLoading();
    m_loading = false;
    holdBusy(false);
    EndPendingNavigation();
}

void CBrowserView::onLoadStarted(const QUrl& url) {
    m_loading = true;
    // The page's processes belong to the server it was loaded for, even
    // once another is selected or that one is gone.
    m_pageServer = BrowserSite().PageServer();
    m_loadStartedSinceScript = true;
    // An empty page is nothing the user waits for: it shows no busy cursor,
    // not even while a box that start-up shows waits for an answer.
    holdBusy(!IsBlankUrl(url.toString()));
}

void CBrowserView::onLoadFinished(bool ok) {
    m_loading = false;
    holdBusy(false);
    onProgress(-1, 100);
    const QString completed = url().toString();
    if (!ok) {
        kDebugLog(u"CBrowserView: the page did not load: %s\n", completed);
    }
    // A failed page ends the wait as a completed one does; a page stopped
    // for one waiting to open does not.
    if (!HasWaitingPage()) {
        // When the engine reports no URL, the pending one is ended by name.
        EndPendingNavigation(completed.isEmpty() ? pendingUrl() : completed);
    }
}

void CBrowserView::holdBusy(bool hold) {
    // m_holdsBusy keeps at most one BeginBusy outstanding per view, so repeated holds or releases
    // do not unbalance the count.
    if (hold == m_holdsBusy || !HaveUiServices()) {
        return;
    }
    m_holdsBusy = hold;
    if (hold) {
        UiServices().BeginBusy();
    } else {
        UiServices().EndBusy();
    }
}

// ---- the pending navigation ----

void CBrowserView::BeginPendingNavigation(const QString& url) {
    // Before start-up, after shutdown or for a blank page nothing becomes pending. A new URL
    // replaces one still pending, which is logged as TRUMPED.
    if (!BrowserSite().IsUp() || IsBlankUrl(url)) {
        return;
    }
    if (isScriptUrl(url)) {
        logLook();
    }
    std::lock_guard lock(m_pendingMutex);
    if (!m_pendingUrl.isEmpty()) {
        if (isScriptUrl(m_pendingUrl)) {
            logLook();
        }
        kDebugLog(u"[0x%08lx] TRUMPED: %s\n", threadTag(), m_pendingUrl);
    }
    m_pendingUrl = url;
}

void CBrowserView::EndPendingNavigation(const QString& url) {
    // An empty url ends whatever is pending. A named one that differs from a pending non-script
    // URL is logged as a MISMATCH but still clears it.
    if (!BrowserSite().IsUp() || IsBlankUrl(url)) {
        return;
    }
    {
        std::lock_guard lock(m_pendingMutex);
        if (!url.isEmpty()) {
            if (!m_pendingUrl.isEmpty() && m_pendingUrl != url && !isScriptUrl(m_pendingUrl)) {
                const QString prefix = kFormat(u"[0x%08lx] MISMATCH: ", threadTag());
                QString shown = m_pendingUrl;
                if (prefix.size() + shown.size() > kMismatchLineLimit) {
                    shown =
                        shown.left(kMismatchLineLimit - 5 - prefix.size()) + QStringLiteral("...");
                }
                kDebugLog(u"%s%s\n", prefix, shown);
            }
            kDebugLog(u"[0x%08lx]    DONE: %s\n", threadTag(), url);
        } else if (!m_pendingUrl.isEmpty()) {
            kDebugLog(u"[0x%08lx]  ??done: %s\n", threadTag(), m_pendingUrl);
        }
        m_pendingUrl.clear();
        m_pendingChanged.notify_all();
    }
    // Emitted after the lock is released, so connected slots can read the pending URL.
    Q_EMIT pendingEnded();
}

bool CBrowserView::IsBusy(const QString& url) const {
    if (!BrowserSite().IsUp()) {
        return false;
    }
    const QString pending = pendingUrl();
    // An empty url asks whether anything is pending; a given one must equal the pending URL
    // exactly.
    const bool busy = url.isEmpty() ? !pending.isEmpty() : pending == url;
    if (busy) {
        kDebugLog(u"[0x%08lx]    busy: %s\n", threadTag(), pending);
    }
    return busy;
}

int CBrowserView::WaitWhileBusy(const QString& url) {
    // Waiting lasts only while the site is up, the browser row is shown and a navigation is
    // pending.
    const auto waiting = [this, &url] {
        if (!(BrowserSite().IsUp() && browserRowShown() && IsBusy())) {
            return false;
        }
        kDebugLog(u"[0x%08lx] waiting: %s\n", threadTag(), url);
        return true;
    };
    if (onWorker()) {
        // A worker blocks on the condition variable and rechecks at least every 500 ms, returning
        // early once the pending URL is cleared.
        while (waiting()) {
            std::unique_lock lock(m_pendingMutex);
            m_pendingChanged.wait_for(lock, std::chrono::milliseconds(kWaitStepMs),
                                      [this] { return m_pendingUrl.isEmpty(); });
        }
        return 1;
    }
    // On the UI thread, a nested loop keeps events running; QPointer ends the loop's checks if the
    // view is deleted meanwhile.
    QPointer<CBrowserView> self(this);
    while (self && waiting()) {
        BrowserSite().PumpMessages();
        QEventLoop pause;
        connect(this, &CBrowserView::pendingEnded, &pause, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &pause, &QEventLoop::quit);
        // The loop quits on pendingEnded, on destruction of the view or after 500 ms, whichever
        // comes first.
        QTimer::singleShot(kWaitStepMs, &pause, &QEventLoop::quit);
        // Pumping may already have ended the navigation; then the pause is skipped.
        if (IsBusy()) {
            pause.exec();
        }
    }
    return 1;
}

// ---- the page's form ----

QString CBrowserView::GetFormFieldValue(const QString& field, const QString& form) {
    // A worker hands the request to the UI thread; the UI side writes the answer into result.
    if (onWorker()) {
        CStringTriple request{field, QString(), form};
        QString result;
        UiServices().Bridge().Send(UiMessage::GetFormField, reinterpret_cast<quintptr>(&request),
                                   reinterpret_cast<quintptr>(&result));
        return result;
    }
    // A blank page holds no form: no script needs to ask it.
    if (!BrowserSite().IsUp() || url().isEmpty() || IsBlankUrl(url().toString())) {
        return {};
    }
    const QString script = QStringLiteral(
                               "(function(f, n) { var form = document.forms[f];"
                               " var e = form ? form.elements[n] : null;"
                               " return e && ('value' in e) ? String(e.value) : null; })(%1, %2)")
                               .arg(JavaScriptString(form), JavaScriptString(field));
    QVariant value;
    // The script yields null when the form, the element or its value is missing, so an absent
    // field and an empty one both give an empty string.
    return WebPage()->RunScriptAndWait(script, value) && !value.isNull() ? value.toString()
                                                                         : QString();
}

QString CBrowserView::SetFormFieldValue(const QString& field, const QString& value,
                                        const QString& form) {
    // On the UI thread, the return value is the field's value read back after writing, or empty
    // when the field is missing.
    if (onWorker()) {
        CStringTriple request{field, value, form};
        QString result;
        UiServices().Bridge().Send(UiMessage::SetFormField, reinterpret_cast<quintptr>(&request),
                                   reinterpret_cast<quintptr>(&result));
        return result;
    }
    if (!BrowserSite().IsUp() || url().isEmpty() || IsBlankUrl(url().toString())) {
        return {};
    }
    const QString script =
        QStringLiteral(
            "(function(f, n, v) { var form = document.forms[f];"
            " var e = form ? form.elements[n] : null;"
            " if (!e || !('value' in e)) return null; e.value = v; return String(e.value); })"
            "(%1, %2, %3)")
            .arg(JavaScriptString(form), JavaScriptString(field), JavaScriptString(value));
    QVariant written;
    return WebPage()->RunScriptAndWait(script, written) && !written.isNull() ? written.toString()
                                                                             : QString();
}

// True means navigation may go ahead. Only a page shown in the browser row is checked.
bool CBrowserView::CheckDirtyBit() {
    if (!browserRowShown()) {
        return true;
    }
    kDebugLog(u"| checking DirtyBit on HTML page...\n");
    const QString dirty = GetFormFieldValue(QStringLiteral("DirtyBit"), kBigForm);
    if (dirty.isEmpty()) {
        kDebugLog(u"| no DirtyBit form field on HTML page.\n");
        return true;
    }
    kDebugLog(u"| iDirtyBit (off HTML page) = %d (%s)\n", dirty.toInt(), dirty);
    // Non-numeric text reads as 0 and counts as clean, so "abc" lets navigation proceed while "1"
    // asks.
    if (dirty.toInt() == 0) {
        return true;
    }
    // A real question: "suppressallpopups" must not throw the edits away.
    qintptr answer = kAnswerNone;
    UiServices().Bridge().Call(
        [] {
            return ShowMessageBox(
                BrowserSite().MainWindow(), LoadResourceString(457),
                QStringLiteral(
                    "Your changes have not been saved. Do you want to return and continue "
                    "editing?"),
                kPopupYesNo);
        },
        &answer);
    if (answer == kAnswerYes) {
        return false;
    }
    // Continuing throws the edits away: DirtyBit is reset to "0" and the empty last grid row is
    // dropped on the UI thread.
    SetFormFieldValue(QStringLiteral("DirtyBit"), QStringLiteral("0"), kBigForm);
    if (onWorker()) {
        UiServices().Bridge().Call([] {
            BrowserSite().DropEmptyLastGridRow();
            return 0;
        });
    } else {
        BrowserSite().DropEmptyLastGridRow();
    }
    return true;
}

// ---- page progress ----

void CBrowserView::onProgress(int progress, int maximum) {
    if (BrowserSite().IsLanguagePackActive()) {
        TranslatePage();
    }
    // The pid is read only when the load started for a server.
    if (m_pageServer.System() != nullptr) {
        const ScriptHandle self(this);
        page()->runJavaScript(QStringLiteral("(function(f) { var form = document.forms[f];"
                                             " var e = form ? form.elements['pid'] : null;"
                                             " return e ? String(e.value) : ''; })(%1)")
                                  .arg(JavaScriptString(kBigForm)),
                              [self](const QVariant& value) {
                                  if (self) {
                                      self->registerPid(value.toString());
                                  }
                              });
    }
    // After a finished load the translation index starts again at 0; steps below 1 change no
    // cursor.
    if (progress == -1) {
        m_translationIndex = 0;
    } else if (progress < 1) {
        return;
    }
    const QString cursor =
        progress == -1 || progress == maximum ? QStringLiteral("auto") : QStringLiteral("wait");
    page()->runJavaScript(
        QStringLiteral("(function(c) { var b = document.body;"
                       " if (b && b.style.cursor !== c) b.style.cursor = c; })(%1)")
            .arg(JavaScriptString(cursor)));
}

// The same registration as a progress step, read through GetFormFieldValue, so it also works from
// a worker.
void CBrowserView::RegisterServerPid() {
    if (m_pageServer.System() != nullptr) {
        registerPid(GetFormFieldValue(QStringLiteral("pid"), kBigForm));
    }
}

void CBrowserView::registerPid(const QString& value) {
    // "0" or text that is not a number gives 0 and registers nothing.
    const int pid = value.toInt();
    if (value.isEmpty() || pid == 0) {
        return;
    }
    BrowserSite().AddServerPid(m_pageServer, this, static_cast<quint32>(pid));
    kDebugLog(u"| iServerPidOnHtmlPage = %d (%s)\n", pid, value);
}

void CBrowserView::TranslatePage() {
    const CLangPack* pack = ActiveLangPack();
    if (pack == nullptr) {
        return;
    }
    // The marked elements from the index on: [index, is image, text]; the
    // translations go back as text, never as markup.
    const QString collect = QStringLiteral(
        "(function(from) { var all = document.getElementsByTagName('*'); var found = [];"
        " for (var i = from; i < all.length; ++i) { var e = all[i];"
        "  if (e.getAttribute('tx') !== '1') continue;"
        "  var img = e.tagName.toLowerCase() === 'img';"
        "  found.push([i, img, img ? (e.getAttribute('alt') || '') : e.innerText]); }"
        " return [all.length, found]; })(%1)");
    const ScriptHandle self(this);
    // Translation works in steps: each call scans only elements from m_translationIndex on. Only
    // the texts the pack changed go back, as a JSON array of [index, is image, text], and are
    // written as alt text or textContent.
    page()->runJavaScript(collect.arg(m_translationIndex), [self, pack](const QVariant& result) {
        const QVariantList parts = result.toList();
        if (!self || parts.size() != 2) {
            return;
        }
        // Example: a page of 120 elements sets the index to 120, so the next step scans only
        // elements added after them.
        self->m_translationIndex = parts.at(0).toInt();
        QJsonArray changes;
        for (const QVariant& entry : parts.at(1).toList()) {
            const QVariantList fields = entry.toList();
            if (fields.size() != 3) {
                continue;
            }
            QString text = fields.at(2).toString();
            if (pack->TranslateText(text, 0) != 0) {
                changes.append(QJsonArray{fields.at(0).toInt(), fields.at(1).toBool(), text});
            }
        }
        if (changes.isEmpty()) {
            return;
        }
        const QString apply = QStringLiteral(
            "(function(changes) { var all = document.getElementsByTagName('*');"
            " changes.forEach(function(c) { var e = all[c[0]]; if (!e) return;"
            "  if (c[1]) e.setAttribute('alt', c[2]); else e.textContent = c[2]; }); })(%1)");
        self->page()->runJavaScript(
            apply.arg(QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact))));
    });
}
