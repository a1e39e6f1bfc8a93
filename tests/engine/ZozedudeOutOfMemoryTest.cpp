#include "EngineTestEnv.h"
#include "KRFailingAllocator.h"
#include "engine/ZozedudePipeline.h"
#include "engine/Zozedude_RemeshingData.h"

#include <gtest/gtest.h>

#include <new>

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
        KRFailingAllocator failure(KRFailingAllocator::above(kLimit));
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
    EXPECT_TRUE(userLogHas("ERROR: out of memory in the load phase"));
    EXPECT_TRUE(userLogHas("Error : Out of memory!"));
}

// Memory that runs out in the remesher's own steps, outside the parts that
// catch it themselves, ends the run as out of memory too, the phase named.
TEST_F(ZozedudeOutOfMemoryTest, MemoryExhaustedWhileRemeshingIsReportedAsSuch) {
    KRTestRemesherScope remesher(KRTestRemesher::Behaviour::ThrowBadAlloc);
    handle->copyTSLibInputSettings();
    EXPECT_EQ(Zozedude::_doRetopo_MAIN(*handle), Zozedude::kRunOutOfMemory);
    ASSERT_EQ(HostCallbacks::errors().size(), 1u);
    EXPECT_EQ(HostCallbacks::errors()[0].message, "Error: Remeshing failed. (OutOfMemory)");
    EXPECT_TRUE(userLogHas("ERROR: out of memory in the remesh phase"));
    EXPECT_TRUE(HostCallbacks::outputs().empty());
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
