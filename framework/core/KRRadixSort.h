#pragma once

#include "framework/core/KRArray.h"

#include <cstdint>

// Sorts of unsigned 64-bit keys by their digits, least significant first:
// linear in the key count, where a comparison sort of a few hundred
// thousand keys costs several times more. Each digit's pass over a large
// array is counted and moved in chunks side by side on the process's thread
// team (`KRParallelServer`), with the same result on any number of threads;
// a sort called inside a team loop's body would start threads of its own.
class KRRadixSort {
public:
    // Sorts keys in increasing order of their bits from firstBit (0 to 63)
    // up; keys equal on those bits keep their order (the sort is stable),
    // so keys whose lower bits already increase along the array come out in
    // full increasing order. scratch is work room of the keys' size, kept
    // between calls.
    static void sortByHighBits(KRArray<std::uint64_t>& keys, KRArray<std::uint64_t>& scratch, int firstBit);
};
