#pragma once

// The fields of the grid pipe's stream: 32-bit little-endian integers, and
// strings written as their length in UTF-16 units followed by the units.
// Inline: a large grid reply writes tens of millions of them.

#include <QStringView>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the pipe streams carry little-endian integers and UTF-16 units as stored");

namespace gridpipe {

constexpr qsizetype kInt32Bytes = 4;

inline qsizetype FieldBytes(QStringView text) {
    return kInt32Bytes + text.size() * 2;
}

inline char* Put(char* out, qint32 value) {
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// Copies `bytes` bytes, from `Width` to twice as many, as two moves of a
// fixed size that overlap in the middle.
template <size_t Width>
inline void CopyOverlapping(char* out, const char* from, size_t bytes) {
    char head[Width];
    char tail[Width];
    std::memcpy(head, from, Width);
    std::memcpy(tail, from + bytes - Width, Width);
    std::memcpy(out, head, Width);
    std::memcpy(out + bytes - Width, tail, Width);
}

// Copies `bytes` bytes that do not overlap. A grid's names and texts are
// mostly a few units long: two moves of a fixed size copy those without a
// call, and never read past the source's end.
inline void CopyShort(char* out, const char* from, size_t bytes) {
    if (bytes > 32) {
        std::memcpy(out, from, bytes);
    } else if (bytes >= 16) {
        CopyOverlapping<16>(out, from, bytes);
    } else if (bytes >= 8) {
        CopyOverlapping<8>(out, from, bytes);
    } else if (bytes >= 4) {
        CopyOverlapping<4>(out, from, bytes);
    } else if (bytes != 0) {
        std::memcpy(out, from, 2);
    }
}

// An empty view may have no data at all: an empty string is its length alone.
inline char* Put(char* out, QStringView text) {
    out = Put(out, static_cast<qint32>(text.size()));
    const size_t bytes = static_cast<size_t>(text.size()) * 2;
    if (bytes != 0) {
        CopyShort(out, reinterpret_cast<const char*>(text.utf16()), bytes);
    }
    return out + bytes;
}

// A group's child text is a field of either kind: UTF-16 units (its length
// 0 or more), or, when every unit is below 256 as in most grids, a byte a
// unit (its length minus the count of bytes, which are padded to an even
// count so that the units of the fields after it stay aligned). Half the
// bytes cross from the download thread to the reader.
//
// The bytes of a text of `count` units written a byte a unit, padded.
inline qsizetype Latin1TextBytes(qsizetype count) {
    return count + count % 2;
}

inline bool FitsLatin1(QStringView text) {
    const char16_t* units = text.utf16();
    char16_t all = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        all |= units[at];
    }
    return all < 0x100;
}

inline void NarrowToLatin1(char* out, QStringView text) {
    const char16_t* units = text.utf16();
    for (qsizetype at = 0; at < text.size(); ++at) {
        out[at] = static_cast<char>(units[at]);
    }
}

// Turns `count` bytes at `bytes` into as many UTF-16 units in their place,
// which must have room for twice as many bytes.
inline void WidenLatin1InPlace(char* bytes, qsizetype count) {
    for (qsizetype at = count - 1; at >= 0; --at) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]));
        std::memcpy(bytes + 2 * at, &unit, sizeof unit);
    }
}

// Whether two texts have the same units, as QStringView's == tells, inline
// for the short names of a grid.
inline bool SameUnits(QStringView first, QStringView second) {
    if (first.size() != second.size()) {
        return false;
    }
    for (qsizetype at = 0; at < first.size(); ++at) {
        if (first.utf16()[at] != second.utf16()[at]) {
            return false;
        }
    }
    return true;
}

}  // namespace gridpipe
