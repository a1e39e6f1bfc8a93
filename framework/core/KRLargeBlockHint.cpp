#include "framework/core/KRLargeBlockHint.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t(2) << 20;

}  // namespace

void KRLargeBlockHint::adviseHugePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block == nullptr || bytes < kMinBytes) {
        return;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePageBytes - 1);
    if (last <= first) {
        return;
    }
    // A refusal (no huge pages configured, an old kernel) leaves ordinary
    // pages, which is what the block had anyway.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
