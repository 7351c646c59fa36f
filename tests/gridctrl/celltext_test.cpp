// A one-line text's width from its characters and their pairs is the width
// its own layout gives, and a text that pairs cannot account for is left to
// a layout, in fonts that kern and join letters.

#include "gridctrl/celltext.h"
#include "gridctrl/griditeminfo.h"

#include <QFontMetricsF>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The fonts every width is checked in: the application default and three DejaVu faces at different
// sizes, one bold and one bold italic, so kerning and ligatures are met in more than one face.
std::vector<QFont> fonts() {
    return {QFont(), QFont(QStringLiteral("DejaVu Serif"), 11),
            QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold),
            QFont(QStringLiteral("DejaVu Serif"), 17, QFont::Bold, true)};
}

// Printable Latin-1, with many an "f" for the ligatures it starts.
QString randomText(QRandomGenerator& random) {
    QString text;
    // bounded(16) yields 0 to 15, so each text has 1 to 16 characters and is never empty.
    const int length = 1 + random.bounded(16);
    for (int at = 0; at < length; ++at) {
        // By default a character is printable ASCII, 0x20 to 0x7E; one time in eight it is from
        // 0xA0 to 0xFF instead, and otherwise one time in ten it is an 'f'.
        int c = 0x20 + random.bounded(0x5F);
        if (random.bounded(8) == 0) {
            c = 0xA0 + random.bounded(0x60);
        } else if (random.bounded(10) == 0) {
            c = 'f';
        }
        text += QChar(c);
    }
    return text;
}

TEST(CellTextWidthsTest, AWidthGivenIsTheLayoutsOwn) {
    const QStringList kerned{u"AVAVAV"_qs,
                             u"To Ya, Tom"_qs,
                             u"L'Tf"_qs,
                             u"V.A. P.J."_qs,
                             u"WAVE"_qs,
                             u"10.1.134.160"_qs,
                             u"caf\u00e9 \u00c0 \u00ff"_qs};
    for (const QFont& font : fonts()) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetricsF metrics(font);
        CCellTextWidths widths(font);
        // A fixed seed gives each font the same texts, so a failing text can be found again.
        QRandomGenerator random(3);
        QStringList texts = kerned;
        for (int n = 0; n < 20000; ++n) {
            texts << randomText(random);
        }
        int given = 0;
        for (const QString& text : texts) {
            qreal width = 0;
            // Only a width that Width returns true for is checked; a false return leaves the text
            // to a layout and is not a failure.
            if (widths.Width(text, kDefaultCellFormat, width)) {
                ++given;
                ASSERT_NEAR(width, metrics.horizontalAdvance(text), 0.01) << text.toStdString();
            }
        }
        // With about 20,007 texts, more than three quarters must be summed, so the pair sums
        // cannot simply refuse most texts.
        EXPECT_GT(given, texts.size() * 3 / 4) << "most texts are summed";
    }
}

TEST(CellTextWidthsTest, ATextPairsCannotAccountForIsLeftToALayout) {
    const struct {
        const char* name;
        QString text;
        unsigned format;
    } cases[] = {
        {"a soft hyphen, hidden but kerned across", u"Y\u00ad,iR2V"_qs, kDefaultCellFormat},
        {"three letters in a ligature", u"office"_qs, kDefaultCellFormat},
        {"a ligature kerned with the letter before", u"Afi8"_qs, kDefaultCellFormat},
        {"fl", u"flow"_qs, kDefaultCellFormat},
        {"a line break", u"two\nlines"_qs, kDefaultCellFormat},
        {"a tab", u"a\tb"_qs, kDefaultCellFormat},
        {"a C1 control", u"a\u0085b"_qs, kDefaultCellFormat},
        {"another script", u"\u6771\u4eac"_qs, kDefaultCellFormat},
        {"a combining mark", u"e\u0301"_qs, kDefaultCellFormat},
        {"a wrapping format", u"plain words"_qs, DT_WORDBREAK},
        {"no text", QString(), kDefaultCellFormat},
    };
    CCellTextWidths widths{QFont()};
    for (const auto& c : cases) {
        qreal width = 0;
        EXPECT_FALSE(widths.Width(c.text, c.format, width)) << c.name;
    }
    qreal width = 0;
    // The same words are summed under the default format, so the refusal of DT_WORDBREAK above
    // comes from the format alone.
    EXPECT_TRUE(widths.Width(u"plain words"_qs, kDefaultCellFormat, width));
    EXPECT_TRUE(widths.Width(u"plain words"_qs, DT_WORDBREAK | DT_SINGLELINE, width))
        << "a single line does not wrap";
}

}  // namespace
