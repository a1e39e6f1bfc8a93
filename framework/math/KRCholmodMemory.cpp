/*
 * Gives SuiteSparse allocation functions that hold on to large blocks between uses. A large
 * request first looks for a fitting kept block and otherwise goes to malloc or calloc with a
 * rounded size; a large block that is freed enters the pool, which gives up its smallest when
 * full. The block table and its count are shared, so s_mutex guards every access to them. Block
 * sizes come from malloc_usable_size, so none are recorded.
 */
#include "KRCholmodMemory.h"

#include <SuiteSparse_config.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A kept block serves requests of at least a quarter of its size.
constexpr size_t kLargestWaste = 4;

std::mutex s_mutex;
std::once_flag s_installed;
void* s_blocks[KRCholmodMemory::kPoolSlots];
int s_blockCount = 0;

// Doubles from kPooledFrom until size fits: 3 MiB goes 1, 2, 4 and returns 4 MiB. Doubling stops
// before it could overflow, and size is then returned unrounded.
size_t roundedUp(size_t size) {
    size_t rounded = KRCholmodMemory::kPooledFrom;
    while (rounded < size && rounded <= SIZE_MAX / 2) {
        rounded *= 2;
    }
    return rounded < size ? size : rounded;
}

// The smallest kept block that serves size, taken out of the pool; null
// when none does.
void* takeKept(size_t size) {
    std::lock_guard<std::mutex> lock(s_mutex);
    int best = -1;
    size_t bestSize = 0;
    for (int i = 0; i < s_blockCount; ++i) {
        const size_t usable = malloc_usable_size(s_blocks[i]);
        // A block of about 8 MiB can serve a request for 3 MiB but not one for 1 MiB, since a
        // quarter of it exceeds that.
        if (usable >= size && usable / kLargestWaste <= size && (best < 0 || usable < bestSize)) {
            best = i;
            bestSize = usable;
        }
    }
    if (best < 0) {
        return nullptr;
    }
    void* block = s_blocks[best];
    // The last entry fills the gap; the order of the table carries no meaning.
    s_blocks[best] = s_blocks[--s_blockCount];
    return block;
}

// Keeps the block, or the larger of it and the smallest kept one when the
// pool is full; returns the block to free, if any.
void* keep(void* block) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_blockCount < KRCholmodMemory::kPoolSlots) {
        s_blocks[s_blockCount++] = block;
        return nullptr;
    }
    int smallest = 0;
    for (int i = 1; i < s_blockCount; ++i) {
        if (malloc_usable_size(s_blocks[i]) < malloc_usable_size(s_blocks[smallest])) {
            smallest = i;
        }
    }
    // On a tie the incoming block is the one given back to be freed.
    if (malloc_usable_size(s_blocks[smallest]) >= malloc_usable_size(block)) {
        return block;
    }
    void* dropped = s_blocks[smallest];
    s_blocks[smallest] = block;
    return dropped;
}

}  // namespace

void KRCholmodMemory::install() {
    std::call_once(s_installed, [] {
        SuiteSparse_config.malloc_func = allocate;
        SuiteSparse_config.calloc_func = allocateZeroed;
        SuiteSparse_config.realloc_func = reallocate;
        SuiteSparse_config.free_func = free;
    });
}

void KRCholmodMemory::release() {
    std::lock_guard<std::mutex> lock(s_mutex);
    for (int i = 0; i < s_blockCount; ++i) {
        std::free(s_blocks[i]);
    }
    s_blockCount = 0;
}

size_t KRCholmodMemory::keptBytes() {
    std::lock_guard<std::mutex> lock(s_mutex);
    size_t bytes = 0;
    for (int i = 0; i < s_blockCount; ++i) {
        bytes += malloc_usable_size(s_blocks[i]);
    }
    return bytes;
}

void* KRCholmodMemory::allocate(size_t size) {
    if (size < kPooledFrom) {
        return std::malloc(size);
    }
    void* kept = takeKept(size);
    return kept != nullptr ? kept : std::malloc(roundedUp(size));
}

void* KRCholmodMemory::allocateZeroed(size_t count, size_t size) {
    // Checked before multiplying, as a wrapped product would yield too small a block.
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    const size_t bytes = count * size;
    if (bytes < kPooledFrom) {
        return std::calloc(count, size);
    }
    void* kept = takeKept(bytes);
    if (kept == nullptr) {
        return std::calloc(1, roundedUp(bytes));
    }
    // A kept block still holds its former contents, unlike calloc's; only the requested bytes are
    // cleared.
    std::memset(kept, 0, bytes);
    return kept;
}

void* KRCholmodMemory::reallocate(void* block, size_t size) {
    // Growing goes straight to realloc, past the pool.
    return block == nullptr ? allocate(size) : std::realloc(block, size);
}

void KRCholmodMemory::free(void* block) {
    if (block == nullptr) {
        return;
    }
    // Judged by usable size, so a block that realloc grew past the threshold is kept as well.
    if (malloc_usable_size(block) < kPooledFrom) {
        std::free(block);
        return;
    }
    // keep() returns null when it stored the block without dropping another, and freeing null does
    // nothing.
    std::free(keep(block));
}
