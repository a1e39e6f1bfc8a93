#pragma once

#include "framework/core/KRParallelServer.h"

#include <algorithm>
#include <atomic>

// The import's loops over a mesh's elements (control points, corners,
// edges), cut into chunks of fixed size that the process's team runs side
// by side. The chunks do not depend on the thread count, so a loop that
// keeps a result per chunk (a count, the first bad element) and combines
// them in chunk order gives the same result on any number of threads.
//
// Body is called as body(chunk, begin, end) for the elements [begin, end)
// of every chunk; it must only write what belongs to its own elements or
// chunk.
namespace KRFbxChunks {

// Below this many elements a chunk costs more to hand out than it saves.
constexpr long long kChunkSize = 1 << 16;

inline long long countFor(long long elements) { return (elements + kChunkSize - 1) / kChunkSize; }

template <typename Body>
void forEach(long long elements, const Body& body) {
    const long long chunks = countFor(elements);
    const int threads = KRParallelServer::threadCountFor(elements, kChunkSize);
    KRParallelServer::forEach(chunks, threads, [&](long long chunk, int) {
        const long long begin = chunk * kChunkSize;
        body(chunk, begin, std::min(elements, begin + kChunkSize));
    });
}

// The first element in [0, elements) for which isBad(i) holds, -1 when
// there is none: the element a loop in order would stop at.
template <typename IsBad>
long long firstWhere(long long elements, const IsBad& isBad) {
    std::atomic<long long> first{-1};
    forEach(elements, [&](long long, long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
            if (!isBad(i)) {
                continue;
            }
            long long seen = first.load();
            while ((seen < 0 || i < seen) && !first.compare_exchange_weak(seen, i)) {
            }
            return;
        }
    });
    return first.load();
}

}  // namespace KRFbxChunks
