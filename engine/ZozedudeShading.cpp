#include "ZozedudeShading.h"

#include "KRBoolArray.h"
#include "KRMesh.h"
#include "KRMeshMapBase.h"
#include "KRMeshMaps.h"
#include "KRMeshTopoAlgo.h"
#include "KRMeshTopoCache.h"
#include "KRVec3f.h"

#include <algorithm>
#include <cmath>

namespace {

// The face's normal by Newell's sum, unit length (zero for a face without
// area).
KRVec3f faceNormal(const KRMesh& mesh, int face) {
    const int start = mesh.getFaceStart(face);
    const int end = mesh.getFaceEnd(face);
    const auto& corners = mesh.getCornerIndices();
    KRVec3f sum(0, 0, 0);
    for (int c = start; c < end; ++c) {
        const KRVec3f& p = mesh.getPositions()[corners[c]];
        const KRVec3f& q = mesh.getPositions()[corners[c + 1 < end ? c + 1 : start]];
        sum.x += (p.y - q.y) * (p.z + q.z);
        sum.y += (p.z - q.z) * (p.x + q.x);
        sum.z += (p.x - q.x) * (p.y + q.y);
    }
    sum.normalize();
    return sum;
}

float bendAngle(const KRMesh& mesh, int faceA, int faceB) {
    const float cosine = faceNormal(mesh, faceA).dot(faceNormal(mesh, faceB));
    return std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
}

bool isInner(const KRMeshTopoCache& cache, int edge) { return cache.e2c.getBlocSize(edge) >= 2; }

bool flagAt(const KRBoolArray& flags, long long i) { return i < flags.size() && flags.getBit(i); }

// The masks of uniform shading.
constexpr unsigned int kFlat = 0;
constexpr unsigned int kSmooth = 1;

enum Flagged { kNone, kSome, kAll };

// Whether every inner edge of the mesh is flagged, or none is (a mesh
// without inner edges counts as neither).
Flagged innerEdgesFlagged(const KRMesh& mesh, const KRBoolArray& flags) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    long long inner = 0;
    long long flagged = 0;
    for (int e = 0; e < cache.numEdges; ++e) {
        if (isInner(cache, e)) {
            ++inner;
            flagged += flagAt(flags, e) ? 1 : 0;
        }
    }
    if (inner == 0) {
        return kSome;
    }
    return flagged == inner ? kAll : (flagged == 0 ? kNone : kSome);
}

}  // namespace

ZozedudeShading::Uniform ZozedudeShading::findUniformShading(const KRMesh& mesh) {
    if (mesh.getNumFaces() == 0) {
        return Uniform();
    }
    const KRMeshMaps& maps = mesh.getMeshMaps();
    if (const KRArray<unsigned int>* masks = maps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId)) {
        const bool alike = masks->size() == mesh.getNumFaces() &&
                           std::all_of(masks->begin(), masks->end(), [&](unsigned int m) { return m == (*masks)[0]; });
        return alike ? Uniform{true, (*masks)[0]} : Uniform();
    }
    KRBoolArray converted;
    if (const KRBoolArray* hard = maps.getHardEdges_AsEdge(converted)) {
        return innerEdgesFlagged(mesh, *hard) == kAll ? Uniform{true, kFlat} : Uniform();
    }
    // Normals given with the mesh shade it too: a normal of its own on each
    // side of every edge is flat shading, one shared normal smooth shading.
    KRBoolArray creases;
    KRMeshTopoAlgo::AddEdgeCreaseTagsFromIndexedNormalsOptions options{false, false};
    if (KRMeshTopoAlgo::getEdgeCreaseTagsFromIndexedNormals(creases, mesh, options) != 0) {
        return Uniform();
    }
    switch (innerEdgesFlagged(mesh, creases)) {
        case kAll:
            return Uniform{true, kFlat};
        case kNone:
            return Uniform{true, kSmooth};
        default:
            return Uniform();
    }
}

int ZozedudeShading::dropFlatShadingHardEdges(KRMesh& mesh, float maxAngle) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (!maps.hasSomeHardEdges()) {
        return 0;
    }
    KRBoolArray converted;
    const KRBoolArray* stored = maps.getHardEdges_AsEdge(converted);
    if (stored == nullptr) {
        return 0;
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRBoolArray hard(*stored);
    hard.resize(cache.numEdges, false);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    // A face is flat-shaded when each of its inner edges is hard.
    KRBoolArray flat(mesh.getNumFaces(), true);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (isInner(cache, e) && !hard.getBit(e)) {
            for (const int use : cache.e2c.getBloc(e)) {
                flat.clearBit(faceOf[use]);
            }
        }
    }
    int dropped = 0;
    for (int e = 0; e < cache.numEdges; ++e) {
        if (!hard.getBit(e) || !isInner(cache, e)) {
            continue;
        }
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        const bool betweenFlatFaces =
            std::all_of(uses.begin(), uses.end(), [&](int use) { return flat.getBit(faceOf[use]); });
        if (betweenFlatFaces && bendAngle(mesh, faceOf[uses[0]], faceOf[uses[1]]) <= maxAngle) {
            hard.clearBit(e);
            ++dropped;
        }
    }
    if (dropped > 0) {
        maps.swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    }
    return dropped;
}

bool ZozedudeShading::applyUniformShading(KRMesh& result, const Uniform& shading) {
    KRMeshMaps& maps = result.getMeshMapsForModif();
    if (!shading.found || result.getNumFaces() == 0 ||
        maps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId) != nullptr) {
        return false;
    }
    KRArray<unsigned int> masks(result.getNumFaces(), shading.mask);
    return maps.swapSmoothingGroups(masks, false) != nullptr;
}
