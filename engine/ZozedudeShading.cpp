#include "ZozedudeShading.h"

#include "KRMesh.h"
#include "KRMeshMapBase.h"
#include "KRMeshMaps.h"
#include "KRMeshNormalsCache.h"
#include "KRMeshTopoCache.h"
#include "KRUnionFind.h"

#include <algorithm>
#include <cmath>

namespace {

float bendAngle(const KRMesh& mesh, int faceA, int faceB) {
    KRVec3f a = ZozedudeShading::faceAreaVector(mesh, faceA);
    KRVec3f b = ZozedudeShading::faceAreaVector(mesh, faceB);
    a.normalize();
    b.normalize();
    return std::acos(std::max(-1.0f, std::min(1.0f, a.dot(b))));
}

bool isInner(const KRMeshTopoCache& cache, int edge) { return cache.e2c.getBlocSize(edge) >= 2; }

// An edge between exactly two face sides, across which shading may run.
bool isManifoldInner(const KRMeshTopoCache& cache, int edge) { return cache.e2c.getBlocSize(edge) == 2; }

bool flagAt(const KRBoolArray* flags, long long i) { return flags != nullptr && i < flags->size() && flags->getBit(i); }

// The corner after c in its face.
int nextCorner(const KRMesh& mesh, int face, int c) { return c + 1 < mesh.getFaceEnd(face) ? c + 1 : mesh.getFaceStart(face); }

// The bits 32 smoothing groups offer.
constexpr int kGroupBits = 32;

}  // namespace

KRVec3f ZozedudeShading::faceAreaVector(const KRMesh& mesh, int face) {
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
    return sum;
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

void ZozedudeShading::setSmoothingGroups(KRMesh& mesh, const KRBoolArray& smoothFaces) {
    const int faces = mesh.getNumFaces();
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    KRBoolArray converted;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    const auto smooth = [&](int f) { return flagAt(&smoothFaces, f); };
    KRUnionFind regions(faces);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (isManifoldInner(cache, e) && !flagAt(hard, e) && smooth(faceOf[uses[0]]) && smooth(faceOf[uses[1]])) {
            regions.join(faceOf[uses[0]], faceOf[uses[1]]);
        }
    }
    // The regions meeting at each region's hard edges, then a greedy
    // colouring in the order of the regions' first faces.
    KRArray<KRArray<int>> neighbours(faces);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (!isManifoldInner(cache, e) || !smooth(faceOf[uses[0]]) || !smooth(faceOf[uses[1]])) {
            continue;
        }
        const int a = regions.find(faceOf[uses[0]]);
        const int b = regions.find(faceOf[uses[1]]);
        if (a != b) {
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
    }
    KRArray<int> bit(faces, -1);
    KRArray<unsigned int> masks(faces, 0u);
    for (int f = 0; f < faces; ++f) {
        if (!smooth(f)) {
            continue;
        }
        const int region = regions.find(f);
        if (bit[region] < 0) {
            unsigned int taken = 0;
            for (const int other : neighbours[region]) {
                taken |= bit[other] >= 0 ? 1u << bit[other] : 0u;
            }
            int free = 0;
            while (free < kGroupBits && (taken & (1u << free)) != 0) {
                ++free;
            }
            bit[region] = free < kGroupBits ? free : region % kGroupBits;
        }
        masks[f] = 1u << bit[region];
    }
    mesh.getMeshMapsForModif().swapSmoothingGroups(masks, false);
}

bool ZozedudeShading::installNormals(KRMesh& mesh) {
    const KRArray<unsigned int>* masks =
        mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    if (masks == nullptr || masks->size() != mesh.getNumFaces()) {
        return false;
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    KRBoolArray converted;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    const KRArray<int>& vertexOf = mesh.getCornerIndices();
    // Corners of one vertex on both sides of an edge that shades smoothly
    // share a normal.
    KRUnionFind runs(mesh.getNumCorners());
    for (int e = 0; e < cache.numEdges; ++e) {
        if (!isManifoldInner(cache, e) || flagAt(hard, e)) {
            continue;
        }
        const int c = cache.e2c.getBloc(e)[0];
        const int d = cache.e2c.getBloc(e)[1];
        const int f = faceOf[c];
        const int g = faceOf[d];
        if (((*masks)[f] & (*masks)[g]) == 0) {
            continue;
        }
        const int cNext = nextCorner(mesh, f, c);
        const int dNext = nextCorner(mesh, g, d);
        const bool opposite = vertexOf[c] == vertexOf[dNext];
        runs.join(c, opposite ? dNext : d);
        runs.join(cNext, opposite ? d : dNext);
    }
    const int corners = mesh.getNumCorners();
    KRArray<int> indices(corners, -1);
    KRArray<KRVec3f> normals;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRVec3f area = faceAreaVector(mesh, f);
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            const int root = runs.find(c);
            if (indices[root] < 0) {
                indices[root] = static_cast<int>(normals.size());
                normals.push_back(KRVec3f(0, 0, 0));
            }
            normals[indices[root]] += area;
        }
    }
    for (int c = 0; c < corners; ++c) {
        indices[c] = indices[runs.find(c)];
    }
    for (KRVec3f& n : normals) {
        n.normalize();
    }
    return mesh.getNormalsCache(false)->swapIndexedNormalsAsData(indices, normals);
}
