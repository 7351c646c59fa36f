/*
 * Encodes a cell's text as UTF-8 into a byte buffer that is reused from call to call, and records
 * in m_specials which kinds of special ASCII characters the text holds. Encode picks the overload
 * by the view's encoding. Each overload first grows m_bytes to the worst case, then writes from
 * its start and sets m_size and m_specials, so each call replaces the previous result.
 */
#include "grid/cellutf8.h"

#include <array>

namespace {

// Flag bits by ASCII code, 0 for ordinary characters; '\r' and '\n' count as separators just as
// ',' does.
constexpr std::array<unsigned char, 128> kSpecials = [] {
    std::array<unsigned char, 128> specials{};
    specials[static_cast<unsigned char>('"')] = CellUtf8::kQuote;
    specials[static_cast<unsigned char>(',')] = CellUtf8::kSeparator;
    specials[static_cast<unsigned char>('\r')] = CellUtf8::kSeparator;
    specials[static_cast<unsigned char>('\n')] = CellUtf8::kSeparator;
    specials[static_cast<unsigned char>('&')] = CellUtf8::kMarkup;
    specials[static_cast<unsigned char>('<')] = CellUtf8::kMarkup;
    specials[static_cast<unsigned char>('>')] = CellUtf8::kMarkup;
    return specials;
}();

}  // namespace

void CellUtf8::Encode(QAnyStringView text) {
    text.visit([this](auto view) { encode(view); });
}

void CellUtf8::encode(QStringView text) {
    // At most three bytes for each UTF-16 unit.
    const qsizetype most = 3 * text.size();
    // The buffer only grows: a 10-unit text after a 100-unit one reuses the 300 bytes already
    // there.
    if (m_bytes.size() < most) {
        m_bytes.resize(most);
    }
    char* const start = m_bytes.data();
    char* out = start;
    unsigned specials = 0;
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    // Most texts are ASCII: a byte for each character, no encoder.
    for (; in != end && *in < 0x80; ++in) {
        specials |= kSpecials[*in];
        *out++ = static_cast<char>(*in);
    }
    // From the first non-ASCII unit on, the encoder writes the whole rest, ASCII included.
    if (in != end) {
        char* const rest = out;
        out = m_utf8.appendToBuffer(out, QStringView(in, end));
        // Bytes of 0x80 and over belong to multi-byte sequences, so they are never specials and
        // would index past the table.
        for (const char* byte = rest; byte != out; ++byte) {
            const auto unit = static_cast<unsigned char>(*byte);
            specials |= unit < 0x80 ? kSpecials[unit] : 0U;
        }
    }
    // The result's length is m_size, not m_bytes.size().
    m_size = out - start;
    m_specials = specials;
}

// A unit of 0x80 and over takes two bytes, never one of the specials.
void CellUtf8::encode(QLatin1StringView text) {
    const qsizetype most = 2 * text.size();
    if (m_bytes.size() < most) {
        m_bytes.resize(most);
    }
    char* const start = m_bytes.data();
    char* out = start;
    unsigned specials = 0;
    for (const char byte : text) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit < 0x80) {
            specials |= kSpecials[unit];
            *out++ = static_cast<char>(unit);
        } else {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    m_size = out - start;
    m_specials = specials;
}

void CellUtf8::encode(QUtf8StringView text) {
    // The UTF-8 text is decoded to UTF-16 and encoded again.
    encode(QStringView(text.toString()));
}
