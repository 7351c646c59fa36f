#pragma once

// Keeps windows whole on the screen they open on. A window placed from saved
// settings, or sized for a larger screen, could otherwise reach past it: at
// a scale factor of 2, the 960x768 that a 1280x1024 screen kept is 1920x1536
// pixels, and the buttons at its bottom are out of reach.

#include <QRect>
#include <QSize>

class QWidget;

// The rectangle shrunk where it is larger than `area` and moved inside it.
QRect FitRectInto(const QRect& rect, const QRect& area);

// The available area (the screen less its panels and docks) of the screen
// that holds the centre of `rect`, else of the primary screen; an empty
// rectangle without a screen.
QRect AvailableAreaAround(const QRect& rect);

// Gives the window the geometry, fitted to the available area of its screen.
void SetGeometryOnScreen(QWidget& window, const QRect& geometry);

// Gives the window the size, at most that of the available area of its
// screen; the desktop places it.
void ResizeWithinScreen(QWidget& window, QSize size);
