#include "gridctrl/celltext.h"

#include "gridctrl/griditeminfo.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

bool wraps(unsigned format) {
    return (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
}

int alignmentOf(unsigned format) {
    int alignment = Qt::AlignLeft;
    if ((format & DT_RIGHT) != 0) {
        alignment = Qt::AlignRight;
    } else if ((format & DT_CENTER) != 0) {
        alignment = Qt::AlignHCenter;
    }
    // Vertical placement applies to a single line only, as with the
    // system's text drawing.
    if ((format & DT_SINGLELINE) == 0) {
        return alignment | Qt::AlignTop;
    }
    if ((format & DT_BOTTOM) != 0) {
        return alignment | Qt::AlignBottom;
    }
    return alignment | ((format & DT_VCENTER) != 0 ? Qt::AlignVCenter : Qt::AlignTop);
}

// The characters whose widths add up: Latin-1's printable ones but the soft
// hyphen, which the layout hides.
bool addsUp(char16_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF && c != 0xAD);
}

// "f" before "f", "i" or "l" may be the start of a ligature of three
// letters, or of two that kerns with the letter before it otherwise than
// its first letter does.
bool mayStartLigature(char16_t first, char16_t second) {
    return first == u'f' && (second == u'f' || second == u'i' || second == u'l');
}

constexpr float kNotLearnt = std::numeric_limits<float>::quiet_NaN();
constexpr float kRefused = std::numeric_limits<float>::infinity();

QString singleLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

void DrawCellText(QPainter& painter, const QRect& area, const QString& text, unsigned format,
                  int escapement) {
    if (area.isEmpty() || text.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    QRect box = area;
    if (escapement == 900 || escapement == -900) {
        // Turned text runs along the cell's height.
        if (escapement == 900) {
            painter.translate(area.left(), area.bottom() + 1);
            painter.rotate(-90);
        } else {
            painter.translate(area.right() + 1, area.top());
            painter.rotate(90);
        }
        box = QRect(0, 0, area.height(), area.width());
    }
    const int alignment = alignmentOf(format);
    if (wraps(format)) {
        painter.drawText(box, alignment | Qt::TextWordWrap, text);
    } else {
        QString line = singleLine(text);
        if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0) {
            const Qt::TextElideMode mode =
                (format & DT_PATH_ELLIPSIS) != 0 ? Qt::ElideMiddle : Qt::ElideRight;
            line = painter.fontMetrics().elidedText(line, mode, box.width());
        }
        painter.drawText(box, alignment | Qt::TextSingleLine, line);
    }
    painter.restore();
}

QSize MeasureCellText(const QFontMetrics& metrics, const QString& text, unsigned format) {
    if (!wraps(format)) {
        return {metrics.horizontalAdvance(singleLine(text)), metrics.height()};
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    return metrics
        .boundingRect(QRect(0, 0, widest + 1, 1 << 20), alignmentOf(format) | Qt::TextWordWrap,
                      text)
        .size();
}

int CellLineWidth(const QFontMetricsF& metrics, const QString& text) {
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(singleLine(text))));
}

CCellTextWidths::CCellTextWidths(const QFont& font)
    : m_font(font), m_metrics(font), m_steps(kCharacters * kCharacters, kNotLearnt) {
    m_advances.fill(kNotLearnt);
}

bool CCellTextWidths::Width(QAnyStringView text, unsigned format, qreal& width) {
    if (wraps(format) || text.isEmpty()) {
        return false;
    }
    float sum = 0;
    const bool summed = text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            return sumOf(reinterpret_cast<const uchar*>(view.data()), view.size(), sum);
        } else if constexpr (std::is_same_v<View, QStringView>) {
            return sumOf(view.utf16(), view.size(), sum);
        } else {
            return false;  // never stored so; a layout measures it
        }
    });
    width = sum;
    return summed;
}

// The loop runs for every cell of a long load: a character costs a look-up
// and a test, and only a character or pair met for the first time a
// layout. A character or pair that does not add up is learnt as refused.
template <typename Unit>
bool CCellTextWidths::sumOf(const Unit* text, qsizetype length, float& sum) {
    if (text[0] >= kCharacters) {
        return false;
    }
    auto previous = static_cast<char16_t>(text[0]);
    float step = m_advances[previous];
    if (!(step < kRefused)) {
        step = std::isnan(step) ? learnAdvance(previous) : step;
        if (step == kRefused) {
            return false;
        }
    }
    sum = step;
    for (qsizetype at = 1; at < length; ++at) {
        if (text[at] >= kCharacters) {
            return false;
        }
        const auto c = static_cast<char16_t>(text[at]);
        step = m_steps[stepAt(previous, c)];
        if (!(step < kRefused)) {
            step = std::isnan(step) ? learnStep(previous, c) : step;
            if (step == kRefused) {
                return false;
            }
        }
        sum += step;
        previous = c;
    }
    return true;
}

// Each from a layout of its own, so that its shaping is the one a text's
// layout gives.
float CCellTextWidths::learnAdvance(char16_t c) {
    return m_advances[c] = addsUp(c)
                               ? static_cast<float>(m_metrics.horizontalAdvance(QString(QChar(c))))
                               : kRefused;
}

float CCellTextWidths::learnStep(char16_t previous, char16_t c) {
    float& step = m_steps[stepAt(previous, c)];
    if (!addsUp(c) || mayStartLigature(previous, c)) {
        return step = kRefused;
    }
    const float before =
        std::isnan(m_advances[previous]) ? learnAdvance(previous) : m_advances[previous];
    const QChar pair[] = {QChar(previous), QChar(c)};
    return step = static_cast<float>(m_metrics.horizontalAdvance(QString(pair, 2))) - before;
}
