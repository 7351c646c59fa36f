/*
 * Checks that XmlDecimal64 reads an optionally signed decimal after leading whitespace and stops
 * at the first non-digit. It yields 0 when there are no digits or the value passes 64 bits, and
 * XmlDecimal does the same past int.
 */
#include "tree/xmlnumbers.h"

#include <QString>

#include <gtest/gtest.h>

TEST(XmlNumbersTest, LeadingDecimalOrZero) {
    const struct {
        const char16_t* text;
        qint64 value;
    } cases[] = {
        {u"", 0},          {u"  ", 0},       {u"-", 0},          {u"+", 0},
        {u"abc", 0},       {u"x12", 0},      {u"12", 12},        {u" 12abc", 12},
        {u"+7", 7},        {u"-5", -5},      {u"\t30 s", 30},    {u"0", 0},
        {u"4294967296", 4294967296},         {u"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlDecimal64(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    }
    // What does not fit an int is no number there.
    EXPECT_EQ(XmlDecimal(u"4294967296"), 0);
    // The int minimum itself still fits and keeps its sign.
    EXPECT_EQ(XmlDecimal(u"-2147483648"), -2147483648LL);
}
