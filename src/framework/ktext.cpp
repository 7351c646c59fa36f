/*
 * Implements the framework's text helpers over QString and QStringView: C-style copying and
 * trimming, splitting at a character or at a text delimiter, decoding query texts into name/value
 * pairs, and reading integers, reals and random numbers. kParseDelimedList and
 * kParseDelimedListStr share one splitter. kParseNameValuePairs runs plus2space and then webgoop
 * on each name and value it cuts out. Several helpers write debug lines through kDebugLog when
 * kDebugLevel(0) is above 1 or 2.
 */
#include "framework/ktext.h"

#include "framework/kcrash.h"
#include "framework/klog.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// A pair's debug line shows its value whole when it has up to 30 units and no line feed; otherwise
// it shows at most the first 20.
constexpr qsizetype kClippedValueLength = 20;
constexpr qsizetype kLongValueLength = 30;

// Right trimming drops NUL units too, but leading skipping stops at one, so a NUL that starts an
// element stays in it.
bool isBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}
bool isSkippedLeading(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool isTrailingSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QStringView trimmedRight(QStringView text) {
    while (!text.isEmpty() && isBlankOrControl(text.back())) {
        text.chop(1);
    }
    return text;
}

QStringView skipLeading(QStringView text) {
    while (!text.isEmpty() && isSkippedLeading(text.front())) {
        text = text.mid(1);
    }
    return text;
}

// Splits into at most maximum elements, with i counting the element being cut. Traced with ',' and
// trim on "a, b ,c": first "a"; then " b " loses its leading blank on the next pass and its
// trailing one after the cut, giving "b"; then "c"; and 3 is returned. With maximum 2, the second
// pass finds a delimiter at i == maximum and keeps "b ,c" whole.
int splitList(QStringView text, QStringList& elements, int maximum, QStringView delimiter,
              bool trim, bool delimiterIsText) {
    elements.clear();
    if (text.isEmpty() || maximum < 1 || delimiter.isEmpty()) {
        return 0;
    }
    // The whole text loses its trailing blanks once, so the last element needs no right trim of
    // its own.
    QStringView rest = trim ? trimmedRight(text) : text;
    for (int i = 1;; ++i) {
        if (trim) {
            rest = skipLeading(rest);
        }
        if (delimiterIsText && kDebugLevel(0) > 2) {
            kDebugLog(u"  looking for '%s' in '%s'...", delimiter, rest);
        }
        const qsizetype found = rest.indexOf(delimiter);
        if (found < 0) {
            elements.append(rest.toString());
            return i;
        }
        if (delimiterIsText && kDebugLevel(0) > 2) {
            kDebugLog(u"  found it");
        }
        if (i == maximum) {
            if (kDebugLevel(0) > 1) {
                if (delimiterIsText) {
                    kDebugLog(
                        u"kParseDelimedList: ran out of room at '%s': num elements (on '%s') "
                        u"exceeded %d",
                        rest, delimiter, maximum);
                } else {
                    kDebugLog(
                        u"kParseDelimedList: ran out of room at '%s': num elements (on '%c') "
                        u"exceeded %d",
                        rest, delimiter.front(), maximum);
                }
            }
            elements.append(rest.toString());
            return maximum;
        }
        QStringView element = rest.left(found);
        rest = rest.mid(found + delimiter.size());
        // A delimiter at the very end leaves rest empty, and the next pass appends an empty last
        // element, so "a," gives 2 elements.
        if (trim && !rest.isEmpty()) {
            element = trimmedRight(element);
        }
        elements.append(element.toString());
    }
}

}  // namespace

QString& kstrncpy(QString& target, QStringView source, qsizetype size) {
    if (kDebugLevel(0) > 2) {
        kDebugLog(u"kstrncpy (0x%08lx, '%s', %u)...", static_cast<const void*>(&target), source,
                  static_cast<long long>(size));
    }
    // A zero or negative size leaves the target as it was; a size beyond the source's length
    // copies it whole.
    if (size > 0) {
        target = source.left(size - 1).toString();
    }
    return target;
}

QString& kstrlwr(QString& text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + 32);
        }
    }
    return text;
}

QStringView kSkipWhitespace(QStringView text) {
    while (!text.isEmpty() && isTrailingSpace(text.front())) {
        text = text.mid(1);
    }
    return text;
}

QString& kTrimRight(QString& text, bool alsoNonAlphanumerics) {
    qsizetype length = text.size();
    // Counts back first and cuts once. With alsoNonAlphanumerics, "abc!! " becomes "abc", and
    // Unicode letters and digits count as letters and digits.
    while (length > 0 && (alsoNonAlphanumerics ? !text[length - 1].isLetterOrNumber()
                                               : isTrailingSpace(text[length - 1]))) {
        --length;
    }
    text.truncate(length);
    return text;
}

QString& kReplaceChar(QString& text, QChar oldChar, QChar newChar) {
    text.replace(oldChar, newChar);
    return text;
}

QString kElided(QStringView text, qsizetype limit) {
    if (text.size() <= limit) {
        return text.toString();
    }
    qsizetype kept = limit - 1;
    // With limit 5, "abcdefg" keeps four characters and gives "abcd…". When the fourth is the
    // first half of a surrogate pair, only three are kept, so the result is one shorter than
    // limit.
    if (kept > 0 && text[kept - 1].isHighSurrogate()) {
        --kept;
    }
    return text.left(kept).toString() + QChar(u'\u2026');
}

int kCountChar(QStringView text, QChar c) {
    return static_cast<int>(text.count(c));
}

QString kStripChars(QStringView source, QStringView characters, qsizetype size) {
    QString target;
    // A null set gives an empty result, while an empty set that is not null copies the source.
    if (characters.isNull()) {
        return target;
    }
    for (QChar c : source) {
        // size limits the characters kept, not those read: "a-b-c-d" stripped of "-" with size 3
        // gives "ab".
        if (size != 0 && target.size() >= size - 1) {
            break;
        }
        if (!characters.contains(c)) {
            target.append(c);
        }
    }
    return target;
}

int kInList(QStringView text, const QStringList& list) {
    // QStringList::contains compares with case here, so "Yes" does not match "yes".
    return !text.isNull() && list.contains(text) ? 1 : 0;
}

int kInDelimitedList(QStringView item, QStringView list, QChar delimiter) {
    if (item.isNull() || list.isNull()) {
        return 0;
    }
    // Wraps the item in delimiters to test the four places a whole element can stand: the list
    // itself, its start, its middle and its end. With "," and item "b", "a,b,c" matches through
    // ",b,", while "a,bc" matches none of them.
    const QString inner = delimiter + item.toString() + delimiter;
    const QStringView innerView(inner);
    const bool found = list == item || list.startsWith(innerView.mid(1)) ||
                       list.contains(innerView) || list.endsWith(innerView.chopped(1));
    return found ? 1 : 0;
}

int kParseDelimedList(QStringView text, QStringList& elements, int maximum, QChar delimiter,
                      bool trim) {
    return splitList(text, elements, maximum, QStringView(&delimiter, 1), trim, false);
}

int kParseDelimedListStr(QStringView text, QStringList& elements, int maximum,
                         QStringView delimiter, bool trim) {
    return splitList(text, elements, maximum, delimiter, trim, true);
}

int kParseNameValuePairs(QStringView text, std::vector<KNVP>& pairs, int maximum,
                         QChar pairSeparator, QChar nameValueSeparator) {
    pairs.clear();
    QStringView rest = text;
    // Pieces past maximum are dropped without a warning. A separator at the very end adds no empty
    // pair, since rest is then empty.
    while (!rest.isEmpty() && static_cast<int>(pairs.size()) < maximum) {
        const qsizetype end = rest.indexOf(pairSeparator);
        const QStringView piece = end < 0 ? rest : rest.left(end);
        // Only the first name/value separator splits, so "a=b=c" gives name "a" and value "b=c". A
        // piece without one becomes a name with an empty value.
        const qsizetype split = piece.indexOf(nameValueSeparator);
        KNVP pair;
        if (split < 0) {
            if (pairs.empty()) {
                kWarnFirstPairWithoutSeparator(piece);
            }
            pair.name = piece.toString();
        } else {
            pair.name = piece.left(split).toString();
            pair.value = piece.mid(split + 1).toString();
        }
        // plus2space runs first, so a plus that webgoop decodes from an escape stays a plus.
        webgoop(plus2space(pair.name));
        webgoop(plus2space(pair.value));
        if (kDebugLevel(0) > 2) {
            kLogNameValuePair(static_cast<int>(pairs.size()), pair, kLongValueLength,
                              kClippedValueLength);
        }
        pairs.push_back(std::move(pair));
        if (end < 0) {
            break;
        }
        rest = rest.mid(end + 1);
    }
    return static_cast<int>(pairs.size());
}

void kWarnFirstPairWithoutSeparator(QStringView piece) {
    kWarningLog(u"kParseNameValuePairs(): formatting problem:");
    kWarningLog(u"--> could not find an equal sign (=) after first token (%s).", piece);
    kWarningLog(u"--> string is either malformed or kParseNameValuePairs() was already run on it.");
}

void kLogNameValuePair(int number, const KNVP& pair, qsizetype longLength, qsizetype shownLength) {
    const qsizetype lineFeed = pair.value.indexOf(u'\n');
    if (lineFeed < 0 && pair.value.size() <= longLength) {
        kDebugLog(u"  NVP[%02d]: name=%-20s value='%s'", number, pair.name, pair.value);
        return;
    }
    const qsizetype shown = lineFeed >= 0 ? std::min(lineFeed, shownLength) : shownLength;
    kDebugLog(u"  NVP[%02d]: name=%-20s value='%s...' [clipped]", number, pair.name,
              pair.value.left(shown));
}

QString kGetNVPValue(QStringView name, std::span<const KNVP> pairs) {
    for (const KNVP& pair : pairs) {
        if (pair.name == name) {
            return pair.value;
        }
    }
    return {};
}

// A backslash before a plus becomes the blank instead: "a\+b" gives "a +b", while "a+b" gives "a
// b".
QString& plus2space(QString& text) {
    int converted = 0;
    int skipped = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'+') {
            continue;
        }
        if (i > 0 && text[i - 1] == u'\\') {
            text[i - 1] = u' ';
            ++skipped;
        } else {
            text[i] = u' ';
            ++converted;
        }
    }
    if ((converted > 0 || skipped > 0) && kDebugLevel(0) > 2) {
        kDebugLog(u"plus2space: %d converted, %d skipped (b/c they were '\\' escaped)", converted,
                  skipped);
    }
    return text;
}

QString& webgoop(QString& text) {
    int decoded = 0;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The test needs both digits inside the text, so a "%" in either of the last two places is
        // copied as it is.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            const int code = high * 16 + low;
            if (high >= 0 && low >= 0 && code != 0) {
                // Each escape gives one character of its code, and the decoded character is not
                // scanned again, so it never starts a second escape.
                result.append(QChar(code));
                i += 2;
                ++decoded;
                continue;
            }
        }
        result.append(text[i]);
    }
    text = result;
    if (decoded > 0 && kDebugLevel(0) > 2) {
        kDebugLog(u"webgoop: %d web escape sequences converted", decoded);
    }
    return text;
}

long long kLeadingInteger(QStringView text) {
    qsizetype i = 0;
    // Skips the C isspace set: blank, tab, line feed, vertical tab, form feed and carriage return.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Checks before multiplying, so the product never overflows. The magnitude of
        // "-9223372036854775808" does not fit, so that text saturates to the minimum, which is its
        // own value.
        if (magnitude > (kMax - digit) / 10) {
            return negative ? std::numeric_limits<long long>::min() : kMax;
        }
        magnitude = magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}

// Case folding is the same as ASCII's lower case up to the first unit
// outside ASCII, whose rest Qt compares: a surrogate pair starts there at
// the earliest.
int kCompareIgnoringCase(QStringView first, QStringView second) {
    const qsizetype common = std::min(first.size(), second.size());
    for (qsizetype at = 0; at < common; ++at) {
        const char16_t one = first.utf16()[at];
        const char16_t other = second.utf16()[at];
        if (one >= 0x80 || other >= 0x80) {
            const int rest = first.sliced(at).compare(second.sliced(at), Qt::CaseInsensitive);
            return rest < 0 ? -1 : (rest > 0 ? 1 : 0);
        }
        const char16_t foldedOne = kFoldAscii(one);
        const char16_t foldedOther = kFoldAscii(other);
        if (foldedOne != foldedOther) {
            return foldedOne < foldedOther ? -1 : 1;
        }
    }
    // With all common units equal, the shorter text comes first: "ab" sorts before "AbC".
    return first.size() < second.size() ? -1 : (first.size() > second.size() ? 1 : 0);
}

long long katoh(QStringView text) {
    kRequireInit(u"katoh");
    return kLeadingInteger(text);
}

double katof(QStringView text) {
    // Static, so the pattern is compiled once. An exponent counts only when it has digits: "1e5x"
    // gives 100000, "1ex" gives 1 and ".5" gives 0.5.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.capturedView(1).toDouble() : 0.0;
}

int kRandom(int low, int high) {
    // A high of 0 is tested before low, so kRandom(5, 0) draws from 5 up to INT_MAX inclusive,
    // through an end one past INT_MAX. kRandom(1, 7) gives 1 to 6.
    if (high != 0 && high <= low) {
        return low;
    }
    // In 64 bits: the width of a range of ints need not fit in an int.
    const qint64 end = high == 0 ? qint64{std::numeric_limits<int>::max()} + 1 : high;
    return static_cast<int>(QRandomGenerator::global()->bounded(qint64{low}, end));
}

int HexDigitValue(QChar digit) {
    const char16_t code = digit.unicode();
    if (code >= u'0' && code <= u'9') {
        return code - u'0';
    }
    if (code >= u'a' && code <= u'f') {
        return code - u'a' + 10;
    }
    if (code >= u'A' && code <= u'F') {
        return code - u'A' + 10;
    }
    return -1;
}
