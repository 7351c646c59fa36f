#pragma once

// A bar in a band of the main window's rebar. A band's width is kept in the
// saved layout; the rebar grants the bar as much of it as the bar's line has
// room for, and the bar then asks for that width, so the bars after it on
// its line move right as the bands of a rebar do. Without a grant it asks
// for what its items need.

#include <QToolBar>

class CBandBar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;

    // The width the bar asks for; one its items do not fill is no grant.
    void SetBandWidth(int width);
    // What the bar's items need across.
    int ContentWidth() const;

    QSize sizeHint() const override;

private:
    int m_bandWidth = 0;
};
