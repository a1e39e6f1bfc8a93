/*
 * Cuts small planar meshes along curves and checks that the surface stays whole. Curves come
 * either from polylines that are projected and converted, or point by point from curveOnEdges
 * where the edge, parameter and face have to be exact. Preprocessing, where it is used, runs
 * before the cut on the same mesh, because it can move mesh vertices and returns the curve copies
 * that fit them. The cut changes the mesh in place and gives a vertex chain for each curve. Signed
 * area, border length and connectivity together expose flipped, overlapping or torn faces.
 */
#include "algo/curves/KRCutMeshAlgo.h"

#include "KRCurvOnMeshTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using KRMeshGeneratedSurfaces::makeQuadGrid;
using KRMeshGeneratedSurfaces::makeTriangleGrid;

// The area of a mesh lying in z = 0, with faces facing -z counted negative,
// so that a flipped or overlapping piece shows too. Faces of any corner count.
double planarArea(const KRMesh& mesh) {
    double area = 0.0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> corners = mesh.getFaceVertices(f);
        for (long long i = 0; i < corners.size(); ++i) {
            const KRVec3f a = mesh.getPositions()[corners[i]];
            const KRVec3f b = mesh.getPositions()[corners[(i + 1) % corners.size()]];
            // Shoelace sum over the sides of the face, in double so that many small pieces do not
            // build up float error.
            area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
        }
    }
    return area;
}

// Length of the edges that one face only uses: the grid's perimeter unless a
// cut left a T-junction (a side of one face that its neighbour splits).
double borderLength(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    double length = 0.0;
    for (int e = 0; e < cache.numEdges; ++e) {
        // An edge with one corner entry belongs to one face. If a neighbour splits a shared side
        // of length 1, the whole side and its two halves each have one user, and the length grows
        // by 2.
        if (cache.e2c.getBlocSize(e) == 1) {
            length += mesh.getPositions()[cache.edges[2 * e]].distance(mesh.getPositions()[cache.edges[2 * e + 1]]);
        }
    }
    return length;
}

// Cuts the mesh along the polylines as the builder does: preprocessing, then
// the cut of the improved copies.
struct CutResult {
    // One chain per curve, listing mesh vertices in curve order.
    KRArray<KRArray<int>> chains;
    // Runs parallel to chains: for each chain entry the index of the curve point it came from, or
    // -1 if it came from none.
    KRArray<KRArray<int>> pointIndices;
    // The curves that were really cut; their parameters may differ from those of the projected
    // ones.
    KRArray<KRContiguousCurvOnMesh> curves;
};

CutResult cutAlong(KRMesh& mesh, const KRArray<KRArray<KRVec3f>>& polylines, bool preprocess = true) {
    KRArray<KRContiguousCurvOnMesh> curves;
    for (const KRArray<KRVec3f>& polyline : polylines) {
        KRArray<KRContiguousCurvOnMesh> pieces = projectAndConvert(mesh, polyline);
        // One piece per polyline keeps the index of a chain equal to the index of its polyline,
        // which the callers rely on.
        EXPECT_EQ(pieces.size(), 1);
        for (KRContiguousCurvOnMesh& piece : pieces) {
            curves.push_back(piece);
        }
    }
    KRCutMeshAlgo algo;
    algo.setMesh(&mesh);
    CutResult result;
    KRArray<const KRContiguousCurvOnMesh*> pointers;
    if (preprocess) {
        // Pointers are taken after the array is filled, since a push_back may move its elements
        // and leave earlier pointers dangling.
        for (const KRContiguousCurvOnMesh& curve : curves) {
            pointers.push_back(&curve);
        }
        algo.improveCCurvesAndMeshPreprocess(result.curves, pointers, nullptr);
    } else {
        result.curves = curves;
    }
    // The pointers still refer to the curves from before the preprocessing; the cut needs the
    // improved copies instead.
    pointers.clear();
    for (const KRContiguousCurvOnMesh& curve : result.curves) {
        pointers.push_back(&curve);
    }
    EXPECT_TRUE(algo.doCutFromContiguousCurvs(result.chains, result.pointIndices, pointers));
    return result;
}

// Every two neighbouring chain entries are joined by an edge, no entry
// repeats its neighbour, and the chain's vertices lie on the polyline in
// order.
::testing::AssertionResult chainFollows(const KRMesh& mesh, const KRArray<int>& chain,
                                        const KRArray<KRVec3f>& polyline) {
    if (chain.size() < 2) {
        return ::testing::AssertionFailure() << "chain of " << chain.size() << " entries";
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    // Starts below 0 so that a first entry at the very start of the curve passes the order check.
    double along = -1.0;
    for (long long i = 0; i < chain.size(); ++i) {
        // Edges are looked up in the mesh after the cut, so a chain that jumps across a face fails
        // here.
        if (i > 0 && KRMeshTopoCache::findEdgeFrom2Vertices(chain[i - 1], chain[i], cache.edges, cache.v2e) == -1) {
            return ::testing::AssertionFailure() << "entries " << i - 1 << " and " << i << " not joined";
        }
        const KRVec3f p = positions[chain[i]];
        double best = 1e30;
        double bestAlong = 0.0;
        double length = 0.0;
        for (long long s = 0; s + 1 < polyline.size(); ++s) {
            const KRVec3f a = polyline[s];
            const KRVec3f d = polyline[s + 1] - a;
            const float dd = d.dot(d);
            // The nearest point is kept within the segment by clamping t to 0..1. A polyline
            // segment of no length has dd = 0, and its start is used rather than dividing by zero.
            const float t = dd > 0.0f ? std::fmax(0.0f, std::fmin(1.0f, (p - a).dot(d) / dd)) : 0.0f;
            const double gap = p.distance(a + d * t);
            // The margin makes a tie go to the earlier segment. A chain vertex at a polyline
            // corner is equally near to two segments, and rounding must not decide between them.
            if (gap < best - 1e-7) {
                best = gap;
                // Distance from the polyline's start, so that entries on different segments can be
                // compared.
                bestAlong = length + t * std::sqrt(dd);
            }
            length += std::sqrt(dd);
        }
        if (best > 1e-4) {
            return ::testing::AssertionFailure() << "entry " << i << " is " << best << " off the curve";
        }
        // The closing vertex of a loop lies at the start as well as at the end, and the tie above
        // places it at the start. Without this exception each closed chain would seem to run
        // backwards at its last entry.
        const bool closedEnd = i == chain.size() - 1 && chain[i] == chain[0];
        if (!closedEnd && bestAlong < along - 1e-5) {
            return ::testing::AssertionFailure() << "entry " << i << " goes back along the curve";
        }
        along = closedEnd ? along : bestAlong;
    }
    return ::testing::AssertionSuccess();
}

KRArray<KRVec3f> line(std::initializer_list<KRVec3f> points) { return KRArray<KRVec3f>(points.begin(), points.end()); }

struct GridCutCase {
    const char* name;
    KRArray<KRVec3f> polyline;
};

// Made for a 4 x 4 grid of unit faces. The first two cross the grid from border to border, and the
// next two meet existing vertices or edges. The curved one starts and ends inside faces, and the
// loop repeats its first point at the end, which is what makes it closed.
KRArray<GridCutCase> gridCutCases() {
    return {
        {"straight", line({{0.0f, 1.5f, 0.0f}, {4.0f, 1.5f, 0.0f}})},
        {"diagonal", line({{0.0f, 0.3f, 0.0f}, {3.7f, 4.0f, 0.0f}})},
        {"through vertices", line({{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 0.0f}})},
        {"along an edge", line({{0.0f, 2.0f, 0.0f}, {4.0f, 2.0f, 0.0f}})},
        {"curved",
         line({{0.2f, 0.5f, 0.0f}, {1.3f, 1.4f, 0.0f}, {2.1f, 1.6f, 0.0f}, {3.0f, 2.9f, 0.0f}, {3.8f, 3.6f, 0.0f}})},
        {"closed loop",
         line({{1.2f, 1.2f, 0.0f}, {2.8f, 1.3f, 0.0f}, {2.7f, 2.9f, 0.0f}, {1.3f, 2.6f, 0.0f}, {1.2f, 1.2f, 0.0f}})},
    };
}

void expectCutAlongEachCase(std::unique_ptr<KRMesh> (*makeGrid)(int, int, float)) {
    for (const GridCutCase& c : gridCutCases()) {
        SCOPED_TRACE(c.name);
        // A fresh grid for each case, as the cut changes the mesh and the next curve must meet
        // whole faces.
        std::unique_ptr<KRMesh> mesh = makeGrid(4, 4, 1.0f);
        const int type = mesh->getMeshType();
        const double area = planarArea(*mesh);
        const CutResult result = cutAlong(*mesh, {c.polyline});
        EXPECT_TRUE(validateConnectivity(*mesh));
        // Triangles stay triangles; pieces of quads may have any corner
        // count.
        if (type == kKRTriMeshType) {
            EXPECT_EQ(mesh->getMeshType(), type);
        }
        EXPECT_NEAR(planarArea(*mesh), area, 1e-4);
        // The border of the grid is 4 sides of length 4.
        EXPECT_NEAR(borderLength(*mesh), 16.0, 1e-4);
        ASSERT_EQ(result.chains.size(), 1);
        EXPECT_TRUE(chainFollows(*mesh, result.chains[0], c.polyline));
        EXPECT_EQ(result.pointIndices[0].size(), result.chains[0].size());
        const bool closed = c.polyline[0] == c.polyline.back();
        // A closed curve repeats its first vertex at the end of the chain, and an open one must
        // not.
        EXPECT_EQ(result.chains[0][0] == result.chains[0].back(), closed);
    }
}

TEST(KRCutMeshAlgo, CutsTriangleGridAlongEachKindOfCurve) { expectCutAlongEachCase(makeTriangleGrid); }

TEST(KRCutMeshAlgo, CutsQuadGridAlongEachKindOfCurve) { expectCutAlongEachCase(makeQuadGrid); }

TEST(KRCutMeshAlgo, CrossingCurvesShareTheirCrossingVertex) {
    for (auto makeGrid : {makeTriangleGrid, makeQuadGrid}) {
        std::unique_ptr<KRMesh> mesh = makeGrid(4, 4, 1.0f);
        const double area = planarArea(*mesh);
        // Lines that pass no vertex closer than the snap ratio, so that no
        // vertex moves and the crossing is where the lines meet.
        const KRArray<KRVec3f> first = line({{0.0f, 1.3f, 0.0f}, {4.0f, 2.5f, 0.0f}});
        const KRArray<KRVec3f> second = line({{1.5f, 0.0f, 0.0f}, {2.7f, 4.0f, 0.0f}});
        // Copied before the cut. Original vertices keep their indices and new ones follow them, so
        // comparing the first part of the positions is enough to see that nothing moved.
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        const CutResult result = cutAlong(*mesh, {first, second});
        EXPECT_TRUE(std::equal(before.begin(), before.end(), mesh->getPositions().begin()));
        EXPECT_TRUE(validateConnectivity(*mesh));
        EXPECT_NEAR(planarArea(*mesh), area, 1e-4);
        EXPECT_NEAR(borderLength(*mesh), 16.0, 1e-4);
        ASSERT_EQ(result.chains.size(), 2);
        EXPECT_TRUE(chainFollows(*mesh, result.chains[0], first));
        EXPECT_TRUE(chainFollows(*mesh, result.chains[1], second));
        int shared = 0;
        // The lines meet once, at about (2.08, 1.92), inside a cell. Both chains must name the
        // same vertex there: two vertices at one place would give a count of 0, although each
        // chain would still follow its curve.
        for (int v : result.chains[0]) {
            shared += result.chains[1].find(v) >= 0 ? 1 : 0;
        }
        EXPECT_EQ(shared, 1);
        for (long long c = 0; c < 2; ++c) {
            ASSERT_EQ(result.pointIndices[c].size(), result.chains[c].size());
            // Entries that came from curve points come in point order.
            int last = -1;
            // Entries with -1 are passed over; the others must rise strictly, so no curve point is
            // listed twice.
            for (int i : result.pointIndices[c]) {
                if (i != -1) {
                    EXPECT_GT(i, last);
                    last = i;
                }
            }
        }
    }
}

TEST(KRCutMeshAlgo, NoCurvesLeaveTheMeshAndEmptyTheOutputs) {
    std::unique_ptr<KRMesh> mesh = makeTriangleGrid(2, 2, 1.0f);
    KRCutMeshAlgo algo;
    algo.setMesh(mesh.get());
    // Filled beforehand to show that the outputs are emptied even when there is nothing to cut.
    KRArray<KRArray<int>> chains{{1, 2}};
    KRArray<KRArray<int>> indices{{0}};
    EXPECT_TRUE(algo.doCutFromContiguousCurvs(chains, indices, KRArray<const KRContiguousCurvOnMesh*>()));
    EXPECT_TRUE(chains.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(mesh->getNumFaces(), 8);
    EXPECT_EQ(mesh->getNumVertices(), 9);
}

TEST(KRCutMeshAlgo, CurveAlongEdgesCutsNothingAndListsItsVerticesOnce) {
    std::unique_ptr<KRMesh> mesh = makeQuadGrid(3, 3, 1.0f);
    const CutResult result = cutAlong(*mesh, {line({{0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}})});
    EXPECT_EQ(mesh->getNumFaces(), 9);
    EXPECT_EQ(mesh->getNumVertices(), 16);
    EXPECT_EQ(mesh->getMeshType(), kKRQuadMeshType);
    ASSERT_EQ(result.chains.size(), 1);
    // Rows of the 3 x 3 grid have 4 vertices, so the line y = 1 runs through vertices 4 to 7.
    // Points that fall on existing vertices add no new ones.
    EXPECT_EQ(result.chains[0], (KRArray<int>{4, 5, 6, 7}));
}

// A curve given point by point on a mesh: each point on the edge between two
// vertices at a parameter from the first one, each segment in the face that
// the mesh's two edges share, or in the face given.
struct PointOnEdge {
    int from;
    int to;
    // Fraction of the way from the first vertex to the second, whichever way round the mesh stores
    // the edge.
    float t;
    // Face of the segment that starts at this point; -1 has it looked up. The value at the last
    // point is not read.
    int face = -1;
};

KRContiguousCurvOnMesh curveOnEdges(const KRMesh& mesh, const KRArray<PointOnEdge>& points) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRContiguousCurvOnMesh curve;
    for (const PointOnEdge& p : points) {
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(p.from, p.to, cache.edges, cache.v2e);
        EXPECT_NE(e, -1);
        curve.edgeIndices.push_back(e);
        // The curve's parameter counts from the first stored vertex of the edge. For an edge
        // stored as 1-4, the point {4, 1, 0.3} therefore gets 0.7.
        curve.edgeParams.push_back(cache.edges[2 * e] == p.from ? p.t : 1.0f - p.t);
        const KRVec3f a = mesh.getPositions()[p.from];
        curve.positions.push_back(a + (mesh.getPositions()[p.to] - a) * p.t);
    }
    // There is one face per segment, so one fewer than there are points.
    for (long long i = 0; i + 1 < points.size(); ++i) {
        // Two points on the same edge do not settle the face, as an inner edge has one on either
        // side; such a segment can name its face.
        const int face = points[i].face != -1
                             ? points[i].face
                             : cache.findFaceFrom2Edges(curve.edgeIndices[i], curve.edgeIndices[i + 1]);
        curve.faceIndices.push_back(face);
    }
    // A last point that names the same edge and parameter as the first closes the curve, and gets
    // exactly the first position, because closedness is tested by equality.
    curve.positions.back() =
        points[0].from == points.back().from && points[0].to == points.back().to && points[0].t == points.back().t
            ? curve.positions.front()
            : curve.positions.back();
    return curve;
}

// Cuts the 2 x 2 grid along one curve with the default options, checking
// that the cut leaves it whole: valid, same area, no T-junction.
KRArray<KRArray<int>> cutSoundly(KRMesh& mesh, const KRContiguousCurvOnMesh& curve,
                                 KRArray<KRArray<int>>* pointIndices = nullptr) {
    KRCutMeshAlgo algo;
    algo.setMesh(&mesh);
    KRArray<KRArray<int>> chains;
    KRArray<KRArray<int>> indices;
    // No preprocessing here: the curve is cut with the very parameters the test gave.
    algo.doCutFromContiguousCurvs(chains, indices, {&curve});
    EXPECT_TRUE(validateConnectivity(mesh));
    // The 2 x 2 grid of unit faces has area 4 and a border of 8.
    EXPECT_NEAR(planarArea(mesh), 4.0, 1e-5);
    EXPECT_NEAR(borderLength(mesh), 8.0, 1e-5);
    if (pointIndices != nullptr) {
        // Swapped out only for callers that ask for the indices; the local array is not needed
        // afterwards.
        pointIndices->swap(indices);
    }
    return chains;
}

// A loop round the centre vertex 4 of the 2 x 2 quad grid through the middles
// of its four spokes, starting on the spoke to 1; zigzag points are added
// on that spoke either at the start or round the closing point.
KRContiguousCurvOnMesh loopWithZigzag(const KRMesh& mesh, bool aroundClosure) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const int e41 = KRMeshTopoCache::findEdgeFrom2Vertices(4, 1, cache.edges, cache.v2e);
    const int e43 = KRMeshTopoCache::findEdgeFrom2Vertices(4, 3, cache.edges, cache.v2e);
    const int e45 = KRMeshTopoCache::findEdgeFrom2Vertices(4, 5, cache.edges, cache.v2e);
    // c is the face between the spokes to 3 and 1, f the one between 1 and 5.
    const int c = cache.findFaceFrom2Edges(e43, e41);
    const int f = cache.findFaceFrom2Edges(e41, e45);
    if (aroundClosure) {
        // The points at 0.52 and 0.48 lie on either side of the closing point along the loop, so
        // the zigzag spans the last and the first segment. The faces are named for the segments
        // that stay on the spoke: c, then f, on the side opposite to the one the loop goes on to.
        return curveOnEdges(mesh, {{4, 1, 0.5f, c},
                                   {4, 1, 0.52f, f},
                                   {4, 5, 0.5f},
                                   {4, 7, 0.5f},
                                   {4, 3, 0.5f},
                                   {4, 1, 0.48f, f},
                                   {4, 1, 0.5f}});
    }
    // The first three points stay on the spoke while the segments change sides, f, c, f, before
    // the loop goes on through f to the spoke to 5.
    return curveOnEdges(
        mesh,
        {{4, 1, 0.5f, f}, {4, 1, 0.52f, c}, {4, 1, 0.48f, f}, {4, 5, 0.5f}, {4, 7, 0.5f}, {4, 3, 0.5f}, {4, 1, 0.5f}});
}

::testing::AssertionResult closedAndCounted(const KRContiguousCurvOnMesh& curve) {
    const int m = curve.getNumPoints();
    // A curve of m points has m - 1 segments, also when closed, because the closing point is
    // stored a second time.
    if (curve.faceIndices.size() != m - 1 || curve.edgeParams.size() != m || curve.positions.size() != m) {
        return ::testing::AssertionFailure() << "counts do not match " << m << " points";
    }
    // Position, edge and parameter must agree exactly. Changing the first point without its copy
    // at the end would open the loop.
    if (curve.positions[0] != curve.positions[m - 1] || curve.edgeIndices[0] != curve.edgeIndices[m - 1] ||
        curve.edgeParams[0] != curve.edgeParams[m - 1]) {
        return ::testing::AssertionFailure() << "not closed";
    }
    return ::testing::AssertionSuccess();
}

TEST(KRCutMeshAlgoPreprocess, ZigzagsOfClosedCurvesKeepThemClosedAndCut) {
    for (bool aroundClosure : {false, true}) {
        SCOPED_TRACE(aroundClosure ? "round the closing point" : "at the first point");
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        const KRContiguousCurvOnMesh input = loopWithZigzag(*mesh, aroundClosure);
        // Confirms that the hand-made curve is valid, so that a later failure is down to the
        // preprocessing or the cut.
        ASSERT_TRUE(input.checkIntegrity(mesh.get(), false, false));
        KRCutMeshAlgo algo;
        algo.setMesh(mesh.get());
        KRArray<KRContiguousCurvOnMesh> improved;
        algo.improveCCurvesAndMeshPreprocess(improved, {&input}, nullptr);
        ASSERT_EQ(improved.size(), 1);
        EXPECT_TRUE(closedAndCounted(improved[0]));
        EXPECT_TRUE(improved[0].checkIntegrity(mesh.get(), false, false));
        // Three points on the spoke become one, so 7 points drop to 5. Their mean parameter is
        // (0.5 + 0.52 + 0.48) / 3 = 0.5, which reads the same from either end of the edge.
        if (!aroundClosure) {
            EXPECT_EQ(improved[0].getNumPoints(), input.getNumPoints() - 2);
            EXPECT_NEAR(improved[0].edgeParams[0], (0.5f + 0.52f + 0.48f) / 3.0f, 1e-6f);
        }
        KRArray<KRArray<int>> chains;
        KRArray<KRArray<int>> indices;
        algo.doCutFromContiguousCurvs(chains, indices, {&improved[0]});
        EXPECT_TRUE(validateConnectivity(*mesh));
        EXPECT_NEAR(planarArea(*mesh), 4.0, 1e-5);
        EXPECT_NEAR(borderLength(*mesh), 8.0, 1e-5);
        ASSERT_EQ(chains.size(), 1);
        EXPECT_EQ(chains[0].front(), chains[0].back());
        // Merged points must not leave the same vertex twice in a row, which would be a chain step
        // of no length.
        for (long long i = 1; i < chains[0].size(); ++i) {
            EXPECT_NE(chains[0][i - 1], chains[0][i]);
        }
    }
}

TEST(KRCutMeshAlgoPreprocess, ParametersCloseToAVertexSnapOntoIt) {
    struct Case {
        float t;
        float snapped;
        int movedVertex;
    };
    // The spoke from 4 to 5 of the 2 x 2 grid, crossed by a curve from the
    // bottom border to the top one.
    for (const Case& c : {Case{0.03f, 0.0f, 4}, Case{0.97f, 1.0f, 5}, Case{0.05f, 0.05f, -1}}) {
        SCOPED_TRACE(c.t);
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        const KRContiguousCurvOnMesh input = curveOnEdges(*mesh, {{1, 2, 0.5f}, {4, 5, c.t}, {7, 8, 0.5f}});
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRCutMeshAlgo algo;
        algo.setMesh(mesh.get());
        KRArray<KRContiguousCurvOnMesh> improved;
        algo.improveCCurvesAndMeshPreprocess(improved, {&input}, nullptr);
        const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
        const float t = improved[0].edgeParams[1];
        // Turned to count from vertex 4, as the edge may be stored either way round.
        EXPECT_EQ(cache.edges[2 * improved[0].edgeIndices[1]] == 4 ? t : 1.0f - t, c.snapped);
        for (int v = 0; v < 9; ++v) {
            // The vertex snapped to takes the place of the curve point, such as (1.03, 1, 0) for
            // vertex 4 in the first case. The other vertices must not move.
            const KRVec3f expected = v == c.movedVertex ? input.positions[1] : before[v];
            EXPECT_EQ(mesh->getPositions()[v], expected) << v;
        }
        if (c.movedVertex != -1) {
            // The improved curve in turn holds the former place of that vertex.
            EXPECT_EQ(improved[0].positions[1], before[c.movedVertex]);
        }
    }
}

TEST(KRCutMeshAlgo, MovingVerticesOntoCurvesOnlyForPointsExactlyAtThem) {
    // The parameter 0.999 is well within the snapping range of the preprocessing, which is not run
    // here. It shows that the cut itself treats only the exact end as the vertex.
    for (float t : {1.0f, 0.999f}) {
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        KRContiguousCurvOnMesh curve = curveOnEdges(*mesh, {{3, 0, 0.5f}, {4, 1, t}, {5, 2, 0.5f}});
        // Lifted 0.02 off vertex 1, so that a moved vertex can be told from one that stayed at (1,
        // 0, 0).
        curve.positions[1] = KRVec3f(1.0f, 0.02f, 0.0f);
        ASSERT_TRUE(curve.checkIntegrity(mesh.get(), false, false));
        KRCutMeshAlgo algo;
        algo.setMesh(mesh.get());
        algo.moveVerticesOntoCurves = true;
        KRArray<KRArray<int>> chains;
        KRArray<KRArray<int>> indices;
        algo.doCutFromContiguousCurvs(chains, indices, {&curve});
        EXPECT_TRUE(validateConnectivity(*mesh));
        ASSERT_EQ(chains[0].size(), 3);
        if (t == 1.0f) {
            EXPECT_EQ(chains[0][1], 1);
            EXPECT_EQ(mesh->getPositions()[1], curve.positions[1]);
        } else {
            // The grid's own vertices are 0 to 8, so an index from 9 up is one that the cut has
            // added.
            EXPECT_GE(chains[0][1], 9);
            EXPECT_EQ(mesh->getPositions()[1], KRVec3f(1.0f, 0.0f, 0.0f));
        }
    }
}

// The face across an edge where a curve ends or turns back takes the curve's
// point into its boundary, so that no T-junction is left.
TEST(KRCutMeshAlgo, FacesAcrossOpenEndsAndTouchingPointsTakeThePoint) {
    struct Case {
        const char* name;
        KRArray<PointOnEdge> points;
        int faces;
    };
    // The points lie on the boundary of face 0. One segment parts it in two, giving 4 + 1 = 5
    // faces; the curve that touches 1-4 and goes on to 3-4 parts it in three, giving 6. The
    // neighbours gain a corner but are not split, so they do not change the count.
    const Case cases[] = {
        {"ends inside an edge", {{0, 1, 0.5f}, {1, 4, 0.5f}}, 5},
        {"touches an edge and turns back", {{0, 1, 0.5f}, {1, 4, 0.5f}, {3, 4, 0.5f}}, 6},
        {"ends at a vertex", {{0, 1, 0.5f}, {4, 1, 0.0f}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        const KRContiguousCurvOnMesh curve = curveOnEdges(*mesh, c.points);
        ASSERT_TRUE(curve.checkIntegrity(mesh.get(), false, false));
        const KRArray<KRArray<int>> chains = cutSoundly(*mesh, curve);
        EXPECT_EQ(mesh->getNumFaces(), c.faces);
        EXPECT_EQ(chains[0].size(), c.points.size());
    }
}

TEST(KRCutMeshAlgo, PointsFallingTogetherOnAnEdgeGiveOneChainVertex) {
    // Points 1 and 2 lie 4e-6 apart on the edge 1-4, which a merge of new
    // vertices makes one vertex: the chain lists it once.
    std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
    KRContiguousCurvOnMesh curve =
        curveOnEdges(*mesh, {{0, 3, 0.5f}, {1, 4, 0.5f}, {1, 4, 0.500004f, 1}, {2, 5, 0.5f}});
    ASSERT_TRUE(curve.checkIntegrity(mesh.get(), false, false));
    KRArray<KRArray<int>> indices;
    const KRArray<KRArray<int>> chains = cutSoundly(*mesh, curve, &indices);
    ASSERT_EQ(chains[0].size(), 3);
    EXPECT_NE(chains[0][0], chains[0][1]);
    EXPECT_NE(chains[0][1], chains[0][2]);
    // Point 2 has been merged into point 1, and the entry keeps the index of the earlier one.
    EXPECT_EQ(indices[0], (KRArray<int>{0, 1, 3}));
    EXPECT_EQ(mesh->getNumVertices(), 9 + 3);
}

TEST(KRCutMeshAlgo, CutsAMeshOfMixedFacesAcrossAndIntoAPentagon) {
    // From the triangle's long side across the quad into the pentagon,
    // ending inside it.
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeMixedNGons();
    // Measured before the cut, which changes the mesh in place; the values afterwards are compared
    // with these.
    const double area = planarArea(*mesh);
    const double border = borderLength(*mesh);
    const KRArray<KRVec3f> polyline = line({{0.5f, 0.5f, 0.0f}, {3.25f, 0.5f, 0.0f}});
    const CutResult result = cutAlong(*mesh, {polyline});
    EXPECT_TRUE(validateConnectivity(*mesh));
    EXPECT_NEAR(planarArea(*mesh), area, 1e-5);
    EXPECT_NEAR(borderLength(*mesh), border, 1e-5);
    ASSERT_EQ(result.chains.size(), 1);
    EXPECT_TRUE(chainFollows(*mesh, result.chains[0], polyline));
}

// Curves lying inside one face of the 2 x 2 quad grid: the face is
// triangulated round them.
TEST(KRCutMeshAlgo, CurvesInsideOneFaceAreTriangulatedIn) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        KRContiguousCurvOnMesh curve;
        KRArray<KRVec3f> points{{0.2f, 0.2f, 0.0f}, {0.8f, 0.3f, 0.0f}, {0.6f, 0.8f, 0.0f}};
        if (closed) {
            points.push_back(points[0]);
        }
        for (const KRVec3f& p : points) {
            curve.positions.push_back(p);
            // An edge index of -1 marks a point inside a face. Its place is then given by the
            // position and the face of its segments, and the parameter is a filler.
            curve.edgeIndices.push_back(-1);
            curve.edgeParams.push_back(0.0f);
        }
        // Face 0 for each segment, one fewer than the points, counted after the closing point was
        // added.
        curve.faceIndices.resize(points.size() - 1, 0);
        const KRArray<KRArray<int>> chains = cutSoundly(*mesh, curve);
        ASSERT_EQ(chains[0].size(), points.size());
        EXPECT_EQ(chains[0].front() == chains[0].back(), closed);
        for (int v : chains[0]) {
            // Nothing touches the border of the face, so the chain may not contain a grid vertex.
            EXPECT_GE(v, 9);
        }
        // Three in both cases: the closing point of the loop reuses the vertex of the first point.
        EXPECT_EQ(mesh->getNumVertices(), 9 + 3);
    }
}

TEST(KRCutMeshAlgo, CurvesThatDoNotLieOnTheMeshAreLeftOut) {
    struct Case {
        const char* name;
        // Breaks one property of a curve that is valid otherwise, so each case tests a single
        // check.
        void (*spoil)(KRContiguousCurvOnMesh&);
    };
    const Case cases[] = {
        {"position not finite", [](KRContiguousCurvOnMesh& c) { c.positions[1].x = std::nanf(""); }},
        {"edge out of range", [](KRContiguousCurvOnMesh& c) { c.edgeIndices[1] = 1000; }},
        {"face out of range", [](KRContiguousCurvOnMesh& c) { c.faceIndices[0] = 1000; }},
        {"counts apart", [](KRContiguousCurvOnMesh& c) { c.faceIndices.push_back(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KRMesh> mesh = makeQuadGrid(2, 2, 1.0f);
        KRContiguousCurvOnMesh curve = curveOnEdges(*mesh, {{0, 3, 0.5f}, {1, 4, 0.5f}, {2, 5, 0.5f}});
        c.spoil(curve);
        KRCutMeshAlgo algo;
        algo.setMesh(mesh.get());
        KRArray<KRContiguousCurvOnMesh> improved;
        algo.improveCCurvesAndMeshPreprocess(improved, {&curve}, nullptr);
        KRArray<KRArray<int>> chains;
        KRArray<KRArray<int>> indices;
        // Preprocessing still returns an entry for the spoiled curve, and the cut succeeds without
        // it. Its chain stays in the result, empty, so that the chains of other curves would keep
        // their indices.
        EXPECT_TRUE(algo.doCutFromContiguousCurvs(chains, indices, {&improved[0]}));
        ASSERT_EQ(chains.size(), 1);
        EXPECT_TRUE(chains[0].empty());
        EXPECT_EQ(mesh->getNumFaces(), 4);
        EXPECT_EQ(mesh->getNumVertices(), 9);
    }
}

}  // namespace
