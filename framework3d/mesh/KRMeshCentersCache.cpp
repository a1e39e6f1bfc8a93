/*
 * Computes and keeps measures of a mesh per face, edge, corner and vertex: centers, lengths,
 * angles, cotangents and angle defects. Each array is filled by its getter through serveArray(),
 * which compares the array's length with the mesh's item count to choose between a full build, a
 * refresh and a plain read. When only some vertices move, onAfterPointsValueModif() attaches a
 * pending record to the complete arrays, and the next getter call consumes it. Array and record
 * therefore belong together, and copy() and swap() carry both. Edge measures take their edge list
 * from the topology cache, and edge angles also need the face normals.
 */
#include "framework3d/mesh/KRMeshCentersCache.h"

#include "framework/math/KRVec3d.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <cmath>
#include <new>
#include <utility>

KR_TYPED_DEFINE(KRMeshCentersCache, KRMeshCacheBase);

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kPiF = 3.1415927f;
// Close to the cotangent of 0.00001 radians, the threshold used in cotangent(), so the result has
// no large jump where the constant takes over.
constexpr float kCotanOfVanishingAngle = 100000.0f;

// Runs fn(adapter, face, first corner, end corner) for every face, walking
// faces by their corner ranges (no corner-to-face array is read).
template <typename Fn>
void forEachFace(const KRMesh& mesh, Fn&& fn) {
    const int faces = mesh.getNumFaces();
    const KRArray<int> noCornerToFace;
    krVisitTopoAdapter(mesh, noCornerToFace, [&](const auto& adapter) {
        for (int f = 0; f < faces; ++f) {
            fn(adapter, f, adapter.faceStart(f), adapter.faceEnd(f));
        }
    });
}

// The same for the faces set in the bits.
template <typename Fn>
void forEachListedFace(const KRMesh& mesh, const KRBoolArray& listed, Fn&& fn) {
    const int faces = mesh.getNumFaces();
    const KRArray<int> noCornerToFace;
    krVisitTopoAdapter(mesh, noCornerToFace, [&](const auto& adapter) {
        // Starting at -1 lets the first goToNextSet() reach bit 0, and a negative f ends the walk.
        // With bits 2 and 5 set and five faces, face 2 is visited and the walk stops at 5, so bits
        // beyond the face count are ignored.
        for (int f = -1; listed.goToNextSet(f), f >= 0 && f < faces;) {
            fn(adapter, f, adapter.faceStart(f), adapter.faceEnd(f));
        }
    });
}

template <typename Fn>
void forEachListedItem(const KRBoolArray& listed, long long count, Fn&& fn) {
    for (int i = -1; listed.goToNextSet(i), i >= 0 && i < count;) {
        fn(i);
    }
}

// Averages the corner positions, summing in double to limit rounding. A square with corners
// (0,0,0), (2,0,0), (2,2,0) and (0,2,0) sums to (4,4,0) and gives (1,1,0). The factor 0.25 is
// exact in binary, so the quad branch agrees with a division by 4. A face without corners gets a
// default vector instead of a division by zero.
template <typename Adapter>
KRVec3f faceCenter(const Adapter& faces, const KRStaticArray<KRVec3f>& positions, int start, int end) {
    KRVec3d sum;
    for (int c = start; c < end; ++c) {
        sum += KRVec3d(positions[faces.vertex(c)]);
    }
    const int k = end - start;
    if (k == 4) {
        return (sum * 0.25).toVec3f();
    }
    if (k == 3) {
        return (sum / 3.0).toVec3f();
    }
    return k > 0 ? (sum / static_cast<double>(k)).toVec3f() : KRVec3f();
}

// The edge list holds two vertex indices per edge, so edge 3 reads entries 6 and 7. Both indices
// must be valid positions, as they are not checked here.
KRVec3f edgeCenter(const KRStaticArray<KRVec3f>& positions, const KRArray<int>& edges, int e) {
    return ((KRVec3d(positions[edges[2 * e]]) + KRVec3d(positions[edges[2 * e + 1]])) * 0.5).toVec3f();
}

float edgeLength(const KRStaticArray<KRVec3f>& positions, const KRArray<int>& edges, int e) {
    const KRVec3f& a = positions[edges[2 * e]];
    const KRVec3f& b = positions[edges[2 * e + 1]];
    // Widened before the subtraction, so the difference of two close coordinates and its square
    // are not rounded to float; only the final length is. Differences of 3, 4 and 0 give 5.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(std::sqrt(dz * dz + (dx * dx + dy * dy)));
}

// out[e] = measure(edge list, e) for every edge of the topology cache.
template <typename T, typename Measure>
void fillPerEdge(KRArray<T>& out, const KRMesh* mesh, Measure&& measure) {
    // Emptied before the owner test, so that without a mesh the caller gets an empty array and not
    // old values.
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    out.resize(topo.numEdges);
    for (int e = 0; e < topo.numEdges; ++e) {
        out[e] = measure(topo.edges, e);
    }
}

// The dot product of two unit vectors can round to slightly more than 1, for which std::acos would
// return NaN. Such a value, say 1.0000001, gives 0 here, and its negative counterpart gives pi. A
// NaN input fails both tests and stays NaN.
float clampedAcosF(float cosine) {
    if (cosine <= -1.0f) {
        return kPiF;
    }
    if (cosine >= 1.0f) {
        return 0.0f;
    }
    return std::acos(cosine);
}

// The angle between the normals of the two faces of an edge; 0 unless the
// edge has exactly two corners.
template <typename Adapter>
float dihedralAngle(const Adapter& faces, const KRArrayByBlocs<int>& e2c, const KRArray<KRVec3f>& normals, int e) {
    // An edge with one corner has no second face, and one with three or more has no single pair of
    // normals, so both report 0, the same value as two coplanar faces with equal normals. Two
    // faces of a cube that meet at an edge have a dot product of 0 and give pi / 2.
    if (e2c.getBlocSize(e) != 2) {
        return 0.0f;
    }
    const long long at = e2c.getBlocStart(e);
    // The bloc lists corners, not faces, so each goes through faces.face() first. The normals must
    // have unit length for their dot product to be a cosine.
    return clampedAcosF(normals[faces.face(e2c.items[at])].dot(normals[faces.face(e2c.items[at + 1])]));
}

// The angle at corner c of the face [start, end).
template <typename Adapter>
double cornerAngle(const Adapter& faces, const KRStaticArray<KRVec3f>& positions, int c, int start, int end) {
    // The neighbours wrap around inside the face. For the range 8 to 12, corner 11 has 8 as its
    // next and 10 as its previous corner, while corner 8 has 11 as its previous one.
    const int next = c + 1 == end ? start : c + 1;
    const int prev = c == start ? end - 1 : c - 1;
    const KRVec3f& p = positions[faces.vertex(c)];
    return KRMeshGeomAlgo::cornerAngleFromEdges(positions[faces.vertex(next)] - p, positions[faces.vertex(prev)] - p);
}

// The three angles of a triangle: two arc cosines, the third the rest of pi.
template <typename Adapter>
void triangleAngles(KRArray<float>& out, const Adapter& faces, const KRStaticArray<KRVec3f>& positions, int start) {
    const KRVec3f& p0 = positions[faces.vertex(start)];
    const KRVec3f& p1 = positions[faces.vertex(start + 1)];
    const KRVec3f& p2 = positions[faces.vertex(start + 2)];
    const double a0 = KRMeshGeomAlgo::cornerAngleFromEdges(p2 - p0, p1 - p0);
    // Both edges point towards p1 here, where the line above uses edges that leave p0. Reversing
    // both vectors leaves the angle between them unchanged.
    const double a1 = KRMeshGeomAlgo::cornerAngleFromEdges(p1 - p0, p1 - p2);
    out[start] = static_cast<float>(a0);
    out[start + 1] = static_cast<float>(a1);
    // Taking the remainder saves an arc cosine and makes the three angles add up to pi before
    // rounding to float. With a right angle at p0 and pi / 4 at p1, p2 gets pi / 4.
    out[start + 2] = static_cast<float>(kPi - a0 - a1);
}

// Writes at the mesh's own corner indices, so out must already be sized to the corner count. The
// tri flag promises exactly three corners from start; end is not read in that case.
template <typename Adapter>
void faceCornerAngles(KRArray<float>& out, const Adapter& faces, const KRStaticArray<KRVec3f>& positions, bool tri,
                      int start, int end) {
    if (tri) {
        triangleAngles(out, faces, positions, start);
        return;
    }
    for (int c = start; c < end; ++c) {
        out[c] = static_cast<float>(cornerAngle(faces, positions, c, start, end));
    }
}

// Takes the cosine of the angle, not the angle itself. A cosine of 0.5 means 60 degrees and gives
// about 0.577. Tiny angles return the constant because the sine in the divisor approaches zero.
float cotangent(float cosine) {
    const float angle = clampedAcosF(cosine);
    return angle < 0.00001f ? kCotanOfVanishingAngle : std::cos(angle) / std::sin(angle);
}

// Serves one array: built in full when its length is not its item count,
// refreshed from its pending record otherwise; the record is let go either
// way. Out of memory: the array is emptied (rebuilt at the next request) and
// the failure propagates.
template <typename T, typename Count, typename Full, typename Refresh>
const KRArray<T>& serveArray(const KRMesh* mesh, KRArray<T>& array,
                             KRCountedPtr<KRLocalPointModifInvalidFlags>& pending, float& time, Count&& count,
                             Full&& full, Refresh&& refresh) {
    if (mesh == nullptr) {
        return array;
    }
    try {
        // The length is tested before the record, so an array that was emptied is built in full
        // even if an old record is still attached. count() may itself build the topology cache,
        // which is why it sits inside the try block.
        if (array.size() != count()) {
            // The timer is created only in the two branches that compute, so a plain read leaves
            // the recorded time as it was.
            KRCacheBuildTimer timer(time);
            full(array);
        } else if (pending) {
            KRCacheBuildTimer timer(time);
            refresh(*pending);
        } else {
            return array;
        }
    } catch (const std::bad_alloc&) {
        // An exception can leave a half-written array of the right length, which the length test
        // would take for complete. Emptying it removes that ambiguity.
        array.clear();
        pending = nullptr;
        throw;
    }
    // Dropped only after the work has succeeded; this releases one reference, and other holders of
    // the same record keep theirs.
    pending = nullptr;
    return array;
}

// The record derives its face set on demand, so the outdated mark must be checked before the bits
// are read. The two functions below follow the same pattern for edges.
const KRBoolArray& currentFaces(KRLocalPointModifInvalidFlags& record, const KRMesh& mesh) {
    if (record.facesOutdated) {
        record.updateFaces(mesh);
    }
    return record.invalidFaces.getBoolArray();
}

// Edges picked by their own end vertices, for measures that depend on those two positions alone,
// such as centers and lengths.
const KRBoolArray& currentEdgesFromVertices(KRLocalPointModifInvalidFlags& record, const KRMesh& mesh) {
    if (record.edgesFromVtxOutdated) {
        record.updateEdgesFromVtx(mesh);
    }
    return record.invalidEdgesFromVtx.getBoolArray();
}

// Edges picked through the affected faces, for measures that depend on face normals. If vertex 2
// of triangle 0, 1, 2 moves, edge 0-1 keeps its length, but the normal beside it can turn and
// change its angle.
const KRBoolArray& currentEdgesFromFaces(KRLocalPointModifInvalidFlags& record, const KRMesh& mesh) {
    if (record.edgesFromFacOutdated) {
        record.updateEdgesFromFac(mesh);
    }
    return record.invalidEdgesFromFac.getBoolArray();
}

}  // namespace

KRMeshCentersCache::KRMeshCentersCache(const KRMeshCentersCache& other) : KRTyped(other), KRMeshCacheBase(other) {
    // The base copy has taken over the other cache's owner. It is reset here because the new cache
    // belongs to no mesh until one claims it.
    mesh = nullptr;
    copy(other);
}

KRMeshCentersCache::~KRMeshCentersCache() = default;

// ---- Cache contract ----

void KRMeshCentersCache::build() {
    // No array is computed here. The valid flag only opens the cache, and each getter fills its
    // own array when asked.
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshCentersCache::releasePendingRecords() {
    faceCentersPending = nullptr;
    edgeCentersPending = nullptr;
    edgeLengthsPending = nullptr;
    edgeAnglesPending = nullptr;
    cornerAnglesPending = nullptr;
    vertexAngleDefectsPending = nullptr;
    cornersCotanPending = nullptr;
}

// Emptying the arrays is what invalidates them, since their validity is read from their lengths.
// The records go too, because they describe changes to values that no longer exist.
void KRMeshCentersCache::clearCache() {
    faceCenters.clear();
    edgeCenters.clear();
    edgeLengths.clear();
    edgeAngles.clear();
    cornerAngles.clear();
    vertexAngleDefects.clear();
    cornersCotan.clear();
    releasePendingRecords();
    flags &= ~kValidFlag;
}

void KRMeshCentersCache::releaseMemory() {
    // Swapping with an empty temporary hands the storage to that temporary, which gives it up at
    // the end of the statement, whereas clear() alone may keep the capacity.
    KRArray<KRVec3f>().swap(faceCenters);
    KRArray<KRVec3f>().swap(edgeCenters);
    KRArray<float>().swap(edgeLengths);
    KRArray<float>().swap(edgeAngles);
    KRArray<float>().swap(cornerAngles);
    KRArray<float>().swap(vertexAngleDefects);
    KRArray<float>().swap(cornersCotan);
}

long long KRMeshCentersCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshCentersCache)) + getDynMemoryUsed();
}

long long KRMeshCentersCache::getDynMemoryUsed() const {
    // Counts capacity and not size, so storage that an emptied array still holds is included.
    const long long vectors = faceCenters.capacity() + edgeCenters.capacity();
    const long long floats = edgeLengths.capacity() + edgeAngles.capacity() + cornerAngles.capacity() +
                             vertexAngleDefects.capacity() + cornersCotan.capacity();
    return vectors * static_cast<long long>(sizeof(KRVec3f)) + floats * static_cast<long long>(sizeof(float));
}

void KRMeshCentersCache::onAfterPointsValueModif(KRSetVerticesData& move) {
    // Without a list of moved vertices there is nothing to refresh locally, so everything is
    // dropped.
    if (!move.someVerticesOnly || mesh == nullptr) {
        clearCache();
        return;
    }
    const long long faces = mesh->getNumFaces();
    const long long corners = mesh->getNumCorners();
    const long long edges = getNumEdges();
    // Only a complete array gets a record, since any other will be built in full at its next
    // request anyway. On a mesh with 12 edges, edgeLengths holding 12 values is followed while an
    // empty edgeCenters is skipped. The parameter is generic because the arrays hold vectors or
    // floats.
    const auto follow = [&](const auto& array, KRCountedPtr<KRLocalPointModifInvalidFlags>& pending, long long n) {
        if (array.size() == n) {
            move.updateLocalPointModifInvalidFlagsPtr(mesh, &pending);
        }
    };
    follow(faceCenters, faceCentersPending, faces);
    follow(edgeCenters, edgeCentersPending, edges);
    follow(edgeLengths, edgeLengthsPending, edges);
    follow(edgeAngles, edgeAnglesPending, edges);
    follow(cornerAngles, cornerAnglesPending, corners);
    follow(vertexAngleDefects, vertexAngleDefectsPending, mesh->getNumVertices());
    follow(cornersCotan, cornersCotanPending, corners);
}

void KRMeshCentersCache::copy(const KRMeshCentersCache& other) {
    if (&other == this) {
        return;
    }
    try {
        // All copies are made before the first swap, so a failed allocation cannot leave some
        // arrays from this cache beside others from the source. The handler then empties the
        // cache, and the getters rebuild on request.
        KRArray<KRVec3f> copiedFaceCenters(other.faceCenters);
        KRArray<KRVec3f> copiedEdgeCenters(other.edgeCenters);
        KRArray<float> copiedEdgeLengths(other.edgeLengths);
        KRArray<float> copiedEdgeAngles(other.edgeAngles);
        KRArray<float> copiedCornerAngles(other.cornerAngles);
        KRArray<float> copiedDefects(other.vertexAngleDefects);
        KRArray<float> copiedCotan(other.cornersCotan);
        faceCenters.swap(copiedFaceCenters);
        edgeCenters.swap(copiedEdgeCenters);
        edgeLengths.swap(copiedEdgeLengths);
        edgeAngles.swap(copiedEdgeAngles);
        cornerAngles.swap(copiedCornerAngles);
        vertexAngleDefects.swap(copiedDefects);
        cornersCotan.swap(copiedCotan);
    } catch (const std::bad_alloc&) {
        clearCache();
        throw;
    }
    copyCacheState(other);
    // A copied array can contain values that are still out of date, so it needs the record that
    // lists them. The pointers are counted, so both caches refer to the same record until each
    // lets go of it. The owner is not assigned here.
    faceCentersPending = other.faceCentersPending;
    edgeCentersPending = other.edgeCentersPending;
    edgeLengthsPending = other.edgeLengthsPending;
    edgeAnglesPending = other.edgeAnglesPending;
    cornerAnglesPending = other.cornerAnglesPending;
    vertexAngleDefectsPending = other.vertexAngleDefectsPending;
    cornersCotanPending = other.cornersCotanPending;
    faceCentersBuildTime = other.faceCentersBuildTime;
    edgeCentersBuildTime = other.edgeCentersBuildTime;
    edgeLengthsBuildTime = other.edgeLengthsBuildTime;
    edgeAnglesBuildTime = other.edgeAnglesBuildTime;
    cornerAnglesBuildTime = other.cornerAnglesBuildTime;
    cornersCotanBuildTime = other.cornersCotanBuildTime;
    vertexAngleDefectsBuildTime = other.vertexAngleDefectsBuildTime;
}

// Exchanges contents without copying elements. Each record has to travel with its array, otherwise
// a getter would refresh the wrong entries and leave outdated ones in place.
void KRMeshCentersCache::swap(KRMeshCentersCache& other) {
    swapCacheState(other);
    faceCenters.swap(other.faceCenters);
    edgeCenters.swap(other.edgeCenters);
    faceCentersPending.swap(other.faceCentersPending);
    edgeCentersPending.swap(other.edgeCentersPending);
    edgeLengths.swap(other.edgeLengths);
    edgeLengthsPending.swap(other.edgeLengthsPending);
    edgeAngles.swap(other.edgeAngles);
    edgeAnglesPending.swap(other.edgeAnglesPending);
    cornerAngles.swap(other.cornerAngles);
    cornerAnglesPending.swap(other.cornerAnglesPending);
    vertexAngleDefects.swap(other.vertexAngleDefects);
    vertexAngleDefectsPending.swap(other.vertexAngleDefectsPending);
    cornersCotan.swap(other.cornersCotan);
    cornersCotanPending.swap(other.cornersCotanPending);
    std::swap(faceCentersBuildTime, other.faceCentersBuildTime);
    std::swap(edgeCentersBuildTime, other.edgeCentersBuildTime);
    std::swap(edgeLengthsBuildTime, other.edgeLengthsBuildTime);
    std::swap(edgeAnglesBuildTime, other.edgeAnglesBuildTime);
    std::swap(cornerAnglesBuildTime, other.cornerAnglesBuildTime);
    std::swap(cornersCotanBuildTime, other.cornersCotanBuildTime);
    std::swap(vertexAngleDefectsBuildTime, other.vertexAngleDefectsBuildTime);
}

// ---- Item counts and validity ----

long long KRMeshCentersCache::getNumEdges() const { return mesh->getTopoCache(true)->numEdges; }

// Tells only that the length fits. With a record pending, some values may still be out of date, so
// current values have to be read through the getter. A cache without an owner reports true.
bool KRMeshCentersCache::isFaceCentersValid() const {
    return mesh == nullptr || faceCenters.size() == mesh->getNumFaces();
}

// The three edge tests ask the topology cache for the edge count, so even a simple query can cause
// that cache to be built.
bool KRMeshCentersCache::isEdgeCentersValid() const { return mesh == nullptr || edgeCenters.size() == getNumEdges(); }

bool KRMeshCentersCache::isEdgeLengthsValid() const { return mesh == nullptr || edgeLengths.size() == getNumEdges(); }

bool KRMeshCentersCache::isEdgeAnglesValid() const { return mesh == nullptr || edgeAngles.size() == getNumEdges(); }

bool KRMeshCentersCache::isCornerAnglesValid() const {
    return mesh == nullptr || cornerAngles.size() == mesh->getNumCorners();
}

// A mesh that is not of triangle type gets an empty array from buildCornersCotan(), so this stays
// false for it whenever it has corners.
bool KRMeshCentersCache::isCornersCotanValid() const {
    return mesh == nullptr || cornersCotan.size() == mesh->getNumCorners();
}

bool KRMeshCentersCache::isVertexAngleDefectsValid() const {
    return mesh == nullptr || vertexAngleDefects.size() == mesh->getNumVertices();
}

// ---- Getters ----

const KRArray<KRVec3f>& KRMeshCentersCache::getFaceCenters() const {
    // The count is a callback because serveArray() calls it only after its null test, so the
    // lambda can use mesh without one. The getters are const, yet they fill the array and drop the
    // record.
    return serveArray(
        mesh, faceCenters, faceCentersPending, faceCentersBuildTime, [this] { return mesh->getNumFaces(); },
        [this](KRArray<KRVec3f>& out) { buildFaceCenters(out); },
        [this](KRLocalPointModifInvalidFlags& record) { refreshFaceCenters(record); });
}

const KRArray<KRVec3f>& KRMeshCentersCache::getEdgeCenters() const {
    return serveArray(
        mesh, edgeCenters, edgeCentersPending, edgeCentersBuildTime, [this] { return getNumEdges(); },
        [this](KRArray<KRVec3f>& out) { buildEdgeCenters(out); },
        [this](KRLocalPointModifInvalidFlags& record) { refreshEdgeCenters(record); });
}

const KRArray<float>& KRMeshCentersCache::getEdgeLengths() const {
    return serveArray(
        mesh, edgeLengths, edgeLengthsPending, edgeLengthsBuildTime, [this] { return getNumEdges(); },
        [this](KRArray<float>& out) { buildEdgeLengths(out); },
        [this](KRLocalPointModifInvalidFlags& record) { refreshEdgeLengths(record); });
}

const KRArray<float>& KRMeshCentersCache::getEdgeAngles() const {
    return serveArray(
        mesh, edgeAngles, edgeAnglesPending, edgeAnglesBuildTime, [this] { return getNumEdges(); },
        [this](KRArray<float>& out) { buildEdgeAngles(out); },
        [this](KRLocalPointModifInvalidFlags& record) { refreshEdgeAngles(record); });
}

const KRArray<float>& KRMeshCentersCache::getCornerAngles() const {
    return serveArray(
        mesh, cornerAngles, cornerAnglesPending, cornerAnglesBuildTime, [this] { return mesh->getNumCorners(); },
        [this](KRArray<float>& out) { buildCornerAngles(out); },
        [this](KRLocalPointModifInvalidFlags& record) { refreshCornerAngles(record); });
}

const KRArray<float>& KRMeshCentersCache::getCornersCotan() const {
    return serveArray(
        mesh, cornersCotan, cornersCotanPending, cornersCotanBuildTime, [this] { return mesh->getNumCorners(); },
        [this](KRArray<float>& out) { buildCornersCotan(out, *mesh); },
        [this](KRLocalPointModifInvalidFlags&) { buildCornersCotan(cornersCotan, *mesh); });
}

const KRArray<float>& KRMeshCentersCache::getVertexAngleDefects() const {
    return serveArray(
        mesh, vertexAngleDefects, vertexAngleDefectsPending, vertexAngleDefectsBuildTime,
        [this] { return mesh->getNumVertices(); }, [this](KRArray<float>& out) { buildVertexAngleDefects(out); },
        [this](KRLocalPointModifInvalidFlags&) { buildVertexAngleDefects(vertexAngleDefects); });
}

// ---- Full computations ----

void KRMeshCentersCache::buildFaceCenters(KRArray<KRVec3f>& out) const {
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    // Sized before the walk because the results are stored by face index, not appended.
    out.resize(mesh->getNumFaces());
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    forEachFace(*mesh, [&](const auto& faces, int f, int start, int end) {
        out[f] = faceCenter(faces, positions, start, end);
    });
}

void KRMeshCentersCache::buildEdgeCenters(KRArray<KRVec3f>& out) const {
    fillPerEdge(out, mesh,
                [this](const KRArray<int>& edges, int e) { return edgeCenter(mesh->getPositions(), edges, e); });
}

void KRMeshCentersCache::buildEdgeLengths(KRArray<float>& out) const {
    fillPerEdge(out, mesh,
                [this](const KRArray<int>& edges, int e) { return edgeLength(mesh->getPositions(), edges, e); });
}

void KRMeshCentersCache::buildEdgeAngles(KRArray<float>& out) const {
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    // Face normals come from a cache of their own and must match the current positions, as the
    // angles are derived from them alone.
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    out.resize(topo.numEdges);
    // Here the real corner-to-face array is passed, because dihedralAngle() starts from corners
    // and asks for their faces.
    krVisitTopoAdapter(*mesh, topo.c2f, [&](const auto& faces) {
        for (int e = 0; e < topo.numEdges; ++e) {
            out[e] = dihedralAngle(faces, topo.e2c, normals, e);
        }
    });
}

void KRMeshCentersCache::buildCornerAngles(KRArray<float>& out) const {
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    out.resize(mesh->getNumCorners());
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const bool tri = mesh->getMeshType() == kKRTriMeshType;
    forEachFace(*mesh, [&](const auto& faces, int, int start, int end) {
        faceCornerAngles(out, faces, positions, tri, start, end);
    });
}

// Computes 2 pi minus the sum of the corner angles around each vertex. A cube vertex has three
// right angles, so it gets 2 pi - 3 pi / 2 = pi / 2, and an interior vertex of a flat region gets
// about 0. Vertices listed as border are set to 0 at the end.
void KRMeshCentersCache::buildVertexAngleDefects(KRArray<float>& out) const {
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const int vertices = mesh->getNumVertices();
    // Summed per vertex in ascending corner order, the order of its v2c bloc.
    KRArray<double> sums(vertices, 0.0);
    KRArray<char> used(vertices, 0);
    // Stored angles are reused only when complete and without a pending record, since a record
    // means some belong to earlier positions. Otherwise each angle is computed on the spot, and
    // cornerAngles is left as it is.
    const bool anglesStored = cornerAngles.size() == mesh->getNumCorners() && !cornerAnglesPending;
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    forEachFace(*mesh, [&](const auto& faces, int, int start, int end) {
        for (int c = start; c < end; ++c) {
            const int v = faces.vertex(c);
            if (v < 0 || v >= vertices) {
                continue;
            }
            sums[v] +=
                anglesStored ? static_cast<double>(cornerAngles[c]) : cornerAngle(faces, positions, c, start, end);
            used[v] = 1;
        }
    });
    out.resize(vertices);
    for (int v = 0; v < vertices; ++v) {
        // A vertex that no corner uses has nothing to subtract and gets the full 2 pi.
        out[v] = used[v] ? static_cast<float>(kTwoPi - sums[v]) : static_cast<float>(kTwoPi);
    }
    if ((topo.flags & KRMeshTopoCache::kBorderVerticesFlag) == 0) {
        topo.updateBorderVertices();
    }
    // Has to follow the loop above, which writes a value for every vertex and would overwrite
    // these zeros.
    for (const int v : topo.borderVertices) {
        if (v >= 0 && v < vertices) {
            out[v] = 0.0f;
        }
    }
}

void KRMeshCentersCache::buildCornersCotan(KRArray<float>& out, const KRMesh& mesh) {
    out.clear();
    if (mesh.getMeshType() != kKRTriMeshType) {
        return;
    }
    const int corners = mesh.getNumCorners();
    out.resize(corners);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const int* vertices = mesh.getCornerIndices().data();
    // Corners are stored three per triangle, so c moves from one triangle to the next. The test on
    // c + 2 keeps an incomplete last group from being read.
    for (int c = 0; c + 2 < corners; c += 3) {
        const KRVec3f& p0 = positions[vertices[c]];
        const KRVec3f& p1 = positions[vertices[c + 1]];
        const KRVec3f& p2 = positions[vertices[c + 2]];
        // The three edges run head to tail around the triangle: p0 to p1, p1 to p2, p2 to p0. They
        // are normalized so that their dot products are cosines.
        KRVec3f a = p1 - p0;
        KRVec3f b = p2 - p1;
        KRVec3f d = p0 - p2;
        a.normalize();
        b.normalize();
        d.normalize();
        // At p0 the edge d arrives while a leaves, so d is negated to make both point away from
        // the corner. In an equilateral triangle d.dot(a) is -0.5, which gives a cosine of 0.5 and
        // a cotangent of about 0.577.
        out[c] = cotangent(-d.dot(a));
        out[c + 1] = cotangent(-a.dot(b));
        out[c + 2] = cotangent(-b.dot(d));
    }
}

// ---- Local refreshes ----

void KRMeshCentersCache::refreshFaceCenters(KRLocalPointModifInvalidFlags& record) const {
    // Quad meshes recompute every center and do not consult the record's face set.
    if (mesh->getMeshType() == kKRQuadMeshType) {
        buildFaceCenters(faceCenters);
        return;
    }
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    forEachListedFace(*mesh, currentFaces(record, *mesh), [&](const auto& faces, int f, int start, int end) {
        faceCenters[f] = faceCenter(faces, positions, start, end);
    });
}

// Moving points does not change the edge list, so only the listed edges are measured again, each
// from its two current end positions. The array's own length bounds the walk.
void KRMeshCentersCache::refreshEdgeCenters(KRLocalPointModifInvalidFlags& record) const {
    const KRArray<int>& edges = mesh->getTopoCache(true)->edges;
    forEachListedItem(currentEdgesFromVertices(record, *mesh), edgeCenters.size(),
                      [&](int e) { edgeCenters[e] = edgeCenter(mesh->getPositions(), edges, e); });
}

void KRMeshCentersCache::refreshEdgeLengths(KRLocalPointModifInvalidFlags& record) const {
    const KRArray<int>& edges = mesh->getTopoCache(true)->edges;
    forEachListedItem(currentEdgesFromVertices(record, *mesh), edgeLengths.size(),
                      [&](int e) { edgeLengths[e] = edgeLength(mesh->getPositions(), edges, e); });
}

void KRMeshCentersCache::refreshEdgeAngles(KRLocalPointModifInvalidFlags& record) const {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    // Brought up to date once, before the adapter visit, and then only read inside it.
    const KRBoolArray& listed = currentEdgesFromFaces(record, *mesh);
    krVisitTopoAdapter(*mesh, topo.c2f, [&](const auto& faces) {
        forEachListedItem(listed, edgeAngles.size(),
                          [&](int e) { edgeAngles[e] = dihedralAngle(faces, topo.e2c, normals, e); });
    });
}

// Works on whole faces: moving one vertex of a triangle can change all three of its angles, not
// just the one at that vertex. The triangle test matches buildCornerAngles(), so refreshed values
// follow the same formula as built ones.
void KRMeshCentersCache::refreshCornerAngles(KRLocalPointModifInvalidFlags& record) const {
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const bool tri = mesh->getMeshType() == kKRTriMeshType;
    forEachListedFace(*mesh, currentFaces(record, *mesh), [&](const auto& faces, int, int start, int end) {
        faceCornerAngles(cornerAngles, faces, positions, tri, start, end);
    });
}
