#include "grid/repeatedtexts.h"

#include <algorithm>
#include <cstring>

namespace {

// Slots a set starts with; it doubles while at most half of them are taken.
constexpr std::size_t kFirstSlots = 64;

}  // namespace

// The length and up to sixteen units from each end, read a word of four
// units at a time: the texts of a grid's cells are short, and a hash of
// every unit, let alone a seeded general one, costs more than the rest of
// the lookup. Texts that differ only further inside are told apart by the
// comparison.
std::uint32_t CRepeatedTexts::TextSet::HashOf(QStringView text) {
    constexpr qsizetype kWordUnits = 4;
    constexpr qsizetype kEndWords = 4;
    const qsizetype size = text.size();
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(size);
    auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    const char16_t* units = text.utf16();
    if (size < kWordUnits) {
        for (qsizetype at = 0; at < size; ++at) {
            mix(units[at]);
        }
    } else {
        // Words from the front and from the back, overlapping in a short text.
        const qsizetype words = std::min(kEndWords, size / kWordUnits);
        for (qsizetype word = 0; word < words; ++word) {
            std::uint64_t front = 0;
            std::uint64_t back = 0;
            std::memcpy(&front, units + word * kWordUnits, sizeof front);
            std::memcpy(&back, units + size - (word + 1) * kWordUnits, sizeof back);
            mix(front);
            mix(back);
        }
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Texts of a few units are compared in place; longer ones by the library's
// comparison, which takes several units at a time.
bool CRepeatedTexts::TextSet::sameUnits(const QString& known, QStringView text) {
    constexpr qsizetype kShortUnits = 8;
    if (known.size() != text.size()) {
        return false;
    }
    const char16_t* first = QStringView(known).utf16();
    const char16_t* second = text.utf16();
    if (text.size() > kShortUnits) {
        return std::memcmp(first, second, static_cast<size_t>(text.size()) * sizeof(char16_t)) == 0;
    }
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (first[at] != second[at]) {
            return false;
        }
    }
    return true;
}

CRepeatedTexts::TextSet::Place CRepeatedTexts::TextSet::Find(QStringView text,
                                                             std::uint32_t hash) const {
    if (m_slots.empty()) {
        return {0, false};
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = m_slots[slot];
        if (entry.text.isNull()) {
            return {slot, false};
        }
        if (entry.hash == hash && sameUnits(entry.text, text)) {
            return {slot, true};
        }
    }
}

bool CRepeatedTexts::TextSet::Insert(Place place, const QString& text, std::uint32_t hash) {
    if (m_used >= kMostTexts) {
        return false;
    }
    if (2 * (m_used + 1) > m_slots.size()) {
        grow();
        place = Find(text, hash);
    }
    m_slots[place.slot] = {text, hash};
    ++m_used;
    return true;
}

void CRepeatedTexts::TextSet::grow() {
    std::vector<Slot> old(std::max(kFirstSlots, 2 * m_slots.size()));
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (Slot& entry : old) {
        if (entry.text.isNull()) {
            continue;
        }
        std::size_t slot = entry.hash & mask;
        while (!m_slots[slot].text.isNull()) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = std::move(entry);
    }
}

QString CRepeatedTexts::Take(int column, QStringView text, const QString* owned) {
    auto fresh = [&] { return owned != nullptr ? *owned : m_copies.Take(text); };
    if (column < 0 || text.isEmpty()) {
        return fresh();
    }
    if (static_cast<std::size_t>(column) >= m_columns.size()) {
        m_columns.resize(static_cast<std::size_t>(column) + 1);
    }
    Column& entry = m_columns[static_cast<std::size_t>(column)];
    if (!entry.repeats) {
        return fresh();
    }
    ++entry.lookups;
    const std::uint32_t hash = TextSet::HashOf(text);
    const TextSet::Place place = entry.texts.Find(text, hash);
    if (place.found) {
        ++entry.found;
        return entry.texts.At(place.slot);
    }
    if (entry.lookups >= kTrialLookups && entry.found * 100 < entry.lookups * kTrialFoundPercent) {
        // The cells keep the strings: only the column's own hold goes.
        entry.repeats = false;
        entry.texts.Release();
        return fresh();
    }
    QString made = fresh();
    entry.texts.Insert(place, made, hash);
    return made;
}
