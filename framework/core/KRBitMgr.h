#pragma once

#include <cstdint>

// The five 256-entry byte tables behind every bit count and bit search of the
// framework, indexed by a byte value v:
// - numberOfBitSet[v]: the number of 1 bits of v;
// - first1[v], first0[v]: position (0 to 7) of the lowest 1 (0) bit, 8 when
//   there is none;
// - last1[v], last0[v]: position of the highest 1 (0) bit, 8 when there is none.
// They are computed at compile time, so they are usable from any static
// initialiser of any unit.
struct KRBitTables {
    unsigned char numberOfBitSet[256];
    unsigned char first1[256];
    unsigned char first0[256];
    unsigned char last1[256];
    unsigned char last0[256];

    static constexpr KRBitTables make() {
        KRBitTables t{};
        for (int v = 0; v < 256; ++v) {
            int ones = 0;
            int lowest1 = 8, lowest0 = 8, highest1 = 8, highest0 = 8;
            for (int bit = 0; bit < 8; ++bit) {
                const bool set = (v >> bit) & 1;
                if (set) {
                    ++ones;
                    highest1 = bit;
                    lowest1 = lowest1 == 8 ? bit : lowest1;
                } else {
                    highest0 = bit;
                    lowest0 = lowest0 == 8 ? bit : lowest0;
                }
            }
            t.numberOfBitSet[v] = static_cast<unsigned char>(ones);
            t.first1[v] = static_cast<unsigned char>(lowest1);
            t.first0[v] = static_cast<unsigned char>(lowest0);
            t.last1[v] = static_cast<unsigned char>(highest1);
            t.last0[v] = static_cast<unsigned char>(highest0);
        }
        return t;
    }
};

// Bit-level questions on single unsigned 8-, 16- and 32-bit words, answered by
// table lookups on the word's bytes. Bit positions count from the least
// significant bit (0).
//
// When no bit matches, every first-bit and last-bit operation answers the word
// width: 8, 16 or 32.
class KRBitMgr {
public:
    static constexpr KRBitTables s_tables = KRBitTables::make();

    // The bit order of the framework's bit arrays: 1, least significant bit
    // first (element i is bit i mod 8 of byte i / 8).
    static constexpr int getBitOrdering() { return 1; }

    static int getNumBits1(uint8_t w) { return s_tables.numberOfBitSet[w]; }
    static int getNumBits1(uint16_t w) { return getNumBits1(lowByte(w)) + getNumBits1(highByte(w)); }
    static int getNumBits1(uint32_t w) {
        return getNumBits1(static_cast<uint16_t>(w & 0xFFFFu)) + getNumBits1(static_cast<uint16_t>(w >> 16));
    }

    static int getNumBits0(uint8_t w) { return 8 - getNumBits1(w); }
    static int getNumBits0(uint16_t w) { return 16 - getNumBits1(w); }
    static int getNumBits0(uint32_t w) { return 32 - getNumBits1(w); }

    static int getFirstBit1(uint8_t w) { return s_tables.first1[w]; }
    static int getFirstBit1(uint16_t w) { return firstOf16(s_tables.first1, w); }
    static int getFirstBit1(uint32_t w) { return firstOf32(s_tables.first1, w); }

    static int getFirstBit0(uint8_t w) { return s_tables.first0[w]; }
    static int getFirstBit0(uint16_t w) { return firstOf16(s_tables.first0, w); }
    static int getFirstBit0(uint32_t w) { return firstOf32(s_tables.first0, w); }

    static int getLastBit1(uint8_t w) { return s_tables.last1[w]; }
    static int getLastBit1(uint16_t w) { return lastOf16(s_tables.last1, w); }
    static int getLastBit1(uint32_t w) { return lastOf32(s_tables.last1, w); }

    static int getLastBit0(uint8_t w) { return s_tables.last0[w]; }
    static int getLastBit0(uint16_t w) { return lastOf16(s_tables.last0, w); }
    static int getLastBit0(uint32_t w) { return lastOf32(s_tables.last0, w); }

private:
    static uint8_t lowByte(uint16_t w) { return static_cast<uint8_t>(w & 0xFFu); }
    static uint8_t highByte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
    static uint8_t byteAt(uint32_t w, int k) { return static_cast<uint8_t>((w >> (8 * k)) & 0xFFu); }

    // Bytes from the lowest: the first byte whose answer is below 8.
    static int firstOf16(const unsigned char* table, uint16_t w) {
        const int low = table[lowByte(w)];
        return low < 8 ? low : table[highByte(w)] + 8;
    }
    static int firstOf32(const unsigned char* table, uint32_t w) {
        for (int k = 0; k < 4; ++k) {
            const int pos = table[byteAt(w, k)];
            if (pos < 8) {
                return pos + 8 * k;
            }
        }
        return 32;
    }
    // Bytes from the highest: the first byte whose answer is below 8.
    static int lastOf16(const unsigned char* table, uint16_t w) {
        const int high = table[highByte(w)];
        if (high < 8) {
            return high + 8;
        }
        const int low = table[lowByte(w)];
        return low < 8 ? low : 16;
    }
    static int lastOf32(const unsigned char* table, uint32_t w) {
        for (int k = 3; k >= 0; --k) {
            const int pos = table[byteAt(w, k)];
            if (pos < 8) {
                return pos + 8 * k;
            }
        }
        return 32;
    }
};
