#pragma once

// Cell text the way the system's DrawText flags ask for it: the stored
// format bits become Qt alignment, elision and wrapping here, when the text
// is drawn or measured, so the cells keep their formats as stored values.

#include <QAnyStringView>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QPainter;

// Draws `text` in `area` (clipped to it) with the current pen and font;
// `escapement` 900 or -900 turns it a quarter left or right.
void DrawCellText(QPainter& painter, const QRect& area, const QString& text, unsigned format,
                  int escapement);

// The text's extent: one line unless the format wraps, then the widest line
// broken into a box that wide.
QSize MeasureCellText(const QFontMetrics& metrics, const QString& text, unsigned format);

// The whole pixels `text` takes drawn on one line with `metrics`, whose
// glyphs may advance by fractions of a pixel: a box this wide draws the text
// without eliding it.
int CellLineWidth(const QFontMetricsF& metrics, const QString& text);

// The widths of one-line cell texts in one font, each without a text layout
// of its own: a text of Latin-1 letters, digits and signs is as wide as its
// characters' advances and the adjustment of each neighbouring pair (its
// kerning), each learnt once from a layout. A layout costs some
// microseconds, the sum some nanoseconds. A text that pairs cannot account
// for is left to a layout: another script, a control or invisible
// character, a wrapping format, or a letter that may join the next two in
// a ligature.
class CCellTextWidths {
public:
    explicit CCellTextWidths(const QFont& font);

    const QFont& Font() const { return m_font; }
    // The width of `text` drawn with `format`, in fractions of a pixel, as
    // the text's layout gives it; false when the text needs a layout.
    bool Width(QAnyStringView text, unsigned format, qreal& width);

private:
    static constexpr char16_t kCharacters = 256;

    static size_t stepAt(char16_t previous, char16_t c) {
        return size_t{previous} * kCharacters + c;
    }
    template <typename Unit>
    bool sumOf(const Unit* text, qsizetype length, float& sum);
    float learnAdvance(char16_t c);
    float learnStep(char16_t previous, char16_t c);

    QFont m_font;
    QFontMetricsF m_metrics;
    // Not a number: not learnt yet; infinite: needs a layout. A step is
    // what a character adds after the one before it: its advance and the
    // pair's adjustment.
    std::array<float, kCharacters> m_advances;
    std::vector<float> m_steps;
};
