/*
 * Tests free text helpers from ktext and ktime: splitting delimited lists, parsing name/value
 * query strings, percent and plus decoding, copying, trimming, lower-casing and list searches.
 * They also cover case-insensitive comparison checked against Qt, elision, list membership, ranged
 * random numbers, duration and timestamp formatting, and reading leading numbers. Most cases are
 * table-driven, with the input and expected result side by side. The number parsing tests run on a
 * started framework.
 */
#include "framework/ktext.h"
#include "framework/ktime.h"

#include "framework/startedframework.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

// maximum caps the number of elements, and the last allowed element keeps the rest of the text.
// trim strips whitespace around each element.
struct SplitCase {
    const char* name;
    QString text;
    QString delimiter;
    int maximum;
    bool trim;
    QStringList expected;
};

void PrintTo(const SplitCase& splitCase, std::ostream* out) {
    *out << splitCase.name;
}

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsIntoElements) {
    const SplitCase& c = GetParam();
    QStringList elements;
    // A one-character delimiter goes to the character splitter and a longer one to the string
    // splitter. Both must return the same count as the list they fill.
    const int count = c.delimiter.size() == 1
                          ? kParseDelimedList(c.text, elements, c.maximum, c.delimiter[0], c.trim)
                          : kParseDelimedListStr(c.text, elements, c.maximum, c.delimiter, c.trim);
    EXPECT_EQ(count, c.expected.size());
    EXPECT_EQ(elements, c.expected);
}

// With trim, the trailing CR LF is removed along with the spaces. A maximum of 3 leaves "c,d"
// whole in the last element. A trailing delimiter adds an empty last element, but empty text gives
// no elements at all.
INSTANTIATE_TEST_SUITE_P(
    Lists, SplitTable,
    ::testing::Values(
        SplitCase{
            "trimmed", u" a , b b ,c \r\n"_qs, u","_qs, 10, true, {u"a"_qs, u"b b"_qs, u"c"_qs}},
        SplitCase{"untrimmed", u" a , b "_qs, u","_qs, 10, false, {u" a "_qs, u" b "_qs}},
        SplitCase{"restInLast", u"a,b,c,d"_qs, u","_qs, 3, false, {u"a"_qs, u"b"_qs, u"c,d"_qs}},
        SplitCase{"trailingDelimiter", u"a,b,"_qs, u","_qs, 5, false, {u"a"_qs, u"b"_qs, u""_qs}},
        SplitCase{"empty", u""_qs, u","_qs, 5, true, {}},
        SplitCase{"single", u"abc"_qs, u","_qs, 5, true, {u"abc"_qs}},
        SplitCase{
            "textDelimiter", u"a::b:c::d"_qs, u"::"_qs, 5, false, {u"a"_qs, u"b:c"_qs, u"d"_qs}},
        SplitCase{"textDelimiterRest", u"a, b, c"_qs, u", "_qs, 2, true, {u"a"_qs, u"b, c"_qs}}));

// '+' decodes to a space and %21 decodes to "!". "Flag" without '=' gives an empty value, and a
// name lookup with the wrong case returns empty. A maximum of 2 stops after "Note". Parsing empty
// text returns 0 and leaves the vector empty, dropping the pairs from the earlier call.
TEST(NameValuePairs, DecodesPairsAndKeepsTheText) {
    const QString query = u"Name=router+1&Note=hi+there%21&Flag&Empty="_qs;
    std::vector<KNVP> pairs;
    ASSERT_EQ(kParseNameValuePairs(query, pairs, 50, u'&', u'='), 4);
    EXPECT_EQ(kGetNVPValue(u"Name", pairs), u"router 1"_qs);
    EXPECT_EQ(kGetNVPValue(u"Note", pairs), u"hi there!"_qs);
    EXPECT_EQ(pairs[2].name, u"Flag"_qs);
    EXPECT_EQ(pairs[2].value, u""_qs);
    EXPECT_EQ(kGetNVPValue(u"name", pairs), u""_qs);

    ASSERT_EQ(kParseNameValuePairs(query, pairs, 2, u'&', u'='), 2);
    EXPECT_EQ(pairs[1].name, u"Note"_qs);
    EXPECT_EQ(kParseNameValuePairs(u"", pairs, 2, u'&', u'='), 0);
    EXPECT_TRUE(pairs.empty());
}

struct DecodeCase {
    QString input;
    QString expected;
};

// %XX decodes only with two hex digits, in either case, and %00 stays as text. In "%%41" the first
// '%' is not followed by two hex digits, so it stays and the following %41 becomes "A".
TEST(WebDecoding, EscapesAreDecodedOnlyWhenWellFormed) {
    const DecodeCase cases[] = {
        {u"%41%62"_qs, u"Ab"_qs},     {u"%4a%4A"_qs, u"JJ"_qs}, {u"a%00b"_qs, u"a%00b"_qs},
        {u"%zz%4g"_qs, u"%zz%4g"_qs}, {u"100%"_qs, u"100%"_qs}, {u"%4"_qs, u"%4"_qs},
        {u"%%41"_qs, u"%A"_qs},       {u"%20x"_qs, u" x"_qs},
    };
    for (const DecodeCase& c : cases) {
        QString text = c.input;
        EXPECT_EQ(webgoop(text), c.expected) << c.input.toStdString();
    }
    QString plus = u"a+b\\+c++"_qs;
    // Each '+' becomes a space, but a backslash before '+' yields a literal '+' and the backslash
    // is dropped.
    EXPECT_EQ(plus2space(plus), u"a b +c  "_qs);
}

// kstrncpy copies at most n-1 units: 4 gives "abc", 1 gives an empty string, and 0 leaves the
// target untouched. With true, kTrimRight also drops the trailing ":)". kstrlwr lowers only ASCII,
// so "Ä" stays. kStripChars with a limit of 3 yields "ab". kInList matches with case, and a null
// view is not found even in a list holding an empty string.
TEST(TextUtilities, CopyTrimAndLists) {
    QString target = u"keep"_qs;
    EXPECT_EQ(kstrncpy(target, u"abcdef", 0), u"keep"_qs);
    EXPECT_EQ(kstrncpy(target, u"abcdef", 1), u""_qs);
    EXPECT_EQ(kstrncpy(target, u"abcdef", 4), u"abc"_qs);
    EXPECT_EQ(kstrncpy(target, u"ab", 10), u"ab"_qs);

    QString trimmed = u"value \t\r\n"_qs;
    EXPECT_EQ(kTrimRight(trimmed), u"value"_qs);
    QString punctuated = u"name:) \n"_qs;
    EXPECT_EQ(kTrimRight(punctuated, true), u"name"_qs);
    QString blank = u" \t"_qs;
    EXPECT_EQ(kTrimRight(blank), u""_qs);

    QString mixed = u"ÄBc-Z"_qs;
    EXPECT_EQ(kstrlwr(mixed), u"Äbc-z"_qs);
    EXPECT_EQ(kSkipWhitespace(u"\t\r\n x "), u"x "_qs);
    EXPECT_EQ(kStripChars(u"a-b_c-d", u"-_", 0), u"abcd"_qs);
    EXPECT_EQ(kStripChars(u"a-b_c-d", u"-_", 3), u"ab"_qs);
    EXPECT_EQ(kCountChar(u"a,b,,c", u','), 3);
    EXPECT_EQ(kInList(u"b", {u"a"_qs, u"b"_qs}), 1);
    EXPECT_EQ(kInList(u"B", {u"a"_qs, u"b"_qs}), 0);
    EXPECT_EQ(kInList(QStringView(), {u""_qs}), 0);
}

// The comparison a sort of many rows makes must order every pair as Qt's
// own case-insensitive comparison does, outside ASCII too.
TEST(TextUtilities, CaseInsensitiveComparisonOrdersAsQtDoes) {
    // A character outside the basic plane, stored as two UTF-16 units. It tests that the
    // comparison handles surrogate pairs as Qt does.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // '[' (91) and '_' (95) lie between 'Z' (90) and 'a' (97), so folding to the wrong case would
    // order them differently from Qt.
    const QString texts[] = {u""_qs,
                             u"a"_qs,
                             u"A"_qs,
                             u"node-10.example.net"_qs,
                             u"NODE-9.example.net"_qs,
                             u"node-9.Example.NET"_qs,
                             u"Node"_qs,
                             u"[bracket"_qs,
                             u"_under"_qs,
                             u"\u00c9t\u00e9"_qs,
                             u"\u00e9T\u00c9"_qs,
                             u"etc"_qs,
                             u"\u212a"_qs,  // KELVIN SIGN folds to k
                             u"k"_qs,
                             u"l"_qs,
                             u"ab"_qs + pair,
                             u"AB"_qs + pair + u"c"_qs,
                             u"ab\uffff"_qs};
    // Only the sign of a comparison matters, so Qt's result is reduced to -1, 0 or 1 before it is
    // compared.
    const auto sign = [](int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); };
    for (const QString& first : texts) {
        for (const QString& second : texts) {
            // Every ordered pair is checked, including each text against itself, so the comparison
            // must also return 0 for equal texts.
            EXPECT_EQ(kCompareIgnoringCase(first, second),
                      sign(QStringView(first).compare(second, Qt::CaseInsensitive)))
                << first.toStdString() << " against " << second.toStdString();
        }
    }
}

// The limit counts UTF-16 units and includes the ellipsis. "abcdefg" with limit 6 keeps 5 units
// and adds "…". With limit 5 there is room for 4 units: "abc" plus a high surrogate would split
// the pair, so the cut falls back to "abc". "ab" plus the pair fits exactly, so it is kept whole.
TEST(TextUtilities, ElidedTextsKeepTheirStartAndEndInAnEllipsis) {
    const QString pair = QString::fromUtf16(u"\U0001F600");  // one character, two units
    struct Case {
        QString text;
        qsizetype limit;
        QString expected;
    };
    const Case cases[] = {
        {u"abcdef"_qs, 6, u"abcdef"_qs},
        {u"abcdefg"_qs, 6, u"abcde…"_qs},
        {u""_qs, 2, u""_qs},
        {u"abc"_qs + pair + u"def"_qs, 5, u"abc…"_qs},
        {u"ab"_qs + pair + u"def"_qs, 5, u"ab"_qs + pair + u"…"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kElided(c.text, c.limit), c.expected) << c.text.toStdString();
    }
}

// An item must match a whole element, so "b" is not in "ab,bc". An empty item matches the empty
// element between ",,", but an empty list has nothing that matches "x".
TEST(TextUtilities, DelimitedListMembership) {
    struct Case {
        QString item;
        QString list;
        int expected;
    };
    const Case cases[] = {
        {u"a"_qs, u"a"_qs, 1},     {u"a"_qs, u"a,b"_qs, 1},   {u"b"_qs, u"a,b,c"_qs, 1},
        {u"c"_qs, u"a,b,c"_qs, 1}, {u"b"_qs, u"ab,bc"_qs, 0}, {u""_qs, u"a,,b"_qs, 1},
        {u"x"_qs, u""_qs, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kInDelimitedList(c.item, c.list, u','), c.expected)
            << c.item.toStdString() << " in " << c.list.toStdString();
    }
}

// Draws enough numbers that a value of the range never drawn, or a part of
// a wide range never reached, points at the generator, not at chance.
TEST(TextUtilities, RandomCoversItsRangeAndNoMore) {
    // The table shows the range of kRandom: low up to high minus one (-2 and 3 give -2 to 2). A
    // high of 0 reaches INT_MAX, and a high below low that is not 0 always returns low.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        int low;
        int high;
        long long first;  // the range drawn from, both ends included
        long long last;
        bool everyValue;  // each value of the range comes up
    } cases[] = {
        {7, 7, 7, 7, true},
        {9, 3, 9, 9, true},
        {-2, 3, -2, 2, true},
        {5, 0, 5, kMax, false},
        {-3, 0, -3, kMax, false},
        {kMin, kMax, kMin, kMax - 1, false},
        {0, kMax, 0, kMax - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kRandom(" << c.low << ", " << c.high << ")");
        std::set<long long> drawn;
        // 400 draws make a missing value among five, or a whole half of a wide range never drawn,
        // practically impossible by chance.
        for (int i = 0; i < 400; ++i) {
            drawn.insert(kRandom(c.low, c.high));
        }
        EXPECT_GE(*drawn.begin(), c.first);
        EXPECT_LE(*drawn.rbegin(), c.last);
        if (c.everyValue) {
            // Every value must come up: -2 to 2 means a set of 5.
            EXPECT_EQ(drawn.size(), static_cast<size_t>(c.last - c.first + 1));
        } else {
            // Both halves of the range come up.
            const long long middle = c.first + (c.last - c.first) / 2;
            EXPECT_LT(*drawn.begin(), middle);
            EXPECT_GT(*drawn.rbegin(), middle);
        }
    }
}

// Zero parts are left out, units take "s" when plural, and 0 seconds has its own text. For
// example, 3725 splits into 1 hr, 2 mins and 5 secs.
TEST(Durations, FormatsHoursMinutesAndSeconds) {
    const std::pair<long long, QString> cases[] = {
        {0, u"less than a second"_qs},
        {1, u"1 sec"_qs},
        {60, u"1 min"_qs},
        {61, u"1 min, 1 sec"_qs},
        {7200, u"2 hrs"_qs},
        {3725, u"1 hr, 2 mins, 5 secs"_qs},
        {7322, u"2 hrs, 2 mins, 2 secs"_qs},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(kFormatDuration(seconds), expected) << seconds;
    }
}

// A target size of 21 gives the 19-character local time text. A size of 20 or less gives "ERROR"
// cut to fit, so a size of 3 gives two characters. Time 0 still gives 19 characters.
TEST(Timestamps, LocalTimeOrErrorForSmallTargets) {
    const std::time_t when = 1700000000;
    EXPECT_EQ(kFormTimestamp(21, when),
              QDateTime::fromSecsSinceEpoch(when).toString(u"yyyy-MM-dd HH:mm:ss"_qs));
    EXPECT_EQ(kFormTimestamp(20, when), u"ERROR"_qs);
    EXPECT_EQ(kFormTimestamp(3, when), u"ER"_qs);
    EXPECT_EQ(kFormTimestamp(21, 0).size(), 19);
}

using Numbers = StartedFrameworkTest;

// katoh accepts leading whitespace and a sign directly followed by ASCII digits, and stops at the
// first non-digit. It returns 0 when no number starts the text, and saturates at the long long
// limits. katof reads a leading real number, including an exponent, a bare fraction or a trailing
// point.
TEST_F(Numbers, LeadingNumbersOrZero) {
    const std::pair<QString, long long> integers[] = {
        {u"42abc"_qs, 42},
        {u"  -7"_qs, -7},
        {u"+5"_qs, 5},
        {u""_qs, 0},
        {u"x1"_qs, 0},
        {u"9223372036854775807"_qs, 9223372036854775807LL},
        {u"99999999999999999999"_qs, 9223372036854775807LL},
        {u"-99999999999999999999"_qs, -9223372036854775807LL - 1},
        {u"\n\t 12"_qs, 12},
        {u"\u0661\u0662"_qs, 0},  // only ASCII digits count
        {u"- 3"_qs, 0},
    };
    for (const auto& [text, expected] : integers) {
        EXPECT_EQ(katoh(text), expected) << text.toStdString();
    }
    const std::pair<QString, double> reals[] = {
        {u"3.5e2x"_qs, 350.0}, {u" -.25"_qs, -0.25}, {u"7."_qs, 7.0},
        {u"abc"_qs, 0.0},      {u""_qs, 0.0},
    };
    for (const auto& [text, expected] : reals) {
        EXPECT_DOUBLE_EQ(katof(text), expected) << text.toStdString();
    }
}

}  // namespace
