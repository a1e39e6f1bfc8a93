/*
 * Decides by a vote which pieces of the cut reference mesh the remeshed mesh covers, then deletes
 * them. The curve chains are walked twice through forEachCurveEdge: first to mark the edges that
 * separate pieces, then to let the faces beside those edges vote. A vote compares a direction into
 * the remeshed mesh with one into the reference face. The per-vertex array filled by
 * markCurveVertices links the two meshes, so it must be ready before the vote. Removal comes last,
 * because groups and votes are indexed by the faces as they were before it.
 */
#include "algo/refmesh/KRRefMeshBuilderRemovePart.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

const char* const kFrozenFlagsMapId = "FB_vtxFlags";
const char* const kRemeshedVertexMapId = "FB_vtx2RtpMshVtx";
// More than this share of a piece's curve edges must see the remeshed mesh
// on the piece's side.
constexpr float kInsideVoteRatio = 0.75f;

int faceOfCorner(int c, const KRMesh& mesh) {
    switch (mesh.getMeshType()) {
        case kKRTriMeshType:
            return c / 3;
        case kKRQuadMeshType:
            return c / 4;
        default: {
            const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
            // The corner table is built on demand: a size that differs from the corner count means
            // it is not filled for this mesh yet.
            if (cache.c2f.size() != mesh.getNumCorners()) {
                cache.build_c2f();
            }
            return cache.c2f[c];
        }
    }
}

// The corner after (step 1) or before (step -1) corner c in its face.
int cornerInFace(int c, int step, const KRMesh& mesh) {
    const int face = faceOfCorner(c, mesh);
    const int first = mesh.getFaceStart(face);
    const int count = mesh.getFaceSize(face);
    // The second modulo keeps a backward step in range, since % keeps the sign in C++. For a
    // triangle with first corner 15, stepping -1 from 15 gives -1, then 2, so corner 17.
    return first + ((c - first + step) % count + count) % count;
}

bool validVertex(int v, int count) { return v >= 0 && v < count; }

// Per reference vertex, the remeshed vertex of the curve point it stands for,
// and its flag.
void markCurveVertices(KRArray<int>& remeshed, KRArray<unsigned char>& flags, const KRArray<KRArray<int>>& vertexChains,
                       const KRArray<KRArray<int>>& chainPointIndices,
                       const KRArray<const KRContiguousCurvOnMesh*>& curves) {
    const int vertexCount = static_cast<int>(remeshed.size());
    // Stops at the shortest of the three arrays, so surplus chains or curves are ignored.
    for (long long i = 0; i < vertexChains.size() && i < chainPointIndices.size() && i < curves.size(); ++i) {
        const KRContiguousCurvOnMesh* curve = curves[i];
        if (curve == nullptr || curve->sourceIndices.empty()) {
            continue;
        }
        const KRArray<int>& chain = vertexChains[i];
        const KRArray<int>& points = chainPointIndices[i];
        for (long long j = 0; j < points.size() && j < chain.size(); ++j) {
            const int v = chain[j];
            const int point = points[j];
            if (!validVertex(v, vertexCount) || point < 0 || point >= curve->sourceIndices.size()) {
                continue;
            }
            const int t = curve->sourceIndices[point];
            // A vertex that lies on several curves keeps the values of the last one visited.
            flags[v] = t == -1 ? 2 : 1;
            remeshed[v] = t == -1 ? -1 : t;
        }
    }
}

// Calls visit(edge, a, b) for every pair of neighbouring chain entries that
// a reference edge joins.
template <typename Visit>
void forEachCurveEdge(const KRArray<KRArray<int>>& vertexChains, const KRMeshTopoCache& cache, int vertexCount,
                      const Visit& visit) {
    for (const KRArray<int>& chain : vertexChains) {
        // Pairs start at the second entry, so a closed curve must repeat its first vertex at the
        // end for its closing edge to be visited.
        for (long long j = 1; j < chain.size(); ++j) {
            const int a = chain[j - 1];
            const int b = chain[j];
            if (!validVertex(a, vertexCount) || !validVertex(b, vertexCount)) {
                continue;
            }
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
            if (e != -1) {
                visit(e, a, b);
            }
        }
    }
}

// The direction into the remeshed mesh at the remeshed vertices of a curve
// edge's ends; zero when neither end has one.
KRVec3f insideDirection(int ra, int rb, const KRMesh& retopoMesh) {
    const KRMeshTopoCache& cache = *retopoMesh.getTopoCache(true);
    KRVec3f dir(0.0f, 0.0f, 0.0f);
    for (int r : {ra, rb}) {
        // Skips -1 as well as indices beyond the remeshed mesh, which markCurveVertices stores
        // unchecked.
        if (validVertex(r, retopoMesh.getNumVertices())) {
            dir += DirTowardInsideRetopoMesh(r, cache.v2e, cache.e2c, retopoMesh.getPositions(),
                                             retopoMesh.getCornerIndices(), retopoMesh, cache);
        }
    }
    return dir;
}

}  // namespace

KRVec3f DirTowardFace(int corner, const KRStaticArray<KRVec3f>& positions, const KRArray<int>& cornerVertices,
                      const KRMesh& mesh) {
    if (corner < 0) {
        return KRVec3f(0.0f, 0.0f, 0.0f);
    }
    const int next = cornerInFace(corner, 1, mesh);
    const int previous = cornerInFace(corner, -1, mesh);
    const int afterNext = cornerInFace(next, 1, mesh);
    const KRVec3f& c = positions[cornerVertices[corner]];
    const KRVec3f& n = positions[cornerVertices[next]];
    KRVec3f along = n - c;
    along.normalize();
    // Adds the two side edges that leave the ends of this edge, then drops the part along it. In a
    // triangle both lead to the same apex: with c (0,0,0), n (2,0,0) and apex (0,3,0) the sum is
    // (-2,6,0), which leaves (0,6,0).
    KRVec3f dir = (positions[cornerVertices[previous]] - c) + (positions[cornerVertices[afterNext]] - n);
    dir.makeOrthogonalTo(along);
    return dir;
}

KRVec3f DirTowardInsideRetopoMesh(int vertex, const KRArrayByBlocs<int>& vertexEdges,
                                  const KRArrayByBlocs<int>& edgeCorners, const KRStaticArray<KRVec3f>& positions,
                                  const KRArray<int>& cornerVertices, const KRMesh& mesh,
                                  const KRMeshTopoCache& topoCache) {
    KRVec3f sum(0.0f, 0.0f, 0.0f);
    for (int e : vertexEdges.getBloc(vertex)) {
        KRVec3f dir;
        // An edge with a single corner has a face on one side only, so that face tells which way
        // is inside.
        if (edgeCorners.getBlocSize(e) == 1) {
            dir = DirTowardFace(edgeCorners.getBloc(e)[0], positions, cornerVertices, mesh);
        } else {
            const int other = topoCache.edges[2 * e] == vertex ? topoCache.edges[2 * e + 1] : topoCache.edges[2 * e];
            dir = positions[other] - positions[vertex];
        }
        // Unit length gives long and short edges the same weight in the sum.
        dir.normalize();
        sum += dir;
    }
    return sum;
}

bool RemoveRetopologizedMeshPartAndAssignGroups(KRMesh& refMesh, const KRArray<KRArray<int>>& vertexChains,
                                                const KRArray<KRArray<int>>& chainPointIndices,
                                                const KRMesh& retopoMesh,
                                                const KRArray<const KRContiguousCurvOnMesh*>& curves) {
    const KRMeshTopoCache& cache = *refMesh.getTopoCache(true);
    retopoMesh.getTopoCache(true);
    const int vertexCount = refMesh.getNumVertices();
    KRArray<int> remeshed(vertexCount, -1);
    KRArray<unsigned char> flags(vertexCount, 0);
    markCurveVertices(remeshed, flags, vertexChains, chainPointIndices, curves);
    KRMeshMaps& maps = refMesh.getMeshMapsForModif();
    maps.easySwapMap<unsigned char>(kFrozenFlagsMapId, flags, KRMeshMapBase::kTargetVertex,
                                    &KRRefMeshBuilder::s_refMeshBuilderCategory());

    KRBoolArray curveEdges;
    curveEdges.assign(cache.numEdges, false);
    // Setting a bit twice is harmless here, but an edge shared by two chains votes twice in the
    // second walk.
    forEachCurveEdge(vertexChains, cache, vertexCount, [&](int e, int, int) { curveEdges.setBit(e); });
    KRArrayByBlocs<int> pieces;
    KRArray<int> pieceOfFace;
    KRMeshTopoAlgo::groupConnectedFaces(pieces, pieceOfFace, refMesh, &curveEdges);

    KRArray<int> insideVotes(pieces.getNumBlocs(), 0);
    KRArray<int> votes(pieces.getNumBlocs(), 0);
    forEachCurveEdge(vertexChains, cache, vertexCount, [&](int e, int a, int b) {
        const KRVec3f dir = insideDirection(remeshed[a], remeshed[b], retopoMesh);
        // Without a usable direction the edge abstains: neither count rises, so it cannot tip the
        // ratio.
        if ((remeshed[a] == -1 && remeshed[b] == -1) || dir == KRVec3f(0.0f, 0.0f, 0.0f)) {
            return;
        }
        // One vote per face at the edge, so an edge inside the surface votes for the pieces on
        // both sides. Where both sides belong to one piece, that piece receives both votes.
        for (int c : cache.e2c.getBloc(e)) {
            const int piece = pieceOfFace[faceOfCorner(c, refMesh)];
            ++votes[piece];
            // Just the sign matters, so neither vector needs unit length. A perpendicular face
            // counts as a vote but not as inside.
            if (DirTowardFace(c, refMesh.getPositions(), refMesh.getCornerIndices(), refMesh).dot(dir) > 0.0f) {
                ++insideVotes[piece];
            }
        }
    });
    // Handed over after the vote, which still reads remeshed; flags could go earlier because
    // nothing reads it again.
    maps.easySwapMap<int>(kRemeshedVertexMapId, remeshed, KRMeshMapBase::kTargetVertex,
                          &KRRefMeshBuilder::s_refMeshBuilderCategory());

    KRBoolArray removed;
    removed.assign(refMesh.getNumFaces(), false);
    for (int f = 0; f < refMesh.getNumFaces(); ++f) {
        const int piece = pieceOfFace[f];
        // A piece without votes stays, and the test also avoids dividing by zero. The comparison
        // is strict: 3 of 4 votes (0.75) keeps the piece, 4 of 5 (0.8) removes it.
        if (votes[piece] > 0 &&
            static_cast<float>(insideVotes[piece]) / static_cast<float>(votes[piece]) > kInsideVoteRatio) {
            removed.setBit(f);
        }
    }
    // Must follow the loop above, which reads pieceOfFace, and precede the removal, because the
    // array has one entry per face of the uncut count.
    maps.easySwapMap<int>(KRMeshMaps::s_polygroupMapId, pieceOfFace, KRMeshMapBase::kTargetFace,
                          &KRRefMeshBuilder::s_refMeshBuilderCategory());
    refMesh.removeFaces(removed, true, true);
    return true;
}
