/*
 * Builds the cube and noisy sphere used by the reference mesh tests, installs maps on the cube and
 * measures meshes. makeCube welds its sides through a lattice index and can hand back one side
 * number per triangle. setSidePolygroups and setSideHardEdges take that array, so they must run
 * while the cube still has the same triangles in the same order. The measures work from the mesh's
 * own arrays, caches and maps.
 */
#include "KRRefMeshTestSupport.h"

#include "KRMeshSphereFixture.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>
#include <map>
#include <tuple>

namespace KRRefMeshTestSupport {

namespace {

// Lattice coordinates of the cube's surface points, shared between sides.
using LatticeKey = std::tuple<int, int, int>;

// Welding is done on integer coordinates, so points on the cube's edges and corners match exactly
// whichever side asks first. Comparing computed floats instead could split the surface along its
// edges.
int latticeVertex(std::map<LatticeKey, int>& index, KRArray<KRVec3f>& positions, const int coords[3], int n,
                  float size) {
    const LatticeKey key(coords[0], coords[1], coords[2]);
    const auto found = index.find(key);
    if (found != index.end()) {
        return found->second;
    }
    // With n = 2 and size = 2, step and half are both 1, so lattice point (2, 0, 1) lands at (1,
    // -1, 0).
    const float step = size / static_cast<float>(n);
    const float half = 0.5f * size;
    positions.push_back(KRVec3f(coords[0] * step - half, coords[1] * step - half, coords[2] * step - half));
    const int v = static_cast<int>(positions.size()) - 1;
    index.emplace(key, v);
    return v;
}

// The winding follows from the geometry: when the cross product does not point along normal, b and
// c change places. Callers can therefore pass a square's corners in either rotation.
void addOutwardTriangle(KRArray<int>& corners, const KRArray<KRVec3f>& positions, int a, int b, int c,
                        const KRVec3f& normal) {
    const KRVec3f n = (positions[b] - positions[a]).cross(positions[c] - positions[a]);
    corners.push_back(a);
    if (n.dot(normal) > 0.0f) {
        corners.push_back(b);
        corners.push_back(c);
    } else {
        corners.push_back(c);
        corners.push_back(b);
    }
}

}  // namespace

// The result has 6n² + 2 vertices and 12n² triangles, so n = 1 gives 8 and 12. A null side skips
// the side numbers; otherwise the array's old content is replaced.
std::unique_ptr<KRMesh> makeCube(int n, float size, KRArray<int>* side) {
    std::map<LatticeKey, int> index;
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    KRArray<int> sides;
    for (int s = 0; s < 6; ++s) {
        // Even s is the positive side of an axis, odd s the negative one. For s = 3, axis is 1,
        // fixed is 0 and the normal is -y, while i runs along z and j along x.
        const int axis = s / 2;
        const int fixed = s % 2 == 0 ? n : 0;
        const int u = (axis + 1) % 3;
        const int w = (axis + 2) % 3;
        KRVec3f normal;
        normal[axis] = s % 2 == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                int quad[4];
                // k walks round the square as (0,0), (1,0), (1,1), (0,1), so corners 0 and 2 are
                // opposite and form the diagonal both triangles share.
                for (int k = 0; k < 4; ++k) {
                    int coords[3];
                    coords[axis] = fixed;
                    coords[u] = i + (k == 1 || k == 2 ? 1 : 0);
                    coords[w] = j + (k >= 2 ? 1 : 0);
                    quad[k] = latticeVertex(index, positions, coords, n, size);
                }
                addOutwardTriangle(corners, positions, quad[0], quad[1], quad[2], normal);
                addOutwardTriangle(corners, positions, quad[0], quad[2], quad[3], normal);
                // One entry for each of the two triangles just added keeps sides indexed by
                // triangle.
                sides.push_back(s);
                sides.push_back(s);
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(corners);
    if (side != nullptr) {
        *side = sides;
    }
    return mesh;
}

void setSidePolygroups(KRMesh& cube, const KRArray<int>& side) {
    // The swap needs an array it may modify, so a copy is handed over and side stays usable for
    // setSideHardEdges.
    KRArray<int> groups(side);
    cube.getMeshMapsForModif().swapPolygroups(groups, false);
}

void setSideHardEdges(KRMesh& cube, const KRArray<int>& side) {
    const KRMeshTopoCache& cache = *cube.getTopoCache(true);
    KRBoolArray hard(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        // The uses are corner indices, three per triangle, so corner 7 belongs to triangle 2. An
        // edge without exactly two uses has no pair of sides to compare and stays soft.
        if (uses.size() == 2 && side[uses[0] / 3] != side[uses[1] / 3]) {
            hard.setBit(e);
        }
    }
    cube.getMeshMapsForModif().swapHardEdges(hard, 5);
}

std::unique_ptr<KRMesh> makeNoisySphere(int rings, int segments, float amplitude) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, segments, 1.0f);
    KRArray<KRVec3f> positions = mesh->getVerticesArray();
    // The fixed start value gives the same sphere on each run, so thresholds in tests stay
    // meaningful.
    unsigned int state = 12345u;
    for (KRVec3f& p : positions) {
        state = state * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, which a float holds exactly, so r stays below 1. With
        // amplitude 0.1, r = 0.75 scales the vertex by 1.05.
        const float r = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        p *= 1.0f + amplitude * (2.0f * r - 1.0f);
    }
    mesh->swapVertices(positions);
    return mesh;
}

// Meaningful for meshes around the origin, and needs at least one triangle because the sum is
// divided by their count.
float meanRadialNormalDeviation(const KRMesh& mesh) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& corners = mesh.getCornerIndices();
    double sum = 0.0;
    const int count = mesh.getNumFaces();
    for (int t = 0; t < count; ++t) {
        const KRVec3f& a = p[corners[3 * t]];
        const KRVec3f& b = p[corners[3 * t + 1]];
        const KRVec3f& c = p[corners[3 * t + 2]];
        KRVec3f normal = (b - a).cross(c - a);
        KRVec3f radial = a + b + c;
        normal.normalize();
        radial.normalize();
        // Rounding can push the dot product of two unit vectors just past 1, where acos returns
        // NaN; the clamp prevents that.
        sum += std::acos(std::max(-1.0f, std::min(1.0f, normal.dot(radial))));
    }
    return static_cast<float>(sum / count);
}

float maxEdgeLength(const KRMesh& mesh) {
    float longest = 0.0f;
    for (const float length : mesh.getCentersCache(true)->getEdgeLengths()) {
        longest = std::max(longest, length);
    }
    return longest;
}

float meanEdgeLength(const KRMesh& mesh) {
    const KRArray<float>& lengths = mesh.getCentersCache(true)->getEdgeLengths();
    double sum = 0.0;
    for (const float length : lengths) {
        sum += length;
    }
    return static_cast<float>(sum / lengths.size());
}

int borderEdgeCount(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    // The border list is read only after this update, which fills it on the cache.
    cache.updateBorderAndNMFEdges();
    return static_cast<int>(cache.borderEdges.size());
}

int edgeOf(const KRMesh& mesh, int a, int b) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
}

// Returns a copy. Without a map it is empty rather than all false, so check its size before
// indexing by edge.
KRBoolArray hardEdgeFlags(const KRMesh& mesh) {
    const KRBoolArray* flags = mesh.getMeshMaps().getHardEdges_AsEdge(true);
    return flags != nullptr ? *flags : KRBoolArray();
}

}  // namespace KRRefMeshTestSupport
