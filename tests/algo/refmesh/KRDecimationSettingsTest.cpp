/*
 * Checks the settings that steer the decimation: defaults, thread counts, work slices, edge length
 * penalties, memory budgets and the stopwatch log. Values are set through the facade and read back
 * from the engine that getEngine() returns by reference, so both sides see the same state. The
 * slice and memory figures come from static functions of the engine, which the tests call without
 * a mesh. One test runs a whole decimation on a closed mesh to show that the default target is
 * usable. The user log is a process-wide switch, so its test runs in a fixture that puts the
 * switch back.
 */
#include "KRDecimationTestSupport.h"
#include "LoftanTestEnv.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRSystemServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// The unsigned 64-bit literal matters: 16 * kGiB is 2^34, which does not fit in 32 bits.
constexpr unsigned long long kGiB = 1ULL << 30;

// The user log switched on for the test, into its temporary folder.
class KRDecimationLogTest : public LoftanTempEnvTest {
protected:
    // The base set-up runs first, so that the temporary environment is in place before logging is
    // switched on. The previous state is read before it is overwritten.
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_wasEnabled = KRLogServer::isUserLogEnabled();
        KRLogServer::enableUserLog(true);
    }
    // Undoes SetUp in reverse order: the log switch goes back to its earlier state while the
    // temporary environment still exists, and later tests in the process find it unchanged.
    void TearDown() override {
        KRLogServer::enableUserLog(m_wasEnabled);
        LoftanTempEnvTest::TearDown();
    }
    std::string userLog() const { return readFileBytes(tempPath("_UserLog_Remesher.txt")); }

private:
    bool m_wasEnabled = false;
};

}  // namespace

TEST(KRDecimationSettingsTest, AFreshFacadeHoldsTheDefaultSettings) {
    __Algo_Main__ decimation;
    const __Algo_Main_Base__& engine = decimation.getEngine();
    EXPECT_EQ(4, engine.targetVertexCount);
    EXPECT_EQ(0.0f, engine.maxEdgeLength);
    EXPECT_EQ(-1.0f, engine.minimalTargetCost);
    EXPECT_EQ(50, engine.lowTargetVertexCount);
    EXPECT_EQ(1, engine.borderMode);
    EXPECT_EQ(1, engine.groupBoundaryAndEdgeCreaseMode);
    EXPECT_EQ(0, engine.memoryMode);
    EXPECT_FALSE(engine.keepVertexColors);
    EXPECT_FALSE(engine.keepUVs);
    EXPECT_FALSE(engine.recordOperations);
    EXPECT_EQ(8, engine.edgeSubdivisions);
    EXPECT_EQ(0.0f, engine.edgeLengthPenalty.maxCost);
    EXPECT_EQ(FLT_MAX, engine.edgeLengthPenalty.minLengthSq);
    // A thread count of -1 means not settled yet. The engine's fields stay at -1 here, while
    // getSolvedThreadCount() on a fresh facade answers with the machine's ideal count.
    EXPECT_EQ(-1, engine.threadCount);
    EXPECT_EQ(-1, engine.maxThreadCount);
    EXPECT_EQ(-1, engine.solvedThreadCount);
    EXPECT_EQ(1, engine.loopStrategy);
    // A fresh engine is its own owner mesh, so the pointer refers to the engine itself rather than
    // being null.
    EXPECT_EQ(engine.ownerMesh, &engine);
    EXPECT_FALSE(decimation.hasProgressiveMesh());
}

// No target is set, so the default of 4 applies. A closed sphere-like triangle mesh with V
// vertices has 2V - 4 faces, hence 4 faces for 4 vertices: a tetrahedron.
TEST(KRDecimationSettingsTest, AFreshFacadeDecimatesAClosedMeshToFourVertices) {
    auto mesh = KRDecimationTestSupport::makeSphere(6, 8);
    __Algo_Main__ decimation;
    ASSERT_TRUE(decimation.buildFromMesh_Swap(*mesh, 2, 0, false, false, false, -1, -1));
    decimation.setNumThread(1);
    EXPECT_EQ(0, decimation.doOneTimeDecimation());
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(*mesh, datas);
    EXPECT_EQ(4, mesh->getNumVertices());
    EXPECT_EQ(4, mesh->getNumFaces());
}

// The bound caps only the automatic count. With an ideal of 8 and a bound of 2 the engine takes 2,
// yet an explicit request of 10 is kept although the bound of 2 is still set.
TEST(KRDecimationSettingsTest, ThreadCountsFollowTheRequestTheBoundAndTheMachine) {
    __Algo_Main__ decimation;
    __Algo_Main_Base__& engine = decimation.getEngine();
    const int ideal = KRSystemServer::idealThreadCount();
    EXPECT_EQ(ideal, decimation.getIdealThreadCount());
    EXPECT_EQ(ideal, decimation.getSolvedThreadCount());
    decimation.setMaxNumThread(2);
    EXPECT_EQ(std::min(ideal, 2), engine.autoCalcNumThreads());
    decimation.setNumThread(3);
    EXPECT_EQ(3, decimation.getSolvedThreadCount());
    decimation.setNumThread(10);
    EXPECT_EQ(10, engine.autoCalcNumThreads());
}

// The start of slice i is i * items / slices, rounded down: 10 items in 3 slices start at 0, 3 and
// 6 and end at 10, giving sizes 3, 3 and 4. The end of one slice is the start of the next, so no
// item is lost or taken twice.
TEST(KRDecimationSettingsTest, SlicesCoverTheItemsWithSizesDifferingByOneAtMost) {
    EXPECT_EQ(0, __Algo_Main_Base__::getScopeItemIndex(0, 10, 3));
    EXPECT_EQ(3, __Algo_Main_Base__::getScopeItemIndex(1, 10, 3));
    EXPECT_EQ(6, __Algo_Main_Base__::getScopeItemIndex(2, 10, 3));
    EXPECT_EQ(10, __Algo_Main_Base__::getScopeItemIndex(3, 10, 3));
    // 5 * 2000000000 is 10^10, far beyond a 32-bit int, although the quotient fits in one.
    EXPECT_EQ(2000000000, __Algo_Main_Base__::getScopeItemIndex(5, 2000000000, 5)) << "64-bit product";
    EXPECT_EQ(1600000000, __Algo_Main_Base__::getScopeItemIndex(4, 2000000000, 5));
}

// With a base length L, maxCost is 1e-8 * L^2 and minLengthSq is 1e-6 * L^2, so L = 10 gives 1e-6
// and 1e-4. The offset is a third of minLengthSq, and the factor is 1e-5 for L = 1 as well as for
// L = 10.
TEST(KRDecimationSettingsTest, EdgeLengthPenaltiesFromABaseLengthOrFromTheBoxAndTheTarget) {
    __Algo_Main__ decimation;
    decimation.setEdgeLengthPenalyzationFromBaseLength(10.0f);
    const KRPenalyseBigEdgData& penalty = decimation.getEngine().edgeLengthPenalty;
    EXPECT_FLOAT_EQ(1e-6f, penalty.maxCost);
    EXPECT_FLOAT_EQ(1e-4f, penalty.minLengthSq);
    EXPECT_FLOAT_EQ(1e-5f, penalty.penaltyFactor);
    EXPECT_FLOAT_EQ(1e-4f / 3.0f, penalty.lengthSqOffset);

    // Diagonal 10: L^2 = 2 x 100 x 1.5 / 300 = 1.
    auto mesh =
        KRDecimationTestSupport::makeTriangles({KRVec3f(0, 0, 0), KRVec3f(6, 0, 0), KRVec3f(6, 8, 0)}, {0, 1, 2});
    ASSERT_TRUE(decimation.buildFromMesh(*mesh, false, false, false, false));
    // The target and the mesh must both be in place before the penalty is derived, since the
    // length depends on the box diagonal and on the target count. The reference taken above then
    // shows the new values.
    decimation.setDecimationTargetVertexCount(300);
    decimation.setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount();
    EXPECT_FLOAT_EQ(1e-8f, penalty.maxCost);
    EXPECT_FLOAT_EQ(1e-6f, penalty.minLengthSq);
}

// Each setting is first moved away from its default, so that a clear that did nothing would be
// noticed. The bar and the penalty are the two that must survive.
TEST(KRDecimationSettingsTest, ClearingTheInputsRestoresTheSettingsButNotTheBarOrThePenalty) {
    __Algo_Main__ decimation;
    __Algo_Main_Base__& engine = decimation.getEngine();
    KRProgressBar bar;
    decimation.setProgressBar(&bar);
    decimation.setEdgeLengthPenalyzationFromBaseLength(1.0f);
    decimation.setDecimationTargetVertexCount(77);
    decimation.setBorderMode(2);
    decimation.setNumThread(5);
    engine.hasTriangleGroups = true;
    engine.clearInputs();
    EXPECT_EQ(4, engine.targetVertexCount);
    EXPECT_EQ(1, engine.borderMode);
    EXPECT_EQ(-1, engine.solvedThreadCount);
    EXPECT_FALSE(engine.hasTriangleGroups);
    EXPECT_EQ(&bar, engine.progressBar);
    EXPECT_FLOAT_EQ(1e-5f, engine.edgeLengthPenalty.penaltyFactor);
}

// The margin grows with the memory: 0.4 GiB at 3 and 4, 0.5 at 8 and 0.6 at 16. The third case
// reports 1 MiB less than 4 GiB and is cut down to 3 before the margin is taken, hence 2.6.
TEST(KRDecimationSettingsTest, TheMemoryBudgetTruncatesToWholeGibibytesThenKeepsAMargin) {
    const struct {
        unsigned long long reported;
        double budget;
    } cases[] = {{16 * kGiB, 15.4}, {4 * kGiB, 3.6}, {3 * kGiB + 1023 * (1ULL << 20), 2.6}, {8 * kGiB, 7.5}};
    for (const auto& c : cases) {
        double gib = 0.0;
        const unsigned long long bytes = __Algo_Main_Base__::budgetFromReportedMemory(c.reported, gib);
        EXPECT_DOUBLE_EQ(c.budget, gib);
        EXPECT_EQ(static_cast<unsigned long long>(c.budget * kGiB), bytes);
    }
    double gib = 1.0;
    EXPECT_EQ(0ULL, __Algo_Main_Base__::budgetFromReportedMemory(0, gib)) << "nothing reported: unlimited";
}

// The level falls from 3 to 1 as the budget shrinks. Twenty million vertices need 1.32 * 10^9
// bytes for the mesh part alone: 3.6 GiB leaves room for level 2, while 1 GiB is less than the
// mesh part and still yields 1, not an error.
TEST(KRDecimationSettingsTest, ThePreLoopStoresAsManyQuadricsAsTheBudgetAllows) {
    const long long tenMillion = 10000000;
    const unsigned long long meshPart = __Algo_Main_Base__::neededMemoryMeshPart(tenMillion, 0, false, false, 0, 0);
    EXPECT_EQ(660000000ULL, meshPart);
    EXPECT_EQ(3, __Algo_Main_Base__::choosePreLoopStorage(meshPart, tenMillion, 16537214976ULL));
    const long long twentyMillion = 20000000;
    const unsigned long long bigPart = __Algo_Main_Base__::neededMemoryMeshPart(twentyMillion, 0, false, false, 0, 0);
    const unsigned long long fourGiBBudget = static_cast<unsigned long long>(3.6 * kGiB);
    EXPECT_EQ(2, __Algo_Main_Base__::choosePreLoopStorage(bigPart, twentyMillion, fourGiBBudget));
    EXPECT_EQ(1, __Algo_Main_Base__::choosePreLoopStorage(bigPart, twentyMillion, kGiB));
    EXPECT_EQ(3, __Algo_Main_Base__::choosePreLoopStorage(bigPart, twentyMillion, 0)) << "unlimited";
    // The counts 5, 7, 9 and 21 all differ, so that mixing up two arguments would change the sum:
    // 330 + 20 + 28 + 108 + 168 = 654.
    EXPECT_EQ(66ULL * 5 + 4 * 5 + 4 * 7 + 12 * 9 + 8 * 21,
              __Algo_Main_Base__::neededMemoryMeshPart(5, 7, true, true, 9, 21));

    __Algo_Main_Base__ engine;
    engine.vertexPositions.resize(100);
    engine.calcMemoryStrategy_PreLoopStep();
    EXPECT_EQ(3, engine.preLoopStorage) << "the platform reports no memory figure";
    EXPECT_EQ(6600ULL, engine.getNeededMemory_MeshPart());
}

// In mode 0 the strategy preset to 2 is overwritten with 1. It has to be set to 2 again before the
// second call, where mode 1 keeps it and turns on the stored positions.
TEST(KRDecimationSettingsTest, MemoryModeZeroAlwaysGivesThePlainLoop) {
    __Algo_Main_Base__ engine;
    engine.loopStrategy = 2;
    EXPECT_EQ(0, engine.calcMemoryStrategy_CollapseIterations());
    EXPECT_EQ(1, engine.loopStrategy);
    EXPECT_FALSE(engine.useStoredPositionsLoop);
    engine.memoryMode = 1;
    engine.loopStrategy = 2;
    EXPECT_EQ(2, engine.calcMemoryStrategy_CollapseIterations());
    EXPECT_TRUE(engine.useStoredPositionsLoop);
    EXPECT_TRUE(engine.storeTargetPositionsRequest);
}

TEST_F(KRDecimationLogTest, StopwatchesAreLoggedOnlyWithTheMainSteps) {
    __Algo_Main__ decimation;
    const bool timePrefix = KRLogServer::getAddTimeInLog();
    decimation.logChronos(false, false);
    EXPECT_EQ("", userLog());
    // No step has run on this facade, so the stopwatches are expected to print zero seconds.
    decimation.logChronos(true, false);
    const std::string log = userLog();
    EXPECT_NE(std::string::npos, log.find(" ----- Main Steps Chrono ------"));
    EXPECT_NE(std::string::npos, log.find("     InitCost Time = 0.000000s"));
    EXPECT_NE(std::string::npos, log.find("     DecimLoop Time = 0.000000s"));
    EXPECT_EQ(timePrefix, KRLogServer::getAddTimeInLog()) << "the time prefix setting comes back";
}
