/*
 * Turns a grid cell's raw text into what the grid shows and sorts by. FormatCell normalises line
 * breaks and translates the text, then chooses alignment, colours, image and display text from the
 * column's tokens. It also records a typed CellValue, which MakeCellValueWord packs into the
 * item's lParam, and CompareCells reads those words back for CompareCellValues. A bulk sort
 * instead builds one CellSortKey per cell with MakeCellSortKey, keeping the key texts in a shared
 * CellSortTexts. It then calls PackCellSortHeads once all keys are made, and orders the keys with
 * CompareCellSortKeys.
 */
#include "grid/cellformatter.h"

#include "framework/kformat.h"
#include "framework/ktext.h"
#include "grid/mygrid.h"
#include "gridctrl/gridcellbase.h"
#include "gridctrl/gridctrl.h"
#include "gridctrl/gridtext.h"
#include "server/mysystemsite.h"
#include "settings/datetimeformat.h"
#include "settings/langpack.h"
#include "settings/preferences.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

namespace {

// What a time before 1970 shows instead: the date formatters never see one.
constexpr qint64 kNegativeTimeShown = 2082690000;
// Sort value of a Double or DataHours cell whose text is no number. A compare goes by the first
// cell's kind, so when that cell is a number, this puts the non-number after any number below 2 to
// the power 60.
constexpr double kRealNonNumber = 1152921504606846976.0;  // 2 to the power 60
// The same for a Number column: a large positive integer, compared as such when the first cell
// holds a number.
constexpr qint64 kIntegerNonNumber = 0x0FFFFFFFFFFFFFFFLL;
// A shown time may have up to 128 characters; the buffer gives four bytes to each in the local
// 8-bit encoding, plus the terminator.
constexpr int kTimeTextLimit = 128;

const CPreferences& formatterPrefs() {
    // Defaults for when the site has no preferences; static, because a reference to it is
    // returned.
    static const CPreferences defaults;
    const CPreferences* prefs = MySystemSite().Preferences();
    return prefs != nullptr ? *prefs : defaults;
}

bool isNonNumber(QStringView value, bool parsedZero) {
    // Only a zero parse marks a non-number, and then only when the text does not start with "-" or
    // a digit: "abc" and "" qualify, "0" and "-x" do not.
    return parsedZero && (value.isEmpty() || (value.front() != u'-' && !value.front().isDigit()));
}

QString twoDigits(qint64 number) {
    // Pads one-digit numbers only: 7 gives "07", while 123 stays "123".
    return kFormat(u"%s%u", number < 10 ? QStringLiteral("0") : QString(),
                   static_cast<unsigned>(number));
}

// strftime of a broken-down time with the user's pattern; empty when the
// text would not fit or the pattern is empty.
QString formatTimePattern(const QString& pattern, const std::tm& fields) {
    if (pattern.isEmpty()) {
        return {};
    }
    char buffer[kTimeTextLimit * 4 + 1] = {};
    const QByteArray format = pattern.toLocal8Bit();
    // strftime returns 0 when the text does not fit, and also for a pattern that writes nothing,
    // so both give an empty text.
    const size_t length = std::strftime(buffer, sizeof buffer, format.constData(), &fields);
    const QString text = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
    return text.size() <= kTimeTextLimit ? text : QString();
}

std::tm utcFields(std::time_t moment) {
    std::tm fields{};
    gmtime_r(&moment, &fields);
    return fields;
}

std::tm localFields(std::time_t moment) {
    std::tm fields{};
    localtime_r(&moment, &fields);
    return fields;
}

qint64 clockSortValue(const std::tm& fields) {
    // Tenths of a second since midnight: 13:05:07 gives (13·3600 + 5·60 + 7)·10 = 471070.
    return (fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec) * 10;
}

// Whether the text holds a line feed or a "<", in one pass over its units
// that needs no branch for each: asked of every cell of a load.
bool mayBreakLines(QStringView text) {
    const char16_t* units = text.utf16();
    bool found = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        found |= (units[at] == u'\n') | (units[at] == u'<');
    }
    return found;
}

// True when the text holds a line break afterwards.
bool normaliseLineBreaks(QString& text) {
    // The branch-free scan rules out most cells. A "<" alone still needs the exact tests, since it
    // may begin no "<br>".
    if (!mayBreakLines(text) || (!text.contains(u'\n') && !text.contains(u"<br>"))) {
        return false;
    }
    // Pairs are replaced first so that each becomes one break, then lone line feeds, then every
    // "<br>", old or new, becomes "\r\n": "a\n\rb<br>c" gives "a\r\nb\r\nc". A lone "\r" and an
    // upper-case "<BR>" stay as they are.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("<br>"));
    text.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
    return true;
}

// "[TIME]": the UTC fields of the moment read as local ones, a year on.
void formatClockTime(QStringView raw, const CellFormatStyle& style, GridItemInfo& item,
                     CellValue& value) {
    const qsizetype dot = raw.indexOf(u'.');
    // Only the whole seconds before a "." are read.
    std::tm fields = utcFields(static_cast<std::time_t>(katoh(dot < 0 ? raw : raw.left(dot))));
    fields.tm_year += 1;
    // -1 lets mktime decide whether daylight saving applies to the shifted fields.
    fields.tm_isdst = -1;
    const std::time_t local = std::mktime(&fields);
    const std::tm shown = localFields(local);
    item.strText = formatTimePattern(style.timeFormat, shown);
    value.kind = CellValue::kInteger;
    value.integer = clockSortValue(shown);
}

// "[JOBTIME]": a job's time in local time; when the local date differs from
// the UTC date the row's day list moves with it.
void formatJobTime(QStringView raw, const CellFormatStyle& style, GridItemInfo& item,
                   CellValue& value, CMyGrid* grid) {
    const qsizetype dot = raw.indexOf(u'.');
    const std::time_t moment = static_cast<std::time_t>(katoh(dot < 0 ? raw : raw.left(dot)));
    // A nonzero number after the "." flags the time, which then shows " TZ".
    const qint64 flag = dot < 0 ? 0 : katoh(raw.mid(dot + 1));
    const std::tm utc = utcFields(moment);
    const std::tm local = localFields(moment);
    // Dates, not days of the year: on New Year's Eve day 365 is before day 1.
    const auto dateKey = [](const std::tm& fields) {
        // Day 365 of one year against day 0 of the next: 123·400 + 365 = 49565 is below 124·400 =
        // 49600.
        return fields.tm_year * 400 + fields.tm_yday;
    };
    if (dateKey(utc) != dateKey(local) && grid != nullptr) {
        // +1 when the local date is later than the UTC one, -1 when it is earlier.
        grid->RewriteDaysCell(item.row, dateKey(utc) < dateKey(local) ? 1 : -1);
    }
    item.strText = formatTimePattern(style.timeFormat, local);
    value.kind = CellValue::kInteger;
    if (flag != 0) {
        // A flagged 13:05 sorts as 785·600 + 591 = 471591. That is after every unflagged time in
        // that minute (up to 471590 for 13:05:59) and before 13:06:00 at 471600.
        value.integer = (local.tm_hour * 60LL + local.tm_min) * 600 + 591;
        item.strText += QStringLiteral(" TZ");
    } else {
        value.integer = clockSortValue(local);
    }
}

// The four parts of an address and its port, read in place; false when
// none of them holds a number.
bool readAddress(QStringView text, qint64 (&numbers)[5]) {
    bool any = false;
    qsizetype start = 0;
    for (int part = 0; part < 5 && start <= text.size(); ++part) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'.' && text[end] != u':') {
            ++end;
        }
        const QStringView number = text.sliced(start, end - start).trimmed();
        if (!number.isEmpty()) {
            any = true;
            numbers[part] = kLeadingInteger(number);
            if (part < 4) {
                // Only the four address parts are held to 0..255; the port is kept as read.
                numbers[part] = qBound(qint64(0), numbers[part], qint64(255));
            }
        }
        start = end + 1;
    }
    return any;
}

// Whether the address's sort text has twelve digits (a port that takes at
// most four), and the number they write.
bool addressSortNumber(QStringView text, qint64& number) {
    qint64 numbers[5] = {};
    readAddress(text, numbers);
    // A port read as -1 becomes 0xFFFFFFFF here and fails the test too.
    const auto port = static_cast<quint32>(numbers[4]);
    if (port > 0xFFFF) {
        return false;
    }
    number = 0;
    for (int part = 0; part < 4; ++part) {
        number = (number << 8) | numbers[part];
    }
    number = (number << 16) | port;
    return true;
}

// The table of value tokens; false when none applies (kind 0).
bool applyValueToken(const GridColumn& column, bool header, bool folder, QStringView raw,
                     QStringView v, GridItemInfo& item, CellValue& value) {
    // Header cells take the column's kind and alignment but keep their own text; some tokens below
    // apply only to data cells.
    const bool data = !header;
    // Parsed once, and only for columns with an integer token. The first token found in the chain
    // below decides kind, alignment and text.
    const qint64 integer = (column.tokens & kIntegerTokens) != 0 ? kLeadingInteger(v) : 0;
    auto setInteger = [&](qint64 number) {
        value.kind = CellValue::kInteger;
        value.integer = number;
    };
    if (column.Has(kTokenMode)) {
        setInteger(integer);
        item.nFormat |= DT_CENTER;
        if (data) {
            item.strText = FormatFileMode(static_cast<unsigned>(integer & 0xFFFF));
        }
    } else if (column.Has(kTokenBytes)) {
        setInteger(integer);
        item.nFormat |= DT_RIGHT;
        if (data && !v.isEmpty()) {
            item.strText = FormatBytes(integer);
        }
    } else if (column.Has(kTokenKBytes)) {
        setInteger(integer);
        item.nFormat |= DT_RIGHT;
        if (data && !v.isEmpty()) {
            item.strText = FormatBytes(integer * 1024);
        }
    } else if (column.Has(kTokenSecs)) {
        setInteger(integer);
        item.nFormat |= DT_CENTER;
        if (data) {
            // 0 seconds shows as "1 sec".
            item.strText = integer == 0 ? QStringLiteral("1 sec")
                                        : FormatSeconds(static_cast<qint32>(integer), 2);
        }
    } else if (column.Has(kTokenMins)) {
        value.kind = CellValue::kReal;
        value.real = katof(v);
        item.nFormat |= DT_CENTER;
        if (data) {
            item.strText = FormatSeconds(static_cast<qint64>(value.real * 60), 2);
        }
    } else if (column.Has(kTokenPollRate)) {
        const double real = katof(v);
        value.kind = CellValue::kReal;
        // A negative rate marks its cell: it shows "*" and sorts 0.01 below the plain rate, so -5
        // sorts as 4.99, just before 5.
        value.real = std::fabs(real) - (real < 0 ? 0.01 : 0.0);
        item.nFormat |= DT_CENTER;
        if (data) {
            item.strText = FormatPollRate(static_cast<int>(std::fabs(real) * 60));
            if (real < 0) {
                item.strText += u'*';
            }
        }
    } else if (column.Has(kTokenDevSpeed)) {
        const QList<QStringView> parts = v.split(u':');
        // A speed pair "a:b" shows both speeds, but the sort uses the first, and a first speed of
        // 0 shows a blank.
        const QStringView first = parts.isEmpty() ? v : parts.front().trimmed();
        setInteger(katoh(first));
        item.nFormat |= DT_CENTER;
        if (data) {
            if (value.integer == 0) {
                item.strText = QStringLiteral(" ");
            } else if (parts.size() < 2) {
                item.strText = FormatSpeed(value.integer);
            } else {
                item.strText =
                    FormatSpeed(value.integer) + u':' + FormatSpeed(katoh(parts.at(1).trimmed()));
            }
        }
    } else if (column.Has(kTokenDouble) || column.Has(kTokenDataHours)) {
        value.kind = CellValue::kReal;
        value.real = katof(v);
        // A non-number gets kind kCaseText, so a compare starting from it goes by text.
        const bool nonNumber = isNonNumber(v, value.real == 0.0);
        if (nonNumber) {
            value.kind = CellValue::kCaseText;
            value.real = kRealNonNumber;
        }
        if (column.Has(kTokenDouble)) {
            item.nFormat |= DT_RIGHT;
        } else {
            item.nFormat |= DT_CENTER;
            if (data && !nonNumber) {
                // Hours become seconds: 1.5 is shown as FormatSeconds of 5400.
                item.strText = FormatSeconds(static_cast<qint64>(value.real * 3600), 1);
            }
        }
    } else if (column.Has(kTokenNumber)) {
        setInteger(integer);
        if (isNonNumber(v, integer == 0)) {
            value.kind = CellValue::kCaseText;
            value.integer = kIntegerNonNumber;
        }
        item.nFormat |= DT_RIGHT;
    } else if (column.Has(kTokenAddress)) {
        value.kind = CellValue::kSortText;
        // Reads the raw text, each part trimmed. A port that does not fit in 16 bits falls back to
        // the text key.
        value.sortNumber = addressSortNumber(raw, value.integer);
        if (!value.sortNumber) {
            value.sortText = MakeAddressSortKey(raw);
        }
    } else if (data && (column.Has(kTokenUtc) || column.Has(kTokenDate))) {
        setInteger(integer);
        if (integer != 0) {
            // A time of 0 keeps the raw text; one below 0 shows kNegativeTimeShown instead.
            const std::time_t moment =
                static_cast<std::time_t>(integer < 0 ? kNegativeTimeShown : integer);
            item.strText = column.Has(kTokenUtc) ? FormatDateTime(formatterPrefs(), moment)
                                                 : FormatDate(formatterPrefs(), moment);
        }
    } else if (data && column.Has(kTokenDaySeconds)) {
        setInteger(integer);
        item.strText = FormatTimeOfDay(static_cast<qint32>(integer));
    } else if (column.Has(kTokenCase)) {
        value.kind = CellValue::kCaseText;
    } else if (data && column.Has(kTokenIcon)) {
        value.kind = CellValue::kSortText;
        // The "!!" prefix puts folders before files in both CompareCellValues and
        // CompareCellSortKeys.
        value.sortText = folder ? QStringLiteral("!!") + raw.toString() : raw.toString();
    } else if (data && column.Has(kTokenElapsed)) {
        QString display;
        setInteger(ParseElapsedTime(raw, display));
        item.strText = display;
    } else {
        return false;
    }
    return true;
}

void applyRowColours(unsigned rowFlags, const CellFormatStyle& style, GridItemInfo& item) {
    // Checked in this order, so a row both disabled and in error shows the disabled colours. A row
    // with no flag keeps the colours set before.
    if ((rowFlags & (kRowDisabled | kRowInactive)) != 0) {
        item.crBkClr = style.disabledBack;
        item.crFgClr = style.disabledFore;
    } else if ((rowFlags & kRowHighlighted) != 0) {
        item.crBkClr = style.highlightedBack;
        item.crFgClr = style.highlightedFore;
    } else if ((rowFlags & kRowWarning) != 0) {
        item.crBkClr = style.warningBack;
        item.crFgClr = style.warningFore;
    } else if ((rowFlags & kRowError) != 0) {
        item.crBkClr = style.errorBack;
        item.crFgClr = style.errorFore;
    }
}

}  // namespace

unsigned GridRowFlagsOf(QStringView property) {
    if (property.isEmpty()) {
        return 0;
    }
    // Only the first character counts, with case: any property starting with "w" gives
    // kRowWarning, while "W" gives 0.
    switch (property.front().unicode()) {
        case u'd':
            return kRowDisabled;
        case u'e':
            return kRowError;
        case u'h':
            return kRowHighlighted;
        case u'r':
            return kRowInactive;
        case u'w':
            return kRowWarning;
        default:
            return 0;
    }
}

CellFormatStyle CellFormatStyle::Read(const CPreferences* prefs) {
    CellFormatStyle style;
    if (prefs == nullptr) {
        return style;
    }
    // Each colour is looked up with its default passed as GetULong's fallback.
    auto colour = [prefs](const char16_t* key, GridColour fallback) {
        return GridColour(prefs->GetULong(QString::fromUtf16(key), fallback.Value()));
    };
    style.headBack = colour(u"RGB_ColHeadBack", style.headBack);
    style.headFore = colour(u"RGB_ColHeadFore", style.headFore);
    style.cellBack = colour(u"RGB_GridCellBack", style.cellBack);
    style.cellFore = colour(u"RGB_GridCellFore", style.cellFore);
    style.disabledBack = colour(u"RGB_DisabledBack", style.disabledBack);
    style.disabledFore = colour(u"RGB_DisabledFore", style.disabledFore);
    style.highlightedBack = colour(u"RGB_HighlightedBack", style.highlightedBack);
    style.highlightedFore = colour(u"RGB_HighlightedFore", style.highlightedFore);
    style.warningBack = colour(u"RGB_WarningBack", style.warningBack);
    style.warningFore = colour(u"RGB_WarningFore", style.warningFore);
    style.errorBack = colour(u"RGB_ErrorBack", style.errorBack);
    style.errorFore = colour(u"RGB_ErrorFore", style.errorFore);
    style.timeFormat = prefs->Settings().GetValue(QStringLiteral("TimeFormat"));
    return style;
}

// Made for every address cell of a load: read in place and written digit
// by digit into the key's own units, with no copy, split, format or append
// on the way.
QString MakeAddressSortKey(QStringView text) {
    qint64 numbers[5] = {};
    if (!readAddress(text, numbers)) {
        return QStringLiteral("000000000000");
    }
    // Two hexadecimal digits for each part, at least four for the port.
    char16_t key[2 * 4 + 8];
    qsizetype length = 0;
    auto appendHex = [&key, &length](quint32 value, int width) {
        // Writes the fewest hex digits that express the value, left-padded with zeros to width: 5
        // with width 2 gives "05". Port 70000 gives "11170", five digits, so the key grows to 13
        // units.
        int digits = 1;
        while (digits < 8 && (value >> (4 * digits)) != 0) {
            ++digits;
        }
        for (int pad = digits; pad < width; ++pad) {
            key[length++] = u'0';
        }
        while (digits > 0) {
            key[length++] = u"0123456789ABCDEF"[(value >> (4 * --digits)) & 0xF];
        }
    };
    for (int part = 0; part < 4; ++part) {
        appendHex(static_cast<quint32>(numbers[part]), 2);
    }
    appendHex(static_cast<quint32>(numbers[4]), 4);
    return QString::fromUtf16(key, length);
}

qint64 ParseElapsedTime(QStringView text, QString& display) {
    QStringView rest = text;
    // Reads up to the separator and moves past it; with no separator, the rest is read whole and
    // rest becomes empty.
    auto take = [&rest](QChar separator) {
        const qsizetype at = rest.indexOf(separator);
        const QStringView number = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QStringView() : rest.mid(at + 1);
        return static_cast<quint32>(katoh(number));
    };
    // The text is "[days-]hours:minutes:seconds"; "1-02:03:04" gives 93784 and shows "1-02:03:04".
    // A missing field reads 0, so "90:00" is 90 hours, shown as "3-18:00:00".
    quint32 days = 0;
    if (rest.contains(u'-')) {
        days = take(u'-');
    }
    const quint32 hours = take(u':');
    const quint32 minutes = take(u':');
    const quint32 seconds = static_cast<quint32>(katoh(rest));
    const quint32 total = seconds + 60 * minutes + 3600 * hours + 86400 * days;
    display.clear();
    if (total / 86400 != 0) {
        display = kFormat(u"%u-", total / 86400);
    }
    display += twoDigits(total % 86400 / 3600) + u':' + twoDigits(total % 3600 / 60) + u':' +
               twoDigits(total % 60);
    return total;
}

int FormatCell(const GridColumn& column, GridItemInfo& item, QString& text, CMyGrid* grid) {
    if (grid != nullptr) {
        // With a grid, the style and row flags come from it; without one, the style is read from
        // the preferences on each call and no row flags apply.
        return FormatCell(column, item, text, grid->FormatStyle(), grid->GetRowProperty(), grid);
    }
    CellFormatStyle style = CellFormatStyle::Read(MySystemSite().Preferences());
    return FormatCell(column, item, text, style, 0, nullptr);
}

int FormatCell(const GridColumn& column, GridItemInfo& item, QString& text,
               const CellFormatStyle& style, unsigned rowFlags, CMyGrid* grid) {
    const bool header = item.row == 0;
    // A text ending in "/" is a folder: it picks the folder image and the "!!" sort prefix.
    const bool folder = !text.isEmpty() && std::as_const(text).back() == u'/';
    // Plain text columns keep no value: they compare as a cell without.
    CellValue record;
    // Line breaks are normalised before translation, so the translator sees "\r\n" breaks. Word
    // breaking is turned on only when such a break remains.
    const bool lineBreaks = normaliseLineBreaks(text);
    if (header || column.Has(kTokenTranslate)) {
        if (const CLangPack* pack = ActiveLangPack()) {
            pack->TranslateText(text, 0);
        }
    }
    item.strText = text;
    item.nFormat = (header ? DT_BOTTOM : DT_VCENTER) | DT_WORD_ELLIPSIS;
    if ((lineBreaks || header || column.Has(kTokenTranslate)) && text.contains(u"\r\n")) {
        item.nFormat |= DT_WORDBREAK;
    }
    item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_BKCLR | GVIF_FGCLR | GVIF_FORMAT;
    item.crBkClr = header ? style.headBack : style.cellBack;
    item.crFgClr = header ? style.headFore : style.cellFore;
    item.iImage = -1;
    if (item.strText.isEmpty() && grid != nullptr && rowFlags != 0) {
        item.strText = QStringLiteral(" ");
    }
    if (!header && column.Has(kTokenIcon)) {
        item.mask |= GVIF_IMAGE;
        // Icon cells replace the grid colours set above with the default background and colour 0.
        item.crBkClr = CLR_DEFAULT;
        item.crFgClr = GridColour(0);
        item.iImage = folder ? style.folderImage : style.fileImage;
    }
    // Most tokens read v, with its leading blanks skipped; the address, icon and elapsed tokens
    // read the text as it is.
    const QStringView v = kSkipWhitespace(text);
    if (!applyValueToken(column, header, folder, text, v, item, record)) {
        record.kind = CellValue::kNoValue;
    }
    // The first alignment token present wins; Left adds nothing, keeping the default left
    // alignment. Time and JobTime apply only with a nonzero leading integer, and then replace the
    // text and any value applyValueToken recorded.
    if (column.Has(kTokenRight)) {
        item.nFormat |= DT_RIGHT;
    } else if (column.Has(kTokenLeft)) {
    } else if (column.Has(kTokenCentre)) {
        item.nFormat |= DT_CENTER;
    } else if (column.Has(kTokenTime)) {
        if (katoh(v) != 0) {
            formatClockTime(text, style, item, record);
        }
    } else if (column.Has(kTokenJobTime)) {
        if (katoh(v) != 0) {
            formatJobTime(text, style, item, record, grid);
        }
    }
    if (!header) {
        applyRowColours(rowFlags, style, item);
    }
    // A record without a value compares as no record does: ignoring case.
    if ((column.tokens & kValueTokens) == 0 || record.kind == CellValue::kNoValue) {
        // Columns without value tokens store 0 even when a value was parsed.
        item.lParam = 0;
        return 1;
    }
    // A packed word of 0 makes FormatCell return 0.
    item.lParam = MakeCellValueWord(std::move(record));
    return item.lParam != 0 ? 1 : 0;
}

int CompareCellValues(const CellValue* first, const QString& firstText, const CellValue* second,
                      const QString& secondText) {
    // Without a value on both sides, the texts compare ignoring case.
    if (first == nullptr || second == nullptr) {
        return kCompareIgnoringCase(firstText, secondText);
    }
    // The first cell's kind decides how both are compared.
    switch (first->kind) {
        case CellValue::kCaseText:
            return firstText.compare(secondText, Qt::CaseSensitive);
        case CellValue::kReal:
            return first->real < second->real ? -1 : first->real > second->real ? 1 : 0;
        case CellValue::kInteger:
            return first->integer < second->integer ? -1 : first->integer > second->integer ? 1 : 0;
        case CellValue::kSortText: {
            if (first->sortNumber && second->sortNumber) {
                return first->integer < second->integer   ? -1
                       : first->integer > second->integer ? 1
                                                          : 0;
            }
            // Folders, marked "!!", come before every other text; the rest compare in upper case.
            const QString firstSort = first->SortText();
            const QString secondSort = second->SortText();
            const bool firstFolder = firstSort.startsWith(u"!!");
            const bool secondFolder = secondSort.startsWith(u"!!");
            if (firstFolder != secondFolder) {
                return firstFolder ? -1 : 1;
            }
            return firstSort.toUpper().compare(secondSort.toUpper(), Qt::CaseSensitive);
        }
        default:
            return kCompareIgnoringCase(firstText, secondText);
    }
}

int CompareCells(const CGridCellBase* first, const CGridCellBase* second, qintptr) {
    // A missing cell compares equal to anything.
    if (first == nullptr || second == nullptr) {
        return 0;
    }
    CellValue firstValue;
    CellValue secondValue;
    const bool firstHas = ReadCellValueWord(first->GetData(), firstValue);
    const bool secondHas = ReadCellValueWord(second->GetData(), secondValue);
    return CompareCellValues(firstHas ? &firstValue : nullptr, first->GetText(),
                             secondHas ? &secondValue : nullptr, second->GetText());
}

QStringView CellSortTexts::Add(QAnyStringView text) {
    const qsizetype units = text.size();
    // An empty text takes no room and gives a null view.
    if (units == 0) {
        return {};
    }
    if (m_used + units > m_room) {
        // Blocks grow to kBlockUnits, so that a few keys take little room.
        m_room = std::max(std::min(std::max(2 * m_room, kFirstBlockUnits), kBlockUnits), units);
        // Left uninitialised: the returned views cover only units written below.
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(static_cast<size_t>(m_room)));
        m_used = 0;
    }
    char16_t* place = m_blocks.back().get() + m_used;
    text.visit([place](auto view) {
        for (qsizetype at = 0; at < view.size(); ++at) {
            place[at] = GridTextUnit(view, at);
        }
    });
    m_used += units;
    return {place, units};
}

CellSortKey MakeCellSortKey(const CGridCtrl& grid, int row, int col, CellSortTexts& texts) {
    CellSortKey key;
    CellValue read;
    const CellValue* value = ReadCellValueWord(grid.GetItemData(row, col), read) ? &read : nullptr;
    // A cell without a value keeps only its text, compared ignoring case through the head and the
    // text.
    if (value == nullptr) {
        // Compared ignoring case: the cell's own text, not a folded copy.
        key.text = texts.Add(grid.GetItemTextView(row, col));
        return key;
    }
    key.hasValue = true;
    key.kind = value->kind;
    key.integer = value->integer;
    key.real = value->real;
    // kSortText keys store their upper-cased sort text, or nothing when a number stands for them;
    // the other kinds keep the cell's display text.
    if (value->kind != CellValue::kSortText) {
        // A non-number's display text compares against a number's.
        key.text = texts.Add(grid.GetItemTextView(row, col));
    } else if (value->sortNumber) {
        key.sortNumber = true;
    } else {
        key.text = texts.Add(value->sortText.toUpper());
    }
    return key;
}

namespace {

// A key's sort text: its own, or the digits of its number written into `digits`.
QStringView sortTextOf(const CellSortKey& key, char16_t (&digits)[kSortNumberDigits]) {
    if (!key.sortNumber) {
        return key.text;
    }
    // The caller's buffer holds the digits, so the view outlives this call.
    WriteSortNumber(key.integer, digits);
    return QStringView(digits, kSortNumberDigits);
}

}  // namespace

void PackCellSortHeads(std::span<GridSortEntry<CellSortKey>> entries) {
    constexpr qsizetype kHeadUnits = 8;
    // Heads are packed only when every key is plain text; with fewer than two keys there is
    // nothing to speed up.
    if (entries.size() < 2 ||
        std::any_of(entries.begin(), entries.end(),
                    [](const GridSortEntry<CellSortKey>& entry) { return entry.key.hasValue; })) {
        return;
    }
    // What all texts share, folded: ASCII only, where folding is a byte's.
    const QStringView first = entries.front().key.text;
    // shared ends as the length of the ASCII start that all texts have in common after folding. It
    // is the same for every key, so heads can start after it.
    qsizetype shared = 0;
    while (shared < first.size() && first[shared].unicode() < 0x80) {
        ++shared;
    }
    for (const GridSortEntry<CellSortKey>& entry : entries) {
        const QStringView text = entry.key.text;
        shared = std::min(shared, text.size());
        for (qsizetype at = 0; at < shared; ++at) {
            if (kFoldAscii(text[at].unicode()) != kFoldAscii(first[at].unicode())) {
                shared = at;
            }
        }
    }
    for (GridSortEntry<CellSortKey>& entry : entries) {
        const QStringView text = entry.key.text;
        std::uint64_t head = 0;
        // "Alpha" and "alps" share three units, so their heads pack "ha" and "s" byte by byte,
        // padded with zeros. "h" below "s" orders them as kCompareIgnoringCase does. The loop
        // stops at the first unit outside ASCII.
        for (qsizetype at = shared; at < shared + kHeadUnits && head != ~std::uint64_t(0); ++at) {
            const char16_t unit = at < text.size() ? text[at].unicode() : u'\0';
            head = unit < 0x80 ? (head << 8) | kFoldAscii(unit) : ~std::uint64_t(0);
        }
        // A unit outside ASCII leaves the compare to the texts.
        entry.key.head = head == ~std::uint64_t(0) ? 0 : head;
    }
}

int CompareCellSortKeys(const CellSortKey& first, const CellSortKey& second) {
    if (!first.hasValue || !second.hasValue) {
        // Heads decide only when both are set and differ; equal heads or a zero head leave the
        // compare to the texts.
        if (first.head != 0 && second.head != 0 && first.head != second.head) {
            return first.head < second.head ? -1 : 1;
        }
        return kCompareIgnoringCase(first.text, second.text);
    }
    switch (first.kind) {
        case CellValue::kReal:
            return first.real < second.real ? -1 : first.real > second.real ? 1 : 0;
        case CellValue::kInteger:
            return first.integer < second.integer ? -1 : first.integer > second.integer ? 1 : 0;
        case CellValue::kSortText: {
            if (first.sortNumber && second.sortNumber) {
                return first.integer < second.integer ? -1 : first.integer > second.integer ? 1 : 0;
            }
            // A sort number against a sort text is written as digits, so the two compare as texts.
            char16_t firstDigits[kSortNumberDigits];
            char16_t secondDigits[kSortNumberDigits];
            const QStringView firstText = sortTextOf(first, firstDigits);
            const QStringView secondText = sortTextOf(second, secondDigits);
            const bool firstFolder = firstText.startsWith(u"!!");
            const bool secondFolder = secondText.startsWith(u"!!");
            if (firstFolder != secondFolder) {
                return firstFolder ? -1 : 1;
            }
            return firstText.compare(secondText, Qt::CaseSensitive);
        }
        default:
            // kCaseText and any other kind compare their texts with case.
            return first.text.compare(second.text, Qt::CaseSensitive);
    }
}
