// The size field along frozen borders: the spacing of the frozen border
// vertices written into the border triangles in the direction each border
// edge runs, the border distance map, and the spread of the border spacing
// into the triangles near the border.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRArrayServer.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/param/KRUVCutServer.h"

#include <limits>

namespace {

// All three are in base lengths. kSpreadEnd must equal kSpreadFull + kSpreadBlend, otherwise the
// size would jump where the spread stops.
constexpr float kSpreadEnd = 6.0f;
constexpr float kSpreadFull = 2.0f;
constexpr float kSpreadBlend = 4.0f;

// The border value B at distance d, blended into the base length between 2
// and 6 base lengths.
float spreadValue(float B, float d, float base) {
    // Close to the border the value is passed on unchanged, which includes the border triangles
    // themselves at distance 0.
    if (d < kSpreadFull * base) {
        return B;
    }
    // With B = 3, base = 1 and d = 4 this gives 3 - 2 * 2 / 4 = 2, and at d = 6 it reaches the
    // base length. The caller has to keep d below that end, because the line would go on past the
    // base value.
    return B + (base - B) * (d - kSpreadFull * base) / (kSpreadBlend * base);
}

}  // namespace

// Marks for each border triangle whether its U or its V length is set by a border edge, according
// to the direction the edge follows. A triangle with two border edges can carry both marks.
void KRAutoRetopoAlgo::updateFreezeBorderFixedTELFlags(ARA_SubMeshData& part, char) {
    const KRMesh& mesh = *part.inputRefMesh;
    const int T = mesh.getNumCorners() / 3;
    // The arrays double as the cache key. They must be emptied to force a new computation when
    // directions change but the triangle count does not.
    if (part.fixedTELTrisU.size() == T) {
        return;
    }
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    part.fixedTELTrisU.clearArray();
    part.fixedTELTrisV.clearArray();
    part.fixedTELTrisU.resize(T, false);
    part.fixedTELTrisV.resize(T, false);
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    for (const int e : topo.borderEdges) {
        // A border edge is read through its first half-edge, and corner / 3 is the triangle that
        // owns it.
        const int c = topo.e2c.getBloc(e)[0];
        const int f = c / 3;
        if (KRArrayServer::isTagged(part.symmetrySkipTris, f)) {
            continue;
        }
        (KRArrayServer::isTagged(part.edgeUseFollowsGradU, c) ? part.fixedTELTrisU : part.fixedTELTrisV).setBit(f);
    }
}

void KRAutoRetopoAlgo::freezeBorders_initTELFromBorders_Constant(ARA_SubMeshData& part) {
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return;
    }
    const KRArray<unsigned char>* frozen = mesh->getMeshMaps().getMapArray<unsigned char>(s_fbVtxFlagsMapId);
    const float spacing =
        calcBaseTELFromBorders(mesh, sizeFieldOptions.freezeBordersCoefInv, &part.unfrozenEdges, frozen);
    // A measure that is not positive leaves the earlier baseTEL in place.
    if (spacing > 0.0f) {
        part.baseTEL = spacing;
    }
    const int T = mesh->getNumCorners() / 3;
    // This fill also gives both maps one entry per triangle, which
    // freezeBorders_insertBorderTEL_inVarTELMap requires before it writes border values.
    part.triTEL[0].clear();
    part.triTEL[0].resize(T, part.baseTELU);
    part.triTEL[1].clear();
    part.triTEL[1].resize(T, part.baseTELV);
}

// Spreads distances inward from the border triangles, from face centre to face centre. Each
// reached triangle remembers the neighbour leading back to the border and the border corner it
// came from. The result is kept while the triangle count stays the same.
void KRAutoRetopoAlgo::updateBorderDistanceTriMap(ARA_SubMeshData& part, char) {
    const KRMesh& mesh = *part.inputRefMesh;
    const int T = mesh.getNumCorners() / 3;
    if (part.borderDistTri.size() == T) {
        return;
    }
    part.borderDistTri.clear();
    part.borderDistTri.resize(T, std::numeric_limits<float>::max());
    part.borderDistNextTri.clear();
    part.borderDistNextTri.resize(T, -1);
    part.borderDistCorner.clear();
    part.borderDistCorner.resize(T, -1);
    part.borderDistEdgeLength.clear();
    part.borderDistEdgeLength.resize(T, 0.0f);
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRMeshCentersCache& centres = *mesh.getCentersCache(true);
    const KRArray<KRVec3f>& faceCentres = centres.getFaceCenters();
    const KRArray<float>& edgeLengths = centres.getEdgeLengths();
    KRUABIndexList queue(T);
    topo.updateBorderAndNMFEdges();
    for (const int b : topo.borderEdges) {
        const int c = topo.e2c.getBloc(b)[0];
        const int f = c / 3;
        queue.pushFIFO(f);
        part.borderDistTri[f] = 0.0f;
        // A border triangle points to itself, which marks the end of the path for
        // borderPathParity.
        part.borderDistNextTri[f] = f;
        part.borderDistCorner[f] = c;
        part.borderDistEdgeLength[f] = edgeLengths[b];
    }
    // A triangle may enter the queue again when a shorter route turns up later, so distances are
    // final only once the queue is empty, shown by a negative pop.
    for (int f = queue.pop(); f >= 0; f = queue.pop()) {
        for (int k = 3 * f; k < 3 * f + 3; ++k) {
            const int g = KRUVCutServer::otherFace(topo.e2c, topo.fae[k], f);
            if (g < 0) {
                continue;
            }
            const float d = part.borderDistTri[f] + (faceCentres[f] - faceCentres[g]).length();
            // The strict comparison matters: equal distances are not queued again, so the loop
            // comes to an end.
            if (part.borderDistTri[g] > d) {
                part.borderDistTri[g] = d;
                part.borderDistNextTri[g] = f;
                part.borderDistCorner[g] = part.borderDistCorner[f];
                queue.pushFIFO(g);
            }
        }
    }
}

// Follows the path from t back to border triangle b and tells whether U and V are swapped between
// the two. Jumps of 1, 2 and -1 take the parity through 1, 1 and 0, so the axes agree again. A
// path that breaks off returns the parity gathered so far.
int KRAutoRetopoAlgo::borderPathParity(const ARA_SubMeshData& part, const KRMeshTopoCache& topo, int t, int b) {
    int parity = 0;
    // A path without repeats cannot have more steps than there are triangles, so this bound stops
    // a walk that would circle.
    const long long steps = part.borderDistNextTri.size();
    for (long long step = 0; t != b && step < steps; ++step) {
        const int next = part.borderDistNextTri[t];
        if (next < 0 || next == t) {
            break;
        }
        const int e = topo.findEdgeFrom2Faces(t, next);
        if (e < 0) {
            break;
        }
        if (e < part.edgeJumpsForGradU.size() && (part.edgeJumpsForGradU[e] & 1) != 0) {
            parity ^= 1;
        }
        t = next;
    }
    return parity;
}

// Writes the spacing between successive frozen vertices into the border triangles, then blends it
// inward. Both triTEL maps must already have one entry per triangle, otherwise nothing is changed.
void KRAutoRetopoAlgo::freezeBorders_insertBorderTEL_inVarTELMap(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int T = mesh.getNumCorners() / 3;
    if (part.triTEL[0].size() != T || part.triTEL[1].size() != T) {
        return;
    }
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    const float X = sizeFieldOptions.freezeBordersCoefInv != 0.0f ? 1.0f / sizeFieldOptions.freezeBordersCoefInv : 1.0f;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    for (int chart = 0; chart < charts.boundaryLoopsAsVertices.size(); ++chart) {
        const KRArrayByBlocs<int>& loops = charts.boundaryLoopsAsVertices[chart];
        for (int l = 0; l < loops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = loops.getBloc(l);
            const KRStaticArray<const int> loopEdges = charts.boundaryLoopsAsEdges[chart].getBloc(l);
            const int n = static_cast<int>(loop.size());
            const int J = freezeBorders_nextFrozenVtxOnBLoop(loop, part.fbVtxFlags, 0, 1);
            // Steps from one frozen vertex to the next until it is back at the first. The guard
            // limits the walk to n steps, and a loop with no frozen vertex is not entered.
            for (int K = J, guard = 0; K >= 0 && guard < n; ++guard) {
                const int L = freezeBorders_nextFrozenVtxOnBLoop(loop, part.fbVtxFlags, K, 1);
                if (L < 0) {
                    break;
                }
                // The spacing is the straight distance between the two frozen vertices, not the
                // length along the border edges between them.
                const float P = (p[loop[L]] - p[loop[K]]).length() * X;
                // Covers the border edges from K up to L, wrapping at the end of the loop: with n
                // = 8, K = 6 and L = 1 it visits 6, 7 and 0. A loop with a single frozen vertex
                // has L equal to K and writes nothing.
                for (int h = K; L != K && h != L; h = (h + 1) % n) {
                    const int e = h < loopEdges.size() ? loopEdges[h] : -1;
                    if (e < 0 || KRArrayServer::isTagged(part.unfrozenEdges, e)) {
                        continue;
                    }
                    const int c = topo.e2c.getBloc(e)[0];
                    // Only the length in the direction of the edge is set, slot 0 for U and slot 1
                    // for V. The other direction keeps its value.
                    part.triTEL[KRArrayServer::isTagged(part.edgeUseFollowsGradU, c) ? 0 : 1][c / 3] = P;
                }
                K = L;
                if (K == J) {
                    break;
                }
            }
        }
    }
    // The spread starts after all loops are written because it reads the border triangles as
    // sources. Such a triangle is its own source at distance 0 and gets the same value back, so
    // the order of the triangles does not matter.
    updateBorderDistanceTriMap(part, 0);
    updateFreezeBorderFixedTELFlags(part, 0);
    for (int i = 0; i < T; ++i) {
        const float d = part.borderDistTri[i];
        const int c = part.borderDistCorner[i];
        // The negated comparison also drops triangles the distance map did not reach, which still
        // hold the largest float.
        if (KRArrayServer::isTagged(part.symmetrySkipTris, i) || c < 0 || !(d < kSpreadEnd * part.baseTEL)) {
            continue;
        }
        const int f = c / 3;
        const int parity = borderPathParity(part, topo, i, f);
        // The source value changes slot when the axes are swapped on the way: with parity 1 a U
        // length from the border lands in the V map of triangle i, and a V length in the U map.
        if (part.fixedTELTrisU.getBit(f)) {
            part.triTEL[parity][i] = spreadValue(part.triTEL[0][f], d, part.baseTEL);
        }
        if (part.fixedTELTrisV.getBit(f)) {
            part.triTEL[1 - parity][i] = spreadValue(part.triTEL[1][f], d, part.baseTEL);
        }
    }
}

// Like the plain border distance map, but with two distances per triangle, one for each grid
// direction. edgeUseFollowsGradU must be up to date before the call, as it is only read here.
void KRAutoRetopoAlgo::calcUVs_updateBorderDistanceMap2(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const int T = mesh.getNumCorners() / 3;
    if (part.borderDistDirTri[0].size() == T) {
        return;
    }
    for (int k = 0; k < 2; ++k) {
        part.borderDistDirTri[k].clear();
        part.borderDistDirTri[k].resize(T, std::numeric_limits<float>::max());
        part.borderDistDirPrevTri[k].clear();
        part.borderDistDirPrevTri[k].resize(T, -1);
        part.borderDistDirCorner[k].clear();
        part.borderDistDirCorner[k].resize(T, -1);
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<KRVec3f>& centres = mesh.getCentersCache(true)->getFaceCenters();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& cornerVertex = mesh.getCornerIndices();
    // Item 2f + k: triangle f in direction k.
    KRUABIndexList queue(2 * T);
    topo.updateBorderAndNMFEdges();
    for (const int b : topo.borderEdges) {
        const int c = topo.e2c.getBloc(b)[0];
        const int f = c / 3;
        // The slot is the opposite of the edge's own direction, because distance from an edge that
        // runs along U is measured along V.
        const int k = KRArrayServer::isTagged(part.edgeUseFollowsGradU, c) ? 1 : 0;
        // (c + 1) % 3 is the next corner inside the triangle, since 3f does not affect the
        // remainder: corner 8 of triangle 2 leads to 6 + 0 = 6.
        const KRSegment edge(p[cornerVertex[c]], p[cornerVertex[3 * f + (c + 1) % 3]]);
        // The start value is the distance from the face centre to the edge, so border triangles do
        // not begin at zero as they do in the other map.
        part.borderDistDirTri[k][f] = KRBasicGeom::distPointSegment(centres[f], edge);
        part.borderDistDirPrevTri[k][f] = -1;
        part.borderDistDirCorner[k][f] = c;
        queue.pushFIFO(2 * f + k);
    }
    for (int item = queue.pop(); item >= 0; item = queue.pop()) {
        // Undoes the packing: item 11 is triangle 5 in direction 1.
        const int f = item / 2;
        const int m = item % 2;
        for (int c = 3 * f; c < 3 * f + 3; ++c) {
            const int e = topo.fae[c];
            const int g = KRUVCutServer::otherFace(topo.e2c, e, f);
            if (g < 0) {
                continue;
            }
            const bool odd = e < part.edgeJumpsForGradU.size() && (part.edgeJumpsForGradU[e] & 1) != 0;
            // Crossing an odd jump swaps U and V, so the distance continues in the other slot of
            // the neighbour.
            const int k = odd ? 1 - m : m;
            const float d = part.borderDistDirTri[m][f] + (centres[f] - centres[g]).length();
            if (d < part.borderDistDirTri[k][g]) {
                part.borderDistDirTri[k][g] = d;
                part.borderDistDirPrevTri[k][g] = f;
                part.borderDistDirCorner[k][g] = part.borderDistDirCorner[m][f];
                queue.pushFIFO(2 * g + k);
            }
        }
    }
}

// Changes the lengths near the border, separately for each direction. The division is applied in
// place, so a second call on the same maps would apply it again.
void KRAutoRetopoAlgo::calcUVs_sweepCase_updateTEL(ARA_SubMeshData& part) {
    // The distance map reads these direction flags, so they have to be refreshed before it is
    // built.
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    calcUVs_updateBorderDistanceMap2(part);
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < part.triTEL[k].size() && i < part.borderDistDirTri[k].size(); ++i) {
            const float d = part.borderDistDirTri[k][i];
            if (d <= sizeFieldOptions.sweepDistance) {
                // The divisor runs linearly from sweepFactor at the border to 1 at sweepDistance,
                // so the field joins the untouched part without a step. With sweepDistance 10,
                // sweepFactor 0.5 and d = 4 it is 0.4 * 0.5 + 0.5 = 0.7.
                part.triTEL[k][i] /= d / sizeFieldOptions.sweepDistance * (1.0f - sizeFieldOptions.sweepFactor) +
                                     sizeFieldOptions.sweepFactor;
            }
        }
    }
}
