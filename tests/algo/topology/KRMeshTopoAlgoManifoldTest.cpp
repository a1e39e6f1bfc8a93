/*
 * Checks the repair that turns a defective mesh into a manifold one, along with the welding of
 * fake holes that is part of it. The repair splits vertices, welds loops whose sides coincide,
 * drops unused vertices and can reorient faces; it reports each stage in its options and returns
 * the number of changes. The tests preset those outputs, run the repair on built defects and
 * compare the counts, the surface area and the remaining border. A stage that was not reached is
 * recognised by its untouched preset.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Outputs preset to values the repair never writes, so that a skipped
// output shows.
KRMeshTopoAlgo::MakeManifoldOptions manifoldOptions(bool reorient, bool fixFakeHoles, KRProgressBar* bar) {
    // The values are given by position, so this list has to follow the order of the fields in the
    // options struct. The three counters start at -7, which no count can produce.
    return KRMeshTopoAlgo::MakeManifoldOptions{0,  reorient, true, false, 1e-5f, fixFakeHoles, false, bar,
                                               -7, -7,       -7,   false, {}};
}

// A grid of 5 x 2 quads over the lattice v = 6 row + column, cut along the
// row-1 edges from column 1 to column 4: the upper quads use copies of the
// cut's inner vertices 8 and 9 (12 and 13 of an extra row stand for them),
// while its ends 7 and 10 stay single (type 1).
std::unique_ptr<KRMesh> makeGridCutAlongInnerLine() {
    KRArray<KRVec3f> positions;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
        }
    }
    // The 18 lattice points are followed by two copies, which become the vertices 18 and 19.
    positions.push_back(positions[8]);
    positions.push_back(positions[9]);
    KRArray<int> quads;
    KRArray<int> starts = {0};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            const int v = 6 * row + column;
            int quad[4] = {v, v + 1, v + 7, v + 6};
            for (int& corner : quad) {
                if (row == 1 && (corner == 8 || corner == 9)) {
                    // Adding 10 turns 8 into 18 and 9 into 19. The upper quad of column 1 changes
                    // from (7, 8, 14, 13) to (7, 18, 14, 13), which opens the edges 7-8, 8-9 and
                    // 9-10 on both sides.
                    corner += 10;
                }
                quads.push_back(corner);
            }
            starts.push_back(static_cast<int>(quads.size()));
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, quads, kKRQuadMeshType);
    return mesh;
}

// A cap over the ring a0..a3 (z = 1) around the apex 0, and below it a
// strip down to a rim b0..b3 whose four vertices stand at one point: the
// strip triangles (a, b, b') enclose nothing and the rim is a fake hole
// (type 2).
std::unique_ptr<KRMesh> makeCupWithRimAtOnePoint() {
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 2), KRVec3f(1, 0, 1), KRVec3f(0, 1, 1), KRVec3f(-1, 0, 1),
                                  KRVec3f(0, -1, 1)};
    for (int i = 0; i < 4; ++i) {
        // The rim vertices 5 to 8 share one position but keep separate indices, so by topology the
        // rim is still a loop of four border edges.
        positions.push_back(KRVec3f(0, 0, 0));
    }
    KRArray<int> triangles;
    for (int i = 0; i < 4; ++i) {
        const int a = 1 + i;
        const int nextA = 1 + (i + 1) % 4;
        const int b = 5 + i;
        const int nextB = 5 + (i + 1) % 4;
        // Each step adds a cap triangle and two strip triangles. The one through a, b and nextB
        // has two corners at the same point, hence no area, and collapses once the rim is welded.
        for (int v : {0, a, nextA, a, b, nextB, a, nextB, nextA}) {
            triangles.push_back(v);
        }
    }
    return KRMeshDefectFixtures::makeTriangles(positions, triangles);
}

// A ring of six quads around a hexagonal hole whose vertices alternate
// between two positions: welded, the hole would run one edge six times
// (type 1).
std::unique_ptr<KRMesh> makeRingAroundZigZagHole() {
    KRArray<KRVec3f> positions;
    for (int k = 0; k < 6; ++k) {
        const float angle = 3.14159265f * static_cast<float>(k) / 3.0f;
        positions.push_back(KRVec3f(3 * std::cos(angle), 3 * std::sin(angle), 0));
    }
    for (int k = 0; k < 6; ++k) {
        // The inner vertices 6 to 11 lie in turn at x = 0 and x = 1. Welding them would leave two
        // vertices and put all six quads on the single edge between them.
        positions.push_back(k % 2 == 0 ? KRVec3f(0, 0, 0) : KRVec3f(1, 0, 0));
    }
    KRArray<int> quads;
    KRArray<int> starts = {0};
    for (int k = 0; k < 6; ++k) {
        const int next = (k + 1) % 6;
        for (int v : {k, next, 6 + next, 6 + k}) {
            quads.push_back(v);
        }
        starts.push_back(static_cast<int>(quads.size()));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, quads, kKRQuadMeshType);
    return mesh;
}

}  // namespace

TEST(KRMeshTopoAlgoManifoldTest, OtherModeAndCleanMeshChangeNothing) {
    auto cube = KRMeshTestFixtures::makeCube();
    auto other = manifoldOptions(true, true, nullptr);
    // With this mode the call returns before writing, so the counters keep -7. The second call, on
    // the same clean cube, writes zeros instead, which tells a stage that found nothing from one
    // that never ran.
    other.mode = 1;
    EXPECT_EQ(0, KRMeshTopoAlgo::makeManifold(*cube, other));
    EXPECT_EQ(-7, other.splitCount);
    EXPECT_EQ(-7, other.fakeHoleMerges);
    EXPECT_EQ(-7, other.removedUnusedCount);

    const KRArray<int> corners = cube->getCornerIndices();
    auto options = manifoldOptions(true, true, nullptr);
    EXPECT_EQ(0, KRMeshTopoAlgo::makeManifold(*cube, options));
    EXPECT_EQ(0, options.splitCount);
    EXPECT_EQ(0, options.fakeHoleMerges);
    EXPECT_EQ(0, options.removedUnusedCount);
    EXPECT_TRUE(options.reorientResult);
    EXPECT_EQ(corners, cube->getCornerIndices());
}

TEST(KRMeshTopoAlgoManifoldTest, RepairsTheDefectFixtures) {
    struct Case {
        // The array owns its meshes because the repair changes them in place.
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        int splits;
        int removedUnused;
    };
    Case cases[] = {
        {"bow-tie vertex", KRMeshTopologyFixtures::makeTrianglesSharingOneVertex(), 1, 0},
        {"three faces on one edge", KRMeshTestFixtures::makeNonManifoldFan(), 4, 0},
        {"opposite orientation", KRMeshDefectFixtures::makeOppositeOrientationPair(), 0, 0},
        {"unused vertex", KRMeshTestFixtures::makeWithUnusedVertex(), 0, 1},
        {"cones sharing an apex", KRMeshTopologyFixtures::makeConesSharingApex(3), 2, 0},
    };
    for (Case& c : cases) {
        // The area is measured before the repair, which must neither lose nor add surface.
        const float area = KRMeshDefectFixtures::areaOf(*c.mesh);
        auto options = manifoldOptions(true, true, nullptr);
        // The return value adds up the stages: here splits and removed vertices, since these
        // meshes have no fake holes to weld.
        EXPECT_EQ(c.splits + c.removedUnused, KRMeshTopoAlgo::makeManifold(*c.mesh, options)) << c.name;
        EXPECT_EQ(c.splits, options.splitCount) << c.name;
        EXPECT_EQ(c.splits, options.sourceVertices.size()) << c.name;
        EXPECT_EQ(c.removedUnused, options.removedUnusedCount) << c.name;
        EXPECT_TRUE(options.reorientResult) << c.name;
        EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*c.mesh)) << c.name;
        EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*c.mesh), 1e-5f) << c.name;
    }
}

TEST(KRMeshTopoAlgoManifoldTest, MoebiusStripIsReportedNotOriented) {
    auto strip = KRMeshDefectFixtures::makeMoebiusStrip();
    auto options = manifoldOptions(true, true, nullptr);
    // Set to true against the expected false, so that a result that was never written would fail
    // the test.
    options.reorientResult = true;
    EXPECT_EQ(0, KRMeshTopoAlgo::makeManifold(*strip, options));
    EXPECT_FALSE(options.reorientResult);
    EXPECT_TRUE(KRMeshDefectFixtures::isManifold(*strip));
}

TEST(KRMeshTopoAlgoManifoldTest, CutWhoseSidesCoincideIsWelded) {
    auto mesh = makeGridCutAlongInnerLine();
    ASSERT_TRUE(validateConnectivity(*mesh));
    const float area = KRMeshDefectFixtures::areaOf(*mesh);
    auto options = manifoldOptions(false, true, nullptr);
    // The welding merges 18 into 8 and 19 into 9, which leaves two vertices unused. Merges and
    // removals both count: 2 + 2 = 4, and 20 - 2 = 18 vertices remain.
    EXPECT_EQ(4, KRMeshTopoAlgo::makeManifold(*mesh, options));
    EXPECT_EQ(2, options.fakeHoleMerges);
    EXPECT_EQ(2, options.removedUnusedCount);
    EXPECT_EQ(18, mesh->getNumVertices());
    EXPECT_EQ(kKRQuadMeshType, mesh->getMeshType());
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*mesh));
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    cache.updateBorderAndNMFEdges();
    // The outline of a 5 x 2 grid has 2 * (5 + 2) = 14 edges; the six edges of the cut must be
    // gone from the border.
    EXPECT_EQ(14, cache.borderEdges.size()) << "only the outer border is left";
    EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*mesh), 1e-5f);

    auto withoutFix = makeGridCutAlongInnerLine();
    auto skip = manifoldOptions(false, false, nullptr);
    // With the welding switched off, the cut is left alone. The counter is written as 0 all the
    // same, as the stage does not count as aborted.
    EXPECT_EQ(0, KRMeshTopoAlgo::makeManifold(*withoutFix, skip));
    EXPECT_EQ(0, skip.fakeHoleMerges);
}

TEST(KRMeshTopoAlgoManifoldTest, LoopAtOnePointIsWeldedAndItsDegenerateFacesRemoved) {
    auto cup = makeCupWithRimAtOnePoint();
    const float area = KRMeshDefectFixtures::areaOf(*cup);
    // Four rim vertices become one, which takes three merges. The cup then loses its four flat
    // triangles: 12 - 4 = 8.
    EXPECT_EQ(3, KRMeshTopoAlgo::fixFakeTopoHoles(*cup));
    EXPECT_EQ(8, cup->getNumFaces()) << "the four strip triangles between rim vertices are gone";
    EXPECT_EQ(9, cup->getNumVertices()) << "merged-away vertices stay";
    auto options = manifoldOptions(false, false, nullptr);
    // The three vertices left behind by the welding are removed here, so the count comes from the
    // removal stage alone.
    EXPECT_EQ(3, KRMeshTopoAlgo::makeManifold(*cup, options));
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*cup));
    const KRMeshTopoCache& cache = *cup->getTopoCache(true);
    cache.updateBorderAndNMFEdges();
    EXPECT_TRUE(cache.borderEdges.empty()) << "closed";
    EXPECT_NEAR(area, KRMeshDefectFixtures::areaOf(*cup), 1e-5f);
}

TEST(KRMeshTopoAlgoManifoldTest, LoopThatWouldWeldIntoANonManifoldPolygonStaysOpen) {
    auto ring = makeRingAroundZigZagHole();
    // The corners are kept for comparison, because a refused weld must leave no partial merges.
    const KRArray<int> corners = ring->getCornerIndices();
    EXPECT_EQ(0, KRMeshTopoAlgo::fixFakeTopoHoles(*ring));
    EXPECT_EQ(corners, ring->getCornerIndices());
}

TEST(KRMeshTopoAlgoManifoldTest, AbortStopsAfterTheFirstSplit) {
    auto mesh = KRMeshTestFixtures::makeNonManifoldFan();
    KRProgressBar bar;
    // The abort is requested before the repair starts, which shows where it is first obeyed: after
    // the four splits of the fan are done and counted, and before the later stages write their
    // outputs.
    bar.askAbort();
    auto options = manifoldOptions(true, true, &bar);
    EXPECT_EQ(4, KRMeshTopoAlgo::makeManifold(*mesh, options));
    EXPECT_EQ(4, options.splitCount);
    EXPECT_EQ(-7, options.fakeHoleMerges);
    EXPECT_EQ(-7, options.removedUnusedCount);
    EXPECT_FALSE(options.reorientResult) << "not written";
    // Stopping early must still leave a mesh whose connectivity is valid.
    EXPECT_TRUE(validateConnectivity(*mesh));
}
