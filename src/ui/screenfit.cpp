/*
 * Fits rectangles to a screen's available area: the area is found from the screen under the
 * rectangle's centre, and the rectangle is shrunk to the area's size, then clamped to lie inside
 * it.
 */
#include "ui/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect FitRectInto(const QRect& rect, const QRect& area) {
    // With no screen area the rectangle is kept as given.
    if (area.isEmpty()) {
        return rect;
    }
    const QSize size = rect.size().boundedTo(area.size());
    // The upper bound keeps the right edge inside: for an area 0..1279 and width 800, left may
    // reach 1279 - 800 + 1 = 480. Since the size never exceeds the area, this bound is never below
    // area.left(), as std::clamp needs.
    const int left = std::clamp(rect.left(), area.left(), area.right() - size.width() + 1);
    const int top = std::clamp(rect.top(), area.top(), area.bottom() - size.height() + 1);
    return {QPoint(left, top), size};
}

QRect AvailableAreaAround(const QRect& rect) {
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void SetGeometryOnScreen(QWidget& window, const QRect& geometry) {
    window.setGeometry(FitRectInto(geometry, AvailableAreaAround(geometry)));
}

void ResizeWithinScreen(QWidget& window, QSize size) {
    const QScreen* screen = window.screen();
    window.resize(screen != nullptr ? size.boundedTo(screen->availableGeometry().size()) : size);
}
