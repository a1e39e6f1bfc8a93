#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Out of memory on demand, for the tests of what a failed allocation leaves
// behind. Real exhaustion cannot be produced cheaply (and under
// AddressSanitizer a failed allocation aborts instead of throwing), so the
// program that links KRFailingAllocator.cpp gets its global allocation
// functions replaced by ones that forward to malloc and free and, while a
// KRFailingAllocator is alive, throw std::bad_alloc as its plan says. Outside
// such a scope they behave as the standard ones, so the program's other tests
// run as before. The plan is atomic: the code under test may allocate on
// worker threads.
class KRFailingAllocator {
public:
    struct Plan {
        // Allocations that pass before one fails; negative: none fails by
        // count.
        long long passing = -1;
        // Once one failed by count, every later one fails too.
        bool persistent = false;
        // Allocations of more bytes always fail.
        std::size_t largest = SIZE_MAX;
    };

    // The allocation numbered index (from 0) fails; with persistent every
    // later one as well.
    static Plan at(long long index, bool persistent);
    // Every allocation of more than largest bytes fails.
    static Plan above(std::size_t largest);

    explicit KRFailingAllocator(const Plan& plan);
    ~KRFailingAllocator();
    KRFailingAllocator(const KRFailingAllocator&) = delete;
    KRFailingAllocator& operator=(const KRFailingAllocator&) = delete;

    // Whether an allocation has failed since the innermost scope was armed:
    // a sweep over the allocations of an operation ends at the first index
    // it no longer reaches.
    static bool reached();

    // Runs operation under plan; true when it threw std::bad_alloc.
    static bool throwsUnder(const Plan& plan, const std::function<void()>& operation);
    // Runs operation with allocation index failing (see at()); true when it
    // threw std::bad_alloc.
    static bool failsAt(long long index, bool persistent, const std::function<void()>& operation);
};
