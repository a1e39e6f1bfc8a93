/*
 * Checks one grid relaxation algorithm on small generated meshes, comparing its results with
 * positions worked out by hand or with a general property such as a smaller spread of edge
 * lengths. Most tests build a fixture that owns a unit grid together with the prescription arrays
 * the algorithm points into, displace some vertices, then run either a single iteration into a
 * separate array or the full run, which changes the mesh itself. Prescriptions are taken before
 * any displacement, so they keep describing the regular grid that the vertices should be drawn
 * back to.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRGridRelaxAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

constexpr int kColumns = 6;

// Numbers vertices row by row with kColumns + 1 = 7 per row, so (3, 3) is 3 * 7 + 3 = 24.
int gridVertex(int c, int r) { return r * (kColumns + 1) + c; }

// The comparison is strict, so a tolerance of 0 would fail even for identical points.
void expectNear(const KRVec3f& expected, const KRVec3f& actual, float tolerance = 1e-5f) {
    EXPECT_LT(expected.distance(actual), tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// A unit quad grid with the prescriptions of its own undistorted edges:
// directions along the grid, lengths between the bounds, one blend per
// vertex.
struct GridCase {
    explicit GridCase(float blend = 1.0f, float minLength = 1.0f, float maxLength = 1.0f)
        : mesh(KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f)) {
        const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        for (int e = 0; e < cache.numEdges; ++e) {
            // Each direction runs from the first stored end of the edge to the second, so a
            // prediction for the second end adds it and one for the first end subtracts it.
            directions.push_back((p[cache.edges[2 * e + 1]] - p[cache.edges[2 * e]]).normalized());
        }
        minLengths = KRArray<float>(cache.numEdges, minLength);
        maxLengths = KRArray<float>(cache.numEdges, maxLength);
        blends = KRArray<float>(mesh->getNumVertices(), blend);
        algo.mesh = mesh.get();
        // The algorithm receives addresses of this object's own members. Later edits to them, such
        // as blends[v] = 0, therefore take effect without setting them again, but the fixture must
        // stay where it was built.
        algo.edgeDirections = &directions;
        algo.setMinMaxPrescribedEdgeLength(&minLengths, &maxLengths);
        algo.directionBlend = &blends;
    }

    void move(int v, const KRVec3f& offset) {
        KRArray<KRVec3f> p(mesh->getPositions().begin(), mesh->getPositions().end());
        p[v] += offset;
        mesh->swapVertices(p);
    }

    // One iteration of the listed vertices with strength 1.
    KRArray<KRVec3f> relaxOnce(const KRArray<int>& listed) {
        // Results come back by place in the list: out[i] belongs to listed[i], not to vertex i.
        // The mesh keeps its positions, so repeated calls start from the same state.
        algo.vertices = &listed;
        KRArray<KRVec3f> out(listed.size());
        algo.doGridRelax_PrescribedLenAndDir_oneIter(out);
        return out;
    }

    void setFeatures(std::initializer_list<std::pair<int, int>> edges) {
        // The flags are indexed by edge, so each vertex pair has to be an actual grid edge for
        // edgeOf to look up.
        features = KRBoolArray(mesh->getTopoCache(true)->numEdges, false);
        for (const auto& edge : edges) {
            features.setBit(edgeOf(*mesh, edge.first, edge.second));
        }
        algo.featureEdgeFlags = &features;
    }

    std::unique_ptr<KRMesh> mesh;
    KRArray<KRVec3f> directions;
    KRArray<float> minLengths;
    KRArray<float> maxLengths;
    KRArray<float> blends;
    KRBoolArray features;
    KRGridRelaxAlgo algo;
};

KRArray<int> innerVertices() {
    KRArray<int> inner;
    for (int r = 1; r < kColumns; ++r) {
        for (int c = 1; c < kColumns; ++c) {
            inner.push_back(gridVertex(c, r));
        }
    }
    return inner;
}

// The spread (largest minus smallest) of the edge lengths.
float lengthSpread(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    // The bounds start beyond any expected length so that the first edge replaces both. An
    // undistorted unit grid gives 0.
    float low = 1e9f;
    float high = 0.0f;
    for (int e = 0; e < cache.numEdges; ++e) {
        const float l = mesh.getPositions()[cache.edges[2 * e]].distance(mesh.getPositions()[cache.edges[2 * e + 1]]);
        low = std::min(low, l);
        high = std::max(high, l);
    }
    return high - low;
}

}  // namespace

TEST(KRGridRelaxAlgoTest, ADistortedGridRelaxesTowardsEqualLengths) {
    for (float blend : {1.0f, 0.5f, 0.0f}) {
        GridCase grid(blend);
        KRArray<KRVec3f> p(grid.mesh->getPositions().begin(), grid.mesh->getPositions().end());
        for (const int v : innerVertices()) {
            // Using the vertex index as the phase gives irregular but repeatable offsets. Each is
            // at most 0.25 per axis, so neighbours in a row stay at least 1 - 0.5 = 0.5 apart in x
            // and the grid does not fold over.
            p[v] += KRVec3f(0.25f * std::sin(1.7f * v), 0.25f * std::cos(2.3f * v), 0.0f);
        }
        grid.mesh->swapVertices(p);
        const float before = lengthSpread(*grid.mesh);
        const KRArray<int> inner = innerVertices();
        // Border vertices are not listed, so they stay at their regular places and anchor the
        // inner ones.
        grid.algo.vertices = &inner;
        grid.algo.iterationCount = 30;
        grid.algo.doGridRelax_PrescribedLenAndDir();
        const float after = lengthSpread(*grid.mesh);
        EXPECT_LT(after, 0.2f * before) << "blend " << blend << ": " << before << " -> " << after;
        EXPECT_TRUE(validateConnectivity(*grid.mesh));
    }
}

TEST(KRGridRelaxAlgoTest, GridRuleMovesAThirdOfTheWayAndSettledVerticesStay) {
    GridCase grid;
    const int v = gridVertex(3, 3);
    const KRArray<int> listed = {v, gridVertex(1, 1)};
    KRArray<KRVec3f> out = grid.relaxOnce(listed);
    expectNear(KRVec3f(3, 3, 0), out[0]);
    expectNear(KRVec3f(1, 1, 0), out[1]);

    grid.move(v, KRVec3f(0.3f, 0.2f, 0.0f));
    out = grid.relaxOnce({v});
    // Every prediction is the grid position: the far ends did not move.
    expectNear(KRVec3f(3.3f, 3.2f, 0.0f) + (KRVec3f(3, 3, 0) - KRVec3f(3.3f, 3.2f, 0.0f)) * 0.33f, out[0]);

    // One weight is enough although v is 24, because weights follow the list of vertices while
    // blends are indexed by vertex. Weight 0 must cancel the move completely.
    KRArray<float> weights = {0.0f};
    grid.algo.vertexWeights = &weights;
    out = grid.relaxOnce({v});
    expectNear(KRVec3f(3.3f, 3.2f, 0.0f), out[0]);
}

TEST(KRGridRelaxAlgoTest, FeatureCurvesHoldCornersAndEndsAndGuideInnerVertices) {
    // Row y = 3 from x = 1 to x = 5 and column x = 3 from y = 3 to y = 5.
    GridCase grid;
    grid.setFeatures({{gridVertex(1, 3), gridVertex(2, 3)},
                      {gridVertex(2, 3), gridVertex(3, 3)},
                      {gridVertex(3, 3), gridVertex(4, 3)},
                      {gridVertex(4, 3), gridVertex(5, 3)},
                      {gridVertex(3, 3), gridVertex(3, 4)},
                      {gridVertex(3, 4), gridVertex(3, 5)}});
    // The junction has three feature edges and the end has one, so both must hold. The inside
    // vertex has exactly two and may move.
    const int junction = gridVertex(3, 3);
    const int end = gridVertex(5, 3);
    const int inside = gridVertex(2, 3);
    for (const int v : {junction, end, inside}) {
        grid.move(v, KRVec3f(0.2f, 0.15f, 0.0f));
    }
    const KRArray<KRVec3f> out = grid.relaxOnce({junction, end, inside});
    expectNear(grid.mesh->getPositions()[junction], out[0]);
    expectNear(grid.mesh->getPositions()[end], out[1]);
    // The inside vertex stays on the segments to its curve neighbours.
    const KRVec3f from = grid.mesh->getPositions()[inside];
    // Without this check a vertex that never moved would pass the line test below, since its start
    // lies on that line.
    EXPECT_NE(from, out[2]);
    const KRVec3f left(1, 3, 0);
    const KRVec3f toLeft = (from - left).normalized();
    // Removing the part along the line leaves the perpendicular remainder, which is zero for a
    // point on the line.
    const KRVec3f offLine = (out[2] - left) - toLeft * (out[2] - left).dot(toLeft);
    EXPECT_LT(offLine.length(), 1e-5f);
}

TEST(KRGridRelaxAlgoTest, BorderVerticesSlideAlongTheBorderUnlessTheirBlendIsZero) {
    GridCase grid;
    const int v = gridVertex(3, 0);
    grid.move(v, KRVec3f(0.3f, 0.0f, 0.0f));
    KRArray<KRVec3f> out = grid.relaxOnce({v});
    EXPECT_EQ(0.0f, out[0].y);
    EXPECT_LT(out[0].x, 3.3f);
    EXPECT_GT(out[0].x, 3.0f);

    grid.blends[v] = 0.0f;
    out = grid.relaxOnce({v});
    // With blend 0 the border no longer holds the vertex: the mean of its three neighbours is (3,
    // 1/3, 0), so the result is about (3.18, 0.133, 0).
    const KRVec3f mean = (KRVec3f(2, 0, 0) + KRVec3f(4, 0, 0) + KRVec3f(3, 1, 0)) / 3.0f;
    expectNear(KRVec3f(3.3f, 0.0f, 0.0f) * 0.6f + mean * 0.4f, out[0]);
}

TEST(KRGridRelaxAlgoTest, OtherValencesFollowTheFreeRule) {
    // Inner vertices of a triangle grid have six edges.
    auto triangles = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    const KRMeshTopoCache& cache = *triangles->getTopoCache(true);
    // These directions do not fit most edges, and the blend is 1. The expected result uses neither
    // directions nor lengths, which shows that a vertex with six edges ignores them.
    KRArray<KRVec3f> directions(cache.numEdges, KRVec3f(1, 0, 0));
    KRArray<float> lengths(cache.numEdges, 1.0f);
    KRArray<float> blends(triangles->getNumVertices(), 1.0f);
    KRGridRelaxAlgo algo;
    algo.mesh = triangles.get();
    algo.edgeDirections = &directions;
    algo.setMinMaxPrescribedEdgeLength(&lengths, &lengths);
    algo.directionBlend = &blends;
    const KRArray<int> listed = {4};
    algo.vertices = &listed;
    KRArray<KRVec3f> moved(triangles->getPositions().begin(), triangles->getPositions().end());
    moved[4] += KRVec3f(0.2f, 0.1f, 0.0f);
    triangles->swapVertices(moved);
    KRArray<KRVec3f> out(1);
    algo.doGridRelax_PrescribedLenAndDir_oneIter(out);
    KRVec3f mean;
    for (const int e : cache.v2e.getBloc(4)) {
        // Picks whichever end of the edge is not vertex 4.
        mean += triangles->getPositions()[cache.edges[2 * e] == 4 ? cache.edges[2 * e + 1] : cache.edges[2 * e]];
    }
    mean /= 6.0f;
    expectNear(triangles->getPositions()[4] * 0.6f + mean * 0.4f, out[0]);
}

TEST(KRGridRelaxAlgoTest, MissingPrescriptionsLeaveTheMeshAlone) {
    GridCase grid;
    grid.algo.directionBlend = nullptr;
    grid.move(gridVertex(2, 2), KRVec3f(0.2f, 0, 0));
    // Taken after the move, so the test demands that the displaced vertex stays displaced.
    const KRArray<KRVec3f> before(grid.mesh->getPositions().begin(), grid.mesh->getPositions().end());
    grid.algo.doGridRelax_PrescribedLenAndDir();
    EXPECT_EQ(before, KRArray<KRVec3f>(grid.mesh->getPositions().begin(), grid.mesh->getPositions().end()));
}

TEST(KRGridRelaxAlgoTest, WithAReferenceSurfaceVerticesStayOnIt) {
    // Directions along x tilted out of the plane, up and down by turns, lift
    // the vertices; the walks keep them on the flat reference.
    GridCase grid;
    const KRMeshTopoCache& cache = *grid.mesh->getTopoCache(true);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRVec3f& a = grid.mesh->getPositions()[cache.edges[2 * e]];
        if (grid.directions[e].x > 0.5f) {
            // The signs must alternate. For edges stored left to right, both x neighbours of (1,
            // 1) then predict z = +0.447; with equal tilts one would predict +0.447 and the other
            // -0.447, and the lift would cancel.
            const float up = static_cast<int>(a.x) % 2 == 0 ? 0.5f : -0.5f;
            grid.directions[e] = (grid.directions[e] + KRVec3f(0, 0, up)).normalized();
        }
    }
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(kColumns, kColumns, 1.0f);
    KRArray<KRTopoItem> items;
    for (int v = 0; v < grid.mesh->getNumVertices(); ++v) {
        // Pairs each grid vertex with the reference vertex of the same index, which relies on both
        // generators numbering their vertices alike.
        items.push_back({kKRTopoItemVertex, v});
    }
    const int stuck = gridVertex(2, 2);
    // This vertex is still in the list being relaxed, so it is its corner item that must hold it
    // at exactly (2, 2, 0).
    items[stuck] = {kKRTopoItemCorner, 0};
    const KRArray<int> inner = innerVertices();
    grid.algo.vertices = &inner;
    grid.algo.refMesh = reference.get();
    grid.algo.vertexRefItems = &items;
    grid.algo.iterationCount = 2;

    // A control run with the same prescriptions but no reference. It writes only to lifted, so the
    // mesh is still flat when the real run starts.
    KRGridRelaxAlgo free;
    free.mesh = grid.mesh.get();
    free.edgeDirections = &grid.directions;
    free.setMinMaxPrescribedEdgeLength(&grid.minLengths, &grid.maxLengths);
    free.directionBlend = &grid.blends;
    KRArray<KRVec3f> lifted(inner.size());
    free.vertices = &inner;
    free.doGridRelax_PrescribedLenAndDir_oneIter(lifted);
    EXPECT_GT(std::fabs(lifted[0].z), 1e-3f) << "without the walk the vertices leave the plane";

    grid.algo.doGridRelax_PrescribedLenAndDir();
    for (const int v : inner) {
        EXPECT_NEAR(0.0f, grid.mesh->getPositions()[v].z, 1e-5f) << v;
    }
    EXPECT_EQ(KRVec3f(2, 2, 0), grid.mesh->getPositions()[stuck]);
    EXPECT_TRUE(validateConnectivity(*grid.mesh));
}

TEST(KRGridRelaxAlgoTest, LaplacianVariantSplitsOppositeEdgesByTheirLengths) {
    GridCase grid;
    KRArray<float> lengths(grid.mesh->getTopoCache(true)->numEdges, 1.0f);
    // Only the edge to the left of (3, 2) is longer, so the x split is 3 to 1: 2 + 2 * 3 / (3 + 1)
    // = 3.5. Averaged with the y midpoint (3, 2), this gives (3.25, 2, 0).
    lengths[edgeOf(*grid.mesh, gridVertex(2, 2), gridVertex(3, 2))] = 3.0f;
    grid.algo.setPrescribedEdgeLength(&lengths);
    const KRArray<int> listed = {gridVertex(3, 2), gridVertex(0, 0)};
    grid.algo.vertices = &listed;
    KRArray<KRVec3f> out;
    grid.algo.doGridRelax_PrescribedLen_Laplacian(out);
    // The call sizes the array for the whole mesh, yet the results are still read by place in the
    // list. Stopping here on a mismatch avoids indexing a short array.
    ASSERT_EQ(grid.mesh->getNumVertices(), out.size());
    // Along x the vertex sits at 3/4 from (2, 2) to (4, 2); along y at the middle.
    expectNear((KRVec3f(3.5f, 2, 0) + KRVec3f(3, 2, 0)) * 0.5f, out[0]);
    // The corner (0, 0) has two edges but no opposite pair, so the plain mean of its neighbours,
    // (0.5, 0.5, 0), is expected.
    expectNear((KRVec3f(1, 0, 0) + KRVec3f(0, 1, 0)) * 0.5f, out[1]);
}
