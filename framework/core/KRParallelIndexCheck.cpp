/*
 * Splits a long index array into fixed chunks, scans them on the thread team and merges the
 * verdicts into one flag.
 */
#include "framework/core/KRParallelIndexCheck.h"

#include "framework/core/KRArrayServer.h"
#include "framework/core/KRParallelServer.h"

#include <algorithm>
#include <atomic>

namespace {

// Below this many indices a chunk costs more to hand out than it saves.
constexpr long long kChunk = 1 << 18;

}  // namespace

bool KRParallelIndexCheck::hasIndexOutOfRange(const int* values, long long n, long long count, bool allowNegative) {
    if (n <= kChunk) {
        return KRArrayServer::hasIndexOutOfRange(values, n, count, allowNegative);
    }
    // Rounded up: 262,145 indices make 2 chunks, the second cut by std::min to its single index.
    const long long chunks = (n + kChunk - 1) / kChunk;
    std::atomic<bool> outside{false};
    KRParallelServer::forEach(chunks, KRParallelServer::threadCountFor(n, kChunk), [&](long long chunk, int) {
        const long long begin = chunk * kChunk;
        if (KRArrayServer::hasIndexOutOfRange(values + begin, std::min(n, begin + kChunk) - begin, count,
                                              allowNegative)) {
            // Chunks only ever set the flag, so their order cannot matter.
            outside.store(true, std::memory_order_relaxed);
        }
    });
    return outside.load();
}
