/*
 * Lets a horizontal toolbar ask for a granted band width wider than its items; a changed width
 * requests a new layout.
 */
#include "frame/bandbar.h"

void CBandBar::SetBandWidth(int width) {
    if (width != m_bandWidth) {
        m_bandWidth = width;
        updateGeometry();
    }
}

int CBandBar::ContentWidth() const {
    return QToolBar::sizeHint().width();
}

QSize CBandBar::sizeHint() const {
    QSize size = QToolBar::sizeHint();
    if (orientation() == Qt::Horizontal && m_bandWidth > size.width()) {
        size.setWidth(m_bandWidth);
    }
    return size;
}
