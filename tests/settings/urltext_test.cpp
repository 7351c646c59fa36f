/*
 * Tests the URL text helpers. IsURL checks a fixed list of schemes. Four escapers differ in what
 * they leave alone: EscapeURLChars for whole URLs, EscapeQueryValue for one query value,
 * PercentEncodeOnly for a caller-given set plus "%", and EscapeHashMarks for "#" only.
 * EncodeForURL and DecodeFromURL appear again as form-encoding contrasts. Each test is a table of
 * input and exact expected text.
 */
#include "settings/urltext.h"
#include "settings/urlcoding.h"

#include <gtest/gtest.h>

namespace {

// Shared table row; both members point at string literals and are converted with fromUtf16 at use.
struct UrlTextCase {
    const char16_t* input;
    const char16_t* expected;
};

TEST(UrlText, IsURLAcceptsOnlyTheKnownSchemesWithCase) {
    const struct {
        const char16_t* text;
        bool url;
    } cases[] = {
        {u"http://host/x", true},  {u"https://host", true},   {u"ftp://host/f", true},
        {u"file:///tmp/a", true},  {u"telnet://h", true},     {u"javascript:void(0)", true},
        {u"about:blank", true},    {u"about:blank2", false},  {u"HTTP://host", false},
        {u"/cmi/Services", false}, {u"grid:http://h", false}, {u"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsURL(QString::fromUtf16(c.text)), c.url)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(UrlText, EscapeURLCharsEscapesUnsafeCharactersAndLoneCommas) {
    // EscapeURLChars passes non-ASCII and control characters such as tab and newline through
    // unescaped. For commas the rows show this: a comma is kept when the comma-separated piece
    // after it holds an "@" ("a,b,c@d" keeps only the second comma, and ",x@y" keeps its comma);
    // any other comma becomes "%2C", including a trailing one.
    const UrlTextCase cases[] = {
        {u"a b", u"a%20b"},
        {u"\"#%&+<>", u"%22%23%25%26%2B%3C%3E"},
        {u"[\\]^`{|}~", u"%5B%5C%5D%5E%60%7B%7C%7D%7E"},
        {u"x,y", u"x%2Cy"},
        // A comma before a user@host entry stays; the one after the last "@" goes.
        {u"a,b@c,d", u"a,b@c%2Cd"},
        {u"a,b,c@d", u"a%2Cb,c@d"},
        {u"plain/path?q=1", u"plain/path?q=1"},
        {u"é", u"é"},
        {u"a,b,c", u"a%2Cb%2Cc"},
        {u",x@y", u",x@y"},
        {u"x,", u"x%2C"},
        {u"tab\tline\n", u"tab\tline\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeURLChars(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
    }
}

// A query value keeps list separators and paths; what would end or change
// the value, and anything the URL cannot hold as it is, is escaped.
TEST(UrlText, EscapeQueryValueEscapesWhatChangesAQuery) {
    const UrlTextCase cases[] = {
        {u"a@b,c@d", u"a@b,c@d"},
        {u"x#y&z+1%", u"x%23y%26z%2B1%25"},
        {u"two words", u"two%20words"},
        {u"tab\tline\r\n", u"tab%09line%0D%0A"},
        {u"\x7F", u"%7F"},
        {u"é\u00A0中", u"%C3%A9%C2%A0%E4%B8%AD"},
        {u"/var/log/a=b?c;d:e", u"/var/log/a=b?c;d:e"},
        {u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
         u"abcdefghijklmnopqrstuvwxyz{|}~",
         u"%20!\"%23$%25%26'()*%2B,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
         u"abcdefghijklmnopqrstuvwxyz{|}~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeQueryValue(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.input).toStdString();
    }
}

TEST(UrlText, PercentEncodeOnlyEscapesTheCharactersGivenAndPercent) {
    const struct {
        const char16_t* input;
        const char* escaped;
        const char16_t* expected;
    } cases[] = {
        {u"a b=c&d", " =", u"a%20b%3Dc&d"},
        {u"~x~", "~", u"%7Ex%7E"},
        {u"100% sure", "", u"100%25 sure"},
        {u"é\t\x7F<", "", u"é\t\x7F<"},
        {u"", " ", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncodeOnly(QString::fromUtf16(c.input), c.escaped),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.input).toStdString();
    }
}

TEST(UrlText, EscapeHashMarksEscapesEveryHash) {
    EXPECT_EQ(EscapeHashMarks(QStringLiteral("a#b##")), QStringLiteral("a%23b%23%23"));
}

// Form encoding copies printable ASCII only; a byte below 0x20 is escaped.
TEST(UrlText, EncodeForURLCopiesOnlyPrintableAscii) {
    const UrlTextCase cases[] = {
        {u"a b&c", u"a+b%26c"}, {u"\x1F", u"%1F"},      {u"\x7F", u"%7F"},
        {u"é", u"%C3%A9"},      {u"=?@", u"%3D%3F%40"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeForURL(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
    }
}

// Only "%" with two hex digits is a byte; anything else keeps the "%".
TEST(UrlText, DecodeFromURLDecodesOnlyPercentWithTwoHexDigits) {
    const UrlTextCase cases[] = {
        {u"a+b%26c", u"a b&c"}, {u"%C3%A9", u"é"}, {u"100%", u"100%"},
        {u"%zz1", u"%zz1"},     {u"%4", u"%4"},    {u"%4g", u"%4g"},
        {u"50%+", u"50% "},     {u"%ff", u"%ff"},  // not UTF-8: unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeFromURL(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.input).toStdString();
    }
}

}  // namespace
