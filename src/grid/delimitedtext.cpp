/*
 * Builds delimited rows as UTF-16 in Utf8Pieces. AddField puts a separator before every field but
 * a row's first, then the quoted, escaped text. EndRow closes the row with its line end and makes
 * the next field start a new row.
 */
#include "grid/delimitedtext.h"

#include "gridctrl/gridtext.h"

#include <algorithm>

DelimitedText::DelimitedText(QChar separator, QStringView lineEnd)
    : m_separator(separator.unicode()), m_lineEnd(lineEnd.toString()) {}

void DelimitedText::AddField(QAnyStringView text) {
    text.visit([this](auto view) { addField(view); });
}

template <class View>
void DelimitedText::addField(View text) {
    // At most a separator, two quotes and every character doubled.
    char16_t* out = m_text.Room(2 * text.size() + 3);
    if (m_rowStarted) {
        *out++ = m_separator;
    }
    m_rowStarted = true;
    *out++ = u'"';
    // Example: after an earlier field, a"b asks for 9 units and uses 7: separator, quote, a, two
    // quotes, b, quote.
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = GridTextUnit(text, at);
        if (c == u'"') {
            *out++ = u'"';
            *out++ = u'"';
        } else if (c == u'\n') {
            *out++ = u' ';
        } else if (c != u'\r') {
            *out++ = c;
        }
    }
    *out++ = u'"';
    m_text.Advance(out);
}

void DelimitedText::EndRow() {
    m_text.Append(m_lineEnd);
    m_rowStarted = false;
}
