#pragma once

#include <cstddef>

// The memory of CHOLMOD's large blocks (the factor, its workspaces),
// kept from one solve for the next.
//
// The remesher factorises systems of one size again and again (every few
// hundred rounds of the cross field, every round of the UV rounding), and
// each factor is a little larger than the one before: with plain malloc
// every factor lands on fresh pages, and touching them for the first time
// costs more than the factorisation's arithmetic on a virtual machine. Once
// installed (SuiteSparse's allocation hooks, which CHOLMOD calls), blocks
// from kPooledFrom bytes on are handed out in power-of-two sizes (the part
// never touched costs address space only) and kept when freed, up to
// kPoolSlots of them, for the next request they fit. Every block is a
// block of malloc's, so that anything SuiteSparse frees, whether or not it
// was allocated through the hooks, is freed rightly.
//
// Thread-safe; the pool holds its blocks until release().
class KRCholmodMemory {
public:
    static constexpr size_t kPooledFrom = 1 << 20;
    static constexpr int kPoolSlots = 8;

    // Installs the hooks (once; later calls do nothing).
    static void install();
    // Frees the kept blocks.
    static void release();
    // Bytes of the kept blocks (their usable sizes).
    static size_t keptBytes();

    // The hooks themselves.
    static void* allocate(size_t size);
    static void* allocateZeroed(size_t count, size_t size);
    static void* reallocate(void* block, size_t size);
    static void free(void* block);
};
