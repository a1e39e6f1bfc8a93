/*
 * Cuts the faces of quad and n-gon meshes into triples of corner indices, and computes triangle
 * normals, doubled areas and the total area later, when a reader asks. build() only triangulates;
 * readers go through makeNormalsCurrent(), which runs the full computation once and afterwards
 * applies just the pending local change. stateFlags, pendingPointModif and meshArea together tell
 * which results are current, so code that replaces the arrays must keep all three in step. When
 * building, copying or sizing the arrays runs out of memory, the cache is cleared before the
 * exception goes on.
 */
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include "framework/math/KRGLUTrianguler.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3d.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshFaceTriangulator.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTriangleNormalsRepair.h"

#include <algorithm>
#include <new>
#include <utility>

KR_TYPED_DEFINE(KRMeshTrianglesCache, KRMeshCacheBase);

namespace {

// (Pb - Pa) x (Pd - Pa).
KRVec3f cornerNormal(const KRVec3f& a, const KRVec3f& b, const KRVec3f& d) { return (b - a).cross(d - a); }

void appendTriangle(KRArray<int>& triangles, int a, int b, int c) {
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

// The two splits of a four-corner face starting at corner c: along c0-c2 or
// along c1-c3.
void appendSplit(KRArray<int>& triangles, int c, bool alongFirstDiagonal) {
    // Both cuts keep the face's winding. With c = 8 the first gives (8, 9, 10) and (8, 10, 11),
    // the second (9, 10, 11) and (9, 11, 8).
    if (alongFirstDiagonal) {
        appendTriangle(triangles, c, c + 1, c + 2);
        appendTriangle(triangles, c, c + 2, c + 3);
    } else {
        appendTriangle(triangles, c + 1, c + 2, c + 3);
        appendTriangle(triangles, c + 1, c + 3, c);
    }
}

// True when p1-p3 is strictly longer than p0-p2, which makes appendSplit() cut along the shorter
// p0-p2: squared lengths 9 and 4 give true. Equal diagonals, as in a square, give false and the
// cut p1-p3.
bool firstDiagonalIsLonger(const KRVec3f* p) { return (p[3] - p[1]).squaredLength() > (p[2] - p[0]).squaredLength(); }

// The shorter diagonal, unless its two triangles face opposite ways (a
// concave face whose shorter diagonal lies outside it).
bool chooseNGonQuadSplit(const KRVec3f* p) {
    if (firstDiagonalIsLonger(p)) {
        // The cross products of the two triangles point the same way when their dot product is
        // positive. A zero product, from a triangle without area, also rejects this diagonal in
        // favour of p1-p3.
        return cornerNormal(p[0], p[1], p[2]).dot(cornerNormal(p[0], p[2], p[3])) > 0.0f;
    }
    return !(cornerNormal(p[1], p[2], p[3]).dot(cornerNormal(p[1], p[3], p[0])) > 0.0f);
}

// The face cut as the triangle-mesh conversion cuts it (its loops, holes
// kept), without the Delaunay triangulator; triples of corners.
void appendLoopCut(KRArray<int>& triangles, const KRMesh& mesh, int face) {
    const int count = mesh.getFaceEnd(face) - mesh.getFaceStart(face);
    KRArray<int> vertices(3LL * (count - 2));
    KRArray<int> corners(3LL * (count - 2));
    KRMeshFaceTriangulator::Output output;
    output.vertices = &vertices;
    output.sourceCorners = &corners;
    KRMeshFaceTriangulator cut(mesh, KRMeshFaceTriangulator::Rules(), KRMeshFaceTriangulator::Sources(), output);
    cut.prepare();
    cut.cutFace(face);
    // Only the source corners are kept, since triangles holds corner indices; the vertex output is
    // dropped with the local array.
    triangles.push_back(corners);
}

// The face's points projected on the plane of its Newell normal.
void projectFace(KRArray<KRVec2f>& contour, const KRStaticArray<KRVec3f>& positions, const int* vertices, int k) {
    KRVec3f n;
    for (int i = 0; i < k; ++i) {
        const KRVec3f& a = positions[vertices[i]];
        const KRVec3f& b = positions[vertices[i + 1 == k ? 0 : i + 1]];
        // Summed over all edges, these products give a vector along the face normal, twice the
        // enclosed area long, even for concave or slightly bent faces. The unit square (0,0),
        // (1,0), (1,1), (0,1) in the xy plane gives z = 2.
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    n.normalize();
    KRVec3f e1;
    n.findOrthogonalVector(e1);
    // Taking e2 as n x e1 keeps the contour counterclockwise about the face normal, so the
    // projection does not mirror the face.
    const KRVec3f e2 = n.cross(e1);
    contour.clear();
    for (int i = 0; i < k; ++i) {
        const KRVec3f& p = positions[vertices[i]];
        // One point per corner in corner order, so point i of the contour stands for corner i of
        // the face. No origin is subtracted, which only shifts the contour.
        contour.push_back(KRVec2f(p.dot(e1), p.dot(e2)));
    }
}

}  // namespace

// KRTyped and KRMeshCacheBase are virtual bases, which the most derived class constructs itself;
// left out of this list, they would be default-constructed instead of copied.
KRMeshTrianglesCache::KRMeshTrianglesCache(const KRMeshTrianglesCache& other)
    : KRTyped(other),
      KRMeshCacheBase(other),
      triangles(other.triangles),
      triangleNormals(other.triangleNormals),
      pendingPointModif(other.pendingPointModif),
      triangleAreas(other.triangleAreas),
      stateFlags(other.stateFlags),
      meshArea(other.meshArea),
      autoFixDegeneratedNormalsMode(other.autoFixDegeneratedNormalsMode) {
    // A copy has no owner: the clone may outlive the original's mesh.
    mesh = nullptr;
}

KRMeshTrianglesCache::~KRMeshTrianglesCache() { releaseMemory(); }

// ---- Cache contract ----

void KRMeshTrianglesCache::build() {
    KRCacheBuildTimer timer(buildTime);
    resetContent();
    // Set before the mesh is looked at, so a cache without a mesh, or one of a triangle mesh,
    // counts as valid with an empty triangles array. The out-of-memory path takes the flag back
    // through clearCache().
    flags |= kValidFlag;
    if (mesh == nullptr) {
        return;
    }
    try {
        if (mesh->getMeshType() == kKRQuadMeshType) {
            triangulateQuads();
        } else if (mesh->getMeshType() == kKRNGonMeshType) {
            triangulateNGons();
        }
    } catch (const std::bad_alloc&) {
        clearCache();
        throw;
    }
}

// Clearing stateFlags makes the next reader compute normals and areas in full, which is why the
// pending change can be dropped too. The repair mode is a setting, not content, and stays.
void KRMeshTrianglesCache::resetContent() {
    triangles.clear();
    triangleNormals.clear();
    triangleAreas.clear();
    pendingPointModif = nullptr;
    stateFlags = 0;
    meshArea = -1.0f;
}

void KRMeshTrianglesCache::clearCache() {
    resetContent();
    flags &= ~kValidFlag;
}

void KRMeshTrianglesCache::releaseMemory() {
    clearCache();
    // The swap hands the storage to an empty temporary, which frees it at the end of the
    // statement.
    KRArray<int>().swap(triangles);
    KRArray<KRVec3f>().swap(triangleNormals);
    KRArray<float>().swap(triangleAreas);
}

long long KRMeshTrianglesCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshTrianglesCache)) + getDynMemoryUsed();
}

long long KRMeshTrianglesCache::getDynMemoryUsed() const {
    return triangles.capacity() * static_cast<long long>(sizeof(int)) +
           triangleNormals.capacity() * static_cast<long long>(sizeof(KRVec3f)) +
           triangleAreas.capacity() * static_cast<long long>(sizeof(float));
}

void KRMeshTrianglesCache::copy(const KRMeshTrianglesCache& other) {
    if (&other == this) {
        return;
    }
    try {
        triangles = other.triangles;
        triangleNormals = other.triangleNormals;
        triangleAreas = other.triangleAreas;
    } catch (const std::bad_alloc&) {
        clearCache();
        throw;
    }
    // State is taken over only once all three arrays are copied, so the flags never describe
    // arrays whose copy failed.
    copyCacheState(other);
    pendingPointModif = other.pendingPointModif;
    stateFlags = other.stateFlags;
    meshArea = other.meshArea;
}

void KRMeshTrianglesCache::swap(KRMeshTrianglesCache& other) {
    swapCacheState(other);
    triangles.swap(other.triangles);
    triangleNormals.swap(other.triangleNormals);
    triangleAreas.swap(other.triangleAreas);
    pendingPointModif.swap(other.pendingPointModif);
    std::swap(stateFlags, other.stateFlags);
    std::swap(meshArea, other.meshArea);
}

void KRMeshTrianglesCache::onAfterPointsValueModif(KRSetVerticesData& move) {
    // Only a triangle mesh can keep its cache through a move, since its triangles are its faces
    // wherever the points are. The diagonals and cuts of the other types were chosen from the
    // positions and have to be chosen again.
    if (!move.someVerticesOnly || mesh == nullptr || mesh->getMeshType() != kKRTriMeshType) {
        clearCache();
        return;
    }
    if (!triangleNormals.empty() && !triangleAreas.empty()) {
        // Recorded only when there are normals and areas to refresh; otherwise the coming full
        // computation reads the new positions anyway.
        move.updateLocalPointModifInvalidFlagsPtr(mesh, &pendingPointModif);
    }
    meshArea = -1.0f;
}

// ---- Triangulation ----

void KRMeshTrianglesCache::triangulateQuads() {
    const int faces = mesh->getNumFaces();
    triangles.reserve(6LL * faces);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const int* vertices = mesh->getCornerIndices().data();
    KRVec3f p[4];
    for (int f = 0; f < faces; ++f) {
        const int c = 4 * f;
        for (int i = 0; i < 4; ++i) {
            p[i] = positions[vertices[c + i]];
        }
        // Each face appends exactly six indices, so face f fills entries 6f to 6f + 5, which are
        // triangles 2f and 2f + 1.
        appendSplit(triangles, c, firstDiagonalIsLonger(p));
    }
}

void KRMeshTrianglesCache::triangulateNGons() {
    const int faces = mesh->getNumFaces();
    // The k - 2 triangles per face, summed: faces of 4, 5 and 3 corners have 12 corners in all, so
    // 3 * (12 - 6) = 18 indices for 6 triangles. The clamp to 0 covers meshes whose faces average
    // fewer than two corners.
    triangles.reserve(std::max(0LL, 3LL * (mesh->getNumCorners() - 2LL * faces)));
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const int* vertices = mesh->getCornerIndices().data();
    const int* starts = mesh->getFaceStarts().data();
    KRGLUTrianguler trianguler;
    trianguler.startUsing_NonIndexed();
    KRArray<KRVec2f> contour;
    KRVec3f p[4];
    for (int f = 0; f < faces; ++f) {
        const int c = starts[f];
        const int k = starts[f + 1] - c;
        if (k == 3) {
            appendTriangle(triangles, c, c + 1, c + 2);
        } else if (k == 4) {
            for (int i = 0; i < 4; ++i) {
                p[i] = positions[vertices[c + i]];
            }
            appendSplit(triangles, c, chooseNGonQuadSplit(p));
        } else if (k > 4) {
            projectFace(contour, positions, vertices + c, k);
            const long long before = triangles.size();
            // The face's first corner c is passed along so that the appended indices are mesh
            // corners rather than positions in the contour.
            const bool clean = trianguler.triangulatePolygon(triangles, contour, c);
            // A self-intersecting or touching contour makes the tessellator
            // create points: the face is cut at the vertices it comes back
            // to, its holes kept, in the k - 2 triangles readers count on.
            if (!clean || triangles.size() - before != 3LL * (k - 2)) {
                // Removes whatever the tessellator appended for this face, leaving the earlier
                // faces' triangles in place. Keeping a wrong count, say 4 triangles for 5 corners
                // instead of 3, would shift the numbering of every later face.
                triangles.resize(before);
                appendLoopCut(triangles, *mesh, f);
            }
        }
    }
}

int KRMeshTrianglesCache::getNumTriangles() const {
    if (mesh != nullptr && mesh->getMeshType() == kKRTriMeshType) {
        return mesh->getNumFaces();
    }
    return static_cast<int>(triangles.size() / 3);
}

bool KRMeshTrianglesCache::getFaceTriangles(int face, int& first, int& count) const {
    const int start = mesh->getFaceStart(face);
    const int k = mesh->getFaceEnd(face) - start;
    // Each earlier face of k corners gave k - 2 triangles, hence the two taken off per face. With
    // faces of 4, 5 and 3 corners, face 1 starts at corner 4 and gets triangles 2 to 4, and face 2
    // starts at corner 9 and gets triangle 5. The same formula yields 2f for quads and f for
    // triangles.
    first = start - 2 * face;
    count = std::max(0, k - 2);
    return first >= 0 && first + count <= getNumTriangles();
}

void KRMeshTrianglesCache::getTriangleCorners(int t, int corners[3]) const {
    if (mesh->getMeshType() == kKRTriMeshType) {
        corners[0] = 3 * t;
        corners[1] = 3 * t + 1;
        corners[2] = 3 * t + 2;
        return;
    }
    corners[0] = triangles[3LL * t];
    corners[1] = triangles[3LL * t + 1];
    corners[2] = triangles[3LL * t + 2];
}

// ---- Normals and areas ----

void KRMeshTrianglesCache::makeNormalsCurrent() const {
    if ((stateFlags & kNormalsAndAreasBuilt) == 0) {
        buildTriangleNormalsAndArea();
        return;
    }
    updateTriangleNormalsAndArea();
}

void KRMeshTrianglesCache::computeTriangleNormal(int t, const int* corners) const {
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const int* vertices = mesh->getCornerIndices().data();
    // The corners go through the vertex indices to positions, and the product is taken in double
    // precision so that small triangles keep a usable direction.
    const KRVec3d a(positions[vertices[corners[0]]]);
    const KRVec3d b(positions[vertices[corners[1]]]);
    const KRVec3d c(positions[vertices[corners[2]]]);
    KRVec3d n = (b - a).cross(c - a);
    const double length = n.length();
    // Below this length the vector is not divided, which avoids a division by zero; it then
    // becomes a zero normal with a zero area value once stored as float.
    if (length >= 1e-100) {
        n /= length;
    }
    triangleNormals[t] = n.toVec3f();
    // The undivided length, twice the area: a right triangle with legs 3 and 4 stores 12, and the
    // mesh area sums halve it to 6.
    triangleAreas[t] = static_cast<float>(length);
}

void KRMeshTrianglesCache::buildTriangleNormalsAndArea() const {
    if (mesh == nullptr) {
        return;
    }
    const int count = getNumTriangles();
    try {
        triangleAreas.resize(count);
        triangleNormals.resize(count);
    } catch (const std::bad_alloc&) {
        const_cast<KRMeshTrianglesCache*>(this)->clearCache();
        throw;
    }
    int corners[3];
    float sum = 0.0f;
    for (int t = 0; t < count; ++t) {
        getTriangleCorners(t, corners);
        computeTriangleNormal(t, corners);
        sum += triangleAreas[t];
    }
    meshArea = 0.5f * sum;
    // Every triangle was just computed from the current positions, so an older pending change has
    // nothing left to add.
    pendingPointModif = nullptr;
    // The built flag must be set before the repair below, which calls makeNormalsCurrent();
    // without it that call would start this full computation again without end.
    stateFlags = (stateFlags & ~kDegenerateNormalsFixed) | kNormalsAndAreasBuilt;
    if (mesh->getMeshType() == kKRTriMeshType && autoFixDegeneratedNormalsMode != 0) {
        fixDegeneratedTrianglesNormals_internal(autoFixDegeneratedNormalsMode, nullptr);
        stateFlags |= kDegenerateNormalsFixed;
    }
}

void KRMeshTrianglesCache::updateTriangleNormalsAndArea() const {
    if (!pendingPointModif || mesh == nullptr || mesh->getMeshType() != kKRTriMeshType) {
        return;
    }
    KRLocalPointModifInvalidFlags& record = *pendingPointModif;
    // The record may hold moved vertices whose faces are not worked out yet; the face flags read
    // below need that done first.
    if (record.facesOutdated) {
        record.updateFaces(*mesh);
    }
    const KRBoolArray& faces = record.invalidFaces.getBoolArray();
    const int count = static_cast<int>(std::min(triangleNormals.size(), triangleAreas.size()));
    int corners[3];
    // goToNextSet() moves t to the next flagged face, starting from -1, and a negative t ends the
    // loop. Face numbers serve as triangle numbers here because only triangle meshes get this far.
    for (int t = -1; faces.goToNextSet(t), t >= 0 && t < count;) {
        getTriangleCorners(t, corners);
        computeTriangleNormal(t, corners);
    }
    // Released last, since record refers into the object this pointer may be the final owner of.
    pendingPointModif = nullptr;
}

void KRMeshTrianglesCache::updateMeshArea() const {
    makeNormalsCurrent();
    float sum = 0.0f;
    for (const float area : triangleAreas) {
        sum += area;
    }
    meshArea = 0.5f * sum;
}

float KRMeshTrianglesCache::getMeshArea() const {
    // Comes before the test of meshArea, because a full computation already sets the total. After
    // a local change the total is still -1 and is summed again from all triangles.
    makeNormalsCurrent();
    if (meshArea < 0.0f) {
        updateMeshArea();
    }
    return meshArea;
}

void KRMeshTrianglesCache::extractTriangleNormalsAndArea(KRArray<KRVec3f>& normals, KRArray<float>& areas) const {
    makeNormalsCurrent();
    // What the caller's arrays held arrives here through the swap and is discarded by the clears
    // below. Dropping the built flag then makes the next reader compute everything again.
    normals.swap(triangleNormals);
    areas.swap(triangleAreas);
    triangleNormals.clear();
    triangleAreas.clear();
    pendingPointModif = nullptr;
    meshArea = -1.0f;
    stateFlags &= ~kNormalsAndAreasBuilt;
}

// ---- Degenerate-normal repair ----

void KRMeshTrianglesCache::fixDegeneratedTrianglesNormals_internal(int mode, const KRBoolArray* triangleFlags) const {
    if (mesh == nullptr) {
        return;
    }
    // The repair works in place on both arrays, so they must be built and up to date before it
    // starts.
    makeNormalsCurrent();
    KRTriangleNormalsRepair algo;
    algo.setMesh(mesh);
    algo.fixDegeneratedTrianglesNormals(triangleNormals, triangleAreas, mode, triangleFlags);
}

void KRMeshTrianglesCache::fixDegeneratedTrianglesNormals_oneShot(int mode, const KRBoolArray* triangleFlags) const {
    if ((stateFlags & kDegenerateNormalsFixed) != 0) {
        return;
    }
    fixDegeneratedTrianglesNormals_internal(mode, triangleFlags);
}

void KRMeshTrianglesCache::setAutoFixDegeneratedTrianglesNormalsMode(int mode, bool now) {
    // Evaluated before the new mode is stored, as it compares against the previous one.
    const bool alreadyRan = mode == autoFixDegeneratedNormalsMode && (stateFlags & kDegenerateNormalsFixed) != 0;
    autoFixDegeneratedNormalsMode = mode;
    // Normals not built yet are repaired by their next full computation; only
    // normals already in use need the repair now.
    const bool built = (stateFlags & kNormalsAndAreasBuilt) != 0;
    if (!now || alreadyRan || !built || (mode != 1 && mode != 2)) {
        return;
    }
    fixDegeneratedTrianglesNormals_internal(mode, nullptr);
    if (mode == 2) {
        stateFlags |= kDegenerateNormalsFixed;
    }
}
