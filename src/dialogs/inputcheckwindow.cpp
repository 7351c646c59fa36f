/*
 * A fixed-size white dialog that watches all application input through an event filter and
 * destroys itself on the first key press, or on a left, right or middle mouse press. Presses on
 * the window or its children close it only when KeepsPress declines them, and the KeepsPress here
 * declines every press. The filter is installed in the constructor and removed on close,
 * destruction or DestroyWindow. m_destroying makes the closing path run once and stops the filter
 * acting after closing starts; the widget is freed by WA_DeleteOnClose or deleteLater.
 */
#include "dialogs/inputcheckwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

CInputCheckWindow::CInputCheckWindow(const QString& caption, QSize clientSize, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    qApp->installEventFilter(this);
}

CInputCheckWindow::~CInputCheckWindow() {
    qApp->removeEventFilter(this);
}

void CInputCheckWindow::DestroyWindow() {
    if (m_destroying) {
        return;
    }
    m_destroying = true;
    qApp->removeEventFilter(this);
    hide();
    // deleteLater rather than delete: this runs inside eventFilter while Qt is still delivering
    // the event.
    deleteLater();
}

void CInputCheckWindow::closeEvent(QCloseEvent* event) {
    m_destroying = true;
    qApp->removeEventFilter(this);
    QWidget::closeEvent(event);
}

bool CInputCheckWindow::KeepsPress(const QWidget*, QPoint) const {
    return false;
}

void CInputCheckWindow::showCentred(QWidget* parent) {
    const QRect area =
        parent != nullptr ? parent->window()->frameGeometry() : screen()->availableGeometry();
    // For an area of 1000 by 800 at the origin and a 300 by 200 window, the centres are (499,399)
    // and (149,99), so the window moves to (350,300).
    move(area.center() - rect().center());
    show();
    raise();
    activateWindow();
}

bool CInputCheckWindow::closesOn(QObject* watched, QEvent* event) const {
    // Every object's events pass here, the web engine's items' too while
    // they are half made, which no call may reach yet: only a key or a
    // button pressed asks what the object is.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick && type != QEvent::NonClientAreaMouseButtonPress) {
        return false;
    }
    // Widgets get the input after their native window; the widget decides.
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr) {
        return false;
    }
    if (type == QEvent::KeyPress) {
        // Any key press on any widget closes the window, wherever focus is.
        return true;
    }
    const auto* press = static_cast<const QMouseEvent*>(event);
    const Qt::MouseButton button = press->button();
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) {
        return false;
    }
    const bool ours = target == this || isAncestorOf(target);
    // A press outside this window always closes it; inside, the press point is mapped into this
    // window's coordinates for KeepsPress to judge.
    return !ours || !KeepsPress(target, target->mapTo(this, press->position().toPoint()));
}

bool CInputCheckWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_destroying || !closesOn(watched, event)) {
        return false;
    }
    DestroyWindow();
    // Returning true swallows the closing press or key, so it does not reach its target.
    return true;
}
