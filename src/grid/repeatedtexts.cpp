#include "grid/repeatedtexts.h"

#include <algorithm>

namespace {

// Slots a set starts with; it doubles while at most half of them are taken.
constexpr std::size_t kFirstSlots = 64;

}  // namespace

// FNV-1a over the UTF-16 units: the texts of a grid's cells are short, and
// a seeded general hash costs more than the rest of the lookup.
std::uint32_t CRepeatedTexts::TextSet::HashOf(QStringView text) {
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : text) {
        hash = (hash ^ unit.unicode()) * 16777619u;
    }
    return hash;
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
        if (entry.hash == hash && QStringView(entry.text) == text) {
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
