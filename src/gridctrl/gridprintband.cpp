/*
 * Tries four layouts and keeps the first that fits: the first text alone, both on one line with
 * the first moved left, the two halves of a band two lines tall, or one shared line where both may
 * be elided. Each box starts at the band's left edge plus an offset and is as wide as its text.
 */
#include "gridctrl/gridprintband.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

// The text as it fits `room`: whole, or elided at its end.
QString fitted(const QFontMetricsF& metrics, const QString& text, qreal room) {
    if (metrics.horizontalAdvance(text) <= room) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0.0));
}

}  // namespace

PrintBandLayout LayOutPrintBand(const QFontMetricsF& metrics, const QRectF& band,
                                const QString& first, bool firstCentred, const QString& second,
                                qreal gap, qreal lineHeight) {
    const qreal width = band.width();
    const auto placed = [&](const QString& text, qreal left, qreal top, qreal height) {
        return PrintBandText{
            text, QRectF(band.left() + left, top, metrics.horizontalAdvance(text), height)};
    };
    const auto ownLeft = [&](const QString& text) {
        return firstCentred ? (width - metrics.horizontalAdvance(text)) / 2 : 0.0;
    };
    const auto atRight = [&](const QString& text, qreal top, qreal height) {
        return placed(text, width - metrics.horizontalAdvance(text), top, height);
    };

    if (second.isEmpty()) {
        const QString alone = fitted(metrics, first, width);
        return {placed(alone, ownLeft(alone), band.top(), band.height()), {}};
    }
    const QString right = fitted(metrics, second, width);
    const qreal rightWidth = metrics.horizontalAdvance(right);
    const qreal room = width - rightWidth - gap;
    const qreal firstWidth = metrics.horizontalAdvance(first);
    if (first.isEmpty() || firstWidth <= room) {
        return {
            placed(first, std::min(ownLeft(first), room - firstWidth), band.top(), band.height()),
            atRight(right, band.top(), band.height())};
    }
    if (band.height() >= 2 * lineHeight) {
        const qreal half = band.height() / 2;
        const QString upper = fitted(metrics, first, width);
        return {placed(upper, ownLeft(upper), band.top(), half),
                atRight(right, band.top() + half, half)};
    }
    // One line for both: each keeps up to half of it, and what one needs
    // less goes to the other.
    const qreal share = (width - gap) / 2;
    // Only a first text too long for the room reaches here: with width 210, gap 10 and a first
    // text 300 wide, the second gets up to 100; if it is 60 wide, the first gets 140.
    const QString shared = fitted(metrics, second, std::max(share, width - gap - firstWidth));
    const QString left = fitted(metrics, first, width - gap - metrics.horizontalAdvance(shared));
    return {placed(left, 0, band.top(), band.height()), atRight(shared, band.top(), band.height())};
}
