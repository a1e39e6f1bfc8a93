/*
 * Checks that a decimation recorded as a run of collapses can be moved back and forth between
 * vertex counts. The first test copies the engine's arrays into Level snapshots before and after
 * the build, then compares them with the engine at its finest and coarsest levels. The second
 * stops at counts in between and converts the engine's state to a KRMesh to check its topology.
 * The mesh is loaded and the target set before buildProgressiveMesh, and updateMeshAtLevel then
 * changes the engine in place.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

namespace {

// What a level shows of the store.
struct Level {
    // Held by value, because the engine's own arrays change as the level moves and the earlier
    // state must remain for comparison.
    KRArray<int> corners;
    KRArray<KRVec3f> positions;
    KRArray<KRVec2f> uvs;
    KRArray<int> cornerUVs;
    KRArray<bool> activeTriangles;
    KRArray<bool> activeVertices;
    explicit Level(const __Algo_Main_Base__& e)
        : corners(e.cornerVertices), positions(e.vertexPositions), uvs(e.uvPositions), cornerUVs(e.cornerUVs) {
        // Reducing the flag byte to its active bit keeps other bits in the same byte from making
        // two levels differ.
        for (unsigned char flags : e.triangleFlags) {
            activeTriangles.push_back((flags & KRProgMesh::TRI_ACTIVE) != 0);
        }
        for (unsigned char flags : e.vertexFlags) {
            activeVertices.push_back((flags & KRProgMesh::VTX_ACTIVE) != 0);
        }
    }
};

void expectSameLevel(const Level& expected, const Level& actual, const char* what) {
    EXPECT_EQ(expected.corners, actual.corners) << what;
    EXPECT_EQ(expected.positions, actual.positions) << what;
    EXPECT_EQ(expected.uvs, actual.uvs) << what;
    EXPECT_EQ(expected.cornerUVs, actual.cornerUVs) << what;
    EXPECT_EQ(expected.activeTriangles, actual.activeTriangles) << what;
    EXPECT_EQ(expected.activeVertices, actual.activeVertices) << what;
}

// A 10 x 10 grid lifted into a bump, with UVs equal to its plane positions.
std::unique_ptr<KRMesh> makeBumpWithUVs() {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(10, 10, 1.0f);
    KRDecimationTestSupport::setPlanarUVs(*grid, 0.1f);
    KRArray<KRVec3f> positions = grid->getVerticesArray();
    for (KRVec3f& p : positions) {
        // A saddle: z is 0.1 x 25 - 0.05 x 25 = 1.25 at (0, 0) and 0 at (5, 5). x and y stay as
        // they were, so the UVs set from the flat grid still match.
        p.z = 0.1f * (p.x - 5.0f) * (p.x - 5.0f) - 0.05f * (p.y - 5.0f) * (p.y - 5.0f);
    }
    grid->setVertices(positions);
    return grid;
}

}  // namespace

TEST(KRProgressiveMeshTest, LevelsGoBackToTheInputAndForwardToTheDecimatedMeshExactly) {
    auto bump = makeBumpWithUVs();
    __Algo_Main__ decimation;
    ASSERT_TRUE(decimation.buildFromMesh(*bump, false, false, false, true));
    __Algo_Main_Base__& engine = decimation.getEngine();
    engine.keepUVs = true;
    decimation.setNumThread(2);
    decimation.setDecimationTargetVertexCount(40);
    decimation.setBorderMode(2);
    // Taken after the load and before any collapse, so this is the state that level 0 has to
    // reproduce.
    const Level input(engine);
    const int inputCount = engine.vertexCount();
    ASSERT_EQ(0, decimation.buildProgressiveMesh());
    ASSERT_TRUE(engine.uvsActive);
    ASSERT_TRUE(decimation.hasProgressiveMesh());
    const int collapses = decimation.getProgMeshCollapseCount();
    // A collapse takes away one active vertex: going from 121 vertices to 40 would take 81
    // collapses.
    EXPECT_EQ(inputCount - engine.activeVertexCount, collapses);
    EXPECT_EQ(collapses, engine.levelIndex);
    const Level decimated(engine);

    EXPECT_EQ(0, decimation.updateMeshAtLevel(engine.activeVertexCount));
    expectSameLevel(decimated, Level(engine), "the current count");

    // A count above the input's is accepted and stops at level 0, with no collapse applied.
    decimation.updateMeshAtLevel(inputCount + 10);
    EXPECT_EQ(0, engine.levelIndex);
    EXPECT_EQ(inputCount, engine.activeVertexCount);
    const Level finest(engine);
    EXPECT_EQ(input.corners, finest.corners);
    EXPECT_EQ(input.positions, finest.positions);
    EXPECT_EQ(input.uvs, finest.uvs);
    EXPECT_EQ(input.cornerUVs, finest.cornerUVs);
    EXPECT_EQ(KRArray<bool>(engine.triangleCount(), true), finest.activeTriangles);
    EXPECT_EQ(KRArray<bool>(engine.vertexCount(), true), finest.activeVertices);

    decimation.updateMeshAtLevel(0);
    EXPECT_EQ(collapses, engine.levelIndex);
    expectSameLevel(decimated, Level(engine), "every collapse replayed");
}

TEST(KRProgressiveMeshTest, AnIntermediateLevelIsAValidMeshAtTheWantedCount) {
    auto sphere = KRDecimationTestSupport::makeSphere(12, 16);
    const int inputCount = sphere->getNumVertices();
    __Algo_Main__ decimation;
    ASSERT_TRUE(decimation.buildFromMesh_Swap(*sphere, 2, 0, false, false, false, -1, -1));
    decimation.setNumThread(1);
    decimation.setDecimationTargetVertexCount(30);
    ASSERT_EQ(0, decimation.buildProgressiveMesh());
    // The maximum counts one vertex per collapse on top of the input's own.
    EXPECT_EQ(inputCount + decimation.getProgMeshCollapseCount(), decimation.getProgMeshMaxVertexCount());
    __Algo_Main_Base__& engine = decimation.getEngine();
    decimation.updateMeshAtLevel(100);
    EXPECT_GE(engine.activeVertexCount, 100) << "splits stop once the count is reached";
    EXPECT_LE(engine.activeVertexCount, 101);
    KRMesh level;
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(level, datas);
    EXPECT_TRUE(validateConnectivity(level));
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(level));
    EXPECT_EQ(engine.activeVertexCount, level.getNumVertices());

    // Going down, collapses run until the count is at or under the one asked, so the bound is on
    // the other side than after the splits above.
    decimation.updateMeshAtLevel(60);
    EXPECT_LE(engine.activeVertexCount, 60);
    decimation.convertToMesh(level, datas);
    EXPECT_TRUE(KRMeshGeneratedSurfaces::isClosedManifold(level));

    decimation.doOneTimeDecimation();
    EXPECT_FALSE(decimation.hasProgressiveMesh()) << "a one-time decimation records nothing";
}
