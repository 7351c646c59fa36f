#pragma once

// Texts that come again and again down a column (states, types, places) are
// held once: a cell given such a text shares the string its column already
// holds instead of a copy of its own, which in a large grid saves most of the
// memory those columns take. A column whose first texts seldom repeat (keys,
// numbers, addresses) is no longer looked at, so that it costs no more than
// its first lookups. Other texts that must be copied go into shared chunks.

#include "grid/celltextarena.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

class CRepeatedTexts {
public:
    // Lookups a column is given to show that its texts repeat, and the
    // share of them that must have found an earlier text.
    static constexpr int kTrialLookups = 1000;
    static constexpr int kTrialFoundPercent = 25;
    // The most texts remembered per column.
    static constexpr std::size_t kMostTexts = 4096;

    // Forgets every column: a new grid begins.
    void Clear() {
        m_columns.clear();
        m_copies.Clear();
    }
    // The string for a cell of `column` that shows `text`: an equal string
    // the column gave before, else `owned` when given, else a copy of `text`,
    // which may be gone once this returns.
    QString Take(int column, QStringView text, const QString* owned = nullptr);

private:
    // A column's texts in one open-addressed table: a lookup is asked of
    // every cell of a large grid, and a table of nodes cost a cache miss or
    // two per lookup besides its general-purpose hash.
    class TextSet {
    public:
        // The slot of the text, or of the empty place where it would go.
        struct Place {
            std::size_t slot;
            bool found;
        };
        static std::uint32_t HashOf(QStringView text);
        Place Find(QStringView text, std::uint32_t hash) const;
        const QString& At(std::size_t slot) const { return m_slots[slot].text; }
        // Puts the text at the empty place Find gave; false when the set is full.
        bool Insert(Place place, const QString& text, std::uint32_t hash);
        void Release() { m_slots = {}; }

    private:
        static bool sameUnits(const QString& known, QStringView text);
        struct Slot {
            QString text;  // null while empty
            std::uint32_t hash = 0;
        };
        void grow();

        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };
    struct Column {
        TextSet texts;
        int lookups = 0;
        int found = 0;
        bool repeats = true;
    };

    std::vector<Column> m_columns;
    CCellTextArena m_copies;
};
