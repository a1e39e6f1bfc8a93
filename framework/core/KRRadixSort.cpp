#include "framework/core/KRRadixSort.h"

#include "framework/core/KRParallelServer.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kDigitBits = 11;
constexpr int kBucketCount = 1 << kDigitBits;
// Keys a team thread counts and moves at a time; a shorter array is sorted
// on the calling thread, where a loop's start would cost more than it saves.
constexpr long long kChunkKeys = 1 << 16;

// Where each chunk's keys of each digit go: the keys of a digit in chunk
// order, each chunk's in their own order, so that the pass is stable
// however the chunks are shared out.
class DigitPass {
public:
    DigitPass(const KRArray<std::uint64_t>& keys, int shift, int bits)
        : m_keys(keys),
          m_shift(shift),
          m_mask((std::uint64_t{1} << bits) - 1),
          m_chunks((keys.size() + kChunkKeys - 1) / kChunkKeys),
          m_starts(static_cast<size_t>(m_chunks) * kBucketCount, 0) {}

    // Moves keys into out in order of the digit, stably; false (and nothing
    // moved) when every key has the same digit there.
    bool scatter(KRArray<std::uint64_t>& out) {
        const int threads = KRParallelServer::threadCountFor(m_keys.size(), kChunkKeys);
        KRParallelServer::forEach(m_chunks, threads, [this](long long chunk, int) { count(chunk); });
        if (!offsetChunks()) {
            return false;
        }
        KRParallelServer::forEach(m_chunks, threads, [this, &out](long long chunk, int) { move(chunk, out); });
        return true;
    }

private:
    long long* startsOf(long long chunk) { return m_starts.data() + chunk * kBucketCount; }
    long long begin(long long chunk) const { return chunk * kChunkKeys; }
    long long end(long long chunk) const { return std::min(m_keys.size(), begin(chunk) + kChunkKeys); }
    long long digit(std::uint64_t key) const { return static_cast<long long>((key >> m_shift) & m_mask); }

    void count(long long chunk) {
        long long* counts = startsOf(chunk);
        for (long long i = begin(chunk); i < end(chunk); ++i) {
            ++counts[digit(m_keys[i])];
        }
    }

    // Turns the counts into each chunk's first slot per digit.
    bool offsetChunks() {
        long long next = 0;
        for (int b = 0; b < kBucketCount; ++b) {
            const long long first = next;
            for (long long chunk = 0; chunk < m_chunks; ++chunk) {
                long long& slot = startsOf(chunk)[b];
                const long long count = slot;
                slot = next;
                next += count;
            }
            if (next - first == m_keys.size()) {
                return false;
            }
        }
        return true;
    }

    void move(long long chunk, KRArray<std::uint64_t>& out) {
        long long* starts = startsOf(chunk);
        for (long long i = begin(chunk); i < end(chunk); ++i) {
            const std::uint64_t key = m_keys[i];
            out[starts[digit(key)]++] = key;
        }
    }

    const KRArray<std::uint64_t>& m_keys;
    const int m_shift;
    const std::uint64_t m_mask;
    const long long m_chunks;
    std::vector<long long> m_starts;
};

}  // namespace

void KRRadixSort::sortByHighBits(KRArray<std::uint64_t>& keys, KRArray<std::uint64_t>& scratch, int firstBit) {
    if (keys.size() < 2) {
        return;
    }
    scratch.resize(keys.size());
    for (int shift = std::max(0, firstBit); shift < 64; shift += kDigitBits) {
        if (DigitPass(keys, shift, std::min(kDigitBits, 64 - shift)).scatter(scratch)) {
            keys.swap(scratch);
        }
    }
}
