#include "framework/core/KRParallelServer.h"
#include "framework/core/KRRadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

// What the radix sort must give: a stable sort by the bits from firstBit up.
KRArray<std::uint64_t> stableByHighBits(KRArray<std::uint64_t> keys, int firstBit) {
    const auto high = [firstBit](std::uint64_t key) { return key >> firstBit; };
    std::stable_sort(keys.begin(), keys.end(), [&](std::uint64_t a, std::uint64_t b) { return high(a) < high(b); });
    return keys;
}

struct SortCase {
    const char* name;
    KRArray<std::uint64_t> keys;
    int firstBit;
};

}  // namespace

// Small and degenerate arrays, digits shared by every key (a pass that
// moves nothing), the largest keys, and a full sort from bit 0.
TEST(KRRadixSortTest, SortsStablyByTheBitsFromTheFirstOneUp) {
    const std::uint64_t top = ~std::uint64_t{0};
    const SortCase cases[] = {
        {"empty", {}, 32},
        {"one key", {7}, 32},
        {"equal high words keep their order", {(5ull << 32) | 9, (5ull << 32) | 2, (5ull << 32) | 4}, 32},
        {"high words decide", {(3ull << 32) | 1, (1ull << 32) | 8, (2ull << 32) | 0, (1ull << 32) | 3}, 32},
        {"only the top digit differs", {1ull << 63, 0, (1ull << 63) | 5, 6}, 32},
        {"largest keys", {top, top - 1, 0, top >> 1}, 0},
        {"full sort", {40, 3, 3, 1ull << 40, 17, 0}, 0},
    };
    for (const SortCase& c : cases) {
        KRArray<std::uint64_t> keys = c.keys;
        KRArray<std::uint64_t> scratch;
        KRRadixSort::sortByHighBits(keys, scratch, c.firstBit);
        EXPECT_EQ(stableByHighBits(c.keys, c.firstBit), keys) << c.name;
    }
}

// Keys made in increasing order of their low words (as the decimation makes
// them, one per vertex) come out in full increasing order, with many equal
// high words among them; the scratch of a larger sort is reused.
TEST(KRRadixSortTest, IncreasingLowWordsGiveTheFullOrder) {
    std::mt19937 random(59);
    KRArray<std::uint64_t> scratch(500000, 1);
    for (const int count : {3, 1000, 100000}) {
        KRArray<std::uint64_t> keys;
        for (int v = 0; v < count; ++v) {
            const std::uint64_t cost = random() % 3 == 0 ? 0x3F800000u : random();
            keys.push_back((cost << 32) | static_cast<std::uint32_t>(v));
        }
        KRArray<std::uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        KRRadixSort::sortByHighBits(keys, scratch, 32);
        EXPECT_EQ(expected, keys) << count << " keys";
    }
}

// An array of many chunks, whose equal high words carry low words in no
// order: chunks counted and moved side by side keep every key of a digit
// in its place, on any number of threads.
TEST(KRRadixSortTest, ChunksOnTheTeamKeepTheSortStable) {
    const int saved = KRParallelServer::getMaxThreadCount();
    std::mt19937 random(61);
    KRArray<std::uint64_t> keys;
    for (int i = 0; i < 700000; ++i) {
        const std::uint64_t high = random() % 5000;
        keys.push_back((high << 32) | random());
    }
    const KRArray<std::uint64_t> expected = stableByHighBits(keys, 32);
    for (const int threads : {1, 2, 8}) {
        KRParallelServer::setMaxThreadCount(threads);
        KRArray<std::uint64_t> sorted = keys;
        KRArray<std::uint64_t> scratch;
        KRRadixSort::sortByHighBits(sorted, scratch, 32);
        EXPECT_TRUE(sorted == expected) << threads << " threads";
    }
    KRParallelServer::setMaxThreadCount(saved);
}
