// The cell pool hands out distinct slots, reuses freed ones, lets a slab go
// when its last slot is back, and makes a slab without touching the slots
// nobody asked for yet.

#include "gridctrl/gridcellpool.h"
#include "gridctrl/gridcell.h"
#include "gridctrl/griddefaultcell.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

TEST(GridCellPool, HandsOutDistinctSlotsAndTakesThemBack) {
    CGridCellPool pool(40);
    std::vector<void*> slots;
    for (int i = 0; i < 10000; ++i) {
        slots.push_back(pool.Allocate());
        std::memset(slots.back(), 0xAB, 40);
    }
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
    EXPECT_EQ(pool.LiveSlots(), 10000u);
    void* freed = slots.back();
    slots.pop_back();
    pool.Free(freed);
    EXPECT_EQ(pool.Allocate(), freed);
    pool.Free(freed);
    for (void* slot : slots) {
        pool.Free(slot);
    }
    EXPECT_EQ(pool.LiveSlots(), 0u);
    void* again = pool.Allocate();
    ASSERT_NE(again, nullptr);
    pool.Free(again);
}

// Slots cross from one slab into the next without a gap or an overlap.
TEST(GridCellPool, SlotsOfSeveralSlabsAreDistinctAndReusedAfterAFullEmptying) {
    CGridCellPool pool(24, 3);
    std::vector<void*> slots;
    for (int i = 0; i < 10; ++i) {
        slots.push_back(pool.Allocate());
        std::memset(slots.back(), i, 24);
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(slots[i]);
        EXPECT_EQ(bytes[0], i) << i;
        EXPECT_EQ(bytes[23], i) << i;
    }
    for (void* slot : slots) {
        pool.Free(slot);
    }
    EXPECT_EQ(pool.LiveSlots(), 0u);
    std::set<void*> again;
    for (int i = 0; i < 10; ++i) {
        again.insert(pool.Allocate());
    }
    EXPECT_EQ(again.size(), 10u);
    for (void* slot : again) {
        pool.Free(slot);
    }
}

// A row's slots taken at once cross slabs like single ones and mix with them.
TEST(GridCellPool, SlotsTakenManyAtOnceAreDistinctAndGoBackOneByOne) {
    CGridCellPool pool(24, 4);
    std::vector<void*> row(10, nullptr);
    void* single = pool.Allocate();
    pool.AllocateMany(row);
    EXPECT_EQ(pool.LiveSlots(), 11u);
    std::set<void*> distinct(row.begin(), row.end());
    distinct.insert(single);
    EXPECT_EQ(distinct.size(), 11u);
    EXPECT_EQ(distinct.count(nullptr), 0u);
    for (size_t i = 0; i < row.size(); ++i) {
        std::memset(row[i], static_cast<int>(i), 24);
    }
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(static_cast<const unsigned char*>(row[i])[23], i) << i;
    }
    for (void* slot : row) {
        pool.Free(slot);
    }
    pool.Free(single);
    EXPECT_EQ(pool.LiveSlots(), 0u);
    std::vector<void*> none;
    pool.AllocateMany(none);
    EXPECT_EQ(pool.LiveSlots(), 0u);
}

TEST(GridCellPool, SlotsFreedManyAtOnceAreReusedAndTheLastOnesEmptyThePool) {
    CGridCellPool pool(24, 4);
    std::vector<void*> row(10, nullptr);
    pool.AllocateMany(row);
    const std::size_t slabs = pool.Slabs();
    std::vector<void*> firstHalf(row.begin(), row.begin() + 5);
    pool.FreeMany(firstHalf);
    EXPECT_EQ(pool.LiveSlots(), 5u);
    std::vector<void*> again(5, nullptr);
    pool.AllocateMany(again);
    // The freed room is used again before any more is mapped.
    EXPECT_EQ(pool.Slabs(), slabs);
    EXPECT_EQ(pool.SpareSlabs(), 0u);
    std::vector<void*> secondHalf(row.begin() + 5, row.end());
    std::set<void*> distinct(again.begin(), again.end());
    distinct.insert(secondHalf.begin(), secondHalf.end());
    EXPECT_EQ(distinct.size(), row.size());
    pool.FreeMany(again);
    pool.FreeMany(secondHalf);
    EXPECT_EQ(pool.LiveSlots(), 0u);
    pool.FreeMany({});
    EXPECT_EQ(pool.LiveSlots(), 0u);
}

// Slots freed in any order come back one after another: the cells made
// next lie in order in memory, whatever order the freed ones were in.
TEST(GridCellPool, SlotsFreedManyAtOnceComeBackInTheOrderOfTheirAddresses) {
    CGridCellPool pool(32, 128);
    // A slot that stays keeps the pool from letting all its slabs go.
    void* const kept = pool.Allocate();
    std::vector<void*> slots(64, nullptr);
    pool.AllocateMany(slots);
    std::vector<void*> shuffled = slots;
    std::reverse(shuffled.begin(), shuffled.begin() + 32);
    std::rotate(shuffled.begin(), shuffled.begin() + 20, shuffled.end());
    pool.FreeMany(shuffled);
    std::vector<void*> again(64, nullptr);
    pool.AllocateMany(again);
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::greater<>()))
        << "handed out from the highest address down";
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()),
              std::set<void*>(slots.begin(), slots.end()));
    pool.FreeMany(again);
    pool.Free(kept);
}

// Plain and derived cells deleted together: each kind goes back its own
// way, and the row is left empty.
TEST(GridCellPool, CellsDeletedManyAtOnceLeaveTheRowEmpty) {
    std::vector<CGridCellBase*> row(6, nullptr);
    CGridCell::MakeMany(std::span(row).first(4), nullptr, 0, kDefaultCellFormat);
    row[1]->SetText(QStringLiteral("a text the cell must free"));
    row[4] = new CGridDefaultCell();
    CGridCell::DeleteMany(row);
    EXPECT_EQ(std::count(row.begin(), row.end(), nullptr), 6);
}

// A grid of a few cells must not pay for a slab's worth of memory: a slab is
// neither cleared nor threaded into a free list when it is made.
TEST(GridCellPool, AFreshSlabCostsMemoryOnlyForTheSlotsInUse) {
    constexpr std::size_t kSlot = 4096;
    constexpr std::size_t kSlotsPerSlab = 8192;  // a 32 MB slab
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);
    CGridCellPool pool(kSlot, kSlotsPerSlab);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    std::memset(first, 1, kSlot);
    std::memset(second, 2, kSlot);
    const long grown = residentKilobytes() - before;
    EXPECT_LT(grown, 4 * 1024) << "kB resident after two slots of a 32 MB slab";
    pool.Free(first);
    pool.Free(second);
}

// A grid reloaded while the last one's cells are freed on a worker, the old
// slots going back a slice at a time before or while the new ones are
// taken. The new slots take the old room first, and no reload leaves the
// pool larger. Slabs were kept until every slot of the pool was back,
// which never happened while a grid was shown, so every reload kept the
// room its overlap with the last one took, up to that of two grids; and a
// pool that let an emptied slab go at once made the next grid map and
// fault in all of its room afresh.
TEST(GridCellPool, AReloadedGridReusesTheRoomOfTheOneItReplaces) {
    constexpr std::size_t kSlotsPerSlab = 16;
    constexpr std::size_t kGridSlots = 40 * kSlotsPerSlab;
    constexpr std::size_t kSlice = 3 * kSlotsPerSlab;
    struct Order {
        const char* name;
        std::size_t madeBeforeEachSlice;  // new slots taken before each old slice goes
        std::size_t mostExtraSlabs;       // slabs held beyond one grid's at any time
    };
    const Order orders[] = {
        {"the old grid freed first", 0, 0},
        {"both at once", kSlice / 2, kSlice / kSlotsPerSlab + 1},
    };
    for (const Order& order : orders) {
        CGridCellPool pool(64, kSlotsPerSlab);
        std::vector<void*> grid(kGridSlots, nullptr);
        pool.AllocateMany(grid);
        const std::size_t gridSlabs = pool.Slabs();
        for (int reload = 0; reload < 4; ++reload) {
            std::vector<void*> next;
            std::size_t mostSlabs = 0;
            for (std::size_t at = 0; at < kGridSlots; at += kSlice) {
                for (std::size_t made = 0; made < order.madeBeforeEachSlice; ++made) {
                    next.push_back(pool.Allocate());
                }
                std::vector<void*> slice(grid.begin() + static_cast<std::ptrdiff_t>(at),
                                         grid.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(at + kSlice, kGridSlots)));
                pool.FreeMany(slice);
                mostSlabs = std::max(mostSlabs, pool.Slabs() + pool.SpareSlabs());
            }
            while (next.size() < kGridSlots) {
                next.push_back(pool.Allocate());
                mostSlabs = std::max(mostSlabs, pool.Slabs() + pool.SpareSlabs());
            }
            EXPECT_LE(mostSlabs, gridSlabs + order.mostExtraSlabs)
                << order.name << ", reload " << reload;
            EXPECT_LE(pool.Slabs(), gridSlabs + 1) << order.name << ", reload " << reload;
            EXPECT_EQ(std::set<void*>(next.begin(), next.end()).size(), kGridSlots);
            grid = next;
        }
        pool.FreeMany(grid);
        EXPECT_EQ(pool.LiveSlots(), 0u);
        EXPECT_EQ(pool.Slabs(), 0u);
    }
}

// Emptied slabs stay as spares, no more than were in use at once, until a
// trim gives back all but a few megabytes of them; what is kept is used
// again before anything is mapped afresh.
TEST(GridCellPool, SparesStayWithinTheMostSlabsInUseUntilATrim) {
    constexpr std::size_t kSlot = 64 * 1024;
    constexpr std::size_t kSlotsPerSlab = 16;  // 1 MB slabs
    constexpr std::size_t kSlabs = 40;
    CGridCellPool pool(kSlot, kSlotsPerSlab);
    std::vector<void*> slots(kSlabs * kSlotsPerSlab, nullptr);
    pool.AllocateMany(slots);
    ASSERT_EQ(pool.Slabs(), kSlabs);
    // The slots of all but the last slab, which stays the one slots come
    // from: a row's slots fill one slab after another.
    const auto newest = static_cast<std::ptrdiff_t>((kSlabs - 1) * kSlotsPerSlab);
    std::vector<void*> others(slots.begin(), slots.begin() + newest);
    std::vector<void*> last(slots.begin() + newest, slots.end());
    pool.FreeMany(others);
    EXPECT_EQ(pool.LiveSlots(), kSlotsPerSlab);
    EXPECT_EQ(pool.Slabs(), 1u);
    EXPECT_EQ(pool.SpareSlabs(), kSlabs - 1);
    const std::size_t keptSlabs = CGridCellPool::kKeptSpareBytes / (kSlot * kSlotsPerSlab);
    ASSERT_LT(keptSlabs, kSlabs - 1);
    pool.TrimSpares();
    EXPECT_EQ(pool.SpareSlabs(), keptSlabs);
    pool.FreeMany(last);
    EXPECT_EQ(pool.Slabs(), 0u);
    EXPECT_LE(pool.SpareSlabs(), keptSlabs);
    const std::size_t spare = pool.SpareSlabs();
    std::vector<void*> again(spare * kSlotsPerSlab, nullptr);
    pool.AllocateMany(again);
    EXPECT_EQ(pool.SpareSlabs(), 0u);
    EXPECT_EQ(pool.Slabs(), spare);
    pool.FreeMany(again);
}

}  // namespace
