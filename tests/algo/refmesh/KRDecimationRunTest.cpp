/*
 * Runs whole decimations and judges the meshes that come out. Most tests generate a mesh, fill in
 * a Settings and call decimate, which loads the mesh into a store, runs it and writes the result
 * over the same mesh; whatever a test needs from the input must therefore be copied first. The
 * tests that need the engine's own counters, a changed engine or a plain load drive the engine
 * directly. Results are compared with exact geometry, counts or a reference run, and several tests
 * also compare the number of process threads before and after.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework/app/KRProgressBar.h"
#include "framework/app/KRProgressBarRefreshListener.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace {

using KRDecimationTestSupport::countInwardFaces;
using KRDecimationTestSupport::makeSphere;
using KRDecimationTestSupport::makeTriangles;
using KRDecimationTestSupport::processThreadCount;
using KRMeshGeneratedSurfaces::isClosedManifold;
using KRMeshGeneratedSurfaces::isConsistentlyOriented;

// With a negative minimalTargetCost the run ends at the target; a positive one lets cheap
// collapses go on past it. The bar is borrowed, so it must outlive the call to decimate.
struct Settings {
    int target = 4;
    int threads = 1;
    int borderMode = 1;
    int groupMode = 1;
    float minimalTargetCost = -1.0f;
    KRProgressBar* bar = nullptr;
};

// Decimates the mesh in place as the reference mesh builder does, with the
// given settings; the run's result.
int decimate(KRMesh& mesh, const Settings& settings) {
    __Algo_Main__ decimation;
    if (settings.bar != nullptr) {
        decimation.setProgressBar(settings.bar);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns an int. The settings follow the load and precede the run.
    EXPECT_TRUE(decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1));
    decimation.setKeepVertexColors(true);
    decimation.setDecimationTargetVertexCount(settings.target);
    decimation.setNumThread(settings.threads);
    decimation.setBorderMode(settings.borderMode);
    decimation.setGroupBoundaryAndEdgeCreaseMode(settings.groupMode);
    decimation.setMinimalTargetCost(settings.minimalTargetCost);
    // The result is kept aside because the mesh has to be written back whatever the run returned.
    const int result = decimation.doOneTimeDecimation();
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(mesh, datas);
    return result;
}

// Splits the quads of a quad mesh into two triangles each.
std::unique_ptr<KRMesh> triangulated(const KRMesh& quads) {
    KRArray<int> corners;
    for (int f = 0; f < quads.getNumFaces(); ++f) {
        const KRStaticArray<const int> q = quads.getFaceVertices(f);
        // Both triangles keep the winding of the quad. They run along the shared diagonal in
        // opposite directions, 2 to 0 and then 0 to 2, so a consistently oriented quad mesh stays
        // so. Each face must have four corners.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            corners.push_back(q[i]);
        }
    }
    return makeTriangles(quads.getVerticesArray(), corners);
}

// The comparison is exact on purpose: a vertex that should keep its place on a bound must not
// drift even by rounding.
bool isExtreme(float value, float low, float high) { return value == low || value == high; }

constexpr float kBoxSide = 12.0f;

// Where a point of the 12 x 12 x 1 box lies: one bit per coordinate at its
// bound.
int boundsOf(const KRVec3f& p) {
    // The corner (12, 0, 1) gives 1 + 2 + 4 = 7, the point (5, 12, 1) on an edge gives 2 + 4 = 6,
    // and a point inside the box gives 0.
    return (isExtreme(p.x, 0, kBoxSide) ? 1 : 0) | (isExtreme(p.y, 0, kBoxSide) ? 2 : 0) |
           (isExtreme(p.z, 0, 1) ? 4 : 0);
}

// Two points on one edge of the box share two coordinates at their bounds.
bool onOneBoxEdge(const KRVec3f& a, const KRVec3f& b) {
    // From (0, 0, 0) to (5, 0, 0) y and z are shared, which makes 2. The diagonal from (0, 0, 0)
    // to (1, 1, 0) shares z alone and is refused, although both of its ends may lie on box edges.
    int shared = 0;
    shared += isExtreme(a.x, 0, kBoxSide) && a.x == b.x;
    shared += isExtreme(a.y, 0, kBoxSide) && a.y == b.y;
    shared += isExtreme(a.z, 0, 1) && a.z == b.z;
    return shared >= 2;
}

// The closed 12 x 12 x 1 box as triangles, its twelve edges hard.
std::unique_ptr<KRMesh> makeHardBox() {
    const char* const row = "############";
    const char* const rows[] = {row, row, row, row, row, row, row, row, row, row, row, row};
    auto box = triangulated(*KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 12));
    KRArray<std::pair<int, int>> hard;
    const KRArray<int>& corners = box->getCornerIndices();
    for (long long c = 0; c < corners.size(); ++c) {
        const int a = corners[c];
        // The third corner of a triangle wraps to its first: from c = 5 the next corner is 3, not
        // 6, which belongs to another triangle.
        const int b = corners[c % 3 == 2 ? c - 2 : c + 1];
        if (onOneBoxEdge(box->getPositions()[a], box->getPositions()[b])) {
            // An edge of the closed box is met once from each of its two triangles, so it enters
            // the list twice, as (a, b) and as (b, a).
            hard.push_back({a, b});
        }
    }
    KRDecimationTestSupport::setHardEdges(*box, hard);
    return box;
}

::testing::AssertionResult isValidClosedSurface(const KRMesh& mesh) {
    ::testing::AssertionResult valid = validateConnectivity(mesh);
    // The first check that fails is returned as it is, so its own message reaches the EXPECT_TRUE
    // of the calling test.
    if (!valid) {
        return valid;
    }
    ::testing::AssertionResult closed = isClosedManifold(mesh);
    if (!closed) {
        return closed;
    }
    return isConsistentlyOriented(mesh);
}

// Asks for an abort at its first refresh.
class AbortAtFirstRefresh : public KRProgressBarRefreshListener {
public:
    // Later refreshes would ask again; the first request is enough to end the run.
    void onRefresh(KRProgressBar& bar) override { bar.askAbort(); }
};

// An engine whose workers after the first cannot be started.
class OneWorkerOnly : public __Algo_Main_Base__ {
protected:
    void startWorkerThread(KR_PM_ByThreadData& record) override {
        // Throws what std::thread throws when the system has no thread to give, so the engine
        // meets the same failure as on an exhausted machine. Index 1 goes on to the real start.
        if (record.threadIndex >= 2) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        __Algo_Main_Base__::startWorkerThread(record);
    }
};

}  // namespace

TEST(KRDecimationRunTest, OneTwoAndSixThreadsGiveValidOutwardSurfacesAtTheTarget) {
    const int threadsBefore = processThreadCount();
    for (const int threads : {1, 2, 6}) {
        auto sphere = makeSphere(24, 32);
        Settings settings;
        settings.target = 200;
        settings.threads = threads;
        ASSERT_EQ(0, decimate(*sphere, settings));
        EXPECT_TRUE(isValidClosedSurface(*sphere)) << threads << " threads";
        EXPECT_EQ(0, countInwardFaces(*sphere)) << threads << " threads";
        EXPECT_EQ(200, sphere->getNumVertices()) << threads << " threads";
        // Euler's formula V - E + F = 2 with E = 3F / 2 gives F = 2V - 4 for a closed triangle
        // surface without handles: 200 vertices need 396 faces. A collapse that pinched the
        // surface or opened a tunnel would break the equality.
        EXPECT_EQ(2 * sphere->getNumVertices() - 4, sphere->getNumFaces()) << "a sphere keeps genus 0";
    }
    EXPECT_EQ(threadsBefore, processThreadCount()) << "no worker outlives its run";
}

// A sphere whose rings wobble, with colours and two polygroups: collapses of
// every kind, in an order that depends on the cost of each.
std::unique_ptr<KRMesh> makeWobblySphere() {
    auto sphere = makeSphere(40, 56);
    KRArray<KRVec3f> positions = sphere->getVerticesArray();
    KRArray<KRColor3ub> colors;
    for (KRVec3f& p : positions) {
        // The factor lies between 0.95 and 1.05, which makes the curvature, and with it the
        // collapse costs, differ from place to place.
        p = p * (1.0f + 0.05f * std::sin(7.0f * p.x) * std::cos(5.0f * p.y + 3.0f * p.z));
        // Read after p has moved. The value fits a byte while x stays within about 1.06 of zero,
        // which the factor of at most 1.05 ensures for a unit sphere; x = 0.5 gives 188.
        colors.push_back(KRColor3ub(static_cast<unsigned char>(128 + 120 * p.x), 0, 0));
    }
    sphere->setVertices(positions);
    KRArray<int> groups;
    for (int f = 0; f < sphere->getNumFaces(); ++f) {
        // The first vertex alone decides the group, so the border between the groups follows face
        // edges and may zigzag around x = 0.3. The positions read here are the displaced ones set
        // above.
        groups.push_back(sphere->getPositions()[sphere->getFaceVertices(f)[0]].x > 0.3f ? 1 : 0);
    }
    KRDecimationTestSupport::setPolygroups(*sphere, groups);
    sphere->getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    return sphere;
}

TEST(KRDecimationRunTest, EveryThreadCountGivesTheSameBytesAsOneThreadAndAsTheRunBefore) {
    Settings settings;
    settings.target = 300;
    auto reference = makeWobblySphere();
    decimate(*reference, settings);
    ASSERT_EQ(300, reference->getNumVertices());
    const KRArray<KRColor3ub>* referenceColors =
        reference->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, referenceColors);
    // The reference was made with the default of one thread, so the first pass checks that a
    // repeated run agrees with the one before, and the others that threads do not matter.
    for (const int threads : {1, 2, 3, 8}) {
        auto sphere = makeWobblySphere();
        settings.threads = threads;
        decimate(*sphere, settings);
        // Exact equality of the index and position arrays asks for the same collapses, the same
        // rounding and the same final numbering, not merely for an equivalent surface.
        EXPECT_EQ(reference->getCornerIndices(), sphere->getCornerIndices()) << threads << " threads";
        EXPECT_EQ(reference->getVerticesArray(), sphere->getVerticesArray()) << threads << " threads";
        const KRArray<KRColor3ub>* colors = sphere->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
        ASSERT_NE(nullptr, colors);
        EXPECT_TRUE(*referenceColors == *colors) << threads << " threads";
        EXPECT_EQ(*reference->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId),
                  *sphere->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId))
            << threads << " threads";
    }
}

TEST(KRDecimationRunTest, LockedBordersKeepEveryBorderVertexAndSlidingBordersStayOnTheBorder) {
    for (const int threads : {1, 6}) {
        auto locked = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 1.0f);
        Settings settings;
        settings.target = 100;
        settings.threads = threads;
        settings.borderMode = 2;
        decimate(*locked, settings);
        EXPECT_TRUE(validateConnectivity(*locked));
        int onBorder = 0;
        for (const KRVec3f& p : locked->getPositions()) {
            onBorder += isExtreme(p.x, 0, 16) || isExtreme(p.y, 0, 16);
        }
        // A border of 4 sides with 16 edges each has 64 vertices. The target of 100 leaves room
        // for them among the 17 * 17 = 289 vertices of the grid.
        EXPECT_EQ(64, onBorder) << threads << " threads";

        auto sliding = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 1.0f);
        settings.borderMode = 1;
        // A target below the 64 border vertices cannot be met by removing inner ones alone, so the
        // border has to collapse as well, along itself.
        settings.target = 60;
        decimate(*sliding, settings);
        EXPECT_TRUE(validateConnectivity(*sliding));
        EXPECT_LE(sliding->getNumVertices(), 60);
        for (int v : KR3DShapeServer::getBorderVertices(sliding.get())) {
            const KRVec3f& p = sliding->getPositions()[v];
            EXPECT_TRUE(isExtreme(p.x, 0, 16) || isExtreme(p.y, 0, 16)) << v;
        }
        const KRStaticArray<KRVec3f>& p = sliding->getPositions();
        for (int f = 0; f < sliding->getNumFaces(); ++f) {
            const KRStaticArray<const int> v = sliding->getFaceVertices(f);
            // The z of this cross product is twice the signed area seen from above, so a flipped
            // triangle fails and so does one without area.
            EXPECT_GT((p[v[1]] - p[v[0]]).cross(p[v[2]] - p[v[0]]).z, 0.0f) << "face " << f << " faces up";
        }
    }
}

TEST(KRDecimationRunTest, HardEdgesKeepTheBoxCornersEdgesAndFlatSides) {
    for (const int threads : {1, 2, 6}) {
        auto box = makeHardBox();
        Settings settings;
        settings.target = 90;
        settings.threads = threads;
        decimate(*box, settings);
        EXPECT_TRUE(isValidClosedSurface(*box)) << threads << " threads";
        int corners = 0;
        for (const KRVec3f& p : box->getPositions()) {
            // The value 7 means all three coordinates are at a bound, which is true of the eight
            // corners of the box.
            corners += boundsOf(p) == 7;
            EXPECT_NE(0, boundsOf(p)) << "on the surface of the box";
        }
        EXPECT_EQ(8, corners) << threads << " threads";
        const KRStaticArray<KRVec3f>& p = box->getPositions();
        for (int f = 0; f < box->getNumFaces(); ++f) {
            const KRStaticArray<const int> v = box->getFaceVertices(f);
            KRVec3f n = (p[v[1]] - p[v[0]]).cross(p[v[2]] - p[v[0]]);
            n.normalize();
            // The largest component of a unit normal exceeds 0.9999 when it lies within about 0.8
            // degrees of an axis. A triangle bent around an edge of the box would have a slanted
            // normal and fail.
            EXPECT_GT(std::max(std::fabs(n.x), std::max(std::fabs(n.y), std::fabs(n.z))), 0.9999f) << "face " << f;
        }
        const KRBoolArray* hard = box->getMeshMaps().getHardEdges_AsEdgeUse(false);
        ASSERT_NE(nullptr, hard);
        const KRArray<int>& c = box->getCornerIndices();
        int hardUses = 0;
        for (long long i = 0; i < c.size(); ++i) {
            // Bit i stands for the edge from corner i to the next corner of the same triangle,
            // hence the wrap in the check below.
            if (hard->getBit(i)) {
                ++hardUses;
                EXPECT_TRUE(onOneBoxEdge(p[c[i]], p[c[i % 3 == 2 ? i - 2 : i + 1]])) << "use " << i;
            }
        }
        EXPECT_GE(hardUses, 24) << "each of the twelve edges has two uses at least";
    }
}

TEST(KRDecimationRunTest, PolygroupsAndColoursComeThroughAndGroupBordersStayPut) {
    auto sphere = makeSphere(16, 24);
    KRArray<int> groups;
    for (int f = 0; f < sphere->getNumFaces(); ++f) {
        float z = 0.0f;
        for (int v : sphere->getFaceVertices(f)) {
            z += sphere->getPositions()[v].z;
        }
        // The sum is used because a face touching the equator can have two vertices whose z is
        // zero but for rounding. Values of 0, 0 and 0.2 give group 1, and 0, 0 and -0.2 give group
        // 0.
        groups.push_back(z > 0.0f ? 1 : 0);
    }
    KRDecimationTestSupport::setPolygroups(*sphere, groups);
    KRArray<KRColor3ub> colors;
    for (const KRVec3f& p : sphere->getPositions()) {
        colors.push_back(p.z > 0.0f ? KRColor3ub(255, 0, 0) : KRColor3ub(0, 0, 255));
    }
    sphere->getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    Settings settings;
    settings.target = 120;
    settings.threads = 2;
    decimate(*sphere, settings);
    EXPECT_TRUE(isValidClosedSurface(*sphere));
    const KRArray<int>* outGroups = sphere->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(nullptr, outGroups);
    ASSERT_EQ(sphere->getNumFaces(), outGroups->size());
    const KRStaticArray<KRVec3f>& p = sphere->getPositions();
    for (int f = 0; f < sphere->getNumFaces(); ++f) {
        for (int v : sphere->getFaceVertices(f)) {
            // Every vertex of a northern face is north of the equator or on it.
            EXPECT_TRUE((*outGroups)[f] == 1 ? p[v].z > -1e-6f : p[v].z < 1e-6f) << "face " << f;
        }
    }
    const KRArray<KRColor3ub>* outColors = sphere->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, outColors);
    ASSERT_EQ(sphere->getNumVertices(), outColors->size());
    for (int v = 0; v < sphere->getNumVertices(); ++v) {
        // Near the equator a collapse may join a red vertex and a blue one, so the colour is
        // checked further away, where neighbours started alike: at z = 0.5 red must be 255, at z =
        // -0.5 it must be 0.
        if (std::fabs(p[v].z) > 0.2f) {
            EXPECT_EQ(p[v].z > 0.0f ? 255 : 0, (*outColors)[v].r) << v;
        }
    }
}

TEST(KRDecimationRunTest, AZeroLengthEdgeCollapseKeepsTheColourOfTheKeptVertex) {
    // On a flat grid vertex 6 sits on vertex 0: the first collapse, 0 onto 6,
    // happens where both already are.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRArray<KRVec3f> positions = grid->getVerticesArray();
    positions[6] = positions[0];
    grid->setVertices(positions);
    KRArray<KRColor3ub> colors(grid->getNumVertices(), KRColor3ub(255, 255, 255));
    colors[0] = KRColor3ub(255, 0, 0);
    colors[6] = KRColor3ub(0, 0, 255);
    grid->getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr);
    Settings settings;
    // One below the 25 vertices of the grid, so the run has a single collapse to make and the
    // colours show which one it was.
    settings.target = grid->getNumVertices() - 1;
    decimate(*grid, settings);
    ASSERT_EQ(settings.target, grid->getNumVertices());
    const KRArray<KRColor3ub>& out = *grid->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    int white = 0;
    for (const KRColor3ub& c : out) {
        white += c == KRColor3ub(255, 255, 255);
    }
    // Of the 24 vertices left, 23 are white: one of the two coloured vertices is gone and its
    // colour did not spread.
    EXPECT_EQ(grid->getNumVertices() - 1, white);
    // With vertex 0 removed the later vertices move down by one, so the old 6 is found at 5. It
    // must still be pure blue, not a mixture with the red of vertex 0.
    EXPECT_TRUE(out[5] == KRColor3ub(0, 0, 255)) << "vertex 6, now 5: " << int(out[5].r) << " " << int(out[5].b);
}

TEST(KRDecimationRunTest, AMeshAtOrBelowTheTargetComesBackUnchanged) {
    auto sphere = makeSphere(8, 10);
    // Copied before the run, since decimate writes its result over the sphere.
    const KRArray<int> corners = sphere->getCornerIndices();
    const KRArray<KRVec3f> positions = sphere->getVerticesArray();
    Settings settings;
    // The target equals the vertex count, the boundary case in which no collapse is due.
    settings.target = sphere->getNumVertices();
    settings.threads = 2;
    EXPECT_EQ(0, decimate(*sphere, settings));
    EXPECT_EQ(corners, sphere->getCornerIndices());
    EXPECT_EQ(positions, sphere->getVerticesArray());
}

TEST(KRDecimationRunTest, CheapCollapsesGoOnPastTheTargetDownToTheLowCount) {
    // Every inner collapse of a flat grid costs nothing.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(20, 20, 1.0f);
    Settings settings;
    settings.target = 300;
    // The grid has 21 * 21 = 441 vertices. Flat collapses cost 0, well under 1, so the run should
    // not stop at 300; the upper bound below catches a stop at the target, the lower one a run
    // that goes on without a floor.
    settings.minimalTargetCost = 1.0f;
    decimate(*grid, settings);
    EXPECT_TRUE(validateConnectivity(*grid));
    EXPECT_LT(grid->getNumVertices(), 150);
    EXPECT_GE(grid->getNumVertices(), 50);
}

TEST(KRDecimationRunTest, AnAbortStopsTheRunWithAValidUnfinishedMesh) {
    auto sphere = makeSphere(20, 24);
    const int before = sphere->getNumVertices();
    KRProgressBar bar;
    AbortAtFirstRefresh listener;
    bar.setRefreshListener(&listener);
    Settings settings;
    settings.target = 50;
    settings.threads = 2;
    settings.bar = &bar;
    // An abort is not reported as an error: the result is 0, as for a finished run.
    EXPECT_EQ(0, decimate(*sphere, settings));
    EXPECT_TRUE(isValidClosedSurface(*sphere));
    // The request arrives before the first collapse, so no vertex is lost, although the target of
    // 50 is far away.
    EXPECT_EQ(before, sphere->getNumVertices());
    EXPECT_EQ(1, bar.getNumLevels()) << "every level the run opened is closed";
}

TEST(KRDecimationRunTest, AWorkerThatCannotBeStartedLeavesTheRunToTheOthers) {
    const int threadsBefore = processThreadCount();
    auto sphere = makeSphere(20, 24);
    // Driven directly because decimate creates an engine of its own and could not take this
    // subclass.
    OneWorkerOnly engine;
    ASSERT_TRUE(engine.buildFromMesh(*sphere, false, false, false, false));
    engine.threadCount = 6;
    engine.targetVertexCount = 100;
    EXPECT_EQ(0, engine.doOneTimeDecimation());
    // Six threads were asked for; the calling thread and the one worker that started make two.
    EXPECT_EQ(2, engine.solvedThreadCount);
    EXPECT_EQ(threadsBefore, processThreadCount());
    KRMesh out;
    KRProgMesh::ConvertToMeshDatas datas;
    engine.convertToMesh(out, datas);
    EXPECT_TRUE(isValidClosedSurface(out));
    EXPECT_LE(out.getNumVertices(), 100);
}

TEST(KRDecimationRunTest, StoresWithoutAMeasurableBoxAreNotDecimated) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KRArray<KRVec3f> samePoint(6, KRVec3f(1, 2, 3));
    const KRArray<int> corners = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    // A single NaN, in the x of vertex 4, is enough to leave the box unmeasurable; the six equal
    // points of the other store give a box without size.
    const KRArray<KRVec3f> withNaN = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0),   KRVec3f(1, 1, 0),
                                      KRVec3f(0, 1, 0), KRVec3f(nan, 0, 0), KRVec3f(-1, 0, 0)};
    for (const KRArray<KRVec3f>* positions : {&samePoint, &withNaN}) {
        auto mesh = makeTriangles(*positions, corners);
        __Algo_Main__ decimation;
        // Loaded without the swap and without the setters of decimate, as what is tested is that
        // the run returns 0 and leaves the store as it was.
        ASSERT_TRUE(decimation.buildFromMesh(*mesh, false, false, false, false));
        decimation.setNumThread(2);
        EXPECT_EQ(0, decimation.doOneTimeDecimation());
        KRMesh out;
        __Algo_Main__::ConvertToMeshDatas datas;
        decimation.convertToMesh(out, datas);
        EXPECT_EQ(corners, out.getCornerIndices()) << "the input is copied";
        EXPECT_EQ(6, out.getNumVertices());
    }
    KRMesh empty;
    empty.convertToTriMeshType(false);
    Settings settings;
    EXPECT_EQ(0, decimate(empty, settings));
    EXPECT_EQ(0, empty.getNumVertices());
}

TEST(KRDecimationRunTest, DefectiveInputsGiveValidMeshes) {
    std::unique_ptr<KRMesh> inputs[] = {
        KRMeshTestFixtures::makeNonManifoldFan(),
        KRMeshDefectFixtures::makeDuplicatedFace(),
        KRMeshDefectFixtures::makeOppositeOrientationPair(),
        KRMeshDefectFixtures::makeSliverTriangle(),
        KRMeshTestFixtures::makeWithUnusedVertex(),
        makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)},
                      {0, 0, 1, 0, 1, 2, 2, 1, 3})};
    for (std::unique_ptr<KRMesh>& mesh : inputs) {
        for (const int threads : {1, 2}) {
            // Each run gets a copy, because decimate overwrites its mesh and the second thread
            // count needs the defect intact.
            KRMesh copy;
            copy.copy(*mesh, false);
            // The target stays at the default of 4. The last input, whose first triangle repeats
            // vertex 0, already has just 4 vertices, so for it the load and the write-back matter
            // more than the collapses.
            Settings settings;
            settings.threads = threads;
            EXPECT_EQ(0, decimate(copy, settings));
            EXPECT_TRUE(validateConnectivity(copy));
        }
    }
}

TEST(KRDecimationRunTest, ASecondRunReusesTheThreadCountAndAddsToTheStopwatches) {
    auto sphere = makeSphere(12, 16);
    __Algo_Main_Base__ engine;
    ASSERT_TRUE(engine.buildFromMesh(*sphere, false, false, false, false));
    engine.threadCount = 3;
    engine.targetVertexCount = 120;
    engine.doOneTimeDecimation();
    EXPECT_EQ(3, engine.solvedThreadCount);
    EXPECT_EQ(3, engine.threadData.size());
    // Planted values far above what such a small run takes: a second run that restarted the
    // stopwatches would end below 5 and 7.
    engine.chronos.init.seconds = 5.0;
    engine.chronos.collapseLoop.seconds = 7.0;
    // With -1 the second run takes over the count solved by the first, which is why 3 is expected
    // again below.
    engine.threadCount = -1;
    // The second run goes on from the store the first one left at its target of 120; nothing is
    // loaded again.
    engine.targetVertexCount = 60;
    engine.doOneTimeDecimation();
    EXPECT_EQ(3, engine.solvedThreadCount);
    EXPECT_GE(engine.chronos.init.seconds, 5.0);
    EXPECT_GE(engine.chronos.collapseLoop.seconds, 7.0);
    EXPECT_FALSE(engine.chronos.init.running);
    EXPECT_LE(engine.activeVertexCount, 60);
}
