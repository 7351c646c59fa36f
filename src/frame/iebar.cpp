/*
 * Hosts web pages in floating bars. An IEBar puts a CWebPane inside a sizing control bar, and
 * IEBar_Manager creates, tracks and deletes the bars it launches. Launch builds each bar as a
 * separate window whose size comes from the preferences, loads the page, and only then marks the
 * bar as launched. From then on, its resizes are written back to those preferences. Closing or
 * hiding a managed bar passes it to Remove, which keeps the bar alive until the next removal or
 * until the manager is destroyed.
 */
#include "frame/iebar.h"

#include "frame/webpage.h"
#include "frame/webprofile.h"
#include "net/wireservices.h"
#include "settings/preferences.h"
#include "ui/screenfit.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Every managed bar shares these two keys, so the latest resize of any launched bar sets the size
// the next Launch opens with.
const QString kWidthKey = QStringLiteral("IEBar_cx");
const QString kHeightKey = QStringLiteral("IEBar_cy");

}  // namespace

IEBar::IEBar(const QString& title, QWidget* parent, int controlId)
    : CSizingControlBarG(title, parent, controlId), m_browser(new CWebPane(this)) {
    SetMinimumSizeOf(Placement::Horizontal, QSize(40, 40));
    SetMinimumSizeOf(Placement::Floating, QSize(80, 80));
    SetStoredSize(Placement::Horizontal, QSize(80, 80));
    setWidget(m_browser);
    m_browser->Open(QUrl(QStringLiteral("about:blank")));
}

IEBar::IEBar(const QString& title, QWidget* parent, int controlId, IEBar_Manager* manager,
             QSize floatingSize)
    : IEBar(title, parent, controlId) {
    m_manager = manager;
    SetStoredSize(Placement::Floating, floatingSize);
}

int IEBar::Navigate(const QString& url) {
    WireServices().RecordUrlTrail(url);
    Open(url);
    return 1;
}

void IEBar::Open(const QString& url) {
    CopySessionCookiesToBrowsers();
    m_browser->Open(QUrl(url, QUrl::TolerantMode));
}

void IEBar::resizeEvent(QResizeEvent* event) {
    CSizingControlBarG::resizeEvent(event);
    if (m_manager == nullptr) {
        // The wizard bar floats at the size it has now, its whole width.
        SetStoredSize(Placement::Floating, size());
    } else if (m_launched) {
        // Only a launched managed bar writes here. Resizes that Launch causes before SetLaunched
        // are not stored.
        m_manager->Prefs().SetInt(kWidthKey, event->size().width());
        m_manager->Prefs().SetInt(kHeightKey, event->size().height());
    }
}

void IEBar::closeEvent(QCloseEvent* event) {
    CSizingControlBarG::closeEvent(event);
    if (m_manager != nullptr && event->isAccepted()) {
        hide();
        m_manager->Remove(this);
    }
}

IEBar_Manager::IEBar_Manager(QMainWindow& mainWindow, CPreferences& prefs)
    : m_mainWindow(mainWindow), m_prefs(prefs) {}

IEBar_Manager::~IEBar_Manager() {
    for (IEBar* bar : m_bars) {
        delete bar;
    }
    // The bar kept by the last Remove is no longer in m_bars, so it needs its own delete.
    delete m_removedLast;
}

int IEBar_Manager::Launch(const QString& url, const QRect& rect, const QString& title) {
    // The counter only grows, so each bar gets a new control id: the first launch uses
    // kWizardBarId + 1 and the second kWizardBarId + 2, even after earlier bars are gone.
    ++m_launchedCount;
    const QSize size(m_prefs.GetInt(kWidthKey, rect.width()),
                     m_prefs.GetInt(kHeightKey, rect.height()));
    auto* bar = new IEBar(title, &m_mainWindow, kWizardBarId + m_launchedCount, this, size);
    m_bars.push_back(bar);
    bar->setAllowedAreas(Qt::NoDockWidgetArea);
    bar->setFloating(true);
    // An ordinary window of the desktop, not a tool window of the main one.
    bar->setWindowFlags(Qt::Window);
    bar->setWindowTitle(title);
    bar->setWindowIcon(m_mainWindow.windowIcon());
    SetGeometryOnScreen(*bar, QRect(rect.topLeft(), size));
    bar->Navigate(url);
    bar->show();
    // This is set after show and placement, so the resizes that those steps cause leave the stored
    // size as it was.
    bar->SetLaunched();
    return 1;
}

void IEBar_Manager::Remove(IEBar* bar) {
    // The bar removed before may still be handling its own close: it goes
    // only now.
    delete m_removedLast;
    m_removedLast = nullptr;
    // A bar not in the list is neither erased nor kept. m_removedLast then stays null, although
    // the bar removed before it has already been deleted.
    const auto found = std::find(m_bars.begin(), m_bars.end(), bar);
    if (found != m_bars.end()) {
        m_bars.erase(found);
        m_removedLast = bar;
    }
}

int IEBar_Manager::HideFirstVisible() {
    const auto visible = std::find_if(m_bars.begin(), m_bars.end(),
                                      [](const IEBar* bar) { return bar->isVisible(); });
    if (visible == m_bars.end()) {
        return 0;
    }
    IEBar* bar = *visible;
    bar->hide();
    Remove(bar);
    return 1;
}
