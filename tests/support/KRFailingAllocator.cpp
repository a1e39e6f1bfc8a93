/*
 * Replaces the global operator new and delete with forms over malloc and free that can be told to
 * fail. Each form of new ends in allocate, which first asks allocationFails whether the current
 * plan lets the request through. The plan lives in the atomics below, so it covers the whole
 * process and its threads, and one plan is held at a time. A KRFailingAllocator writes its plan
 * there when constructed and clears it when destroyed.
 */
#include "KRFailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
// Counts down as allocations pass. Starting at 2, fetch_sub yields 2, 1 and 0, so the third
// allocation fails and -1 remains, which reads as no count.
std::atomic<long long> g_passing{-1};
std::atomic<bool> g_persistent{false};
std::atomic<std::size_t> g_largest{SIZE_MAX};
// Needed beside g_passing, which is negative after the counted failure, just as it is in a plan
// without a count.
std::atomic<bool> g_failedByCount{false};
// Not reset by disarm, unlike the rest of the state; the constructor clears it.
std::atomic<bool> g_reached{false};

// Returns true so that a caller can record the failure and report it in one expression.
bool fail() {
    g_reached = true;
    return true;
}

bool allocationFails(std::size_t bytes) {
    if (!g_armed.load()) {
        return false;
    }
    // Tested before the count, so an oversized request does not use up a passing allocation. A
    // request of exactly g_largest bytes still passes.
    if (bytes > g_largest.load()) {
        return fail();
    }
    // The counted failure has happened: a persistent plan fails from here on, any other lets the
    // request through without marking it as reached.
    if (g_failedByCount.load()) {
        return g_persistent.load() && fail();
    }
    // Of threads racing past the count, only the one that takes it to zero
    // fails.
    if (g_passing.load() < 0 || g_passing.fetch_sub(1) != 0) {
        return false;
    }
    g_failedByCount = true;
    return fail();
}

// Asks the plan before touching the heap, so a planned failure leaves nothing to free. For large
// alignments the size is rounded up: 40 bytes aligned to 32 become 64.
void* allocate(std::size_t bytes, std::size_t alignment) {
    if (allocationFails(bytes)) {
        throw std::bad_alloc();
    }
    // malloc may answer a size of 0 with null, which would be mistaken for exhaustion below.
    const std::size_t size = bytes == 0 ? 1 : bytes;
    // aligned_alloc takes whole multiples of the alignment only.
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void* allocateOrNull(std::size_t bytes, std::size_t alignment) noexcept {
    try {
        return allocate(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Disarms first, so that allocations starting on other threads ignore the plan while its fields
// are being reset.
void disarm() {
    g_armed = false;
    g_passing = -1;
    g_persistent = false;
    g_largest = SIZE_MAX;
    g_failedByCount = false;
}

}  // namespace

KRFailingAllocator::Plan KRFailingAllocator::at(long long index, bool persistent) {
    Plan plan;
    plan.passing = index;
    plan.persistent = persistent;
    return plan;
}

KRFailingAllocator::Plan KRFailingAllocator::above(std::size_t largest) {
    Plan plan;
    plan.largest = largest;
    return plan;
}

KRFailingAllocator::KRFailingAllocator(const Plan& plan) {
    disarm();
    g_reached = false;
    g_passing = plan.passing;
    g_persistent = plan.persistent;
    g_largest = plan.largest;
    // Armed last, once the whole plan is in place; otherwise another thread could allocate under
    // half of it.
    g_armed = true;
}

// reached() still answers after the scope ends.
KRFailingAllocator::~KRFailingAllocator() { disarm(); }

bool KRFailingAllocator::reached() { return g_reached.load(); }

// The scope ends on every way out, also when operation throws something other than std::bad_alloc,
// which passes on to the caller.
bool KRFailingAllocator::throwsUnder(const Plan& plan, const std::function<void()>& operation) {
    KRFailingAllocator failing(plan);
    try {
        operation();
    } catch (const std::bad_alloc&) {
        return true;
    }
    // Also reached when operation caught the failure itself; reached() tells that case from a plan
    // that never struck.
    return false;
}

bool KRFailingAllocator::failsAt(long long index, bool persistent, const std::function<void()>& operation) {
    return throwsUnder(at(index, persistent), operation);
}

// Every form is replaced, the no-throw ones too: the standard library pairs
// them with the plain deletes (std::stable_sort's temporary buffer does), and
// all must come from the same heap as the deletes below.
void* operator new(std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new[](std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocateOrNull(bytes, alignof(std::max_align_t));
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocateOrNull(bytes, alignof(std::max_align_t));
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(bytes, static_cast<std::size_t>(alignment));
}
// free accepts memory from both malloc and aligned_alloc, so the deletes can ignore size and
// alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
