#pragma once

#include <cstddef>

// Asks the system to back a large, freshly allocated block with huge pages
// where it can. A large array is filled once, front to back, right after it
// is allocated: with 4 KiB pages that first touch costs one page fault per
// page (tens of thousands for one mesh import), with 2 MiB pages one per
// 2 MiB. Only the whole 2 MiB pages inside the block are advised, so no other
// allocation's memory changes. Nothing changes the block's contents, and a
// system that does not offer huge pages on request simply ignores the hint.
class KRLargeBlockHint {
public:
    // Blocks smaller than this are left alone: they hold at most one whole
    // huge page, and most of the small arrays are never filled at once.
    static constexpr size_t kMinBytes = size_t(4) << 20;

    static void adviseHugePages(void* block, size_t bytes);
};
