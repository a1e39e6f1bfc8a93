/*
 * Computes UV edge lengths and face area distortion lazily and judges each array by its size
 * rather than by the valid flag. A getter compares the size with the set's current edge or face
 * count and refills the array on a mismatch. A change that keeps the counts is invisible to that
 * test, so the owning set has to drop the arrays itself when values move. The set pointer belongs
 * to the owner and is left alone by copy and swap.
 */
#include "framework3d/mesh/KRMeshUVsCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

KR_TYPED_DEFINE(KRMeshUVsCache, KRMeshUVsCacheBase);

namespace {

template <typename T>
void freeArray(KRArray<T>& array) {
    KRArray<T>().swap(array);
}

// Counts reserved capacity, not just the entries in use.
long long bytesOf(const KRArray<float>& array) { return array.capacity() * static_cast<long long>(sizeof(float)); }

bool isIndexBelow(long long i, long long count) { return i >= 0 && i < count; }

// Twice the UV area of the triangle on corners c (0 when a corner has no UV
// coordinate), in single precision.
float doubleUVArea(const int c[3], const KRArray<int>& uvCorners, const KRArray<KRVec2f>& coords) {
    KRVec2f p[3];
    for (int i = 0; i < 3; ++i) {
        // A corner number beyond the UV corners and a negative UV index both end in a zero area.
        const int u = isIndexBelow(c[i], uvCorners.size()) ? uvCorners[c[i]] : -1;
        if (!isIndexBelow(u, coords.size())) {
            return 0.0f;
        }
        p[i] = coords[u];
    }
    // The absolute value lets mirrored UV triangles count like the others. Points (0,0), (1,0),
    // (0,1) give 1, twice the area 0.5.
    return std::fabs((p[1] - p[0]).cross(p[2] - p[0]));
}

}  // namespace

KRMeshUVsCache::KRMeshUVsCache(const KRMeshUVsCache& other) : KRTyped(other), KRMeshUVsCacheBase() { copy(other); }

KRMeshUVsCache::~KRMeshUVsCache() = default;

// ---- Cache contract ----

void KRMeshUVsCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshUVsCache::clearCache() {
    edgeLengths.clear();
    facesAreaDisto.clear();
    flags &= ~kValidFlag;
}

void KRMeshUVsCache::releaseMemory() {
    // With both sizes at 0 the getters recompute on the next request, although the valid bit is
    // untouched.
    freeArray(edgeLengths);
    freeArray(facesAreaDisto);
}

long long KRMeshUVsCache::getDynMemoryUsed() const { return bytesOf(edgeLengths) + bytesOf(facesAreaDisto); }

long long KRMeshUVsCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshUVsCache)) + getDynMemoryUsed();
}

void KRMeshUVsCache::onAfterPointsValueModif(KRSetVerticesData& data) {
    if (!data.someVerticesOnly) {
        clearCache();
    }
}

void KRMeshUVsCache::copy(const KRMeshUVsCache& other) {
    if (&other == this) {
        return;
    }
    edgeLengths = other.edgeLengths;
    facesAreaDisto = other.facesAreaDisto;
    // meshUVs is left out on purpose of the contract: taking it over would make this cache measure
    // another cache's set.
    copyCacheState(other);
}

void KRMeshUVsCache::swap(KRMeshUVsCache& other) {
    edgeLengths.swap(other.edgeLengths);
    facesAreaDisto.swap(other.facesAreaDisto);
    swapCacheState(other);
}

void KRMeshUVsCache::dropFacesAreaDisto() { freeArray(facesAreaDisto); }

void KRMeshUVsCache::dropMeasures() {
    // Moving coordinates leaves the edge count as it was, so old lengths would still pass the size
    // test; emptying the array is what forces the recomputation.
    freeArray(edgeLengths);
    freeArray(facesAreaDisto);
}

// ---- Measures ----

const KRMeshTopoCache& KRMeshUVsCache::uvTopoCache() const {
    // Needs a non-null meshUVs, which the callers test first. The type is taken before the
    // topology is requested, since the edges depend on it.
    meshUVs->takeMeshTypeOfMesh();
    return *meshUVs->getTopoCache(true);
}

// A set without corners can still count the mesh's faces through the shared face starts, hence the
// separate test.
int KRMeshUVsCache::numFacesOfSet() const { return meshUVs->getNumCorners() == 0 ? 0 : meshUVs->getNumFaces(); }

bool KRMeshUVsCache::isEdgeLengthsValid() const {
    // Asking for validity may itself build the UV topology, because the edge count comes from
    // there.
    return meshUVs == nullptr || edgeLengths.size() == uvTopoCache().numEdges;
}

const KRArray<float>& KRMeshUVsCache::getEdgeLengths() const {
    if (!isEdgeLengthsValid()) {
        buildEdgeLengths(edgeLengths);
    }
    return edgeLengths;
}

void KRMeshUVsCache::buildEdgeLengths(KRArray<float>& out) const {
    if (meshUVs == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = uvTopoCache();
    const KRArray<KRVec2f>& coords = meshUVs->getUVCoords();
    out.clear();
    // Edges with an end outside the coordinates keep this length of 0.
    out.resize(topo.numEdges, 0.0f);
    for (long long e = 0; e < topo.numEdges; ++e) {
        // The ends of edge e are stored side by side: edge 3 has entries 6 and 7.
        const int a = topo.edges[2 * e];
        const int b = topo.edges[2 * e + 1];
        if (!isIndexBelow(a, coords.size()) || !isIndexBelow(b, coords.size())) {
            continue;
        }
        // Differences and squares are taken in double and rounded to float once, at the end.
        const double dx = static_cast<double>(coords[a].x) - coords[b].x;
        const double dy = static_cast<double>(coords[a].y) - coords[b].y;
        out[e] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
}

bool KRMeshUVsCache::isFacesAreaDistoValid() const {
    return meshUVs == nullptr || facesAreaDisto.size() == numFacesOfSet();
}

const KRArray<float>& KRMeshUVsCache::getFacesAreaDisto() const {
    if (!isFacesAreaDistoValid()) {
        buildFacesAreaDisto(facesAreaDisto);
    }
    return facesAreaDisto;
}

// The 3D areas come from the mesh's triangles cache (twice each triangle's
// area), the UV areas from the same triangles over the UV corners, so the
// ratio is the face's 3D area over its UV area.
void KRMeshUVsCache::buildFacesAreaDisto(KRArray<float>& out) const {
    // Without a mesh out stays untouched, so the getter may return an array shorter than the face
    // count.
    if (meshUVs == nullptr || meshUVs->getMesh3D() == nullptr) {
        return;
    }
    const KRMesh& mesh = *meshUVs->getMesh3D();
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    const KRArray<int>& uvCorners = meshUVs->getCornerIndices();
    const KRArray<KRVec2f>& coords = meshUVs->getUVCoords();
    // The loop stops at the smaller count to stay inside both the mesh and out; faces of the set
    // beyond it keep FLT_MAX.
    const int numFaces = std::min(numFacesOfSet(), mesh.getNumFaces());
    out.clear();
    out.resize(numFacesOfSet(), FLT_MAX);
    for (int f = 0; f < numFaces; ++f) {
        int first = 0;
        int count = 0;
        if (!triangles.getFaceTriangles(f, first, count)) {
            continue;
        }
        float area3D = 0.0f;
        float areaUV = 0.0f;
        for (int t = first; t < first + count; ++t) {
            int c[3];
            triangles.getTriangleCorners(t, c);
            area3D += isIndexBelow(t, triangles.triangleAreas.size()) ? triangles.triangleAreas[t] : 0.0f;
            // Both sums hold doubled areas, so the factor cancels. A quad of 3D area 4 and UV area
            // 1 adds up to 8 and 2, and its ratio is 4.
            areaUV += doubleUVArea(c, uvCorners, coords);
        }
        if (areaUV != 0.0f) {
            out[f] = area3D / areaUV;
        }
    }
}
