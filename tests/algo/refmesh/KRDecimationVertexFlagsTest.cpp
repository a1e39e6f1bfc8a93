/*
 * Checks the flag byte that the classification gives a vertex from its open borders, creases and
 * polygon groups. Each case builds a small mesh, marks features on it and compares the flags at
 * chosen vertices under different border and group modes. In the expected values, 8 marks a vertex
 * on a line or border, 2 appears on border vertices and 4 is added when the vertex is a corner or
 * locked: 9 slides, 13 is fixed.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using KRDecimationTestSupport::setHardEdges;
using KRDecimationTestSupport::setPolygroups;

constexpr int kCentre = 12;

// A flat 4 x 4 grid of unit squares: vertex (c, r) is 5r + c, the centre
// 12 is a closed fan whose neighbours 11 and 13 lie on a line, 7 across.
std::unique_ptr<KRMesh> makeGrid() { return KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f); }

// Groups 0 left of x = 2 and 1 right of it: the boundary runs straight
// through the centre along 7 - 12 - 17.
void splitGroupsAtTheMiddle(KRMesh& mesh) {
    KRArray<int> groups;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        float x = 0.0f;
        for (int v : mesh.getFaceVertices(f)) {
            x += mesh.getPositions()[v].x;
        }
        // Compares the face's mean x. Centres lie a third or two thirds into a column, such as
        // 1.67 or 2.33, so none falls on the limit of 2.
        groups.push_back(x / 3.0f < 2.0f ? 0 : 1);
    }
    setPolygroups(mesh, groups);
}

// The flags of every vertex after the classification on one thread.
KRArray<unsigned char> classify(const KRMesh& mesh, int borderMode, int groupMode) {
    // A new engine for each call keeps one combination of modes from affecting the next.
    __Algo_Main_Base__ engine;
    EXPECT_TRUE(engine.buildFromMesh(mesh, false, true, true, false));
    engine.borderMode = borderMode;
    engine.groupBoundaryAndEdgeCreaseMode = groupMode;
    // The corner lists come first, because the classification walks the triangles around each
    // vertex. The thread function is then called directly over the whole vertex range, so no
    // worker is launched.
    engine.buildVtx2CornerCache();
    engine.vertexFlags.resize(engine.vertexCount(), 0);
    int tally = 0;
    engine.ThFunc_buildVtxFlags(0, engine.vertexCount(), tally);
    return engine.vertexFlags;
}

}  // namespace

// A chain needs two crease edges in line to count: a single edge ending at the centre leaves the
// plain value 1.
TEST(KRDecimationVertexFlagsTest, CreaseChainsMakeLinesWhenStraightAndCornersWhenTheyTurnOrBranch) {
    const struct {
        const char* name;
        KRArray<std::pair<int, int>> creases;
        unsigned char flags;
    } cases[] = {
        {"straight through", {{11, 12}, {12, 13}}, 9},
        {"turning by 90 degrees", {{11, 12}, {12, 7}}, 13},
        {"three crease edges", {{11, 12}, {12, 13}, {12, 7}}, 13},
        {"ending at the vertex", {{11, 12}}, 1},
    };
    for (const auto& c : cases) {
        auto mesh = makeGrid();
        setHardEdges(*mesh, c.creases);
        EXPECT_EQ(c.flags, classify(*mesh, 1, 1)[kCentre]) << c.name;
    }
}

// Vertex 2 lies on the bottom border, where the group boundary and two creases also meet. Its
// flags still follow the border: 11 when sliding, 15 when locked.
TEST(KRDecimationVertexFlagsTest, OpenBorderVerticesSlideOrAreLockedWhateverTheirFeatures) {
    auto mesh = makeGrid();
    splitGroupsAtTheMiddle(*mesh);
    setHardEdges(*mesh, {{1, 2}, {2, 3}});
    EXPECT_EQ(11, classify(*mesh, 1, 1)[2]);
    EXPECT_EQ(15, classify(*mesh, 2, 1)[2]);
    EXPECT_EQ(15, classify(*mesh, 0, 2)[2]);
}

TEST(KRDecimationVertexFlagsTest, GroupBoundariesSlideOrLockByTheGroupAndCreaseMode) {
    auto groupsOnly = makeGrid();
    splitGroupsAtTheMiddle(*groupsOnly);
    EXPECT_EQ(9, classify(*groupsOnly, 1, 1)[kCentre]);
    EXPECT_EQ(13, classify(*groupsOnly, 1, 2)[kCentre]);
    EXPECT_EQ(1, classify(*groupsOnly, 1, 2)[11]) << "inside one group";

    auto withCreases = makeGrid();
    splitGroupsAtTheMiddle(*withCreases);
    // An empty list still installs a hard edge map, with no bit set. Its mere presence must not
    // change the result.
    setHardEdges(*withCreases, {});
    EXPECT_EQ(9, classify(*withCreases, 1, 1)[kCentre]);
    EXPECT_EQ(13, classify(*withCreases, 1, 2)[kCentre]);
}

TEST(KRDecimationVertexFlagsTest, WithoutFeaturesBorderModeZeroTouchesNoVertex) {
    auto mesh = makeGrid();
    const KRArray<unsigned char> flags = classify(*mesh, 0, 1);
    for (unsigned char f : flags) {
        EXPECT_EQ(0, f);
    }
    EXPECT_EQ(1, classify(*mesh, 1, 1)[kCentre]);
}

TEST(KRDecimationVertexFlagsTest, AVertexInNoTriangleGetsNoFlagAndLowersTheActiveCount) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    __Algo_Main_Base__ engine;
    ASSERT_TRUE(engine.buildFromMesh(*mesh, false, false, false, false));
    // The count is set before the launch, and the workers are told to quit before they are
    // released.
    engine.threadCount = 2;
    engine.LaunchWorkerThreads();
    engine.buildVtx2CornerCache();
    engine.buildVtxFlags();
    engine.signalStartTaskToAllWorkerThreads(__Algo_Main_Base__::TASK_QUIT);
    engine.ReleaseWorkerThreads();
    EXPECT_EQ(0, engine.vertexFlags[4]);
    EXPECT_EQ(1, engine.unreferencedVertexCount);
    // Five vertices less the unreferenced one.
    EXPECT_EQ(4, engine.activeVertexCount);
    EXPECT_EQ(11, engine.vertexFlags[0]);
}
