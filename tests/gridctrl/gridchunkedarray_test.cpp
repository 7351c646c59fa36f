// The chunked array against a plain vector, with chunks of a few entries so
// that every change crosses and leaves chunk boundaries.

#include "gridctrl/gridchunkedarray.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Move-only values: a chunk that copied, or moved an entry it should not
// have, leaves a null or a wrong number behind.
using Value = std::unique_ptr<int>;
using Chunked = CGridChunkedArray<Value, 4>;

void expectSame(const Chunked& chunked, const std::vector<int>& plain) {
    ASSERT_EQ(chunked.size(), plain.size());
    ASSERT_EQ(chunked.empty(), plain.empty());
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_NE(chunked[i], nullptr) << i;
        ASSERT_EQ(*chunked[i], plain[i]) << i;
    }
    size_t walked = 0;
    for (const Value& value : chunked) {
        ASSERT_EQ(*value, plain[walked++]);
    }
    ASSERT_EQ(walked, plain.size());
}

TEST(GridChunkedArray, FollowsAVectorThroughEveryChange) {
    std::mt19937 random(11);
    Chunked chunked;
    std::vector<int> plain;
    int next = 0;
    for (int step = 0; step < 2000; ++step) {
        switch (random() % 6) {
            case 0:
            case 1:
                chunked.push_back(std::make_unique<int>(next));
                plain.push_back(next++);
                break;
            case 2:
                if (!plain.empty()) {
                    chunked.pop_back();
                    plain.pop_back();
                }
                break;
            case 3:
                if (!plain.empty()) {
                    const size_t at = random() % plain.size();
                    chunked.erase(at);
                    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case 4: {
                // Shrinking drops the last entries; growing adds nulls,
                // given their numbers here as rows get their cells.
                const size_t count = random() % 23;
                chunked.resize(count);
                while (plain.size() > count) {
                    plain.pop_back();
                }
                while (plain.size() < count) {
                    chunked[plain.size()] = std::make_unique<int>(next);
                    plain.push_back(next++);
                }
                break;
            }
            default:
                if (random() % 8 == 0) {
                    chunked.clear();
                    plain.clear();
                }
                break;
        }
        expectSame(chunked, plain);
    }
}

TEST(GridChunkedArray, AssignAndSwapReplaceTheWholeContent) {
    CGridChunkedArray<int, 4> first;
    CGridChunkedArray<int, 4> second;
    first.assign(9, 5);
    second.assign(3, 7);
    second[2] = 8;
    first.swap(second);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], 7);
    EXPECT_EQ(first[2], 8);
    ASSERT_EQ(second.size(), 9u);
    EXPECT_EQ(second[8], 5);
    // A push after a swap lands in a chunk with room, not past its end.
    first.push_back(9);
    second.push_back(6);
    EXPECT_EQ(first[3], 9);
    EXPECT_EQ(second[9], 6);
}

}  // namespace
