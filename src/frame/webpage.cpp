/*
 * Implements the program's browser page, pane and pop-up window. CWebPage turns "curl:" and "app:"
 * navigations into program actions, answers credential and certificate requests from the browser
 * site's logins, and shows page dialogs as program boxes. It can also run a script and wait for
 * the result. CWebPane lets only one load run at a time: a request made while a load runs is held
 * in m_waiting and the running load is stopped. The held request opens from a queued call once the
 * engine reports that load's end, or at once if the renderer dies.
 */
#include "frame/webpage.h"

#include "frame/browsersite.h"
#include "frame/webprofile.h"
#include "framework/klog.h"
#include "framework/loggableaction.h"
#include "net/wireservices.h"
#include "platform/httpservertrust.h"
#include "ui/popupmessages.h"
#include "ui/screenfit.h"
#include "ui/uiservices.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>

#include <memory>
#include <optional>

bool IsBlankUrl(const QString& url) {
    return url.compare(u"about:blank", Qt::CaseInsensitive) == 0;
}

QString JavaScriptString(const QString& text) {
    // Wrapping the text in a one-element JSON array lets QJsonDocument do the escaping; cutting
    // off the brackets leaves the quoted literal, so a"b becomes "a\"b".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[" + the string + "]"
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

CWebPage::CWebPage(QObject* parent) : QWebEnginePage(&WebProfile(), parent) {
    connect(this, &QWebEnginePage::authenticationRequired, this, &CWebPage::answerAuthentication);
    connect(this, &QWebEnginePage::loadingChanged, this, &CWebPage::onLoadingChanged);
    connect(this, &QWebEnginePage::certificateError, this, &CWebPage::answerCertificateError);
}

bool CWebPage::IsProgramLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"curl" || scheme == u"app";
}

bool CWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"curl") {
        const CBrowserSite& site = BrowserSite();
        if (site.IsUp() && !site.IsPageSubmitGuarded()) {
            // The curl URL is dispatched only while the site is up and no page submit is guarded;
            // in either case the navigation is refused, so the page never leaves.
            WireServices().DispatchCurl(url.toString(QUrl::FullyEncoded));
        } else {
            kDebugLog(u"Browser link not run now: %s\n", LoggableAction(url.toString()));
        }
        Q_EMIT navigationRefused(url);
        return false;
    }
    if (scheme == u"app") {
        if (m_appLinkHandler) {
            // mid(4) drops the "app:" prefix, so "app:open" hands "open" to the handler.
            m_appLinkHandler(url.toString(QUrl::FullyDecoded).mid(4));
        }
        Q_EMIT navigationRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void CWebPage::javaScriptAlert(const QUrl&, const QString& text) {
    if (HaveUiServices()) {
        UiServices().Popups().PopupMessage(text, kPopupInformation);
    }
}

// Without UI services the page gets false, the same answer as Cancel.
bool CWebPage::javaScriptConfirm(const QUrl&, const QString& text) {
    // A page's own question: its Cancel is the page's answer, not an error
    // of the program.
    return HaveUiServices() &&
           UiServices().Popups().PopupMessage(text, kPopupOkCancel) == kAnswerOk;
}

QWebEnginePage* CWebPage::createWindow(WebWindowType) {
    CPopupBrowser* window = CPopupBrowser::Open();
    // The engine loads the new window's content into the returned page, which belongs to the
    // pop-up's pane.
    CWebPage* page = window->Pane().WebPage();
    // A page that names the window's size and place gets it.
    connect(page, &QWebEnginePage::geometryChangeRequested, window,
            [window](const QRect& geometry) { window->setGeometry(geometry); });
    return page;
}

void CWebPage::answerAuthentication(const QUrl& url, QAuthenticator* authenticator) {
    QString user;
    QString password;
    // Credentials go out at most once per load, because m_credentialsGiven is cleared only when a
    // load starts; a server that rejects them and asks again is refused.
    if (!m_credentialsGiven && BrowserSite().CredentialsFor(url, user, password)) {
        m_credentialsGiven = true;
        authenticator->setUser(user);
        authenticator->setPassword(password);
        return;
    }
    // Refused: the browser shows the server's 401 page, never a prompt.
    kDebugLog(u"Browser credentials refused for %s\n", url.toString(QUrl::RemoveUserInfo));
    *authenticator = QAuthenticator();
}

void CWebPage::answerCertificateError(QWebEngineCertificateError error) {
    const QUrl url = error.url();
    // A URL with no explicit port counts as port 443.
    const int port = url.port(443);
    const QList<QSslCertificate> chain = error.certificateChain();
    const HttpPresentedCertificate accepted = HttpAcceptedServerCertificate(url.host(), port);
    // Only the leaf certificate is compared, byte for byte in DER form, with the one the program's
    // requests accepted for this host and port, and only for a server the site is logged in to.
    if (!chain.isEmpty() && !accepted.der.isEmpty() && chain.first().toDer() == accepted.der &&
        BrowserSite().IsLoggedInServer(url)) {
        HttpLogAcceptedCertificate(url.host(), accepted.verification);
        error.acceptCertificate();
        return;
    }
    kWarningLog(u"The certificate of %s:%d is refused: %s", url.host(), port, error.description());
    error.rejectCertificate();
}

void CWebPage::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_credentialsGiven = false;
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // A 401 reported as an HTTP status stops the page and passes the URL to the browser
            // site's OnUnauthorized; any other failure is ignored here.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                info.errorCode() == 401) {
                triggerAction(QWebEnginePage::Stop);
                BrowserSite().OnUnauthorized(info.url());
            }
            break;
        default:
            break;
    }
}

bool CWebPage::RunScriptAndWait(const QString& script, QVariant& result, int timeoutMs) {
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // The answer is held in a shared_ptr and the loop is watched through a QPointer, because the
    // callback can run after a timeout has already returned from this function, when the loop no
    // longer exists.
    auto answer = std::make_shared<std::optional<QVariant>>();
    runJavaScript(script, [waiting, answer](const QVariant& value) {
        *answer = value;
        if (waiting) {
            waiting->quit();
        }
    });
    // The timer, tied to the loop, ends the wait after timeoutMs, and destroying the page ends it
    // too; self then tells that second case apart.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QPointer<CWebPage> self(this);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // If the callback has already run, the loop is skipped.
    if (!answer->has_value()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!self || !answer->has_value()) {
        kDebugLog(u"Browser script gave no answer in time.\n");
        return false;
    }
    result = **answer;
    return true;
}

CWebPane::CWebPane(QWidget* parent) : QWebEngineView(parent), m_page(new CWebPage(this)) {
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &CWebPane::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &CWebPane::onRendererGone);
}

void CWebPane::Open(const QWebEngineHttpRequest& request) {
    // A program link loads nothing: it neither waits nor stops a page.
    if (CWebPage::IsProgramLink(request.url())) {
        // CWebPage's acceptNavigationRequest refuses such a link, so it leaves the running load
        // and any waiting one alone.
        load(request);
        return;
    }
    // A blank page counts as busy from the moment it is asked for, because the engine reports its
    // start late.
    if (!m_blankOnItsWay && !page()->isLoading()) {
        // A page still waiting lost to this one: its opening, queued at the
        // end it waited for, would come after and replace it.
        m_waiting.reset();
        startLoad(request);
        return;
    }
    // A later request replaces any earlier one still waiting, so only the last one asked for
    // opens.
    m_waiting = request;
    if (page()->isLoading()) {
        // The new page replaces the one loading, as it would have; that
        // one's end lets it open.
        stop();
    }
}

void CWebPane::StopLoading() {
    m_waiting.reset();
    // A blank page on its way is let come: it loads at once, and the
    // engine, stopped before it reported the blank's start, never reports
    // it, so that every later page would wait for its end for ever.
    if (!m_blankOnItsWay) {
        stop();
    }
}

void CWebPane::startLoad(const QWebEngineHttpRequest& request) {
    if (IsBlankUrl(request.url().toString())) {
        m_blankOnItsWay = true;
    }
    load(request);
}

void CWebPane::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        return;
    }
    // Any end of a load, whether finished, stopped or failed, frees the pane. The waiting request
    // then goes through Open again from the queue, which starts it, or holds it again if another
    // load has begun.
    m_blankOnItsWay = false;
    if (m_waiting) {
        // After every receiver of this end has seen it.
        QMetaObject::invokeMethod(this, &CWebPane::openWaiting, Qt::QueuedConnection);
    }
}

void CWebPane::openWaiting() {
    if (std::optional<QWebEngineHttpRequest> request = std::exchange(m_waiting, std::nullopt)) {
        Open(*request);
    }
}

// A page whose renderer died reports no end: the waiting page opens now.
void CWebPane::onRendererGone() {
    m_blankOnItsWay = false;
    if (std::optional<QWebEngineHttpRequest> request = std::exchange(m_waiting, std::nullopt)) {
        // No end will be reported, so the waiting request starts directly, without Open's checks.
        startLoad(*request);
    }
}

CPopupBrowser::CPopupBrowser()
    : QWidget(BrowserSite().MainWindow(), Qt::Window), m_pane(new CWebPane(this)) {
    // The window deletes itself when closed and, as a child of the main window, is deleted with it
    // at the latest.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
    connect(m_pane, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_pane->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

CPopupBrowser* CPopupBrowser::Open(const QRect& geometry) {
    auto* window = new CPopupBrowser;
    if (!geometry.isNull()) {
        SetGeometryOnScreen(*window, geometry);
    } else {
        // Without a geometry the window is sized to 800 by 600 within the screen.
        ResizeWithinScreen(*window, QSize(800, 600));
    }
    window->show();
    return window;
}
