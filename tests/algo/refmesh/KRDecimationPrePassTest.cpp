// The matching pre-pass that a store far above its target goes through
// before the quadric loop: it must keep what the loop keeps (borders,
// creases, group borders, an outward closed surface) and give the same
// bytes on every thread count.
#include "KRDecimationTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRRefMeshTestSupport.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using KRDecimationTestSupport::countInwardFaces;
using KRMeshGeneratedSurfaces::isClosedManifold;

struct PrePassRun {
    int target = 0;
    int threads = 1;
    int borderMode = 1;
    // The old-to-new numbering of the output, when asked.
    KRArray<int>* oldToNew = nullptr;
    // The surface the pre-pass leaves, when asked.
    KRMesh* surface = nullptr;
};

// Decimates the mesh in place as the reference mesh builder does; false
// when the run would not have started with the pre-pass.
bool decimateWithPrePass(KRMesh& mesh, const PrePassRun& run) {
    __Algo_Main__ decimation;
    EXPECT_TRUE(decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1));
    decimation.setKeepVertexColors(true);
    decimation.setDecimationTargetVertexCount(run.target);
    decimation.setNumThread(run.threads);
    decimation.setBorderMode(run.borderMode);
    decimation.setGroupBoundaryAndEdgeCreaseMode(1);
    decimation.setPrePassSurface(run.surface);
    const bool prePass = decimation.getEngine().prePassWanted();
    EXPECT_EQ(0, decimation.doOneTimeDecimation());
    __Algo_Main__::ConvertToMeshDatas datas;
    datas.oldToNewVertices = run.oldToNew;
    decimation.convertToMesh(mesh, datas);
    return prePass;
}

// A dense unit sphere with a colour per vertex and two polygroups.
std::unique_ptr<KRMesh> makeDenseColouredSphere() {
    auto sphere = KRRefMeshTestSupport::makeNoisySphere(90, 180, 0.002f);
    KRArray<KRColor3ub> colors;
    for (const KRVec3f& p : sphere->getPositions()) {
        colors.push_back(KRColor3ub(static_cast<unsigned char>(127.5f * (p.x + 1.0f)),
                                    static_cast<unsigned char>(127.5f * (p.y + 1.0f)), 9));
    }
    sphere->getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    KRArray<int> groups;
    for (int f = 0; f < sphere->getNumFaces(); ++f) {
        groups.push_back(sphere->getPositions()[sphere->getFaceVertices(f)[0]].z > 0.2f ? 1 : 0);
    }
    KRDecimationTestSupport::setPolygroups(*sphere, groups);
    return sphere;
}

float largestRadialError(const KRMesh& mesh) {
    float largest = 0.0f;
    for (const KRVec3f& p : mesh.getPositions()) {
        largest = std::max(largest, std::fabs(p.length() - 1.0f));
    }
    return largest;
}

}  // namespace

TEST(KRDecimationPrePassTest, EveryThreadCountGivesTheSameBytesAndAClosedOutwardSphereAtTheTarget) {
    auto reference = makeDenseColouredSphere();
    const int before = reference->getNumVertices();
    PrePassRun run;
    run.target = 400;
    ASSERT_TRUE(decimateWithPrePass(*reference, run));
    ASSERT_GT(before, 30 * run.target);
    EXPECT_EQ(run.target, reference->getNumVertices());
    EXPECT_TRUE(validateConnectivity(*reference));
    EXPECT_TRUE(isClosedManifold(*reference));
    EXPECT_EQ(0, countInwardFaces(*reference));
    EXPECT_LT(largestRadialError(*reference), 0.01f) << "the surface is resampled, not moved";
    // Sixteen threads on any machine: workers the calling thread lets off a
    // phase, having found its items spent, take part in later phases.
    for (const int threads : {2, 3, 8, 16}) {
        auto sphere = makeDenseColouredSphere();
        run.threads = threads;
        decimateWithPrePass(*sphere, run);
        EXPECT_EQ(reference->getCornerIndices(), sphere->getCornerIndices()) << threads << " threads";
        EXPECT_EQ(reference->getVerticesArray(), sphere->getVerticesArray()) << threads << " threads";
        const KRMeshMaps& a = reference->getMeshMaps();
        const KRMeshMaps& b = sphere->getMeshMaps();
        EXPECT_TRUE(*a.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId) ==
                    *b.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId))
            << threads << " threads";
        EXPECT_EQ(*a.getMapArray<int>(KRMeshMaps::s_polygroupMapId), *b.getMapArray<int>(KRMeshMaps::s_polygroupMapId))
            << threads << " threads";
    }
}

// The cube's corners stay, its creases stay along its edges and every
// triangle stays flat on one side.
TEST(KRDecimationPrePassTest, ACreasedCubeKeepsItsCornersEdgesAndFlatSides) {
    KRArray<int> side;
    auto cube = KRRefMeshTestSupport::makeCube(40, 2.0f, &side);
    KRRefMeshTestSupport::setSideHardEdges(*cube, side);
    PrePassRun run;
    run.target = 150;
    run.threads = 3;
    ASSERT_TRUE(decimateWithPrePass(*cube, run));
    EXPECT_TRUE(isClosedManifold(*cube));
    EXPECT_EQ(0, countInwardFaces(*cube));
    const KRStaticArray<KRVec3f>& p = cube->getPositions();
    const auto atBound = [](float x) { return std::fabs(x) == 1.0f; };
    const auto bounds = [&](const KRVec3f& q) { return atBound(q.x) + atBound(q.y) + atBound(q.z); };
    int corners = 0;
    for (const KRVec3f& q : p) {
        ASSERT_GE(bounds(q), 1) << "a vertex left the cube's surface";
        corners += bounds(q) == 3;
    }
    EXPECT_EQ(8, corners);
    for (int f = 0; f < cube->getNumFaces(); ++f) {
        const KRStaticArray<const int> v = cube->getFaceVertices(f);
        KRVec3f n = (p[v[1]] - p[v[0]]).cross(p[v[2]] - p[v[0]]);
        n.normalize();
        EXPECT_GT(std::max(std::fabs(n.x), std::max(std::fabs(n.y), std::fabs(n.z))), 0.9999f) << "face " << f;
    }
    const KRBoolArray* hard = cube->getMeshMaps().getHardEdges_AsEdgeUse(false);
    ASSERT_NE(nullptr, hard);
    const KRArray<int>& c = cube->getCornerIndices();
    int hardUses = 0;
    for (long long i = 0; i < c.size(); ++i) {
        if (hard->getBit(i)) {
            ++hardUses;
            const int next = c[i % 3 == 2 ? i - 2 : i + 1];
            EXPECT_GE(std::min(bounds(p[c[i]]), bounds(p[next])), 2) << "a crease left the cube's edges";
        }
    }
    EXPECT_GE(hardUses, 24);
}

TEST(KRDecimationPrePassTest, ALockedBorderKeepsEveryBorderVertex) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(80, 80, 1.0f);
    PrePassRun run;
    run.target = 400;
    run.threads = 3;
    run.borderMode = 2;
    ASSERT_TRUE(decimateWithPrePass(*grid, run));
    EXPECT_TRUE(validateConnectivity(*grid));
    int onBorder = 0;
    for (const KRVec3f& q : grid->getPositions()) {
        onBorder += q.x == 0.0f || q.x == 80.0f || q.y == 0.0f || q.y == 80.0f;
    }
    EXPECT_EQ(320, onBorder);
    EXPECT_EQ(320, static_cast<int>(KR3DShapeServer::getBorderVertices(grid.get()).size()));
}

// A store of fewer than twenty vertices, far above its target, whose locked
// border soon leaves nothing to collapse: a level that removes nothing ends
// the pre-pass (the least gain of a level, a share of the active vertices,
// is then zero).
TEST(KRDecimationPrePassTest, ALevelThatRemovesNothingEndsThePrePassOfASmallStore) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    PrePassRun run;
    run.target = 1;
    run.borderMode = 2;
    ASSERT_TRUE(decimateWithPrePass(*grid, run));
    EXPECT_TRUE(validateConnectivity(*grid));
    EXPECT_EQ(12, static_cast<int>(KR3DShapeServer::getBorderVertices(grid.get()).size()));
}

// The surface the pre-pass leaves is a closed resampling of the input at
// about four times the target: its vertices are input vertices.
TEST(KRDecimationPrePassTest, ThePrePassSurfaceResamplesTheInput) {
    auto sphere = KRRefMeshTestSupport::makeNoisySphere(60, 120, 0.002f);
    const KRArray<KRVec3f> input = sphere->getVerticesArray();
    KRMesh surface;
    PrePassRun run;
    run.target = 200;
    run.surface = &surface;
    ASSERT_TRUE(decimateWithPrePass(*sphere, run));
    EXPECT_TRUE(isClosedManifold(surface));
    // A collapse may turn a face by up to 85 degrees, and a noisy sphere's
    // faces start a few degrees off the radius.
    EXPECT_LE(countInwardFaces(surface), surface.getNumFaces() / 200);
    EXPECT_GE(surface.getNumVertices(), __Algo_Main_Base__::kPrePassTargetFactor * run.target);
    EXPECT_LT(surface.getNumVertices(), input.size() / 2);
    for (const KRVec3f& p : surface.getPositions()) {
        ASSERT_GE(input.find(p), 0) << "a vertex the pre-pass moved";
    }
}

// The store's vertices are renumbered after the pre-pass; the numbering the
// caller gets back still starts from the mesh it gave.
TEST(KRDecimationPrePassTest, TheOldToNewNumberingIsThatOfTheInputMesh) {
    auto sphere = KRRefMeshTestSupport::makeNoisySphere(60, 120, 0.002f);
    const KRArray<KRVec3f> input = sphere->getVerticesArray();
    KRArray<int> oldToNew;
    PrePassRun run;
    run.target = 300;
    run.oldToNew = &oldToNew;
    ASSERT_TRUE(decimateWithPrePass(*sphere, run));
    ASSERT_EQ(input.size(), oldToNew.size());
    KRArray<int> seen(sphere->getNumVertices(), 0);
    for (long long v = 0; v < oldToNew.size(); ++v) {
        if (oldToNew[v] < 0) {
            continue;
        }
        ASSERT_LT(oldToNew[v], sphere->getNumVertices());
        ++seen[oldToNew[v]];
    }
    // Every output vertex comes from exactly one input vertex; those the
    // quadric loop did not move are where that vertex was.
    int unmoved = 0;
    for (long long v = 0; v < oldToNew.size(); ++v) {
        if (oldToNew[v] >= 0) {
            EXPECT_EQ(1, seen[oldToNew[v]]);
            unmoved += sphere->getPositions()[oldToNew[v]] == input[v];
        }
    }
    EXPECT_GT(unmoved, 0);
}
