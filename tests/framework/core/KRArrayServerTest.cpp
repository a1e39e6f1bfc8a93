/*
 * Exercises helpers that work on index lists and bit arrays: value ranges, index checks, flags
 * carried through renumbering maps, and filtering by flag. Small bit arrays are built from the
 * indices to set and read back the same way, so each expectation is a list of indices. Many cases
 * start from an output that already holds something, because some helpers add to their output
 * while others replace it. Indices past the end of a map or a bit array are covered too.
 */
#include "framework/core/KRArrayServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// All bits start cleared. Each index in set must be below count, since the array is sized before
// the bits are set.
KRBoolArray makeBits(long long count, std::initializer_list<int> set) {
    KRBoolArray bits;
    bits.resize(count, false);
    for (int i : set) {
        bits.setBit(i);
    }
    return bits;
}

std::vector<int> setIndices(const KRBoolArray& bits) {
    std::vector<int> out;
    for (long long i = 0; i < bits.size(); ++i) {
        if (bits.getBit(i)) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

template <typename F>
struct MinMaxCase {
    KRArray<F> values;
    F min;
    F max;
    bool negOrNaN;
    bool posInf;
};

template <typename F>
void checkMinMax() {
    const F inf = std::numeric_limits<F>::infinity();
    const F nan = std::numeric_limits<F>::quiet_NaN();
    const F top = std::numeric_limits<F>::max();
    const F bottom = std::numeric_limits<F>::lowest();
    // Non-finite values are only reported through the two flags: -inf and NaN through the first,
    // +inf through the second. In {3, -inf, 7, nan, 1} the range is taken from 3, 7 and 1. With no
    // finite value the range stays inverted, with min at the largest value and max at the lowest.
    const MinMaxCase<F> cases[] = {
        {{-5, -2}, -5, -2, false, false},    {{nan, inf}, top, bottom, true, true},
        {{}, top, bottom, false, false},     {{3, -inf, 7, nan, 1}, 1, 7, true, false},
        {{inf, 0.5}, 0.5, 0.5, false, true},
    };
    for (const MinMaxCase<F>& c : cases) {
        // The outputs start at values that are wrong for the cases, for instance both flags true,
        // so a result the function failed to write would show.
        F min = 0;
        F max = 0;
        bool negOrNaN = true;
        bool posInf = true;
        KRArrayServer::computeMinMaxValues(min, max, negOrNaN, posInf, c.values);
        EXPECT_EQ(min, c.min) << c.values.size();
        EXPECT_EQ(max, c.max) << c.values.size();
        EXPECT_EQ(negOrNaN, c.negOrNaN) << c.values.size();
        EXPECT_EQ(posInf, c.posInf) << c.values.size();
    }
}

}  // namespace

TEST(KRArrayServerTest, MinMaxSkipsNonFiniteValues) {
    checkMinMax<float>();
    checkMinMax<double>();
    EXPECT_EQ(std::numeric_limits<float>::max(), 3.4028235e38f);
    EXPECT_EQ(std::numeric_limits<double>::lowest(), -1.7976931348623157e308);
}

TEST(KRArrayServerTest, IndexOutOfRangeByCountAndSign) {
    struct Case {
        std::vector<int> values;
        long long count;
        bool allowNegative;
        bool outside;
    };
    // An index is outside when it is not below count, or when it is negative and negatives are not
    // allowed. With count 0 even index 0 is outside, and a negative count admits no index from 0
    // up. The count 1LL << 40 does not fit an int, so the comparison has to be made in 64 bits.
    const Case cases[] = {
        {{}, 0, false, false},
        {{0, 1, 2}, 3, false, false},
        {{0, 3, 1}, 3, false, true},
        {{0, -1, 1}, 3, false, true},
        {{0, -1, 1}, 3, true, false},
        {{0, -1, 3}, 3, true, true},
        {{0}, 0, true, true},
        {{std::numeric_limits<int>::max()}, 1LL << 40, false, false},
        {{std::numeric_limits<int>::min()}, 1LL << 40, false, true},
        {{5}, -2, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRArrayServer::hasIndexOutOfRange(c.values.data(), static_cast<long long>(c.values.size()), c.count,
                                                    c.allowNegative),
                  c.outside)
            << c.count << " " << c.allowNegative << " " << c.values.size();
    }
}

TEST(KRArrayServerTest, BlocFlagsGrowTheBitArray) {
    KRArrayByBlocs<int> blocs;
    blocs.addBloc(KRArray<int>{1, 4});
    blocs.addBloc(KRArray<int>{});
    blocs.addBloc(KRArray<int>{9, 0});
    KRBoolArray bits = makeBits(3, {2});
    // Bloc 1 is empty, so the array keeps its 3 bits.
    KRArrayServer::setBoolArrayFlags(bits, blocs, 1);
    EXPECT_EQ(bits.size(), 3);
    // Bloc 2 holds 9 and 0. The array grows to 10 bits to hold index 9, and bit 2, set before,
    // survives.
    KRArrayServer::setBoolArrayFlags(bits, blocs, 2);
    EXPECT_EQ(bits.size(), 10);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 2, 9}));
}

TEST(KRArrayServerTest, ApplyToNewFollowsTheOldToNewMap) {
    // Old elements 0..4; 1 and 3 deleted, the others renumbered 2, 0, 1.
    const KRArray<int> oldToNew{2, -1, 0, -1, 1};
    // Set are 0, 1 and 4. Old 0 becomes new 2, old 1 is deleted and old 4 becomes new 1, so bits 1
    // and 2 are expected.
    const KRBoolArray in = makeBits(5, {0, 1, 4});

    KRBoolArray out;
    KRArrayServer::applyToNew(out, in, oldToNew, 3);
    EXPECT_EQ(out.size(), 3);
    EXPECT_EQ(setIndices(out), (std::vector<int>{1, 2}));

    // The output is not cleared first: its bit 0 stays, and old 4 adds bit 1.
    KRBoolArray kept = makeBits(1, {0});
    KRArrayServer::applyToNew(kept, makeBits(5, {4}), oldToNew, 3);
    EXPECT_EQ(setIndices(kept), (std::vector<int>{0, 1}));

    // The overload with one bit array reads and writes the same object, and must agree with the
    // result found above.
    KRBoolArray inPlace = in;
    KRArrayServer::applyToNew(inPlace, oldToNew, 3);
    EXPECT_TRUE(inPlace == out);

    // Bits past the map and targets past newCount are skipped.
    KRBoolArray shortMap;
    // Old 0 maps to 5, which is past the new count of 2, and old 7 lies past the two entries of
    // the map, so nothing gets set.
    KRArrayServer::applyToNew(shortMap, makeBits(8, {0, 7}), KRArray<int>{5, 0}, 2);
    EXPECT_EQ(shortMap.size(), 2);
    EXPECT_EQ(shortMap.getNumberOfBitSet(), 0);
}

TEST(KRArrayServerTest, ApplyToOldFollowsTheNewToOldMap) {
    // Here the map is read from the new side: new 0 takes old 2, new 1 has no source and new 2
    // takes old 0. With only old 0 set, only new 2 is set.
    const KRArray<int> newToOld{2, -1, 0};
    KRBoolArray out;
    KRArrayServer::applyToOld(out, makeBits(3, {0}), newToOld);
    EXPECT_EQ(out.size(), 3);
    EXPECT_EQ(setIndices(out), (std::vector<int>{2}));

    // Same count: cleared in place; other count: rebuilt. Old elements past
    // in's count read as cleared.
    KRBoolArray reused = makeBits(3, {0, 1, 2});
    // New 1 asks for old 5 while the input holds one bit, so it reads as cleared. New 0 and new 2
    // both take old 0.
    KRArrayServer::applyToOld(reused, makeBits(1, {0}), KRArray<int>{0, 5, 0});
    EXPECT_EQ(setIndices(reused), (std::vector<int>{0, 2}));
    KRBoolArray resized(40, true);
    KRArrayServer::applyToOld(resized, makeBits(3, {2}), newToOld);
    EXPECT_EQ(resized.size(), 3);
    // The 40-bit storage is not kept: memory use falls to what three bits need.
    EXPECT_EQ(resized.getDynMemoryUsed(), 1);
    EXPECT_EQ(setIndices(resized), (std::vector<int>{0}));

    KRBoolArray inPlace = makeBits(3, {0});
    KRArrayServer::applyToOld(inPlace, newToOld);
    EXPECT_EQ(setIndices(inPlace), (std::vector<int>{2}));
}

TEST(KRArrayServerTest, TaggedIndicesAreBelowTheCountAndSet) {
    const KRBoolArray bits = makeBits(6, {1, 4});
    // Only 4, 1 and the second 4 count as tagged. 9 and 6 are not below the 6 bits, and 0 is not
    // set.
    const KRArray<int> indices{4, 0, 9, 1, 4, 6};
    EXPECT_TRUE(KRArrayServer::hasOneTaggedIndex(bits, indices));
    EXPECT_FALSE(KRArrayServer::hasOneTaggedIndex(bits, KRArray<int>{0, 9, 6}));
    EXPECT_FALSE(KRArrayServer::hasOneTaggedIndex(bits, KRArray<int>{}));
    EXPECT_EQ(KRArrayServer::countTaggedIndex(bits, indices), 3);

    // The -7 shows that both functions append to their output. The first adds positions in the
    // list (0, 3, 4), the second the indices found there (4, 1, 4), duplicates included.
    KRArray<int> positions{-7};
    KRArrayServer::extractTaggedIndices1(positions, bits, indices);
    EXPECT_EQ(positions, (KRArray<int>{-7, 0, 3, 4}));
    KRArray<int> tagged{-7};
    KRArrayServer::extractTaggedIndices2(tagged, bits, indices);
    EXPECT_EQ(tagged, (KRArray<int>{-7, 4, 1, 4}));

    // A view of part of a list works as well as a whole array.
    EXPECT_EQ(KRArrayServer::countTaggedIndex(bits, KRStaticArray<const int>(indices.data(), 2)), 1);
}

TEST(KRArrayServerTest, FilterKeepsListOrder) {
    const KRBoolArray bits = makeBits(5, {1});
    // Asking for untagged indices also keeps 9, which lies past the 5 bits and so counts as not
    // set.
    const KRArray<int> untagged = KRArrayServer::filterIndices(KRArray<int>{4, 1, 9}, bits, false);
    EXPECT_EQ(untagged, (KRArray<int>{4, 9}));
    // Room is made for the whole input at the start, so the capacity is 3 although only two
    // indices stay.
    EXPECT_EQ(untagged.capacity(), 3);
    EXPECT_EQ(KRArrayServer::filterIndices(KRArray<int>{4, 1, 9, 1}, bits, true), (KRArray<int>{1, 1}));
}

TEST(KRArrayServerTest, RemoveIndicesDropsFlaggedPositions) {
    const KRArray<int> in{10, 11, 12, 13, 14};
    KRArray<int> out{1};
    // The bits flag positions in the list, not values: 10 and 12 go. Positions 3 and 4 lie past
    // the three bits and are kept. The last argument is the number of flagged positions, and the
    // capacity needed is 1 + 5 - 2 = 4.
    KRArrayServer::removeIndices<int>(out, in, makeBits(3, {0, 2}), 2);
    EXPECT_EQ(out, (KRArray<int>{1, 11, 13, 14}));
    EXPECT_GE(out.capacity(), 4);
}
