/*
 * Checks the bit counts and the first-bit and last-bit searches of KRBitMgr, its lookup tables and
 * the KRBoolArray byte helpers against plain bit-by-bit loops. Bits are numbered from 0 at the
 * least significant end, and a search that finds nothing answers the word width, so 8, 16 or 32
 * can never be mistaken for a position. Byte and 16-bit inputs are tried exhaustively, while
 * 32-bit inputs are a chosen set of patterns. The tests share no mutable state and can run in any
 * order.
 */
#include "framework/core/KRBitMgr.h"
#include "framework/core/KRBoolArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Straightforward bit loops to hold the table-driven answers against. `none`
// is what a search answers when no bit matches.
struct NaiveBits {
    // Only the low `width` bits count, so ones(0x10B, 8) is 3: bits 0, 1 and 3 are set and bit 8
    // is ignored.
    static int ones(uint32_t w, int width) {
        int n = 0;
        for (int b = 0; b < width; ++b) {
            n += (w >> b) & 1u;
        }
        return n;
    }
    // Scans upwards and stops at the first match, so first(0x07, 8, false) is 3. The bound matters
    // when looking for zeros: for 0xFF the clear bit 8 lies outside the byte, and the answer is 8
    // because nothing matched.
    static int first(uint32_t w, int width, bool value) {
        for (int b = 0; b < width; ++b) {
            if (((w >> b) & 1u) == static_cast<uint32_t>(value)) {
                return b;
            }
        }
        return width;
    }
    static int last(uint32_t w, int width, bool value) {
        // The index has to be signed, since the loop ends only when b drops to -1.
        for (int b = width - 1; b >= 0; --b) {
            if (((w >> b) & 1u) == static_cast<uint32_t>(value)) {
                return b;
            }
        }
        return width;
    }
};

}  // namespace

TEST(KRBitMgrTest, ByteTablesMatchTheirRules) {
    const KRBitTables& t = KRBitMgr::s_tables;
    // An int counter can reach 256 and end the loop; an unsigned char would wrap from 255 back to
    // 0.
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(t.numberOfBitSet[v], NaiveBits::ones(v, 8)) << v;
        EXPECT_EQ(t.first1[v], NaiveBits::first(v, 8, true)) << v;
        EXPECT_EQ(t.first0[v], NaiveBits::first(v, 8, false)) << v;
        EXPECT_EQ(t.last1[v], NaiveBits::last(v, 8, true)) << v;
        EXPECT_EQ(t.last0[v], NaiveBits::last(v, 8, false)) << v;

        const unsigned char byte = static_cast<unsigned char>(v);
        EXPECT_EQ(KRBoolArray::getNumBitsAt1(byte), NaiveBits::ones(v, 8));
        EXPECT_EQ(KRBoolArray::getNumBitsAt0(byte), 8 - NaiveBits::ones(v, 8));
        // The search helpers are compared with the table entries, which were themselves checked
        // against the loops just above for the same v.
        EXPECT_EQ(KRBoolArray::getFirstBitAt1(byte), t.first1[v]);
        EXPECT_EQ(KRBoolArray::getFirstBitAt0(byte), t.first0[v]);
        EXPECT_EQ(KRBoolArray::getLastBitAt1(byte), t.last1[v]);
        EXPECT_EQ(KRBoolArray::getLastBitAt0(byte), t.last0[v]);
    }
    // Usable where only constants are allowed, hence from any static
    // initialiser.
    static_assert(KRBitMgr::s_tables.first1[0] == 8 && KRBitMgr::s_tables.last0[255] == 8, "");
    static_assert(KRBitMgr::getBitOrdering() == 1, "");
}

TEST(KRBitMgrTest, EightBitWordsAgreeWithBitLoops) {
    for (int v = 0; v < 256; ++v) {
        // The argument's type decides the width a search works with, so the cast is what makes a
        // failed search answer 8 here.
        const uint8_t w = static_cast<uint8_t>(v);
        EXPECT_EQ(KRBitMgr::getNumBits1(w), NaiveBits::ones(v, 8));
        EXPECT_EQ(KRBitMgr::getNumBits0(w), 8 - NaiveBits::ones(v, 8));
        EXPECT_EQ(KRBitMgr::getFirstBit1(w), NaiveBits::first(v, 8, true));
        EXPECT_EQ(KRBitMgr::getFirstBit0(w), NaiveBits::first(v, 8, false));
        EXPECT_EQ(KRBitMgr::getLastBit1(w), NaiveBits::last(v, 8, true));
        EXPECT_EQ(KRBitMgr::getLastBit0(w), NaiveBits::last(v, 8, false));
    }
}

TEST(KRBitMgrTest, SixteenBitWordsAgreeWithBitLoops) {
    // The counter is wider than the tested word because a uint16_t would wrap after 0xFFFF and
    // never leave the loop.
    for (uint32_t v = 0; v <= 0xFFFFu; ++v) {
        const uint16_t w = static_cast<uint16_t>(v);
        // ASSERT ends the test at the first mismatch, so one broken rule does not report thousands
        // of failures.
        ASSERT_EQ(KRBitMgr::getNumBits1(w), NaiveBits::ones(v, 16)) << v;
        ASSERT_EQ(KRBitMgr::getNumBits0(w), 16 - NaiveBits::ones(v, 16)) << v;
        ASSERT_EQ(KRBitMgr::getFirstBit1(w), NaiveBits::first(v, 16, true)) << v;
        ASSERT_EQ(KRBitMgr::getFirstBit0(w), NaiveBits::first(v, 16, false)) << v;
        ASSERT_EQ(KRBitMgr::getLastBit1(w), NaiveBits::last(v, 16, true)) << v;
        ASSERT_EQ(KRBitMgr::getLastBit0(w), NaiveBits::last(v, 16, false)) << v;
    }
}

TEST(KRBitMgrTest, ThirtyTwoBitWordsAgreeWithBitLoops) {
    // Every single bit, every single cleared bit, and patterns that put the
    // deciding bit in each of the four bytes.
    std::vector<uint32_t> words = {0u, 0xFFFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0x00FF0000u, 0xFF00FFFFu, 0x12345678u};
    // Stopping at 31 keeps every shift below the word width; shifting a 32-bit value by 32 is
    // undefined.
    for (int b = 0; b < 32; ++b) {
        words.push_back(1u << b);
        words.push_back(~(1u << b));
        // These two masks put the edge between ones and zeros at every position. For b = 8 they
        // are 0xFFFFFF00, with first one 8 and last zero 7, and 0x00FFFFFF, with last one 23 and
        // first zero 24.
        words.push_back(0xFFFFFFFFu << b);
        words.push_back(0xFFFFFFFFu >> b);
    }
    for (uint32_t w : words) {
        EXPECT_EQ(KRBitMgr::getNumBits1(w), NaiveBits::ones(w, 32)) << std::hex << w;
        EXPECT_EQ(KRBitMgr::getNumBits0(w), 32 - NaiveBits::ones(w, 32)) << std::hex << w;
        EXPECT_EQ(KRBitMgr::getFirstBit1(w), NaiveBits::first(w, 32, true)) << std::hex << w;
        EXPECT_EQ(KRBitMgr::getFirstBit0(w), NaiveBits::first(w, 32, false)) << std::hex << w;
        EXPECT_EQ(KRBitMgr::getLastBit1(w), NaiveBits::last(w, 32, true)) << std::hex << w;
        EXPECT_EQ(KRBitMgr::getLastBit0(w), NaiveBits::last(w, 32, false)) << std::hex << w;
    }
}

TEST(KRBitMgrTest, SearchesWithoutMatchAnswerTheWordWidth) {
    EXPECT_EQ(KRBitMgr::getFirstBit1(uint16_t{0}), 16);
    // Bit 31 is the highest real position, one below the no-match answer of 32.
    EXPECT_EQ(KRBitMgr::getFirstBit1(uint32_t{0x80000000u}), 31);
    EXPECT_EQ(KRBitMgr::getLastBit0(uint32_t{0xFFFFFFFEu}), 0);
    // A last-bit search without match must not look like a found bit 8.
    EXPECT_EQ(KRBitMgr::getLastBit1(uint16_t{0}), 16);
    EXPECT_EQ(KRBitMgr::getLastBit0(uint16_t{0xFFFF}), 16);
    EXPECT_EQ(KRBitMgr::getLastBit1(uint32_t{0}), 32);
    EXPECT_EQ(KRBitMgr::getLastBit0(uint32_t{0xFFFFFFFFu}), 32);
    // Here 8 is a real position, the lowest bit of the upper byte, whereas the same number for the
    // empty uint8_t below means no match.
    EXPECT_EQ(KRBitMgr::getLastBit1(uint16_t{0x0100}), 8);
    EXPECT_EQ(KRBitMgr::getLastBit1(uint8_t{0}), 8);
}
