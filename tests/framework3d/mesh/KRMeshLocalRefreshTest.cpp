/*
 * Checks that caches which follow vertex positions stay right after some vertices are moved. A
 * table of readings turns each cache's answer into a list of floats. The test fills the caches of
 * a mesh, moves listed vertices, and compares its readings with those of a copy made without
 * caches, which has to build them from the moved positions. Readings build on demand, so the order
 * of reading and moving decides what is tested.
 */
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a cache answers, flattened to floats so that one comparison serves
// every kind of array.
struct CacheReading {
    const char* what;
    // Returns a list of its own, so a reading taken from one mesh is not changed by what is read
    // or moved later.
    std::function<KRArray<float>(const KRMesh&)> read;
};

// Three floats per vector: index i in a failure message means vector i / 3, component i % 3, so
// [7] is the y of vector 2.
KRArray<float> flatten(const KRArray<KRVec3f>& values) {
    KRArray<float> out;
    for (const KRVec3f& v : values) {
        out.push_back(v.x);
        out.push_back(v.y);
        out.push_back(v.z);
    }
    return out;
}

// Indices differ by at least 1, far more than the tolerance of the comparison, so a wrong vertex
// still fails; -1 passes through unchanged.
KRArray<float> fromInts(const KRArray<int>& values) { return KRArray<float>(values.begin(), values.end()); }

KRArray<float> boxOf(const KRBBox3f& box) {
    return {box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z};
}

// Every reading of the caches that follow positions; each one builds what it
// reads on first use.
const CacheReading kReadings[] = {
    {"face centres", [](const KRMesh& m) { return flatten(m.getCentersCache(true)->getFaceCenters()); }},
    {"edge centres", [](const KRMesh& m) { return flatten(m.getCentersCache(true)->getEdgeCenters()); }},
    {"edge lengths", [](const KRMesh& m) { return m.getCentersCache(true)->getEdgeLengths(); }},
    {"edge angles", [](const KRMesh& m) { return m.getCentersCache(true)->getEdgeAngles(); }},
    {"corner angles", [](const KRMesh& m) { return m.getCentersCache(true)->getCornerAngles(); }},
    {"triangle normals",
     [](const KRMesh& m) {
         const KRMeshTrianglesCache* cache = m.getTrianglesCache(true);
         // The normals are read straight from a field, which does no work of its own, so they have
         // to be brought up to date first.
         cache->makeNormalsCurrent();
         return flatten(cache->triangleNormals);
     }},
    {"triangle areas",
     [](const KRMesh& m) {
         const KRMeshTrianglesCache* cache = m.getTrianglesCache(true);
         // The areas are refreshed by the same call as the normals and need it just as much.
         cache->makeNormalsCurrent();
         return cache->triangleAreas;
     }},
    {"mesh area", [](const KRMesh& m) { return KRArray<float>({m.getMeshArea()}); }},
    {"face normals", [](const KRMesh& m) { return flatten(m.getNormalsCache(true)->getFaceNormals()); }},
    {"corner normals", [](const KRMesh& m) { return flatten(m.getNormalsCache(true)->getCornerNormals()); }},
    {"box", [](const KRMesh& m) { return boxOf(m.getBBox()); }},
    {"visible-faces box", [](const KRMesh& m) { return boxOf(m.getVisibleFacesBBox()); }},
    {"tree root box", [](const KRMesh& m) { return boxOf(m.getTreeCache(true)->rootBox); }},
    // A refitted tree must find what a tree built on the moved positions
    // finds: the distance of the closest point of probes around the mesh.
    {"closest-point distances",
     [](const KRMesh& m) {
         KRArray<float> distances;
         for (const KRVec3f& probe :
              {KRVec3f(0.3f, 0.2f, 2), KRVec3f(-1.5f, 0.5f, 0.1f), KRVec3f(1.2f, -0.7f, -0.4f)}) {
             int face = -1, triangle = -1;
             KRVec3f position;
             float distance = -1;
             m.getTreeCache(true)->projectPointOnMesh(face, triangle, position, distance, probe, -1.0f);
             // Face and triangle are left out: where two are equally near, differently shaped
             // trees may name either, while the distance is the same.
             distances.push_back(distance);
         }
         return distances;
     }},
    {"nearest feature vertices",
     [](const KRMesh& m) { return fromInts(m.getFeatureCurvesCache(true)->nearestFeatureVertex); }},
};

void expectSameReadings(const KRMesh& refreshed, const KRMesh& fresh, const char* mesh, const char* step) {
    for (const CacheReading& reading : kReadings) {
        const KRArray<float> got = reading.read(refreshed);
        const KRArray<float> expected = reading.read(fresh);
        // The loop below indexes both lists, so their sizes must agree first. A failed ASSERT
        // leaves this helper alone; the calling test goes on.
        ASSERT_EQ(expected.size(), got.size()) << mesh << ", " << step << ": " << reading.what;
        for (long long i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(expected[i], got[i], 1e-5f) << mesh << ", " << step << ": " << reading.what << " [" << i << "]";
        }
    }
}

// Entry i of positions belongs to entry i of vertices. The list is taken by value so that the move
// can point to a local array, and both arrays live until setVertices returns.
void moveListed(KRMesh& mesh, KRArray<int> vertices, const KRVec3f& offset) {
    KRArray<KRVec3f> positions;
    for (int v : vertices) {
        positions.push_back(mesh.getPositions()[v] + offset);
    }
    KRSetVerticesData move;
    move.vertexIndices = &vertices;
    move.newPositions = &positions;
    mesh.setVertices(move);
}

std::unique_ptr<KRMesh> makeSphere() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 6, 8, 1.0f);
    return mesh;
}

}  // namespace

// After listed moves every cache answers what a fresh build on the moved
// positions answers, whether it refreshed locally or was cleared; two moves
// before any reading check that the pending changes add up.
TEST(KRMeshLocalRefreshTest, CachesAfterListedMovesMatchAFreshBuild) {
    struct Case {
        const char* what;
        std::unique_ptr<KRMesh> mesh;
    };
    Case cases[] = {{"triangle sphere", makeSphere()},
                    {"quad grid", KRMeshTestFixtures::makeGridWithBorder()},
                    {"n-gons", KRMeshTestFixtures::makeMixedNGons()}};
    for (Case& c : cases) {
        KRMesh& mesh = *c.mesh;
        // Fills the caches before the first move. Otherwise they would be built after it, from the
        // final positions, and no refresh would be tested.
        for (const CacheReading& reading : kReadings) {
            reading.read(mesh);
        }
        moveListed(mesh, {1, 4}, KRVec3f(0.1f, -0.2f, 0.3f));
        KRMesh fresh;
        // false leaves the caches behind, so the readings of the copy are built anew.
        fresh.copy(mesh, false);
        // The comparison also reads the caches of mesh itself, which makes them current again
        // before the next moves.
        expectSameReadings(mesh, fresh, c.what, "one move");

        moveListed(mesh, {2}, KRVec3f(0, 0, 0.5f));
        // Nothing is read between the two moves, so the changes to 2 and to 4 and 6 are both
        // pending at the next reading. Index 6 requires at least 7 vertices in each case mesh.
        moveListed(mesh, {4, 6}, KRVec3f(-0.3f, 0, 0));
        // A second copy is needed, since the first still holds the positions from before these two
        // moves.
        KRMesh freshAgain;
        freshAgain.copy(mesh, false);
        expectSameReadings(mesh, freshAgain, c.what, "two moves before reading");
    }
}
