/*
 * Converts attribute text to integers leniently: an optional sign and the digits after it are
 * read, anything that follows is ignored, and text that is empty, has no digits or overflows
 * becomes 0.
 */
#include "tree/xmlnumbers.h"

#include <limits>

qint64 XmlDecimal64(QStringView text) {
    // Most attributes a record reads are absent: no number to convert.
    if (text.isEmpty()) {
        return 0;
    }
    text = text.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) {
        ++end;
    }
    const qsizetype firstDigit = end;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
        ++end;
    }
    // " 42px" trims to "42px" and stops at the p, giving 42; a lone "-" has no digit and gives 0.
    if (end == firstDigit) {
        return 0;
    }
    bool ok = false;
    const qint64 value = text.first(end).toLongLong(&ok);
    return ok ? value : 0;
}

int XmlDecimal(QStringView text) {
    const qint64 value = XmlDecimal64(text);
    // A value that fits 64 bits but not int also becomes 0 rather than being clipped.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(value);
}
