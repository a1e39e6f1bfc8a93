/*
 * Checks what KRBoolArray, a packed bit array whose count can be smaller than its storage,
 * promises to callers, by running its operations and comparing the outcome with literal index
 * lists. Tests build arrays with makeBits or makeDirtyBits, act on them, then read them back bit
 * by bit through setIndices, so a failure shows which indices differ. Much of the care goes to the
 * storage beyond the count: makeDirtyBits prepares it and bitPastCount looks at it. The last test
 * replaces the literals with a std::vector<bool> that goes through the same random operations.
 */
#include "framework/core/KRBoolArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// A count-bit array with exactly the listed bits set.
KRBoolArray makeBits(long long count, std::initializer_list<int> set) {
    // Sizing comes first so that the listed indices already exist when setBit writes them; the
    // callers here pass indices below count.
    KRBoolArray bits;
    bits.resize(count, false);
    for (int i : set) {
        bits.setBit(i);
    }
    return bits;
}

// A count-bit array whose storage past the count is all set: operations must
// not let those meaningless bits leak into results.
KRBoolArray makeDirtyBits(long long count, std::initializer_list<int> set) {
    // The rounding leaves at least one spare bit beyond the count: 3 gives 11 / 8 * 8 = 8 bits,
    // and 16 gives 24 / 8 * 8 = 24 rather than 16.
    KRBoolArray bits(static_cast<int>((count + 8) / 8 * 8), true);
    // Shrinking keeps the storage, which is how the set bits end up beyond the count; building the
    // array at count directly would leave nothing to leak.
    bits.resize(count, false);
    bits.clearAll();
    for (int i : set) {
        bits.setBit(i);
    }
    return bits;
}

// Reads through getBit alone, so the check does not depend on the searches and index lists that
// are themselves under test.
std::vector<int> setIndices(const KRBoolArray& bits) {
    std::vector<int> out;
    for (long long i = 0; i < bits.size(); ++i) {
        if (bits.getBit(i)) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

// The storage's bit just past the count, which push_back_reserved_false
// exposes; the count is put back afterwards.
bool bitPastCount(KRBoolArray& bits) {
    // This append raises the count without a capacity check, so the storage must have a spare bit.
    // With 3 bits held in one byte, the bit read is number 3.
    bits.push_back_reserved_false();
    const bool past = bits.getBit(bits.size() - 1);
    bits.resize(bits.size() - 1, false);
    return past;
}

}  // namespace

TEST(KRBoolArrayTest, EmptyArrayOwnsNothingAndFindsNothing) {
    const KRBoolArray empty;
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.getDynMemoryUsed(), 0);
    EXPECT_EQ(empty.getMemoryUsed(), static_cast<long long>(sizeof(KRBoolArray)));
    EXPECT_EQ(empty.findFirst(true, 0), -1);
    EXPECT_EQ(empty.findFirst(false, 0), -1);
    EXPECT_EQ(empty.findLast(true, 0), -1);
    EXPECT_EQ(empty.findLast(false, 0), -1);
    // goToNextSet takes its start and gives its result in the same variable; -1 stands both for
    // before the first bit and for nothing found.
    long long i = -1;
    empty.goToNextSet(i);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(empty.getNumberOfBitSet(), 0);
    // The old entries are dropped even when no index is found, and the return value tells whether
    // there was one.
    KRArray<int> out{1, 2};
    EXPECT_FALSE(empty.getIndicesSet(out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(empty == KRBoolArray());
    EXPECT_EQ(KRBoolArray(0, true).getDynMemoryUsed(), 0);
}

// Ten bits take two bytes, so six storage bits lie beyond the count. Working on whole bytes could
// count 16 or find a position above 9; the expected values rule out both.
TEST(KRBoolArrayTest, FilledArrayCountsOnlyTheBitsBelowItsCount) {
    const KRBoolArray ones(10, true);
    EXPECT_EQ(ones.getDynMemoryUsed(), 2);
    EXPECT_EQ(ones.getNumberOfBitSet(), 10);
    EXPECT_EQ(ones.getNumberOfBitCleared(), 0);
    EXPECT_EQ(ones.findFirst(false, 0), -1);
    EXPECT_EQ(ones.findLast(false, 100), -1);
    KRArray<int> out{5};
    EXPECT_FALSE(ones.getIndicesCleared(out));
    EXPECT_TRUE(out.empty());

    const KRBoolArray zeros(10, false);
    EXPECT_EQ(zeros.getNumberOfBitSet(), 0);
    EXPECT_EQ(zeros.findFirst(true, 0), -1);
    // The start of 100 is past the end, so the backward search begins at the last bit, 9.
    EXPECT_EQ(zeros.findLast(false, 100), 9);
}

// The n bits get the value and the listed ones its opposite: n = 5 with {1, 3} and true leaves 0,
// 2 and 4 set. A negative index is skipped, and an index at or past n extends the count to index +
// 1.
TEST(KRBoolArrayTest, ConstructorFromIndicesGivesThemTheOppositeValue) {
    struct Case {
        int n;
        std::vector<int> indices;
        bool value;
        long long count;
        std::vector<int> set;
    };
    const Case cases[] = {
        {5, {1, 3}, false, 5, {1, 3}},
        {5, {1, 3}, true, 5, {0, 2, 4}},
        // Growth past n adds cleared bits, whatever value is.
        {3, {1, 6}, true, 7, {0, 2}},
        {3, {-1, 2}, false, 3, {2}},
        {0, {}, true, 0, {}},
    };
    for (const Case& c : cases) {
        KRArray<int> indices(c.indices.begin(), c.indices.end());
        const KRBoolArray bits(c.n, indices, c.value);
        EXPECT_EQ(bits.size(), c.count) << c.n;
        EXPECT_EQ(setIndices(bits), c.set) << c.n;
    }
}

// The failed resize and assign must leave the array as it was: bit 1 is still the one set
// afterwards.
TEST(KRBoolArrayTest, NegativeSizesAreRefused) {
    KRBoolArray bits = makeBits(4, {1});
    EXPECT_THROW(bits.resize(-1, false), std::length_error);
    EXPECT_THROW(bits.assign(-2, true), std::length_error);
    EXPECT_THROW(KRBoolArray(-3, true), std::length_error);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1}));
}

// Storage is the count divided by 8 and rounded up, with no spare growth: the ninth append brings
// the second byte, and 100 bits take 13. Appending without a reserve therefore grows the storage
// one byte at a time.
TEST(KRBoolArrayTest, StorageIsSizedExactly) {
    KRBoolArray bits;
    std::vector<long long> bytes;
    for (int k = 0; k < 9; ++k) {
        bits.push_back(k % 3 == 0);
        bytes.push_back(bits.getDynMemoryUsed());
    }
    EXPECT_EQ(bytes, (std::vector<long long>{1, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 3, 6}));

    bits.reserve(40);
    EXPECT_EQ(bits.getDynMemoryUsed(), 5);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 3, 6}));
    // A smaller reserve does not shrink: 10 bits would fit in 2 bytes, but the 5 are kept.
    bits.reserve(10);
    EXPECT_EQ(bits.getDynMemoryUsed(), 5);

    bits.resize(100, false);
    EXPECT_EQ(bits.getDynMemoryUsed(), 13);
    EXPECT_EQ(bits.getMemoryUsed(), 13 + static_cast<long long>(sizeof(KRBoolArray)));
}

TEST(KRBoolArrayTest, ReleaseLeavesAnEmptyArray) {
    // The three methods share a signature and the same expected outcome, so a table of member
    // pointers runs them through one body.
    void (KRBoolArray::*releases[])() = {&KRBoolArray::releaseMemory, &KRBoolArray::freeData, &KRBoolArray::clearArray};
    for (auto release : releases) {
        KRBoolArray bits(20, true);
        (bits.*release)();
        EXPECT_EQ(bits.size(), 0);
        EXPECT_EQ(bits.getDynMemoryUsed(), 0);
        (bits.*release)();
        // The release has run twice by now, so this also shows that a second call on an empty
        // array leaves it usable.
        bits.push_back(true);
        EXPECT_EQ(setIndices(bits), (std::vector<int>{0}));
    }
}

TEST(KRBoolArrayTest, ResizeSetsOnlyTheAddedBits) {
    KRBoolArray bits = makeBits(5, {1, 3});
    bits.resize(20, true);
    std::vector<int> expected = {1, 3};
    for (int i = 5; i < 20; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(setIndices(bits), expected);
    const long long bytes = bits.getDynMemoryUsed();
    // Shrinking keeps the 3 bytes and does not apply the fill value. Bit 3 and bits 5 to 19 leave
    // the count while set, which prepares the regrowth below.
    bits.resize(3, true);
    EXPECT_EQ(bits.size(), 3);
    EXPECT_EQ(bits.getDynMemoryUsed(), bytes);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1}));

    // Growing again inside the storage must overwrite the stale bits.
    bits.resize(12, false);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1}));
}

TEST(KRBoolArrayTest, ReservedAppendsSkipTheCapacityCheck) {
    KRBoolArray bits;
    // The reserved appends do not grow the storage, so this reserve is their precondition: 16 bits
    // are enough for the three appends, and the size stays at 2 bytes.
    bits.reserve(16);
    bits.push_back_reserved(true);
    bits.push_back_reserved(false);
    bits.push_back_reserved_true();
    EXPECT_EQ(bits.getDynMemoryUsed(), 2);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 2}));

    // The cleared form only counts the bit: it keeps what the storage held.
    KRBoolArray stale(16, true);
    stale.resize(3, false);
    stale.push_back_reserved_false();
    EXPECT_EQ(stale.size(), 4);
    // Bit 3 was set by the constructor and shows again, so a caller that needs a false bit must
    // know that the storage is already cleared there.
    EXPECT_TRUE(stale.getBit(3));
}

TEST(KRBoolArrayTest, CopiesDefineTheBitsPastTheCount) {
    const KRBoolArray source = makeDirtyBits(3, {0, 2});

    KRBoolArray copied(source);
    EXPECT_EQ(copied.getDynMemoryUsed(), 1);
    EXPECT_EQ(setIndices(copied), (std::vector<int>{0, 2}));
    // The source's storage has a one at position 3; the copy has to clear it instead of carrying
    // the whole byte over.
    EXPECT_FALSE(bitPastCount(copied));

    KRBoolArray assigned(40, true);
    assigned = source;
    EXPECT_EQ(assigned.getDynMemoryUsed(), 5);  // storage kept
    EXPECT_EQ(setIndices(assigned), (std::vector<int>{0, 2}));
    EXPECT_FALSE(bitPastCount(assigned));

    KRBoolArray small(2, false);
    small = makeBits(30, {29});
    EXPECT_EQ(small.getDynMemoryUsed(), 4);  // reallocated exactly
    EXPECT_EQ(setIndices(small), (std::vector<int>{29}));

    KRBoolArray filled(8, false);
    // The second argument is the value given to the bits past the count: with true, bit 3 then
    // reads as set, where plain assignment leaves it cleared.
    filled.copy(makeBits(3, {1}), true);
    EXPECT_EQ(setIndices(filled), (std::vector<int>{1}));
    EXPECT_TRUE(bitPastCount(filled));

    KRBoolArray& self = assigned;
    // Self-assignment must not drop or clear the bits before they have been read.
    assigned = self;
    EXPECT_EQ(setIndices(assigned), (std::vector<int>{0, 2}));
}

TEST(KRBoolArrayTest, SwapAndMoveExchangeStorage) {
    KRBoolArray a = makeBits(3, {1});
    KRBoolArray b = makeBits(12, {0, 11});
    a.swap(b);
    EXPECT_EQ(a.size(), 12);
    EXPECT_EQ(setIndices(a), (std::vector<int>{0, 11}));
    EXPECT_EQ(setIndices(b), (std::vector<int>{1}));

    KRBoolArray moved(std::move(a));
    EXPECT_EQ(setIndices(moved), (std::vector<int>{0, 11}));
    // The moved-from array reads as empty, so its count went along with its storage.
    EXPECT_EQ(a.size(), 0);
    b = std::move(moved);
    EXPECT_EQ(b.size(), 12);
}

TEST(KRBoolArrayTest, AssignFromValuesBytesAndIndices) {
    KRBoolArray bits(40, false);
    bits.assign(10, true);
    // Ten bits need 2 bytes, but assign keeps the 5 that are already there.
    EXPECT_EQ(bits.getDynMemoryUsed(), 5);
    EXPECT_EQ(bits.getNumberOfBitSet(), 10);

    const char bytes[] = {0x05, 0x01};
    // Each byte is read from its least significant bit: 0x05 gives 0 and 2, and 0x01 in the second
    // byte gives 8. The other seven bits of that byte lie past the count of 9.
    bits.assign(9, bytes);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 2, 8}));

    const int indices[] = {0, 4, 2};
    // In this form the first argument is the number of indices and the last one is the new count,
    // so 3 indices fill an array of 6 bits.
    bits.assign(3, indices, 6);
    EXPECT_EQ(bits.size(), 6);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 2, 4}));

    KRBoolArray grown;
    // A negative count sizes the array from the indices: the largest is 4, so it gets 5 bits.
    grown.assign(3, indices, -1);
    EXPECT_EQ(grown.size(), 5);
    EXPECT_EQ(setIndices(grown), (std::vector<int>{0, 2, 4}));
}

TEST(KRBoolArrayTest, InsertAndEraseMoveTheBitsAbove) {
    KRBoolArray bits = makeBits(2, {0});
    // Insertion needs an existing position, so neither the count itself nor a negative position
    // changes anything; push_back is the way to add at the end.
    bits.insert(2, true);  // at the end: nothing
    bits.insert(-1, true);
    EXPECT_EQ(bits.size(), 2);
    bits.insert(0, true);
    EXPECT_EQ(bits.size(), 3);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 1}));

    // Across byte boundaries: bits 7 and 8 move to 8 and 9.
    KRBoolArray wide = makeDirtyBits(16, {2, 7, 8, 15});
    // The 16 bits fill two bytes exactly, so bit 15 moves into a third, at position 16. Bit 2 lies
    // below the insertion point and stays.
    wide.insert(5, false);
    EXPECT_EQ(wide.size(), 17);
    EXPECT_EQ(setIndices(wide), (std::vector<int>{2, 8, 9, 16}));
    wide.erase(5);
    EXPECT_EQ(setIndices(wide), (std::vector<int>{2, 7, 8, 15}));
    // Erasing a set bit drops it and moves the others down by one: 7, 8 and 15 become 6, 7 and 14.
    wide.erase(2);
    EXPECT_EQ(setIndices(wide), (std::vector<int>{6, 7, 14}));

    const long long bytes = wide.getDynMemoryUsed();
    // Erasing the last of the 15 bits gives back no storage. Position 14 then equals the count, so
    // the next erase is ignored.
    wide.erase(wide.size() - 1);
    EXPECT_EQ(wide.size(), 14);
    EXPECT_EQ(wide.getDynMemoryUsed(), bytes);
    wide.erase(14);
    EXPECT_EQ(wide.size(), 14);
}

TEST(KRBoolArrayTest, AppendPlacesTheOtherBitsAfterThese) {
    KRBoolArray bits = makeDirtyBits(3, {1});
    // The target's storage holds ones from bit 3 up. The appended bits must overwrite them, or 4
    // to 7 would show as set.
    bits.append(makeBits(10, {0, 9}));
    EXPECT_EQ(bits.size(), 13);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1, 3, 12}));

    KRBoolArray reversed = makeBits(3, {1});
    // Bit j of the other array lands at 3 + 9 - j: 8 goes to 4, and 0 goes to 12.
    reversed.append_reversed(makeBits(10, {0, 8}));
    EXPECT_EQ(reversed.size(), 13);
    EXPECT_EQ(setIndices(reversed), (std::vector<int>{1, 4, 12}));

    KRBoolArray twice = makeBits(5, {0, 3});
    // Source and target are the same object, so the source length must be the one from before the
    // growth: 5 bits become 10, with 0 and 3 repeated at 5 and 8.
    twice.append(twice);
    EXPECT_EQ(setIndices(twice), (std::vector<int>{0, 3, 5, 8}));
    // The ten bits are mirrored to 19 - j, so 0, 3, 5 and 8 reappear at 19, 16, 14 and 11.
    twice.append_reversed(twice);
    EXPECT_EQ(twice.size(), 20);
    EXPECT_EQ(setIndices(twice), (std::vector<int>{0, 3, 5, 8, 11, 14, 16, 19}));
}

TEST(KRBoolArrayTest, SingleBitsAndAutoResize) {
    KRBoolArray bits = makeBits(10, {3});
    // getAsMask gives the bit in its place, 8 for position 3, so a comparison with 1 would fail on
    // a set bit.
    EXPECT_EQ(bits.getAsMask(3), 1 << 3);
    EXPECT_EQ(bits.getAsMask(4), 0);
    bits.toggle(9);
    bits.toggle(3);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{9}));

    KRBoolArray grown = makeDirtyBits(3, {});
    // Growth to 10 + 1 bits has to clear the stale ones at 3 to 7 as well as toggle bit 10.
    grown.toggleAutoResize(10);
    EXPECT_EQ(grown.size(), 11);
    EXPECT_EQ(setIndices(grown), (std::vector<int>{10}));
    grown.toggleAutoResize(10);
    grown.toggleAutoResize(-4);
    EXPECT_EQ(grown.size(), 11);
    EXPECT_EQ(grown.getNumberOfBitSet(), 0);

    const int indices[] = {-1, 2, 11, 10, 400};
    // Indices outside the count are skipped and the array does not grow: 11 equals the count and
    // is refused, while 10 is the last one accepted.
    grown.set_safe(5, indices);
    EXPECT_EQ(grown.size(), 11);
    EXPECT_EQ(setIndices(grown), (std::vector<int>{2, 10}));
}

TEST(KRBoolArrayTest, RangesGrowAndFill) {
    struct Case {
        long long from;
        long long n;
        long long count;
        std::vector<int> set;
    };
    // A range with a negative start or no length is ignored as a whole: -1 with length 4 does not
    // set bits 0 to 2. A range that ends past the 6 bits extends the count to from + n, as in 3 +
    // 10 = 13.
    const Case cases[] = {
        {-1, 4, 6, {}},    {2, 0, 6, {}}, {1, 3, 6, {1, 2, 3}}, {3, 10, 13, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {6, 2, 8, {6, 7}},
    };
    for (const Case& c : cases) {
        KRBoolArray bits = makeDirtyBits(6, {});
        bits.set(c.from, c.n);
        EXPECT_EQ(bits.size(), c.count) << c.from << " " << c.n;
        EXPECT_EQ(setIndices(bits), c.set) << c.from << " " << c.n;

        // The same range cleared in an all-set array: bits added by growth
        // are cleared too.
        KRBoolArray cleared = makeDirtyBits(6, {0, 1, 2, 3, 4, 5});
        cleared.clear(c.from, c.n);
        std::vector<int> kept;
        // The expected list is the original six bits without the range; the first two conditions
        // keep them all when the range is ignored.
        for (int i = 0; i < 6; ++i) {
            if (c.n < 1 || c.from < 0 || i < c.from || i >= c.from + c.n) {
                kept.push_back(i);
            }
        }
        EXPECT_EQ(cleared.size(), c.count);
        EXPECT_EQ(setIndices(cleared), kept) << c.from << " " << c.n;
    }

    KRBoolArray wide(40, false);
    // Bits 5 to 31 cover the top three bits of byte 0 and the whole of bytes 1 to 3, so partial
    // and full bytes are both written, and bit 32 must stay clear.
    wide.set(5, 27);
    EXPECT_EQ(wide.getNumberOfBitSetWithin(5, 32), 27);
    EXPECT_EQ(wide.getNumberOfBitSet(), 27);
    EXPECT_EQ(wide.findFirst(true, 0), 5);
    EXPECT_EQ(wide.findLast(true, 39), 31);
}

TEST(KRBoolArrayTest, WholeArrayChangesKeepTheCount) {
    KRBoolArray bits = makeDirtyBits(10, {1, 3});
    bits.inverse();
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 2, 4, 5, 6, 7, 8, 9}));
    // toggleAll is expected to match inverse, so running one after the other brings the starting
    // bits back.
    bits.toggleAll();
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1, 3}));
    bits.setAll();
    EXPECT_EQ(bits.getNumberOfBitSet(), 10);
    bits.clearAll();
    EXPECT_EQ(bits.getNumberOfBitSet(), 0);
    EXPECT_EQ(bits.size(), 10);
}

TEST(KRBoolArrayTest, IndexListsSetAndClear) {
    const int indices[] = {4, -2, 12, 4};
    KRBoolArray bits = makeBits(3, {0});
    // The negative entry is skipped and the repeated 4 has no further effect. The largest index,
    // 12, brings the count to 13.
    bits.set(4, indices, false);
    EXPECT_EQ(bits.size(), 13);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 4, 12}));
    bits.set(1, indices, true);
    EXPECT_EQ(bits.size(), 13);

    KRBoolArray cleared(3, true);
    // Clearing grows the array too: 12 is past the 3 bits, so the count becomes 13 although no new
    // bit is set.
    cleared.clear(4, indices);
    EXPECT_EQ(cleared.size(), 13);
    EXPECT_EQ(setIndices(cleared), (std::vector<int>{0, 1, 2}));

    // Duplicates are applied one by one: 1 is flipped twice and stays cleared, 12 goes off and 5
    // comes on. The indices are all below the count of 13.
    KRArray<int> toggled{1, 12, 1, 5};
    bits.toggle_allIndicesOK(toggled);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 4, 5}));
}

TEST(KRBoolArrayTest, ModifiedIndicesResetWholeBytesButNotThePastCountBits) {
    // Bits 21 and 22 lie past the count in the last partial byte.
    KRBoolArray bits(24, false);
    // All four are set while the count is still 24; the shrink to 20 then puts 21 and 22 beyond it
    // without erasing them.
    for (int i : {3, 17, 21, 22}) {
        bits.setBit(i);
    }
    bits.resize(20, false);
    // Index 3 resets byte 0, and 17 resets bits 16 to 19 of the last byte, where the bits from 20
    // on must survive. The entries -5 and 200 lie outside the array and are skipped.
    bits.clearAllModifiedIndices(KRArray<int>{3, 17, -5, 200});
    EXPECT_EQ(bits.size(), 20);
    EXPECT_EQ(bits.getNumberOfBitSet(), 0);
    // Each round exposes one more stored bit: 20 was never set, while 21 and 22 were.
    for (int past : {0, 1, 1}) {
        bits.push_back_reserved_false();
        EXPECT_EQ(bits.getBit(bits.size() - 1), past == 1);
    }

    KRBoolArray cleared(20, true);
    cleared.clearBit(6);
    cleared.clearBit(19);
    // The counterpart for an array of ones: indices 6 and 19 bring back the two cleared bits, so
    // the count of set bits returns to 20.
    cleared.setAllModifiedIndices(KRArray<int>{6, 19});
    EXPECT_EQ(cleared.getNumberOfBitSet(), 20);
}

TEST(KRBoolArrayTest, SetAlgebraTreatsShorterArraysAsCleared) {
    enum Op { Union, Xor, Inter, Difference };
    struct Case {
        Op op;
        bool shortFirst;
        long long count;
        std::vector<int> set;
    };
    // The arrays share no bit, so union and exclusive or agree and the intersection is empty. The
    // resulting count is the larger one for the first two, the smaller one for the intersection
    // and the target's own for the difference.
    const Case cases[] = {
        {Union, true, 20, {0, 2, 17}}, {Union, false, 20, {0, 2, 17}},
        {Xor, true, 20, {0, 2, 17}},   {Xor, false, 20, {0, 2, 17}},
        {Inter, true, 3, {}},          {Inter, false, 3, {}},
        {Difference, true, 3, {0}},    {Difference, false, 20, {2, 17}},
    };
    for (const Case& c : cases) {
        // Dirty storage in the short array: its bits 3 to 7 are set past the
        // count and must not show in any result.
        KRBoolArray shortBits = makeDirtyBits(3, {0});
        KRBoolArray longBits = makeBits(20, {2, 17});
        // The operations change their left-hand array, so switching roles covers a target shorter
        // than the other and one longer than it.
        KRBoolArray& target = c.shortFirst ? shortBits : longBits;
        const KRBoolArray& other = c.shortFirst ? longBits : shortBits;
        switch (c.op) {
            case Union:
                target.set(other);
                break;
            case Xor:
                target.toggle(other);
                break;
            case Inter:
                target.inter(other);
                break;
            case Difference:
                target.clear(other);
                break;
        }
        EXPECT_EQ(target.size(), c.count) << c.op << c.shortFirst;
        EXPECT_EQ(setIndices(target), c.set) << c.op << c.shortFirst;
    }

    // The difference reaches only the other's bits below its count.
    KRBoolArray longBits = makeBits(20, {2, 5, 17});
    longBits.clear(makeDirtyBits(3, {2}));
    EXPECT_EQ(setIndices(longBits), (std::vector<int>{5, 17}));
}

TEST(KRBoolArrayTest, SetAlgebraWithEmptyOrSelf) {
    KRBoolArray bits = makeBits(9, {1, 8});
    bits.set(KRBoolArray());
    bits.merge(KRBoolArray());
    bits.toggle(KRBoolArray());
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1, 8}));
    EXPECT_FALSE(bits.hasInter(KRBoolArray()));

    // Union and intersection with itself change nothing, while toggling clears every bit because x
    // xor x is 0; the count stays at 9.
    bits.set(bits);
    bits.inter(bits);
    EXPECT_EQ(setIndices(bits), (std::vector<int>{1, 8}));
    EXPECT_TRUE(bits.hasInter(bits));
    bits.toggle(bits);
    EXPECT_EQ(bits.size(), 9);
    EXPECT_EQ(bits.getNumberOfBitSet(), 0);

    KRBoolArray grown;
    grown.merge(makeBits(12, {11}));
    EXPECT_EQ(grown.getDynMemoryUsed(), 2);
    EXPECT_EQ(setIndices(grown), (std::vector<int>{11}));

    // Intersection takes the shorter count, so an empty operand on either side leaves an empty
    // array.
    grown.inter(KRBoolArray());
    EXPECT_EQ(grown.size(), 0);
    EXPECT_EQ(grown.findFirst(true, 0), -1);
    KRBoolArray empty;
    empty.inter(makeBits(4, {1}));
    EXPECT_EQ(empty.size(), 0);
}

TEST(KRBoolArrayTest, HasInterLooksOnlyBelowBothCounts) {
    const KRBoolArray shortBits = makeDirtyBits(3, {0});
    // Bit 5 is set in the longer array and stale in the shorter one's storage. It must not pass
    // for a common bit, whichever array is asked.
    EXPECT_FALSE(shortBits.hasInter(makeBits(20, {2, 5, 17})));
    EXPECT_TRUE(shortBits.hasInter(makeBits(20, {0})));
    EXPECT_FALSE(makeBits(20, {5}).hasInter(shortBits));
    // Bit 25 is the last of the 26 common bits, in a partly used fourth byte that the test for
    // overlap must still reach.
    EXPECT_TRUE(makeBits(30, {25}).hasInter(makeBits(26, {25})));
}

TEST(KRBoolArrayTest, EqualityIgnoresTheBitsPastTheCount) {
    EXPECT_TRUE(makeBits(16, {0, 15}) == makeBits(16, {0, 15}));
    EXPECT_FALSE(makeBits(16, {0, 15}) == makeBits(16, {0, 14}));
    // The counts take part in the comparison: the same set bit in 8 and in 9 bits makes unequal
    // arrays.
    EXPECT_TRUE(makeBits(8, {1}) != makeBits(9, {1}));
    EXPECT_TRUE(makeDirtyBits(11, {4}) == makeBits(11, {4}));
}

TEST(KRBoolArrayTest, CountsWithinARange) {
    struct Case {
        long long from;
        long long to;
        long long set;
    };
    const KRBoolArray ones(24, true);
    // The end is excluded. From 3 to 21 takes 5 bits of byte 0, 8 of byte 1 and 5 of byte 2, 18 in
    // all, while 2 to 6 starts and ends inside one byte. A reversed range is empty, and bounds
    // outside the array are pulled in to 0 and 24.
    const Case cases[] = {{3, 21, 18}, {5, 5, 0}, {9, 3, 0}, {2, 6, 4}, {0, 24, 24}, {-5, 100, 24}};
    for (const Case& c : cases) {
        EXPECT_EQ(ones.getNumberOfBitSetWithin(c.from, c.to), c.set) << c.from << " " << c.to;
        EXPECT_EQ(ones.getNumberOfBitClearedWithin(c.from, c.to), 0) << c.from << " " << c.to;
    }
    const KRBoolArray some = makeDirtyBits(20, {0, 7, 8, 19});
    // Bit 0 is before the range and bit 19 is its excluded end, so 7 and 8 remain and 18 - 2 = 16
    // bits are cleared.
    EXPECT_EQ(some.getNumberOfBitSetWithin(1, 19), 2);
    EXPECT_EQ(some.getNumberOfBitClearedWithin(1, 19), 16);
    EXPECT_EQ(some.getNumberOfBitSet(), 4);
    EXPECT_EQ(some.getNumberOfBitCleared(), 16);
}

TEST(KRBoolArrayTest, SearchesStopAtTheCount) {
    const KRBoolArray bits = makeDirtyBits(21, {0, 9, 16, 17});
    struct Case {
        bool value;
        long long from;
        long long first;
        long long last;
    };
    // The start itself is searched in both directions. findFirst raises a negative start to 0 and
    // findLast lowers a late one to 20; a start beyond the other end gives -1. The storage holds
    // ones from bit 21 on, so looking for a one from 18 must not find them.
    const Case cases[] = {
        {true, -7, 0, -1},  {true, 0, 0, 0},   {true, 1, 9, 0},     {true, 10, 16, 9},   {true, 18, -1, 17},
        {true, 21, -1, 17}, {false, 0, 1, -1}, {false, 16, 18, 15}, {false, 20, 20, 20}, {false, 400, -1, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits.findFirst(c.value, c.from), c.first) << c.value << " " << c.from;
        EXPECT_EQ(bits.findLast(c.value, c.from), c.last) << c.value << " " << c.from;
    }
}

TEST(KRBoolArrayTest, GoToNextVisitsEveryMatchingIndex) {
    const KRBoolArray bits = makeDirtyBits(21, {0, 9, 16, 17});
    std::vector<long long> visited;
    for (long long i = -1;;) {
        // The search begins just after i, so -1 reaches bit 0 and each result can be passed back
        // in. The final -1 would start the walk again, so it must be tested before the next call.
        bits.goToNextSet(i);
        if (i < 0) {
            break;
        }
        visited.push_back(i);
    }
    EXPECT_EQ(visited, (std::vector<long long>{0, 9, 16, 17}));

    // An int cannot bind to a long long reference, so these calls use a separate form of the
    // method. A start of -50 counts as before the first bit; bit 0 is set, so the answer is 1.
    int cleared = -50;
    bits.goToNextCleared(cleared);
    EXPECT_EQ(cleared, 1);
    cleared = 18;
    bits.goToNextCleared(cleared);
    EXPECT_EQ(cleared, 19);
    cleared = 20;
    bits.goToNextCleared(cleared);
    EXPECT_EQ(cleared, -1);

    int set = 17;
    bits.goToNextSet(set);
    EXPECT_EQ(set, -1);

    const KRBoolArray ones(16, true);
    int none = -1;
    ones.goToNextCleared(none);
    EXPECT_EQ(none, -1);
}

TEST(KRBoolArrayTest, IndexListsReplaceOrAppend) {
    const KRBoolArray bits = makeDirtyBits(12, {2, 11});
    KRArray<int> out{7, 8};
    // Called with 4, getIndicesSet adds to the entries already in the list; with -1 or no
    // argument, as below, it replaces them.
    EXPECT_TRUE(bits.getIndicesSet(out, 4));
    EXPECT_EQ(out, (KRArray<int>{7, 8, 2, 11}));
    EXPECT_TRUE(bits.getIndicesSet(out, -1));
    EXPECT_EQ(out, (KRArray<int>{2, 11}));
    out = {7, 8};
    EXPECT_TRUE(bits.getIndicesSet(out));
    EXPECT_EQ(out, (KRArray<int>{2, 11}));

    EXPECT_TRUE(bits.getIndicesCleared(out));
    EXPECT_EQ(out, (KRArray<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    out = {99};
    EXPECT_TRUE(makeBits(3, {0, 1, 2}).getIndicesCleared(out, 2));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(makeBits(3, {1}).getIndicesCleared(out, -3));
    EXPECT_EQ(out, (KRArray<int>{0, 2}));
}

// Runs a long fixed sequence of mixed operations against a vector<bool> model.
TEST(KRBoolArrayTest, MixedOperationsAgreeWithAPlainModel) {
    // The fixed seed makes every run the same, and the step printed on failure locates the
    // operation. Adding or moving a random draw changes everything after it.
    std::mt19937 random(12345);
    // Gives 0 to n - 1. An empty range gives 0 without drawing, which also avoids a remainder by
    // zero.
    auto below = [&](long long n) { return n <= 0 ? 0 : static_cast<long long>(random() % n); };
    KRBoolArray bits;
    std::vector<bool> model;
    // Gives both sides the same 0 to 39 random bits, so empty operands turn up too.
    auto otherPair = [&](KRBoolArray& other, std::vector<bool>& otherModel) {
        const long long n = below(40);
        for (long long i = 0; i < n; ++i) {
            const bool v = random() % 2 == 0;
            other.push_back(v);
            otherModel.push_back(v);
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const long long n = static_cast<long long>(model.size());
        switch (random() % 12) {
            case 0:
            case 1: {
                const bool v = random() % 2 == 0;
                bits.push_back(v);
                model.push_back(v);
                break;
            }
            case 2: {
                const long long pos = below(n);
                const bool v = random() % 2 == 0;
                bits.insert(pos, v);
                // In an empty array pos is 0, which equals the count, so the insert does nothing
                // and the model must skip it as well.
                if (pos < n) {
                    model.insert(model.begin() + pos, v);
                }
                break;
            }
            case 3: {
                const long long pos = below(n);
                bits.erase(pos);
                if (pos < n) {
                    model.erase(model.begin() + pos);
                }
                break;
            }
            case 4: {
                const long long size = below(70);
                const bool v = random() % 2 == 0;
                bits.resize(size, v);
                model.resize(size, v);
                break;
            }
            case 5: {
                // The start can lie up to 4 past the end, so growth may leave a gap, which has to
                // read as false.
                const long long from = below(n + 5);
                const long long len = below(20);
                const bool v = random() % 2 == 0;
                if (v) {
                    bits.set(from, len);
                } else {
                    bits.clear(from, len);
                }
                // The length is tested first because an empty range must not grow the array, even
                // when from is already past the end.
                if (len > 0 && from + len > n) {
                    model.resize(from + len, false);
                }
                for (long long i = from; i < from + len; ++i) {
                    model[i] = v;
                }
                break;
            }
            case 6:
            case 7:
            case 8:
            case 9: {
                KRBoolArray other;
                std::vector<bool> otherModel;
                otherPair(other, otherModel);
                const long long m = static_cast<long long>(otherModel.size());
                const int op = static_cast<int>(random() % 4);
                // The conditions leave out union and toggle with an empty operand and intersection
                // on an empty array; the last branch then leaves the switch with both sides
                // untouched.
                if (op == 0 && m > 0) {
                    bits.set(other);
                } else if (op == 1 && m > 0) {
                    bits.toggle(other);
                } else if (op == 2 && n > 0) {
                    bits.inter(other);
                } else if (op == 3) {
                    bits.clear(other);
                } else {
                    break;
                }
                const long long count = op <= 1 ? std::max(n, m) : (op == 2 ? std::min(n, m) : n);
                std::vector<bool> result(count, false);
                for (long long i = 0; i < count; ++i) {
                    // Bits past either length read as false, so one formula serves operands of
                    // unequal length.
                    const bool a = i < n && model[i];
                    const bool b = i < m && otherModel[i];
                    result[i] = op == 0 ? (a || b) : op == 1 ? (a != b) : op == 2 ? (a && b) : (a && !b);
                }
                model = result;
                break;
            }
            case 10:
                bits.inverse();
                model.flip();
                break;
            case 11: {
                KRBoolArray other;
                std::vector<bool> otherModel;
                otherPair(other, otherModel);
                bits.append(other);
                model.insert(model.end(), otherModel.begin(), otherModel.end());
                break;
            }
        }
        const long long size = static_cast<long long>(model.size());
        // Fatal assertions end the test at the first mismatch, since later steps would start from
        // states that already differ.
        ASSERT_EQ(bits.size(), size) << step;
        long long ones = 0;
        for (long long i = 0; i < size; ++i) {
            ASSERT_EQ(bits.getBit(i), model[i]) << step << " bit " << i;
            ones += model[i];
        }
        ASSERT_EQ(bits.getNumberOfBitSet(), ones) << step;
        // Runs from -1 to size + 1, so the searches also start outside the array at both ends.
        const long long probe = below(size + 3) - 1;
        for (bool v : {true, false}) {
            long long first = -1;
            // The plain scan clamps its start as the array should: up to 0 going forward, down to
            // size - 1 going backward. It ends once a match makes first non-negative.
            for (long long i = std::max(probe, 0LL); i < size && first < 0; ++i) {
                first = model[i] == v ? i : -1;
            }
            long long last = -1;
            for (long long i = std::min(probe, size - 1); i >= 0 && last < 0; --i) {
                last = model[i] == v ? i : -1;
            }
            ASSERT_EQ(bits.findFirst(v, probe), first) << step;
            ASSERT_EQ(bits.findLast(v, probe), last) << step;
        }
    }
}
