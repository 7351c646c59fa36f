// Texts taken into the arena are strings like any other: whole after their
// source is gone, ended by a null, and each changed without touching the
// texts that share its chunk, also once the arena let the chunk go.

#include "grid/celltextarena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text of `length` units that differs from its neighbours.
QString textOf(qsizetype length, int seed) {
    QString text(length, Qt::Uninitialized);
    for (qsizetype at = 0; at < length; ++at) {
        text[at] = QChar(char16_t(u'a' + (seed + at) % 26));
    }
    return text;
}

TEST(CellTextArena, TextsOfEveryLengthOutliveTheirSourceAndEndInANull) {
    // Lengths that fit in a chunk's rest, fill it to the unit, spill into a
    // new chunk, or are too long to share one.
    const std::vector<qsizetype> lengths = {0,
                                            1,
                                            14,
                                            CCellTextArena::kChunkUnits / 8 - 1,
                                            CCellTextArena::kChunkUnits / 8,
                                            CCellTextArena::kChunkUnits / 8 + 1,
                                            3,
                                            CCellTextArena::kChunkUnits,
                                            2};
    CCellTextArena arena;
    std::vector<QString> expected;
    std::vector<QString> taken;
    for (int round = 0; round < 40; ++round) {
        for (const qsizetype length : lengths) {
            QString source = textOf(length, round);
            expected.push_back(source);
            taken.push_back(arena.Take(source));
            source.fill(u'#');
        }
    }
    for (size_t at = 0; at < taken.size(); ++at) {
        ASSERT_EQ(taken[at], expected[at]) << "text " << at;
        EXPECT_EQ(taken[at].utf16()[taken[at].size()], 0) << "text " << at;
    }
}

TEST(CellTextArena, AChangedTextLeavesItsNeighboursAlone) {
    CCellTextArena arena;
    QString first = arena.Take(u"alpha");
    const QString second = arena.Take(u"beta");
    first.append(u"-changed");
    EXPECT_EQ(first, u"alpha-changed");
    EXPECT_EQ(second, u"beta");
    // With the arena gone from the chunk, the last holder may change its
    // text in place: it must not run into the text after it.
    QString third = arena.Take(u"gamma");
    const QString fourth = arena.Take(u"delta");
    arena.Clear();
    third.append(u"-and-much-longer");
    third[0] = u'G';
    EXPECT_EQ(third, u"Gamma-and-much-longer");
    EXPECT_EQ(fourth, u"delta");
    EXPECT_EQ(arena.Take(u"epsilon"), u"epsilon");
}

}  // namespace
