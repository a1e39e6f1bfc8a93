/*
 * Computes and keeps the face, corner and smooth normals of a mesh. Getters fill mutable arrays on
 * first use, taking an empty array, or an index count that differs from the corner count, as the
 * sign to build; build() only sets the valid flag. Smooth normals come from a walk around each
 * vertex that cuts its corners into runs, sums one normal per run and leaves the sums to be
 * normalized at the end. Vertex moves empty the computed arrays, while kGivenNormals shields
 * installed smooth normals, so that flag must be settled before clearCache() runs.
 */
#include "framework3d/mesh/KRMeshNormalsCache.h"

#include "framework/core/KRParallelIndexCheck.h"
#include "framework/math/KRVec3d.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <cmath>
#include <new>
#include <utility>

KR_TYPED_DEFINE(KRMeshNormalsCache, KRMeshCacheBase);

namespace {

template <typename Adapter>
void computeFaceNormals(KRArray<KRVec3f>& out, const Adapter& faces, int faceCount,
                        const KRStaticArray<KRVec3f>& positions) {
    out.resize(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        const KRStaticArray<const int> vertices(faces.corners + faces.faceStart(f), faces.corners + faces.faceEnd(f));
        KRVec3d n;
        KRMeshGeomAlgo::calcFaceNormal_NotNormalized(n, positions, vertices);
        const float length = std::sqrt(static_cast<float>(n.squaredLength()));
        // A degenerate face keeps its unscaled, near-zero vector, which avoids a division by zero.
        if (length > 1e-24f) {
            n /= static_cast<double>(length);
        }
        out[f] = n.toVec3f();
    }
}

template <typename Adapter>
void computeCornerNormals(KRArray<KRVec3f>& out, const Adapter& faces, int faceCount,
                          const KRStaticArray<KRVec3f>& positions) {
    // Expects out to hold one entry per corner already. Faces with fewer than three corners are
    // skipped, so their entries keep what the caller put there.
    for (int f = 0; f < faceCount; ++f) {
        const int start = faces.faceStart(f);
        const int end = faces.faceEnd(f);
        if (end - start < 3) {
            continue;
        }
        for (int c = start; c < end; ++c) {
            // Neighbours wrap within the face: for corners 4 to 7, corner 7 has next 4 and corner
            // 4 has prev 7.
            const int next = c + 1 == end ? start : c + 1;
            const int prev = c == start ? end - 1 : c - 1;
            const KRVec3f& p = positions[faces.vertex(c)];
            KRVec3f n = (positions[faces.vertex(next)] - p).cross(positions[faces.vertex(prev)] - p);
            n.normalize();
            out[c] = n;
        }
    }
}

// The divisor turns a corner into the index of its value: 3 reads per-triangle normals, so corner
// 7 takes entry 2, and 1 reads per-corner normals.
KRVec3f sumOverBloc(int bloc, const KRArrayByBlocs<int>& blocs, const KRArray<KRVec3f>& values, int divisor) {
    KRVec3f sum;
    for (const int c : blocs.getBloc(bloc)) {
        sum += values[c / divisor];
    }
    sum.normalize();
    return sum;
}

// Corners whose normals differ by more than this (about 50 degrees) do not
// share a smooth normal.
constexpr float kSmoothDotThreshold = 0.6428073f;

// A null map and an index outside the map both read as not set, so callers need no test of their
// own.
bool bitIsSet(const KRBoolArray* bits, long long i) {
    return bits != nullptr && i >= 0 && i < bits->size() && bits->getBit(i);
}

// Triangle meshes: each corner tests with its triangle's unit normal and
// weighs by the triangle's area.
struct KRTriangleCornerVectors {
    const KRVec3f* normals;
    const float* areas;
    KRVec3f test(int c) const { return normals[c / 3]; }
    // The stored areas are doubled, but a common factor disappears when the summed normal is
    // normalized.
    KRVec3f weight(int c) const { return normals[c / 3] * areas[c / 3]; }
};

// Stored unit corner normals: every corner weighs the same.
struct KRUnitCornerVectors {
    const KRVec3f* normals;
    KRVec3f test(int c) const { return normals[c]; }
    KRVec3f weight(int c) const { return normals[c]; }
};

// Corner cross products: each corner weighs by the area its two edges span.
struct KRAreaCornerVectors {
    const KRVec3f* vectors;
    // The vectors keep their length for weight(), so the unit vector that the angle test needs is
    // made on each call.
    KRVec3f test(int c) const { return vectors[c].normalized(); }
    KRVec3f weight(int c) const { return vectors[c]; }
};

KRVec3f faceNormalOfCorner(const KRMesh& mesh, int face) {
    KRVec3f n;
    KRMeshGeomAlgo::calcFaceNormal_NotNormalized(n, mesh.getPositions(), mesh.getFaceVertices(face));
    return n;
}

// The corner cross products, with degenerate corners taking their face's
// normal and neighbouring corners that point opposite ways set to agree with
// the face.
template <typename Adapter>
void computeCornerAreaVectors(KRArray<KRVec3f>& n, const Adapter& faces, const KRMesh& mesh) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const int corners = mesh.getNumCorners();
    n.resize(corners);
    // All cross products are computed before any is corrected, because the second loop compares
    // each corner with the next one and needs both vectors.
    for (int c = 0; c < corners; ++c) {
        const KRVec3f& p = positions[faces.vertex(c)];
        n[c] = (positions[faces.vertex(faces.next(c))] - p).cross(positions[faces.vertex(faces.prev(c))] - p);
    }
    for (int c = 0; c < corners; ++c) {
        // A vector shorter than 1e-7 gives no reliable direction, so the face normal, itself not
        // normalized, takes its place.
        if (static_cast<double>(n[c].squaredLength()) < 1e-14) {
            n[c] = faceNormalOfCorner(mesh, faces.face(c));
            continue;
        }
        const int next = faces.next(c);
        if (n[c].dot(n[next]) >= 0.0f) {
            continue;
        }
        const KRVec3f face = faceNormalOfCorner(mesh, faces.face(c));
        // At a reflex corner of a concave face the cross product points against its neighbours.
        // The face normal decides which of the two is turned; if neither opposes it, both stay as
        // they are.
        if (n[c].dot(face) < 0.0f) {
            n[c] = -n[c];
        } else if (n[next].dot(face) < 0.0f) {
            n[next] = -n[next];
        }
    }
}

// Splits the corners of each vertex, in turning order, into runs that share
// one normal (the sum of their weight vectors).
template <typename Vectors>
class KRSmoothNormalsWalk {
public:
    KRSmoothNormalsWalk(const KRMesh& mesh, const Vectors& vectors, KRArray<int>& indices, KRArray<KRVec3f>& normals)
        : m_mesh(mesh), m_vectors(vectors), m_indices(indices), m_normals(normals) {
        const KRMeshMaps& maps = mesh.getMeshMaps();
        m_edgeUseHard = maps.getHardEdges_AsEdgeUse(false);
        // A per-edge map is read only where the per-edge-use one is missing,
        // and not on triangle meshes.
        if (m_edgeUseHard == nullptr && mesh.getMeshType() != kKRTriMeshType) {
            m_edgeHard = maps.getHardEdges_AsEdge(false);
        }
        m_corners.reserve(10);
        m_edges.reserve(10);
    }

    void run() {
        const int vertices = m_mesh.getNumVertices();
        for (int v = 0; v < vertices; ++v) {
            // Neighbouring entries of m_corners are neighbours around the vertex, which is what
            // lets splitFan() compare only consecutive corners. Both arrays are reused from vertex
            // to vertex.
            KRMeshTopoAlgoBase::getCornersAndEdgesTurningAroundVertex(m_corners, m_edges, m_mesh, v, true, -1);
            if (!m_corners.empty()) {
                splitFan();
            }
            // Must follow the split, since it fills only the corners that still hold a negative
            // index.
            fixMinusOneNormalIndicesAroundVertex(m_indices, m_normals, m_mesh, v);
        }
    }

private:
    // The per-edge-use map is indexed by corner, the per-edge map by the edge found at edgeSlot. A
    // slot past the collected edges counts as not hard. With neither map, only the angle test
    // splits a fan.
    bool isHard(int corner, long long edgeSlot) const {
        if (m_edgeUseHard != nullptr) {
            return bitIsSet(m_edgeUseHard, corner);
        }
        return edgeSlot < m_edges.size() && bitIsSet(m_edgeHard, m_edges[edgeSlot]);
    }

    // The index is the array size before the push, so it names the normal just added. Later
    // corners of the run add their weight to m_normals.back().
    void startRun(int corner) {
        m_indices[corner] = static_cast<int>(m_normals.size());
        m_normals.push_back(m_vectors.weight(corner));
    }

    // Each corner is compared with the one before it, not with the start of its run, so a gentle
    // curve stays whole: five faces turning 30 degrees each give dots near 0.87, above the
    // threshold, and share one normal although the end faces are 120 degrees apart. A hard edge
    // cuts whatever the angle.
    void splitFan() {
        const long long n = m_corners.size();
        startRun(m_corners[0]);
        for (long long k = 1; k < n; ++k) {
            const int cur = m_corners[k];
            const int prev = m_corners[k - 1];
            if (isHard(cur, k) || m_vectors.test(cur).dot(m_vectors.test(prev)) < kSmoothDotThreshold) {
                startRun(cur);
                continue;
            }
            m_normals.back() += m_vectors.weight(cur);
            m_indices[cur] = m_indices[prev];
        }
        joinLastRunToFirst();
    }

    // Open fans too: the runs at the two border ends join under the same
    // conditions as those of a closed fan.
    void joinLastRunToFirst() {
        const long long n = m_corners.size();
        const int first = m_corners[0];
        const int last = m_corners[n - 1];
        // Equal indices mean the fan is a single run with nothing to join. Otherwise the starting
        // corner may lie in the middle of a smooth side that the walk has cut in two.
        if (m_indices[last] == m_indices[first] || isHard(first, n) ||
            m_vectors.test(last).dot(m_vectors.test(first)) < kSmoothDotThreshold) {
            return;
        }
        // The runs of this vertex were pushed last, so the last run owns the last normal and
        // removing it shifts no other index. With corner indices 5, 5, 6, 7, 7, normal 7 is added
        // to normal 5 and popped, and the indices become 5, 5, 6, 5, 5.
        const int removed = static_cast<int>(m_normals.size()) - 1;
        m_normals[m_indices[first]] += m_normals.back();
        m_normals.pop_back();
        for (long long k = n - 1; k >= 0 && m_indices[m_corners[k]] == removed; --k) {
            m_indices[m_corners[k]] = m_indices[first];
        }
    }

    const KRMesh& m_mesh;
    const Vectors& m_vectors;
    KRArray<int>& m_indices;
    KRArray<KRVec3f>& m_normals;
    const KRBoolArray* m_edgeUseHard = nullptr;
    const KRBoolArray* m_edgeHard = nullptr;
    KRArray<int> m_corners;
    KRArray<int> m_edges;
};

template <typename Vectors>
void walkSmoothNormals(const KRMesh& mesh, const Vectors& vectors, KRArray<int>& indices, KRArray<KRVec3f>& normals) {
    // The walk keeps references to its arguments but is a temporary that ends with this statement,
    // so a vectors object built in the caller's argument list lives long enough.
    KRSmoothNormalsWalk<Vectors>(mesh, vectors, indices, normals).run();
}

bool indicesNameTheNormals(const KRArray<int>& indices, long long normalCount) {
    return !KRParallelIndexCheck::hasIndexOutOfRange(indices.data(), indices.size(), normalCount, false);
}

}  // namespace

// A copy has no owner: the clone may outlive the original's mesh.
KRMeshNormalsCache::KRMeshNormalsCache(const KRMeshNormalsCache& other) : KRTyped(other), KRMeshCacheBase(other) {
    mesh = nullptr;
    copy(other);
}

KRMeshNormalsCache::~KRMeshNormalsCache() { releaseMemory(); }

// ---- Cache contract ----

void KRMeshNormalsCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshNormalsCache::resetTimes() const {
    faceNormalsBuildTime = 0.0f;
    cornerNormalsBuildTime = 0.0f;
    normalsBuildTime = 0.0f;
}

void KRMeshNormalsCache::clearCache() {
    cornerNormals.clear();
    if ((cacheDataFlags & kGivenNormals) == 0) {
        normalIndices.clear();
        normals.clear();
    }
    KRArray<KRVec3f>().swap(faceNormals);
    flags &= ~kValidFlag;
    resetTimes();
}

void KRMeshNormalsCache::releaseMemory() {
    // The installed arrays survive this call while their flag is set; the swaps below then empty
    // them as well and give back the storage.
    clearCache();
    cacheDataFlags = 0;
    KRArray<KRVec3f>().swap(cornerNormals);
    KRArray<int>().swap(normalIndices);
    KRArray<KRVec3f>().swap(normals);
    KRArray<KRVec3f>().swap(faceNormals);
}

long long KRMeshNormalsCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshNormalsCache)) + getDynMemoryUsed();
}

long long KRMeshNormalsCache::getDynMemoryUsed() const {
    const long long vec = static_cast<long long>(sizeof(KRVec3f));
    // Capacity is counted rather than size, so storage still held by emptied arrays is included.
    return (faceNormals.capacity() + cornerNormals.capacity() + normals.capacity()) * vec +
           normalIndices.capacity() * static_cast<long long>(sizeof(int));
}

void KRMeshNormalsCache::onAfterPointsValueModif(KRSetVerticesData&) { clearCache(); }

void KRMeshNormalsCache::onApplyMeshTopoModif(KRMeshTopoModifData& edit) {
    // Without installed normals everything can be computed again from the mesh, so the edit needs
    // no remapping.
    if (cacheDataFlags != kGivenNormals) {
        clearCache();
        return;
    }
    if (edit.facesRemap.isUnchanged() && edit.cornersRemap.isUnchanged()) {
        return;
    }
    if (!remapGivenNormals(edit)) {
        // With the flag dropped, the clearCache() below discards the installed arrays. After a
        // successful remap the flag stands and they are kept.
        cacheDataFlags = 0;
    }
    clearCache();
}

// Each remaining corner keeps the normal its old corner had.
bool KRMeshNormalsCache::remapGivenNormals(KRMeshTopoModifData& edit) {
    edit.buildToOldCornersIfPossible();
    const KRArray<int>* toOld = edit.cornersRemap.toOld;
    if (toOld == nullptr || normalIndices.empty()) {
        return false;
    }
    // Built aside and swapped in at the end, so a refused edit leaves the indices untouched. If
    // the first of two triangles goes, toOld is 3, 4, 5 and entries 3 to 5 are taken over. The
    // normals array is not compacted, so values used only by removed corners remain in it.
    KRArray<int> remapped;
    remapped.reserve(toOld->size());
    for (const int old : *toOld) {
        // A corner without a valid old corner has no installed normal to inherit, so the whole
        // remap is refused.
        if (old < 0 || old >= normalIndices.size()) {
            return false;
        }
        remapped.push_back(normalIndices[old]);
    }
    normalIndices.swap(remapped);
    return true;
}

void KRMeshNormalsCache::copy(const KRMeshNormalsCache& other) {
    if (&other == this) {
        return;
    }
    try {
        // All four copies exist before the first swap, so a failed allocation cannot leave arrays
        // of two caches mixed.
        KRArray<KRVec3f> faces(other.faceNormals);
        KRArray<KRVec3f> corners(other.cornerNormals);
        KRArray<int> indices(other.normalIndices);
        KRArray<KRVec3f> smooth(other.normals);
        faceNormals.swap(faces);
        cornerNormals.swap(corners);
        normalIndices.swap(indices);
        normals.swap(smooth);
    } catch (const std::bad_alloc&) {
        clearCache();
        throw;
    }
    copyCacheState(other);
    cacheDataFlags = other.cacheDataFlags;
    faceNormalsBuildTime = other.faceNormalsBuildTime;
    cornerNormalsBuildTime = other.cornerNormalsBuildTime;
    normalsBuildTime = other.normalsBuildTime;
}

void KRMeshNormalsCache::swap(KRMeshNormalsCache& other) {
    swapCacheState(other);
    faceNormals.swap(other.faceNormals);
    cornerNormals.swap(other.cornerNormals);
    normalIndices.swap(other.normalIndices);
    normals.swap(other.normals);
    std::swap(cacheDataFlags, other.cacheDataFlags);
    std::swap(faceNormalsBuildTime, other.faceNormalsBuildTime);
    std::swap(cornerNormalsBuildTime, other.cornerNormalsBuildTime);
    std::swap(normalsBuildTime, other.normalsBuildTime);
}

// ---- Face and corner normals ----

const KRArray<KRVec3f>& KRMeshNormalsCache::getFaceNormals() const {
    // The reference returned here belongs to the triangles cache, not to this one. The refresh
    // comes first because pending vertex moves may have left the normals stale.
    if (mesh != nullptr && mesh->getMeshType() == kKRTriMeshType) {
        const KRMeshTrianglesCache* triangles = mesh->getTrianglesCache(true);
        triangles->makeNormalsCurrent();
        return triangles->triangleNormals;
    }
    if (faceNormals.empty()) {
        buildFaceNormals();
    }
    return faceNormals;
}

namespace {

// Runs fill(adapter, face count, positions) on an n-gon or quad owner; the
// faces are walked by their corner ranges, so no corner-to-face array is read.
template <typename Fill>
void fillPerFace(const KRMesh* mesh, Fill&& fill) {
    // Leaves the output untouched, so getCornerNormals() returns an empty array on a triangle
    // mesh.
    if (mesh == nullptr || mesh->getMeshType() == kKRTriMeshType) {
        return;
    }
    const KRArray<int> noCornerToFace;
    krVisitTopoAdapter(*mesh, noCornerToFace,
                       [&](const auto& adapter) { fill(adapter, mesh->getNumFaces(), mesh->getPositions()); });
}

}  // namespace

void KRMeshNormalsCache::buildFaceNormals() const {
    KRCacheBuildTimer timer(faceNormalsBuildTime);
    fillPerFace(mesh, [this](const auto& adapter, int faces, const KRStaticArray<KRVec3f>& positions) {
        computeFaceNormals(faceNormals, adapter, faces, positions);
    });
}

const KRArray<KRVec3f>& KRMeshNormalsCache::getCornerNormals() const {
    if (cornerNormals.empty()) {
        buildCornerNormals();
    }
    return cornerNormals;
}

void KRMeshNormalsCache::buildCornerNormals() const {
    KRCacheBuildTimer timer(cornerNormalsBuildTime);
    fillPerFace(mesh, [this](const auto& adapter, int faces, const KRStaticArray<KRVec3f>& positions) {
        // Emptied before resizing because faces with fewer than three corners are skipped and
        // would otherwise keep values from an earlier build.
        cornerNormals.clear();
        cornerNormals.resize(mesh->getNumCorners());
        computeCornerNormals(cornerNormals, adapter, faces, positions);
    });
}

// ---- Smooth normals ----

const KRArray<KRVec3f>& KRMeshNormalsCache::getNormals() const {
    // The index count decides whether to build, and the build fills both arrays, so this call has
    // to come before normals is returned.
    getNormalIndices();
    return normals;
}

const KRArray<int>& KRMeshNormalsCache::getNormalIndices() const {
    // The mismatch covers both emptied indices and a changed corner count. Without an owner,
    // whatever is stored is returned as it is.
    if (mesh != nullptr && normalIndices.size() != mesh->getNumCorners()) {
        buildSmoothNormals();
    }
    return normalIndices;
}

bool KRMeshNormalsCache::swapIndexedNormalsAsData(KRArray<int>& indices, KRArray<KRVec3f>& given) {
    // Without an owner there is no corner count to compare with, and only the index range is
    // checked.
    if (mesh != nullptr && indices.size() != mesh->getNumCorners()) {
        return false;
    }
    if (!indicesNameTheNormals(indices, given.size())) {
        return false;
    }
    cacheDataFlags |= kGivenNormals;
    normalIndices.swap(indices);
    normals.swap(given);
    badNormalIndicesFlags = 1;
    return true;
}

void KRMeshNormalsCache::invalidateSmoothNormals() {
    // Dropping the flag also ends the protection in clearCache(). The emptied index array then no
    // longer matches the corner count, which is what makes the getters rebuild.
    cacheDataFlags = 0;
    KRArray<KRVec3f>().swap(normals);
    KRArray<int>().swap(normalIndices);
}

void KRMeshNormalsCache::updateBadNormalIndicesFlags(bool force) const {
    if (!force && badNormalIndicesFlags != 0) {
        return;
    }
    badNormalIndicesFlags = 1;
    for (const int i : normalIndices) {
        if (i < 0) {
            badNormalIndicesFlags = 2;
            return;
        }
    }
}

// ---- Averages ----

KRVec3f KRMeshNormalsCache::getAverageVtxNormal_TriMesh(int vertex, const KRArrayByBlocs<int>& vertexToCorners,
                                                        const KRArray<KRVec3f>& triangleNormals) {
    return sumOverBloc(vertex, vertexToCorners, triangleNormals, 3);
}

KRVec3f KRMeshNormalsCache::getAverageEdgNormal_TriMesh(int edge, const KRArrayByBlocs<int>& edgeToCorners,
                                                        const KRArray<KRVec3f>& triangleNormals) {
    return sumOverBloc(edge, edgeToCorners, triangleNormals, 3);
}

KRVec3f KRMeshNormalsCache::getAverageVtxNormal_FromCornerNormals(int vertex,
                                                                  const KRArrayByBlocs<int>& vertexToCorners,
                                                                  const KRArray<KRVec3f>& cornerNormals) {
    return sumOverBloc(vertex, vertexToCorners, cornerNormals, 1);
}

void fixMinusOneNormalIndicesAroundVertex(KRArray<int>& normalIndices, KRArray<KRVec3f>& normals, const KRMesh& mesh,
                                          int vertex) {
    const KRArrayByBlocs<int>& v2c = mesh.getTopoCache(true)->v2c;
    if (vertex < 0 || vertex >= v2c.getNumBlocs()) {
        return;
    }
    // The extra normal is added only once a corner needs it. With indices 4, -1, -1 around the
    // vertex and 9 normals stored, one normal is pushed and both open corners get index 9.
    int shared = -1;
    for (const int c : v2c.getBloc(vertex)) {
        if (normalIndices[c] >= 0) {
            continue;
        }
        if (shared < 0) {
            shared = static_cast<int>(normals.size());
            normals.push_back(KRVec3f(1, 0, 0));
        }
        normalIndices[c] = shared;
    }
}

void KRMeshNormalsCache::buildSmoothNormals() const {
    KRCacheBuildTimer timer(normalsBuildTime);
    if (mesh == nullptr) {
        return;
    }
    try {
        const int corners = mesh->getNumCorners();
        normalIndices.clear();
        // The value -1 marks corners that the fan walk has not reached;
        // fixMinusOneNormalIndicesAroundVertex() looks for it.
        normalIndices.resize(corners, -1);
        normals.clear();
        // Half the corner count is only a starting size; shrink_to_fit() trims the surplus after
        // the walk.
        normals.reserve(corners / 2);
        const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
        if (mesh->getMeshType() == kKRTriMeshType) {
            const KRMeshTrianglesCache* triangles = mesh->getTrianglesCache(true);
            // Refreshed before the data() pointers are taken, so that they point at current
            // normals and areas.
            triangles->makeNormalsCurrent();
            walkSmoothNormals(
                *mesh, KRTriangleCornerVectors{triangles->triangleNormals.data(), triangles->triangleAreas.data()},
                normalIndices, normals);
        } else if (!cornerNormals.empty()) {
            // Corner normals that are already built are reused with equal weights, so runs here
            // average directions without the area weighting of the other two branches.
            walkSmoothNormals(*mesh, KRUnitCornerVectors{cornerNormals.data()}, normalIndices, normals);
        } else {
            KRArray<KRVec3f> vectors;
            // computeCornerAreaVectors() asks the adapter for the face of a corner, so it gets the
            // real corner-to-face array, unlike in fillPerFace().
            krVisitTopoAdapter(*mesh, topo.c2f,
                               [&](const auto& adapter) { computeCornerAreaVectors(vectors, adapter, *mesh); });
            walkSmoothNormals(*mesh, KRAreaCornerVectors{vectors.data()}, normalIndices, normals);
        }
        // Runs hold raw sums up to this point. Joining two runs adds their sums, and normalizing
        // earlier would lose the weights.
        for (KRVec3f& n : normals) {
            n.normalize();
        }
        normals.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // A half-filled index array already has the full size and would pass the test in
        // getNormalIndices(), so both arrays are emptied before the failure propagates.
        normalIndices.clear();
        normals.clear();
        throw;
    }
}
