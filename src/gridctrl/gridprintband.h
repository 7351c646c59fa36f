#pragma once

// The two texts of a printed page's header or footer band: the first at its
// own place (the band's centre, or its left edge), the second at the band's
// right edge. A page as narrow as a grid of one column, or a title as long
// as a sentence, would put them over each other or past the page's edge;
// here they never overlap and stay inside the band. The first text moves
// towards the band's left edge to clear the second, then, where the band is
// two lines tall, takes the upper line to itself; what still has no room
// is elided.

#include <QRectF>
#include <QString>

class QFontMetricsF;

struct PrintBandText {
    QString text;
    // The first text starts at the box's left edge, the second ends at its
    // right edge; both are centred in its height.
    QRectF box;
};

struct PrintBandLayout {
    PrintBandText first;
    PrintBandText second;
};

// `gap`: the least room between the two texts on one line; `lineHeight`:
// the height of a line of the band, which the band's height counts.
PrintBandLayout LayOutPrintBand(const QFontMetricsF& metrics, const QRectF& band,
                                const QString& first, bool firstCentred, const QString& second,
                                qreal gap, qreal lineHeight);
