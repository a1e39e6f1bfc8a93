#include "EngineTestEnv.h"
#include "ZozedudePipeline.h"
#include "Zozedude_RemeshingData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// While set, every allocation of more bytes than this fails.
std::atomic<std::size_t> g_failAbove{0};

void* allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t limit = g_failAbove.load();
    if (limit != 0 && bytes > limit) {
        throw std::bad_alloc();
    }
    // aligned_alloc takes whole multiples of the alignment only.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    if (void* memory = std::aligned_alloc(alignment, rounded != 0 ? rounded : alignment)) {
        return memory;
    }
    throw std::bad_alloc();
}

class AllocationsAbove {
public:
    explicit AllocationsAbove(std::size_t bytes) { g_failAbove = bytes; }
    ~AllocationsAbove() { g_failAbove = 0; }
    AllocationsAbove(const AllocationsAbove&) = delete;
    AllocationsAbove& operator=(const AllocationsAbove&) = delete;
};

}  // namespace

// The engine's arrays allocate with their alignment, the standard library
// without: both forms fail alike.
void* operator new(std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new[](std::size_t bytes) { return allocate(bytes, alignof(std::max_align_t)); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocate(bytes, static_cast<std::size_t>(alignment));
}
// The non-throwing forms (the standard library's temporary buffers use them)
// must come from the same heap as the deletes below.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

constexpr std::size_t kLimit = 1 << 20;

class ZozedudeOutOfMemoryTest : public EngineTestEnv {
protected:
    void SetUp() override {
        EngineTestEnv::SetUp();
        startAsHost();
        handle = static_cast<Zozedude_RemeshingData*>(TSLib_startOneRemeshing(nullptr));
        const TSLib_Mesh record = host.record();
        TSLib_setInputMesh(&record, handle);
    }
    void TearDown() override {
        TSLib_endOneRemeshing(handle);
        EngineTestEnv::TearDown();
    }

    // A run while the big allocations fail.
    int runShortOfMemory() {
        handle->copyTSLibInputSettings();
        AllocationsAbove failure(kLimit);
        return Zozedude::_doRetopo_MAIN(*handle);
    }

    HostMesh host = HostMesh::twoQuads();
    Zozedude_RemeshingData* handle = nullptr;
};

TEST_F(ZozedudeOutOfMemoryTest, MemoryExhaustedWhileLoadingIsReportedAsSuch) {
    KRTestRemesherScope remesher(KRTestRemesher::Behaviour::FixedQuads);
    TSLib_Mesh record = host.record();
    record.numVertices = 10000000;  // sized before anything is read
    TSLib_setInputMesh(&record, handle);
    EXPECT_EQ(runShortOfMemory(), Zozedude::kRunOutOfMemory);
    ASSERT_EQ(HostCallbacks::errors().size(), 1u);
    EXPECT_EQ(HostCallbacks::errors()[0].message, "Error: Remeshing failed. (OutOfMemory)");
    EXPECT_TRUE(userLogHas("Exception while loading! (a)"));
    EXPECT_TRUE(userLogHas("Error : Out of memory!"));
}

// The remesher never runs with half its settings: a symmetry text that
// cannot be copied into them ends the run.
TEST_F(ZozedudeOutOfMemoryTest, ASymmetryTextThatCannotBeCopiedEndsTheRun) {
    KRTestRemesherScope remesher(KRTestRemesher::Behaviour::FixedQuads);
    const std::string axes(2 * kLimit, 'X');
    TSLib_RemeshSettings settings = Zozedude_RemeshingData::defaultInputSettings();
    settings.SymAxis = axes.c_str();
    TSLib_setRemeshSettings(&settings, handle);
    EXPECT_EQ(runShortOfMemory(), Zozedude::kRunOutOfMemory);
    EXPECT_EQ(KRTestRemesher::received().runs, 0);
    ASSERT_EQ(HostCallbacks::errors().size(), 1u);
    EXPECT_EQ(HostCallbacks::errors()[0].message, "Error: Remeshing failed. (OutOfMemory)");

    // The same handle runs once memory is there again.
    HostCallbacks::clear();
    EXPECT_EQ(Zozedude::_doRetopo_MAIN(*handle), Zozedude::kRunDone);
    EXPECT_EQ(HostCallbacks::outputs().size(), 1u);
}

}  // namespace
