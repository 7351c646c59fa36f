// The running sums of the sizes against a plain array, through every kind
// of change a grid makes.

#include "gridctrl/gridsizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Checks each query against values counted on the plain array. For {3, 0, 5}: Prefix gives 0, 3, 3
// (the entries before the index), the first positive is at 0 and the second at 2, asking for a
// third gives Count() 3, SmallestPositive is 3, and LowerBound gives 0 for targets 1 to 3, 2 for 4
// to 8 and 3 past the total.
void expectSame(const CGridSizes& sizes, const std::vector<unsigned>& plain) {
    ASSERT_EQ(sizes.Count(), static_cast<int>(plain.size()));
    qint64 sum = 0;
    int positives = 0;
    unsigned smallest = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // Checked before entry i is added, so both count only the entries before i.
        ASSERT_EQ(sizes.Prefix(static_cast<int>(i)), sum) << i;
        ASSERT_EQ(sizes.PositiveCount(0, static_cast<int>(i)), positives) << i;
        sum += plain[i];
        if (plain[i] > 0) {
            ++positives;
            // Zero stands for no positive seen yet, which is also what SmallestPositive must give
            // for an array with none.
            smallest = smallest == 0 ? plain[i] : std::min(smallest, plain[i]);
            ASSERT_EQ(sizes.NthPositive(0, positives), static_cast<int>(i));
        }
    }
    ASSERT_EQ(sizes.Total(), sum);
    ASSERT_EQ(sizes.SmallestPositive(), smallest);
    ASSERT_EQ(sizes.NthPositive(0, positives + 1), sizes.Count());
    // Targets run from 1 in steps of 7 and may reach one past the total, where the expected index
    // is the array's size.
    for (qint64 target = 1; target <= sum + 1; target += 7) {
        qint64 running = 0;
        int expected = static_cast<int>(plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            running += plain[i];
            if (running >= target) {
                expected = static_cast<int>(i);
                break;
            }
        }
        ASSERT_EQ(sizes.LowerBound(target), expected) << target;
    }
}

// The fixed seed makes the 300 steps the same on each run; someSize gives zero about a third of
// the time, otherwise 1 to 30.
TEST(GridSizes, FollowAPlainArrayThroughEveryChange) {
    std::mt19937 random(7);
    CGridSizes sizes;
    std::vector<unsigned> plain;
    auto someSize = [&] { return random() % 3 == 0 ? 0u : 1u + random() % 30; };
    for (int step = 0; step < 300; ++step) {
        switch (random() % 7) {
            case 0: {
                const unsigned size = someSize();
                sizes.Append(size);
                plain.push_back(size);
                break;
            }
            case 1: {
                // Small and large growth take different paths.
                const int count =
                    static_cast<int>(plain.size()) + 1 + static_cast<int>(random() % 100);
                const unsigned size = someSize();
                sizes.Resize(count, size);
                plain.resize(static_cast<size_t>(count), size);
                break;
            }
            case 2:
                if (!plain.empty()) {
                    // Shrinks to a count below the size, possibly zero.
                    const int count = static_cast<int>(random() % plain.size());
                    sizes.Resize(count, 0);
                    plain.resize(static_cast<size_t>(count));
                }
                break;
            case 3:
                if (!plain.empty()) {
                    const int index = static_cast<int>(random() % plain.size());
                    sizes.Erase(index);
                    plain.erase(plain.begin() + index);
                }
                break;
            case 4:
                // A run of entries takes another order of its sizes; runs of
                // one size among them.
                if (!plain.empty()) {
                    const int first = static_cast<int>(random() % plain.size());
                    const size_t rest = plain.size() - static_cast<size_t>(first);
                    const int length = 1 + static_cast<int>(random() % std::min<size_t>(rest, 40));
                    std::vector<int> order(static_cast<size_t>(length));
                    for (int at = 0; at < length; ++at) {
                        order[static_cast<size_t>(at)] = first + at;
                    }
                    std::shuffle(order.begin(), order.end(), random);
                    std::vector<unsigned> moved;
                    for (const int from : order) {
                        moved.push_back(plain[static_cast<size_t>(from)]);
                    }
                    std::copy(moved.begin(), moved.end(), plain.begin() + first);
                    // Entry first + at takes the size that stood at order[at]; with first 2 and
                    // order {3, 2}, entries 2 and 3 swap, as the copy into plain does.
                    sizes.Reorder(first, order);
                }
                break;
            default:
                if (!plain.empty()) {
                    const int index = static_cast<int>(random() % plain.size());
                    const unsigned size = someSize();
                    sizes.Set(index, size);
                    plain[static_cast<size_t>(index)] = size;
                }
                break;
        }
        expectSame(sizes, plain);
        // Past 400 entries both are cleared, so Clear is checked too and the later steps start
        // from empty.
        if (plain.size() > 400) {
            sizes.Clear();
            plain.clear();
        }
    }
}

}  // namespace
