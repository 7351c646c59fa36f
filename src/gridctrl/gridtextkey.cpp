/*
 * Builds the packed head of a sort key and counts how many code units two texts share at their
 * start, reading each text as UTF-16 units whatever its storage.
 */
#include "gridctrl/gridtextkey.h"

#include <algorithm>

GridTextKey::GridTextKey(QAnyStringView text, qsizetype shared) : text(text) {
    constexpr qsizetype kHeadUnits = 4;
    text.visit([this, shared](auto units) {
        for (qsizetype at = shared; at < shared + kHeadUnits; ++at) {
            // With shared 1 and the text "abc", units 1 to 4 are b, c and two zeros, so head
            // becomes 0x0062006300000000: each shift by 16 moves earlier units higher.
            head = (head << 16) | (at < units.size() ? GridTextUnit(units, at) : 0U);
        }
    });
}

qsizetype SharedTextPrefix(QAnyStringView text, QAnyStringView other, qsizetype most) {
    return text.visit([&](auto first) {
        return other.visit([&](auto second) {
            const qsizetype end = std::min({most, first.size(), second.size()});
            qsizetype at = 0;
            while (at < end && GridTextUnit(first, at) == GridTextUnit(second, at)) {
                ++at;
            }
            return at;
        });
    });
}
