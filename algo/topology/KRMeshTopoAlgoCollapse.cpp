// Edge collapse: the vertices of each connected group of (near) zero-length
// edges are welded onto one of them.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "algo/topology/KRTargetWeldAlgo.h"
#include "framework/core/KRIncrFlagArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <utility>

namespace {

// The smallest triangle area that still counts as a surface, relative to the
// mesh, with a floor for meshes of almost no area.
constexpr double kTinyAreaRatio = 1e-8;
constexpr float kMinTinyArea = 1e-12f;

// An edge used by exactly one corner is a border edge, and one such edge is enough. Edges shared
// by three or more faces do not count, and a vertex without edges is not on the border.
bool isBorderVertex(const KRMeshTopoCache& cache, int v) {
    for (int e : cache.v2e.getBloc(v)) {
        if (cache.e2c.getBlocSize(e) == 1) {
            return true;
        }
    }
    return false;
}

// Every listed vertex but the first welds onto the first; with
// preferBorderTarget the first border vertex takes the first place.
void addGroupPairs(KRArray<int>& sources, KRArray<int>& targets, KRArray<int>& vertices, const KRMeshTopoCache& cache,
                   bool preferBorderTarget) {
    // The swap must come before the pairs are built, since they read the target from place 0. With
    // vertices 4, 7, 9 and only 9 on the border, the order becomes 9, 7, 4 and the pairs are 7
    // onto 9 and 4 onto 9. Without a border vertex the first one stays the target.
    if (preferBorderTarget) {
        for (long long i = 0; i < vertices.size(); ++i) {
            if (isBorderVertex(cache, vertices[i])) {
                std::swap(vertices[0], vertices[i]);
                break;
            }
        }
    }
    for (long long i = 1; i < vertices.size(); ++i) {
        sources.push_back(vertices[i]);
        targets.push_back(vertices[0]);
    }
}

// The edge indices refer to the mesh's current topology cache, so the pairs of all groups are
// gathered first and welded in a single call at the end, when the cache is no longer read.
void weldEdgeGroups(KRMesh& mesh, const KRArray<int>& edges, bool preferBorderTarget, bool weldFaceMaps) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    KRArrayByBlocs<int> groups;
    KRMeshTopoAlgo::groupConnectedEdges(groups, edges, mesh, nullptr, nullptr);
    KRIncrFlagArray<unsigned int> stamps;
    KRArray<int> vertices;
    KRArray<int> sources;
    KRArray<int> targets;
    for (long long g = 0; g < groups.getNumBlocs(); ++g) {
        vertices.clear();
        KRSubSelAlgo::convertEdgeSelToVertexSel(stamps, &vertices, groups.getBloc(g), cache.edges,
                                                mesh.getNumVertices());
        // An edge whose two ends are the same vertex can yield a group of one, which has nothing
        // to weld.
        if (vertices.size() >= 2) {
            addGroupPairs(sources, targets, vertices, cache, preferBorderTarget);
        }
    }
    KRTargetWeldAlgo weld;
    weld.setMesh(&mesh);
    weld.keepFaceMaps = weldFaceMaps;
    weld.targetWeld(sources, targets);
}

bool samePosition(const KRVec3f& a, const KRVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The triangle-area limit of the tiny-face test (see collapseNullEdges).
float tinyAreaLimit(const KRMeshTrianglesCache& triangles) {
    triangles.makeNormalsCurrent();
    const float limit = static_cast<float>(static_cast<double>(triangles.getMeshArea()) * kTinyAreaRatio);
    // A mesh area of 2 gives a limit of 2e-8; an area of 1e-5 would give 1e-13 and is raised to
    // 1e-12.
    return limit < kMinTinyArea ? kMinTinyArea : limit;
}

// Every triangle using the edge (all of them, also around a non-manifold
// edge) is at most the limit.
bool edgeHasOnlyTinyTriangles(const KRMeshTopoCache& cache, const KRArray<float>& areas, int e, float limit) {
    for (int c : cache.e2c.getBloc(e)) {
        // Corners are numbered three to a triangle, so corners 3 to 5 belong to triangle 1. This
        // holds only for triangle meshes, which the caller checks before asking.
        if (areas[c / 3] > limit) {
            return false;
        }
    }
    return true;
}

void selectNullEdges(KRArray<int>& selected, const KRMesh& mesh, const KRMeshTopoCache& cache,
                     const KRMeshTopoAlgo::CollapseNullEdgesOptions& options) {
    const bool tinyFaces = mesh.getMeshType() == kKRTriMeshType && options.maxSquaredLengthTinyFaces > 0.0f;
    const KRMeshTrianglesCache* triangles = tinyFaces ? mesh.getTrianglesCache(true) : nullptr;
    const float limit = tinyFaces ? tinyAreaLimit(*triangles) : 0.0f;
    // Comparing coordinates avoids underflow: a difference of 1e-30 squares to zero in float and
    // would pass a squared test against 0.
    const bool exact = options.maxSquaredLength == 0.0f && !tinyFaces;
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRVec3f& a = positions[cache.edges[2 * e]];
        const KRVec3f& b = positions[cache.edges[2 * e + 1]];
        if (exact) {
            if (samePosition(a, b)) {
                selected.push_back(e);
            }
            continue;
        }
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float dz = b.z - a.z;
        const float squared = dy * dy + dx * dx + dz * dz;
        // Both limits are squared lengths. With limits 1e-6 and 1e-4, an edge of length 0.005
        // (squared 2.5e-5) is taken only if all its triangles are tiny.
        if (squared <= options.maxSquaredLength ||
            (tinyFaces && squared <= options.maxSquaredLengthTinyFaces &&
             edgeHasOnlyTinyTriangles(cache, triangles->triangleAreas, e, limit))) {
            selected.push_back(e);
        }
    }
}

}  // namespace

int KRMeshTopoAlgo::collapseNullEdges(KRMesh& mesh, CollapseNullEdgesOptions& options) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if (options.preferBorderTarget) {
        cache.isBorderVertex_prepareForCalls();
    }
    KRArray<int> selected;
    selectNullEdges(selected, mesh, cache, options);
    // Counts edges, not merged vertices: a triangle shrunk to a point has three null edges but
    // loses two vertices. It is set to 0 when nothing is selected, and the mesh is then left
    // alone.
    options.nullEdgeCount = static_cast<int>(selected.size());
    if (!selected.empty()) {
        weldEdgeGroups(mesh, selected, options.preferBorderTarget, options.weldFaceMaps);
    }
    return 0;
}

// Edges are welded whatever their length, and border vertices get no preference as targets.
int KRMeshTopoAlgo::collapseEdges(KRMesh& mesh, const KRArray<int>& edges, bool weldFaceMaps) {
    if (!edges.empty()) {
        weldEdgeGroups(mesh, edges, false, weldFaceMaps);
    }
    return 0;
}
