/*
 * Keeps two boxes for a mesh: one over its positions, filled by build(), and one over the vertices
 * of its visible faces, filled when it is first asked for. A flag bit tells whether the second box
 * is current: getVisibleFacesBBox() sets it after the computation, while clearCache() and
 * onVisibilityMapChanged() clear it. build() has to come first, because a mesh without a
 * visibility map gets a copy of the first box.
 */
#include "framework3d/mesh/KRMeshBBoxCache.h"

#include "framework/core/KRBoolArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"

#include <utility>

KR_TYPED_DEFINE(KRMeshBBoxCache, KRMeshCacheBase);

namespace {

// Empties a box by its x extent only, the emptiness test of KRBBox3f.
void resetBox(KRBBox3f& box) {
    box.m_min.x = 0.0f;
    box.m_max.x = -1.0f;
}

// Adds each vertex of the visible faces once, in face then corner order.
// Corners with a vertex index outside the positions are skipped: a topology
// may carry negative indices.
template <typename Adapter>
void addVisibleFaceVertices(KRBBox3f& box, const Adapter& adapter, const KRBoolArray& visibleFaces, int numFaces,
                            const KRStaticArray<KRVec3f>& positions) {
    const unsigned long long numPositions = static_cast<unsigned long long>(positions.size());
    KRBoolArray added(static_cast<int>(positions.size()), false);
    for (int f = static_cast<int>(visibleFaces.findFirst(true, 0)); f >= 0 && f < numFaces;
         visibleFaces.goToNextSet(f)) {
        const int end = adapter.faceEnd(f);
        for (int c = adapter.faceStart(f); c < end; ++c) {
            const int v = adapter.vertex(c);
            // A negative v converts to a huge unsigned value, -1 becoming 2^64 - 1, so this single
            // comparison rejects both ends of the range. It has to come before getBit(v), which
            // needs a valid index.
            if (static_cast<unsigned long long>(v) >= numPositions || added.getBit(v)) {
                continue;
            }
            added.setBit(v);
            box.add(positions[v]);
        }
    }
}

}  // namespace

KRMeshBBoxCache::~KRMeshBBoxCache() { releaseMemory(); }

void KRMeshBBoxCache::build() {
    KRCacheBuildTimer timer(buildTime);
    // Has to run before the flag is set, since clearCache() drops the valid bit; it also empties
    // the box that add() then grows.
    clearCache();
    flags |= kValidFlag;
    if (mesh != nullptr) {
        bbox.add(mesh->getPositions());
    }
}

void KRMeshBBoxCache::clearCache() {
    flags &= ~(kValidFlag | kVisibleFacesBBoxFlag);
    resetBox(bbox);
    resetBox(visibleFacesBBox);
}

void KRMeshBBoxCache::releaseMemory() { clearCache(); }

long long KRMeshBBoxCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshBBoxCache)) + getDynMemoryUsed();
}

long long KRMeshBBoxCache::getDynMemoryUsed() const { return 0; }

void KRMeshBBoxCache::onAfterPointsValueModif(KRSetVerticesData&) { clearCache(); }

void KRMeshBBoxCache::copy(const KRMeshBBoxCache& other) {
    copyCacheState(other);
    bbox = other.bbox;
    visibleFacesBBox = other.visibleFacesBBox;
}

void KRMeshBBoxCache::swap(KRMeshBBoxCache& other) {
    swapCacheState(other);
    std::swap(bbox, other.bbox);
    std::swap(visibleFacesBBox, other.visibleFacesBBox);
}

const KRBBox3f& KRMeshBBoxCache::getVisibleFacesBBox() const {
    if ((flags & kVisibleFacesBBoxFlag) == 0) {
        updateVisibleFacesBBoxSubCache();
        mutableFlags() |= kVisibleFacesBBoxFlag;
    }
    return visibleFacesBBox;
}

void KRMeshBBoxCache::updateVisibleFacesBBoxSubCache() const {
    const KRBoolArray* visibleFaces = mesh != nullptr ? mesh->getVisibilityMap() : nullptr;
    // A null pointer here also covers a missing owner, so mesh can be dereferenced below.
    if (visibleFaces == nullptr) {
        visibleFacesBBox = bbox;
        return;
    }
    resetBox(visibleFacesBBox);
    // The walk goes from faces to corners and never asks for the face of a corner, so the adapter
    // gets an empty corner-to-face array and no topology cache is needed.
    static const KRArray<int> s_noCornerToFace;
    krVisitTopoAdapter(*mesh, s_noCornerToFace, [&](const auto& adapter) {
        addVisibleFaceVertices(visibleFacesBBox, adapter, *visibleFaces, mesh->getNumFaces(), mesh->getPositions());
    });
}

void KRMeshBBoxCache::onVisibilityMapChanged() const {
    mutableFlags() &= ~kVisibleFacesBBoxFlag;
    resetBox(visibleFacesBBox);
}
