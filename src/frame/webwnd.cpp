/*
 * Fills the widget with a CWebPane that starts blank, and shows each page title as the window
 * title while the widget is a top-level window.
 */
#include "frame/webwnd.h"

#include "frame/webpage.h"
#include "frame/webprofile.h"

#include <QVBoxLayout>

CWebWnd::CWebWnd(QWidget* parent) : QWidget(parent), m_browser(new CWebPane(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(m_browser, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (isWindow()) {
            setWindowTitle(title);
        }
    });
    m_browser->Open(QUrl(QStringLiteral("about:blank")));
}

void CWebWnd::Navigate(const QString& url) {
    // The request cookies are copied in first, so the page loads with the program's session.
    CopySessionCookiesToBrowsers();
    m_browser->Open(QUrl(url, QUrl::TolerantMode));
}
