/*
 * Decides where a mesh's shading runs on and where it breaks, edge by edge. One function removes
 * hard flags that only mark flat shading, another gives each face a smoothing mask, and
 * installNormals combines those masks with the hard edges, so the masks must be in place before it
 * runs. Union-find does the grouping, over faces for the smooth regions and over corners for the
 * shared normals. The table e2c lists, for an edge, the corners at which its faces start it, and
 * faceOf leads from a corner to its face.
 */
#include "engine/ZozedudeShading.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/core/KRUnionFind.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Both vectors need unit length for their dot product to be a cosine. The clamp keeps a rounded
// value just past 1 from making acos return NaN. Faces at a right angle give about 1.57.
float bendAngle(const KRMesh& mesh, int faceA, int faceB) {
    KRVec3f a = ZozedudeShading::faceAreaVector(mesh, faceA);
    KRVec3f b = ZozedudeShading::faceAreaVector(mesh, faceB);
    a.normalize();
    b.normalize();
    return std::acos(std::max(-1.0f, std::min(1.0f, a.dot(b))));
}

// Unlike joinsTwoFaces, this also accepts edges with three or more face sides.
bool isInner(const KRMeshTopoCache& cache, int edge) { return cache.e2c.getBlocSize(edge) >= 2; }

// The bits 32 smoothing groups offer.
constexpr int kGroupBits = 32;

}  // namespace

KRVec3f ZozedudeShading::faceAreaVector(const KRMesh& mesh, int face) {
    const int* corners = mesh.getCornerIndices().data();
    const KRStaticArray<const int> vertices(corners + mesh.getFaceStart(face), corners + mesh.getFaceEnd(face));
    KRVec3f sum;
    KRMiscMeshAlgo::calcFaceNormal_NotNormalized(sum, mesh.getPositions(), vertices);
    return sum;
}

// Wraps at the face's end: in a face with corners 8 to 11, the corner after 11 is 8.
int ZozedudeShading::nextCorner(const KRMesh& mesh, int face, int c) {
    return c + 1 < mesh.getFaceEnd(face) ? c + 1 : mesh.getFaceStart(face);
}

bool ZozedudeShading::joinsTwoFaces(const KRMeshTopoCache& cache, int edge) { return cache.e2c.getBlocSize(edge) == 2; }

ZozedudeShading::CornersAcross ZozedudeShading::cornersAcross(const KRMesh& mesh, const KRMeshTopoCache& cache,
                                                              const KRArray<int>& faceOf, int edge) {
    const int c = cache.e2c.getBloc(edge)[0];
    const int d = cache.e2c.getBloc(edge)[1];
    const int cNext = nextCorner(mesh, faceOf[c], c);
    const int dNext = nextCorner(mesh, faceOf[d], d);
    // The faces run along the edge the opposite ways when their orientations
    // agree.
    const bool opposite = mesh.getCornerIndices()[c] == mesh.getCornerIndices()[dNext];
    // With agreeing orientations c shares its vertex with dNext, and cNext with d. If one face is
    // turned over, both start the edge at the same vertex, so c pairs with d.
    return CornersAcross{{c, opposite ? dNext : d}, {cNext, opposite ? d : dNext}};
}

// Callers can pass the possibly null answer of getHardEdges_AsEdge straight in: null means no flag
// is set.
bool ZozedudeShading::isSet(const KRBoolArray* flags, long long i) {
    return flags != nullptr && krBitOrFalse(*flags, i);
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
    // The flags are edited in a copy that is swapped in only if something was dropped. The resize
    // gives each edge a bit for the loops below to read.
    KRBoolArray hard(*stored);
    hard.resize(cache.numEdges, false);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    // A face is flat-shaded when each of its inner edges is hard.
    KRBoolArray flat(mesh.getNumFaces(), true);
    // One soft inner edge is enough to rule out the faces on it. Border edges are passed over, so
    // a face without inner edges stays flat.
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
        // The flat set is complete by now and is not updated as flags fall, so edge order does not
        // matter. A cube with all edges hard keeps them when maxAngle is below 1.57.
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
    const auto smooth = [&](int f) { return isSet(&smoothFaces, f); };
    KRUnionFind regions(faces);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (joinsTwoFaces(cache, e) && !isSet(hard, e) && smooth(faceOf[uses[0]]) && smooth(faceOf[uses[1]])) {
            regions.join(faceOf[uses[0]], faceOf[uses[1]]);
        }
    }
    // The regions meeting at each region's hard edges, then a greedy
    // colouring in the order of the regions' first faces.
    KRArray<KRArray<int>> neighbours(faces);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (!joinsTwoFaces(cache, e) || !smooth(faceOf[uses[0]]) || !smooth(faceOf[uses[1]])) {
            continue;
        }
        const int a = regions.find(faceOf[uses[0]]);
        const int b = regions.find(faceOf[uses[1]]);
        // A hard edge can end inside a region whose faces join around its tip. Both sides then
        // have one root and one bit, and installNormals tells them apart by the hard flag.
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
            // Finds the lowest bit no coloured neighbour holds: bits 0 and 2 taken give 1. The
            // bound is tested first because shifting a 32-bit value by 32 is undefined.
            while (free < kGroupBits && (taken & (1u << free)) != 0) {
                ++free;
            }
            // With all 32 bits taken, the region's number picks one, 70 giving bit 6, which a
            // neighbour may hold as well.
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
    // Corners of one vertex on both sides of an edge that shades smoothly
    // share a normal.
    KRUnionFind runs(mesh.getNumCorners());
    for (int e = 0; e < cache.numEdges; ++e) {
        // Two masks of 0 share no bit, so flat faces do not join even with each other.
        if (!joinsTwoFaces(cache, e) || isSet(hard, e) ||
            ((*masks)[faceOf[cache.e2c.getBloc(e)[0]]] & (*masks)[faceOf[cache.e2c.getBloc(e)[1]]]) == 0) {
            continue;
        }
        const CornersAcross across = cornersAcross(mesh, cache, faceOf, e);
        runs.join(across.first[0], across.first[1]);
        runs.join(across.second[0], across.second[1]);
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
            // Area vectors are summed before normalizing, so a face twice as large pulls the
            // shared normal twice as hard.
            normals[indices[root]] += area;
        }
    }
    // Each root got its slot in the loop above, and a root rewrites itself with the same value, so
    // the pass can work in place.
    for (int c = 0; c < corners; ++c) {
        indices[c] = indices[runs.find(c)];
    }
    for (KRVec3f& n : normals) {
        n.normalize();
    }
    return mesh.getNormalsCache(false)->swapIndexedNormalsAsData(indices, normals);
}
