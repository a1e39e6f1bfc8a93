#include "framework/core/KRRadixSort.h"

#include <algorithm>

namespace {

constexpr int kDigitBits = 11;
constexpr int kBucketCount = 1 << kDigitBits;

// Moves keys into out in order of the digit at shift, stably; false (and
// nothing moved) when every key has the same digit there.
bool scatterByDigit(const KRArray<std::uint64_t>& keys, KRArray<std::uint64_t>& out, int shift, int bits) {
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    long long starts[kBucketCount + 1] = {};
    for (const std::uint64_t key : keys) {
        ++starts[((key >> shift) & mask) + 1];
    }
    if (*std::max_element(starts + 1, starts + kBucketCount + 1) == keys.size()) {
        return false;
    }
    for (int b = 0; b < kBucketCount; ++b) {
        starts[b + 1] += starts[b];
    }
    for (const std::uint64_t key : keys) {
        out[starts[(key >> shift) & mask]++] = key;
    }
    return true;
}

}  // namespace

void KRRadixSort::sortByHighBits(KRArray<std::uint64_t>& keys, KRArray<std::uint64_t>& scratch, int firstBit) {
    if (keys.size() < 2) {
        return;
    }
    scratch.resize(keys.size());
    for (int shift = std::max(0, firstBit); shift < 64; shift += kDigitBits) {
        if (scatterByDigit(keys, scratch, shift, std::min(kDigitBits, 64 - shift))) {
            keys.swap(scratch);
        }
    }
}
