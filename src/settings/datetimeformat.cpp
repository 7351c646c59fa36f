/*
 * Formats times, dates, durations, poll rates, byte counts, speeds and file modes as display text.
 * The user's strftime formats come from the preferences and the unit words from the language pack.
 * FormatLocalTime is the one path to strftime: the time and date helpers and the format combos all
 * go through it. AddDateTimeParams sends the same formats, escaped, together with the current
 * local time, to a server in a URL's query.
 */
#include "settings/datetimeformat.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/kprops.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "settings/urltext.h"

#include <QComboBox>

#include <array>

namespace {

// Formatted times always lived in a 50-character buffer, terminator included.
constexpr qsizetype kMaxFormattedLength = 49;

// One unit of FormatSeconds: its length in seconds and its words before translation.
struct DurationUnit {
    qint32 seconds;
    const char16_t* singular;
    const char16_t* plural;
};

constexpr DurationUnit kYear{31536000, u"year", u"years"};
// A month counts as 30 days and a year as 365. Only FormatSeconds' mode 2 uses months.
constexpr DurationUnit kMonth{2592000, u"month", u"months"};
constexpr DurationUnit kWeek{604800, u"week", u"weeks"};
constexpr DurationUnit kDay{86400, u"day", u"days"};
constexpr DurationUnit kHour{3600, u"hour", u"hours"};
constexpr DurationUnit kMinute{60, u"min", u"mins"};
constexpr DurationUnit kSecond{1, u"sec", u"secs"};

constexpr std::array<DurationUnit, 6> kUnitsWithoutMonths{kYear, kWeek,   kDay,
                                                          kHour, kMinute, kSecond};
constexpr std::array<DurationUnit, 7> kUnitsWithMonths{kYear, kMonth,  kWeek,  kDay,
                                                       kHour, kMinute, kSecond};

// The singular also serves a count of 0, but formatDuration never writes a unit whose count is 0.
QString unitWord(const DurationUnit& unit, qint32 count) {
    return LangLookup(QString::fromUtf16(count < 2 ? unit.singular : unit.plural));
}

// Divides down through the units from the largest, passing each remainder on. Mode 0 writes every
// non-zero unit. Mode 1 writes the first non-zero unit and the one directly after it, if that one
// is non-zero. Any other mode writes the first only. For 90061 seconds: mode 0 gives "1 day, 1
// hour, 1 min, 1 sec", mode 1 "1 day, 1 hour", mode 2 "1 day".
template <std::size_t N>
QString formatDuration(qint32 count, int mode, const std::array<DurationUnit, N>& units) {
    QString text;
    int firstWritten = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const int number = static_cast<int>(i) + 1;
        const qint32 unitCount = count / units[i].seconds;
        count %= units[i].seconds;
        if (unitCount == 0) {
            continue;
        }
        const bool written =
            text.isEmpty() || mode == 0 || (mode == 1 && number - firstWritten <= 1);
        if (!written) {
            continue;
        }
        if (text.isEmpty()) {
            firstWritten = number;
        }
        text += kFormat(u"%s%d %s", text.isEmpty() ? u"" : u", ", unitCount,
                        unitWord(units[i], unitCount));
    }
    return text;
}

QString formatWithKey(const CPreferences& prefs, const QString& key, const QString& defaultFormat,
                      std::time_t moment) {
    return FormatLocalTime(prefs.GetString(key, defaultFormat), moment);
}

// A format travels in the query with its "%" as "~", "/" as "!" and blanks
// as "%20", as the servers expect; the characters that would end the value
// or start another parameter are percent-encoded as well.
QString escapeFormatForQuery(QString format) {
    // "%" is replaced first, so the "%" that the percent-encoding adds is not turned into "~":
    // "%Y-%m-%d %a" becomes "~Y-~m-~d%20~a".
    format.replace(u'%', u'~');
    format.replace(u'/', u'!');
    return PercentEncodeOnly(format, " &#+=");
}

// Each item shows the format applied to the current time and carries the format itself as item
// data. A stored format that is not in the list selects the first item, and an empty list leaves
// no selection. Returns the item count.
int fillFormatCombo(const KPROPS& formats, const QString& stored, QComboBox* combo) {
    combo->clear();
    const std::time_t now = std::time(nullptr);
    int selected = 0;
    for (int i = 0; i < formats.Count(); ++i) {
        const QString format = formats.GetNameAt(i);
        combo->addItem(FormatLocalTime(format, now), format);
        if (format == stored) {
            selected = i;
        }
    }
    combo->setCurrentIndex(formats.Count() > 0 ? selected : -1);
    return combo->count();
}

}  // namespace

// A moment of 0 means now. An empty format, a failed local-time conversion and a result over 49
// characters all give empty text. So does output that does not fit the 512-byte buffer, because
// strftime then returns 0.
QString FormatLocalTime(const QString& format, std::time_t moment) {
    if (format.isEmpty()) {
        return {};
    }
    const std::time_t when = moment != 0 ? moment : std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&when, &local)) {
        return {};
    }
    // strftime works on narrow text, so the format goes out in the local 8-bit encoding and the
    // result comes back from it.
    const QByteArray narrowFormat = format.toLocal8Bit();
    std::array<char, 512> buffer{};
    const std::size_t length =
        std::strftime(buffer.data(), buffer.size(), narrowFormat.constData(), &local);
    const QString text = QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(length));
    return text.size() <= kMaxFormattedLength ? text : QString();
}

QString FormatTime(const CPreferences& prefs, std::time_t moment) {
    return formatWithKey(prefs, u"TimeFormat"_qs, u"%X"_qs, moment);
}

QString FormatDate(const CPreferences& prefs, std::time_t moment) {
    return formatWithKey(prefs, u"DateFormat"_qs, u"%x"_qs, moment);
}

QString FormatDateTime(const CPreferences& prefs, std::time_t moment) {
    // Uses its own keys: the DF pair, date then time, when DateTime is "DateFirst" or unset, and
    // otherwise the TF pair with the time first. Each part falls back to the locale's %x or %X.
    const bool dateFirst = prefs.GetString(u"DateTime"_qs, u"DateFirst"_qs) == u"DateFirst";
    const QString format = dateFirst ? prefs.GetString(u"DateFormatDF"_qs, u"%x"_qs) + u' ' +
                                           prefs.GetString(u"TimeFormatDF"_qs, u"%X"_qs)
                                     : prefs.GetString(u"TimeFormatTF"_qs, u"%X"_qs) + u' ' +
                                           prefs.GetString(u"DateFormatTF"_qs, u"%x"_qs);
    return FormatLocalTime(format, moment);
}

// The count is cut to 32 bits before formatting, and mode 2 includes months. An all-zero result
// reads "1 sec" in mode 0 and "0 secs" in mode 1; in other modes it stays empty.
QString FormatSeconds(qint64 seconds, int mode) {
    const auto count = static_cast<qint32>(seconds);
    if (kDebugLevel(0) > 1) {
        kDebugLog(u"CPreferences::FormatSeconds (%ld)...", count);
    }
    QString text = mode == 2 ? formatDuration(count, mode, kUnitsWithMonths)
                             : formatDuration(count, mode, kUnitsWithoutMonths);
    if (text.isEmpty() && mode == 0) {
        text = kFormat(u"1 %s", LangLookup(u"sec"_qs));
    } else if (text.isEmpty() && mode == 1) {
        text = kFormat(u"0 %s", LangLookup(u"secs"_qs));
    }
    if (kDebugLevel(0) > 1) {
        kDebugLog(u"CPreferences::FormatSeconds(): %s", text);
    }
    return text;
}

// Seconds since midnight on a 12-hour clock. 45000 gives hour 12, minute 30: "12:30 PM". 3600
// gives "01:00 AM", and any time in the first hour shows hour 12. A negative count shows 00:00 AM,
// and 24 hours or more shows hour 00 with its minutes.
QString FormatTimeOfDay(qint64 seconds) {
    const qint64 hour = seconds / 3600;
    const qint64 minute = (seconds % 3600) / 60;
    if (seconds < 0 || hour > 23) {
        return kFormat(u"%02d:%02d %s", 0, seconds < 0 ? 0 : minute, LangLookup(u"AM"_qs));
    }
    if (hour == 0) {
        return kFormat(u"%02d:%02d %s", 12, minute, u"AM");
    }
    if (hour < 12) {
        return kFormat(u"%02d:%02d %s", hour, minute, LangLookup(u"AM"_qs));
    }
    return kFormat(u"%02d:%02d %s", hour == 12 ? 12 : hour - 12, minute, LangLookup(u"PM"_qs));
}

// Whole hours and minutes, with leftover seconds dropped except a remainder of exactly 30. That
// case shows as a half, and only below an hour: 90 gives "1.5 min", 3900 "1 hour 5 min", 7200 "2
// hours", 45 "0 min".
QString FormatPollRate(int seconds) {
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    if (hours > 0) {
        if (minutes == 0) {
            return kFormat(hours < 2 ? u"%d hour" : u"%d hours", hours);
        }
        return kFormat(hours < 2 ? u"%d hour %d min" : u"%d hours %d min", hours, minutes);
    }
    if (seconds % 60 == 30) {
        return kFormat(u"%d.%d min", minutes, 5);
    }
    return kFormat(u"%d min", minutes);
}

// Binary units, truncated, moving to the next unit only from two of it: 1500000 bytes is 1464 KB
// rather than 1 MB, and up to 2047 bytes stay in B.
QString FormatBytes(qint64 bytes) {
    const qint64 kilo = bytes / 1024;
    const qint64 mega = kilo / 1024;
    const qint64 giga = mega / 1024;
    if (giga >= 2) {
        return kFormat(u"%I64d GB", giga);
    }
    if (mega >= 2) {
        return kFormat(u"%I64d MB", mega);
    }
    if (kilo < 2) {
        return kFormat(u"%I64d B", bytes);
    }
    return kFormat(u"%I64d KB", kilo);
}

// Decimal steps, largest first. An exact multiple prints whole and anything else with one decimal:
// 1500 gives "1.5K", 2000000 "2M", 999 "999B". Zero gives empty text and a negative rate its raw
// number.
QString FormatSpeed(qint64 rate) {
    struct Step {
        qint64 size;
        const char16_t* whole;
        const char16_t* fraction;
    };
    static constexpr Step kSteps[] = {
        {1000000000, u"%I64dG", u"%.1fG"},
        {1000000, u"%I64dM", u"%.1fM"},
        {1000, u"%I64dK", u"%.1fK"},
    };
    if (rate < 0) {
        return kFormat(u"%I64dB", rate);
    }
    if (rate == 0) {
        return {};
    }
    for (const Step& step : kSteps) {
        if (rate >= step.size) {
            return rate % step.size == 0
                       ? kFormat(step.whole, rate / step.size)
                       : kFormat(step.fraction, static_cast<double>(rate) / step.size);
        }
    }
    return kFormat(u"%I64dB", rate);
}

// An eleven-character text from POSIX mode bits. It holds a type letter (b, c, d, or "-" for any
// other type), three rwx triples in which setuid or setgid shows "s" in place of the owner's or
// group's x, and a last character, "t" for the sticky bit or "-". 0x41ED, a directory with 0755,
// gives "drwxr-xr-x-". *specialBits is set only when one of the three special bits is present.
QString FormatFileMode(unsigned mode, int* specialBits) {
    auto bit = [mode](unsigned mask, QChar letter) { return mode & mask ? letter : QChar(u'-'); };
    bool special = false;
    auto execute = [&](unsigned setIdMask, unsigned executeMask) {
        if (mode & setIdMask) {
            special = true;
            return QChar(u's');
        }
        return bit(executeMask, u'x');
    };
    QString text;
    switch (mode & 0xF000) {
        case 0x6000:
            text += u'b';
            break;
        case 0x2000:
            text += u'c';
            break;
        case 0x4000:
            text += u'd';
            break;
        default:
            text += u'-';
            break;
    }
    text += bit(0x100, u'r');
    text += bit(0x80, u'w');
    text += execute(0x800, 0x40);
    text += bit(0x20, u'r');
    text += bit(0x10, u'w');
    text += execute(0x400, 0x08);
    text += bit(0x04, u'r');
    text += bit(0x02, u'w');
    text += bit(0x01, u'x');
    if (mode & 0x200) {
        special = true;
        text += u't';
    } else {
        text += u'-';
    }
    if (special && specialBits) {
        *specialBits = 16;
    }
    return text;
}

int FillDateFormatCombo(const CPreferences& prefs, QComboBox* combo, const QString& key) {
    return fillFormatCombo(prefs.DateFormats(), prefs.GetString(key), combo);
}

int FillTimeFormatCombo(const CPreferences& prefs, QComboBox* combo, const QString& key) {
    return fillFormatCombo(prefs.TimeFormats(), prefs.GetString(key), combo);
}

int AddDateTimeParams(const CPreferences& prefs, QString& url) {
    static constexpr QStringView kLeftAlone[] = {u"about:blank", u"curl:", u"javascript:", u"(",
                                                 u"file:"};
    if (url.isEmpty()) {
        return 0;
    }
    for (QStringView marker : kLeftAlone) {
        // A match anywhere counts, not only at the start: a "(" anywhere leaves the URL unchanged.
        if (url.contains(marker)) {
            return 0;
        }
    }
    // The server never sees a fragment, so the parameters go in front of it.
    const qsizetype hash = url.indexOf(u'#');
    QString address = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    bool hasQuery = address.contains(u'?');
    bool appended = false;
    auto append = [&](QStringView name, const QString& value) {
        address += hasQuery ? u'&' : u'?';
        address += name;
        address += value;
        hasQuery = true;
        appended = true;
    };
    const QString dateFormat = prefs.GetString(u"DateFormat"_qs, u"%x"_qs);
    const QString timeFormat = prefs.GetString(u"TimeFormat"_qs, u"%X"_qs);
    if (!dateFormat.isEmpty()) {
        append(u"datefs=", escapeFormatForQuery(dateFormat));
    }
    if (!timeFormat.isEmpty()) {
        append(u"timefs=", escapeFormatForQuery(timeFormat));
    }
    if (!dateFormat.isEmpty()) {
        append(u"datetime=", FormatLocalTime(u"%H:%M:%S:%m:%d:%Y"_qs, 0));
    }
    url = address + fragment;
    return appended ? 1 : 0;
}
