/*
 * Exercises the welding of border vertices that lie at one place, and the stitching that goes on
 * to close the gap between welded points. Tests build quad strips, loose triangles or a cube, weld
 * them in place and compare the merge count, the corner list, the used vertices and the inner
 * edges. Welding rewrites corners and does not renumber the vertices, which is why vertices are
 * counted by use.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using WeldOptions = KRMeshTopoAlgo::WeldBorderVerticesOptions;

WeldOptions options(bool acrossGroupsOnly, bool stitch, int exponent, int limit) {
    // The fields are set by position, so this line depends on their order in
    // WeldBorderVerticesOptions. A limit of -1 sets no bound; otherwise only vertices numbered
    // below the limit may move.
    return WeldOptions{nullptr, acrossGroupsOnly, stitch, exponent, 0, limit, 0};
}

// Faces of four (quads) or three (triangles) corners each.
std::unique_ptr<KRMesh> makeMesh(const KRArray<KRVec3f>& positions, const KRArray<int>& corners, int perFace) {
    KRArray<int> starts;
    // The loop includes corners.size(), so the last face gets its end: 8 corners of quads give 0,
    // 4, 8. The corner count has to be a multiple of perFace.
    for (long long c = 0; c <= corners.size(); c += perFace) {
        starts.push_back(static_cast<int>(c));
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, perFace == 4 ? kKRQuadMeshType : kKRTriMeshType);
    return mesh;
}

// A strip of unit quads along x, its lower row of vertices at y = y0 and
// its upper row at y0 + 1: vertices first + i (lower) and first + columns + 1
// + i (upper).
void addStrip(KRArray<KRVec3f>& positions, KRArray<int>& corners, int columns, float width, float y0) {
    // Taken before anything is added, so a second call numbers its strip after the first: with 3
    // columns the strips start at 0 and 8.
    const int first = static_cast<int>(positions.size());
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i <= columns; ++i) {
            // Multiplying first puts the last column at exactly width, 3 * 4 / 4 = 3, so strips
            // with different column counts meet at both ends.
            positions.push_back(KRVec3f(width * i / columns, y0 + row, 0.0f));
        }
    }
    for (int i = 0; i < columns; ++i) {
        const int v = first + i;
        // With 3 columns from vertex 0 the first quad is 0, 1, 5, 4: along the lower row and back
        // along the upper.
        corners.push_back({v, v + 1, v + columns + 2, v + columns + 1});
    }
}

int usedVertexCount(const KRMesh& mesh) { return mesh.getNumVertices() - KRSubSelAlgo::getUnusedVerticesCount(mesh); }

long long innerEdgeCount(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    long long count = 0;
    for (int e = 0; e < cache.numEdges; ++e) {
        // Two corners on an edge mean that two faces meet there; a border edge has one and a
        // non-manifold edge more than two.
        count += cache.e2c.getBlocSize(e) == 2 ? 1 : 0;
    }
    return count;
}

// Six separate triangles, vertex 3t + k of triangle t at (t, k, 0), except
// the listed vertices moved onto the position of the first of them.
std::unique_ptr<KRMesh> makeSeparateTriangles(std::initializer_list<int> coincident) {
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    for (int v = 0; v < 18; ++v) {
        positions.push_back(KRVec3f(static_cast<float>(v / 3), static_cast<float>(v % 3), 0.0f));
        corners.push_back(v);
    }
    // An empty list skips the loop, so begin() is not read then and the 18 positions stay
    // distinct.
    for (const int v : coincident) {
        positions[v] = positions[*coincident.begin()];
    }
    return makeMesh(positions, corners, 3);
}

}  // namespace

TEST(KRMeshTopoAlgoBorderWeldTest, SquaresSideBySideBecomeOneSurface) {
    auto squares = makeMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(1, 0, 0),
                             KRVec3f(2, 0, 0), KRVec3f(2, 1, 0), KRVec3f(1, 1, 0)},
                            {0, 1, 2, 3, 4, 5, 6, 7}, 4);
    WeldOptions weld = options(false, false, 0, -1);
    EXPECT_EQ(2, KRMeshTopoAlgo::weldBorderVertices(*squares, weld));
    EXPECT_TRUE(validateConnectivity(*squares));
    EXPECT_EQ(6, usedVertexCount(*squares));
    EXPECT_EQ(1, innerEdgeCount(*squares));
    // Vertices 4 and 7 lie on 1 and 2, so only those two corners change; 5 and 6 keep their
    // numbers.
    EXPECT_EQ(KRArray<int>({0, 1, 2, 3, 1, 5, 6, 2}), squares->getCornerIndices()) << "the lower vertex survives";
}

TEST(KRMeshTopoAlgoBorderWeldTest, CoincidentVerticesAndTheMovableLimit) {
    struct Case {
        const char* name;
        std::initializer_list<int> coincident;
        int limit;
        int merges;
        int vertex;
        int becomes;
    };
    const Case cases[] = {
        {"three at one point join the first", {0, 3, 6}, -1, 2, 6, 0},
        {"neither below the limit", {12, 15}, 10, 0, 12, 12},
        {"only the lower one may move", {4, 12}, 10, 1, 4, 12},
    };
    for (const Case& c : cases) {
        auto triangles = makeSeparateTriangles(c.coincident);
        WeldOptions weld = options(false, false, 0, c.limit);
        EXPECT_EQ(c.merges, KRMeshTopoAlgo::weldBorderVertices(*triangles, weld)) << c.name;
        // Corner v starts out as vertex v, so this entry shows which vertex took its place.
        EXPECT_EQ(c.becomes, triangles->getCornerIndices()[c.vertex]) << c.name;
        EXPECT_TRUE(validateConnectivity(*triangles)) << c.name;
    }
}

TEST(KRMeshTopoAlgoBorderWeldTest, PinchedLoopStaysOpenAcrossGroupsOnly) {
    // A strip of three quads whose last lower vertex lies on its first: both
    // are on the strip's single border loop.
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    addStrip(positions, corners, 3, 3.0f, 0.0f);
    positions[3] = positions[0];
    auto strip = makeMesh(positions, corners, 4);
    const KRArray<int> before(strip->getCornerIndices());
    WeldOptions acrossGroups = options(true, false, 0, -1);
    // Vertices 0 and 3 are on one border loop, so they count as one group and must not join here.
    EXPECT_EQ(0, KRMeshTopoAlgo::weldBorderVertices(*strip, acrossGroups));
    EXPECT_EQ(before, strip->getCornerIndices());
    WeldOptions any = options(false, false, 0, -1);
    EXPECT_EQ(1, KRMeshTopoAlgo::weldBorderVertices(*strip, any));
    EXPECT_TRUE(validateConnectivity(*strip));
}

TEST(KRMeshTopoAlgoBorderWeldTest, StitchZipsStretchesOfEqualLength) {
    // Strip A's upper row (vertices 4 .. 7) meets strip B's lower row
    // (8 .. 11) at both ends; B's inner vertices lie a little higher.
    for (const int columnsOfB : {3, 4}) {
        KRArray<KRVec3f> positions;
        KRArray<int> corners;
        addStrip(positions, corners, 3, 3.0f, 0.0f);
        addStrip(positions, corners, columnsOfB, 3.0f, 1.0f);
        for (int i = 1; i < columnsOfB; ++i) {
            // Only the end pairs still coincide, 4 with 8 and 7 with the last vertex of B's lower
            // row; the inner ones can be joined by stitching alone.
            positions[8 + i].y = 1.01f;
        }
        auto strips = makeMesh(positions, corners, 4);
        WeldOptions weld = options(false, true, 2, -1);
        const int merges = KRMeshTopoAlgo::weldBorderVertices(*strips, weld);
        EXPECT_TRUE(validateConnectivity(*strips));
        if (columnsOfB == 3) {
            EXPECT_GE(merges, 6) << "two points, then the four positions of the stretch";
            // 16 vertices, less one for each of the 4 joined pairs.
            EXPECT_EQ(12, usedVertexCount(*strips));
            EXPECT_EQ(2 + 2 + 3, innerEdgeCount(*strips)) << "the two strips' inner edges and the zipped row";
        } else {
            EXPECT_EQ(2, merges) << "stretches of 4 and 5 vertices stay open";
            // Strip A has 2 inner edges and the four-column B has 3; two shared end points add
            // none.
            EXPECT_EQ(2 + 3, innerEdgeCount(*strips));
        }
    }
}

TEST(KRMeshTopoAlgoBorderWeldTest, HugeStitchExponentIsBoundedByTheBorder) {
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    addStrip(positions, corners, 3, 3.0f, 0.0f);
    addStrip(positions, corners, 3, 3.0f, 1.0f);
    auto bounded = makeMesh(positions, corners, 4);
    auto huge = makeMesh(positions, corners, 4);
    WeldOptions enough = options(false, true, 3, -1);
    WeldOptions tooMuch = options(false, true, 40, -1);
    EXPECT_EQ(KRMeshTopoAlgo::weldBorderVertices(*bounded, enough), KRMeshTopoAlgo::weldBorderVertices(*huge, tooMuch));
    EXPECT_EQ(bounded->getCornerIndices(), huge->getCornerIndices());
    EXPECT_TRUE(validateConnectivity(*huge));
}

TEST(KRMeshTopoAlgoBorderWeldTest, ClosedMeshOrNoCoincidenceChangesNothing) {
    auto cube = KRMeshTestFixtures::makeCube();
    WeldOptions weld = options(false, true, 3, -1);
    EXPECT_EQ(0, KRMeshTopoAlgo::weldBorderVertices(*cube, weld));
    auto triangles = makeSeparateTriangles({});
    const KRArray<int> before(triangles->getCornerIndices());
    // Stitching is on here too, but without a coincident pair it has no point to start from.
    EXPECT_EQ(0, KRMeshTopoAlgo::weldBorderVertices(*triangles, weld));
    EXPECT_EQ(before, triangles->getCornerIndices());
}
