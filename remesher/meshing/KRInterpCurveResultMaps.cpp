/*
 * Carries hard edges and face groups from a part's reference mesh to the result mesh. The link
 * between the two is part.outVtxRefItems, which names the part vertex, edge or face a result
 * vertex lies on, and part.outEdgOnInterpCurves, which marks result edges on curves. Both use
 * resultMesh's numbering, so they must match its present topology before a transfer runs. Hardness
 * goes from curve to part edge to result edge; groups go from part triangle to face corner to
 * face, with a neighbour vote for faces left open. The new maps are built in local arrays and
 * swapped in last, so an early return leaves the result unchanged.
 */
#include "remesher/meshing/KRInterpCurveResultMaps.h"

#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRInterpCurveServer.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <cmath>

namespace {

constexpr int kInterpolatingCurveType = 2;
// Both angles are in radians, since they are compared with an acos result: this one is 6 degrees,
// the next one 45.
constexpr double kAlwaysHardAngle = 0.10471975511965978;
constexpr float kMaxFollowAngle = 0.7853982f;
// A factor below 1 favours hard edges: one at 0.5 rad scores 0.3 and beats a plain edge at 0.4.
constexpr float kHardAngleFactor = 0.6f;
constexpr int kMaxGroupPasses = 50;

bool isHardEdgeCurve(const KRAutoRetopoCurv* curve) {
    if (curve == nullptr || !curve->curve.enabled || curve->curve.type != kInterpolatingCurveType) {
        return false;
    }
    const int f = curve->curve.flags;
    // The two low bits are read together as one number that must be exactly 1, while bit 4 is
    // enough alone: flags 1, 4 and 7 pass, 2 and 3 fail.
    return (f & 3) == 1 || (f & 4) != 0;
}

// The returned pointer refers to the values inside the part mesh's own map, so it must not be used
// after that map is replaced. Null means there is no face map of this type.
const KRArray<int>* partPolygroups(const ARA_SubMeshData& part) {
    const auto* map = dynamic_cast<const KRMeshMap<int>*>(
        part.inputRefMesh->getMeshMaps().findMap(KRMeshMaps::s_polygroupMapId, KRMeshMapBase::kTargetFace));
    return map != nullptr ? &map->values : nullptr;
}

// Triangle t owns corners 3t to 3t+2, and both helpers wrap inside it: after 5 comes 3, and before
// 3 comes 5.
int nextCorner(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
int prevCorner(int c) { return c % 3 == 0 ? c + 2 : c - 1; }

// Whether the part edge leaving u that best follows the direction to w is
// hard: hard edges close to the direction win over plain ones.
bool bestFollowingEdgeIsHard(const KRMeshTopoCache& topo, const KRStaticArray<KRVec3f>& p,
                             const KRBoolArray& hardPartEdges, int u, int w) {
    const KRVec3f d = p[w] - p[u];
    float bestScore = 10.0f;
    int best = -1;
    bool marked = false;
    for (const int e : topo.v2e.getBloc(u)) {
        const int o = topo.edges[2 * e] == u ? topo.edges[2 * e + 1] : topo.edges[2 * e];
        const KRVec3f edgeDir = p[o] - p[u];
        const float dot = d.dot(edgeDir);
        // Edges at a right angle or pointing backwards drop out here, and so do edges of zero
        // length, whose dot product is 0.
        if (dot <= 0.0f) {
            continue;
        }
        const double lengths = static_cast<double>(d.length()) * edgeDir.length();
        const double c = lengths == 0.0 ? 1.0 : std::fabs(static_cast<double>(dot)) / lengths;
        // Rounding can lift the cosine slightly above 1, where acos would give NaN, so such values
        // count as a perfect match.
        const float angle = c >= 1.0 ? 0.0f : static_cast<float>(std::acos(c));
        if (angle > kMaxFollowAngle) {
            continue;
        }
        const bool hard = krBitOrFalse(hardPartEdges, e);
        // Inside the small angle a hard edge takes the lead without a score comparison, even over
        // a plain edge with angle 0.
        if (hard && static_cast<double>(angle) < kAlwaysHardAngle) {
            best = e;
            bestScore = angle;
        } else if (hard && kHardAngleFactor * angle < bestScore) {
            best = e;
            bestScore = kHardAngleFactor * angle;
        } else if (!hard && angle < bestScore) {
            best = e;
            bestScore = angle;
        }
        // The flag latches: once a hard edge has led, a plain edge that overtakes it later does
        // not clear it. best is valid by now, because the first edge to get this far beats the
        // starting score of 10.
        marked = marked || krBitOrFalse(hardPartEdges, best);
    }
    return marked;
}

bool resultEdgeIsHard(const ARA_SubMeshData& part, const KRBoolArray& hardPartEdges, const KRTopoItem& ia,
                      const KRTopoItem& ib) {
    if (ia.type == kKRTopoItemFace || ib.type == kKRTopoItemFace) {
        return false;
    }
    // An edge item names its part edge directly, so no search is needed. When both ends are edge
    // items, the one at ia decides.
    if (ia.type == kKRTopoItemEdge) {
        return krBitOrFalse(hardPartEdges, ia.index);
    }
    if (ib.type == kKRTopoItemEdge) {
        return krBitOrFalse(hardPartEdges, ib.index);
    }
    const long long vertexCount = part.inputRefMesh->getNumVertices();
    const bool bothVertices = ia.type == kKRTopoItemVertex && ib.type == kKRTopoItemVertex;
    // The indices go straight into the position array and the vertex blocks below, so out-of-range
    // ones must stop here.
    if (!bothVertices || ia.index < 0 || ib.index < 0 || ia.index >= vertexCount || ib.index >= vertexCount) {
        return false;
    }
    return bestFollowingEdgeIsHard(*part.inputRefMesh->getTopoCache(true), part.inputRefMesh->getPositions(),
                                   hardPartEdges, ia.index, ib.index);
}

// The group a result corner's part item lies in; -1 when it says nothing.
int cornerGroup(const ARA_SubMeshData& part, const KRArray<int>& groups, KRStaticArray<const int> face, int k) {
    const KRTopoItem item = face[k] < part.outVtxRefItems.size() ? part.outVtxRefItems[face[k]] : KRTopoItem();
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const auto groupOf = [&groups](int t) { return t >= 0 && t < groups.size() ? groups[t] : -1; };
    if (item.index < 0) {
        return -1;
    }
    if (item.type == kKRTopoItemFace) {
        return groupOf(item.index);
    }
    KRStaticArray<const int> corners;
    if (item.type == kKRTopoItemVertex && item.index < topo.v2c.getNumBlocs()) {
        corners = topo.v2c.getBloc(item.index);
    } else if (item.type == kKRTopoItemEdge && item.index < topo.e2c.getNumBlocs()) {
        corners = topo.e2c.getBloc(item.index);
    } else {
        return -1;
    }
    // Part corners come three to a triangle, so corner / 3 is the triangle: corner 7 belongs to
    // triangle 2.
    const int first = corners.size() > 0 ? groupOf(corners[0] / 3) : -1;
    bool same = corners.size() > 0;
    for (const int c : corners) {
        same = same && groupOf(c / 3) == first;
    }
    if (same) {
        return first;
    }
    // The triangles around the item disagree, so geometry decides. The two result edges leaving
    // this corner are summed into a direction towards the face, and the part triangle lying most
    // that way gives the group. Adding n before the modulo keeps the previous index from going
    // negative at k = 0.
    const KRStaticArray<KRVec3f>& q = part.resultMesh.getPositions();
    const long long n = face.size();
    const KRVec3f here = q[face[k]];
    const KRVec3f dir = (q[face[(k + 1) % n]] - here) + (q[face[(k + n - 1) % n]] - here);
    const int t = findTriangleFromItemAndDir(item, dir, mesh, mesh.getPositions(), mesh.getCornerIndices(), &topo.v2c,
                                             &topo.e2c, &topo.edges);
    return t < 0 ? -1 : groupOf(t);
}

// The group of a face whose corners agree; -1 when they disagree or say
// nothing.
int faceGroup(const ARA_SubMeshData& part, const KRArray<int>& groups, int f) {
    const KRStaticArray<const int> face = part.resultMesh.getFaceVertices(f);
    int candidate = -1;
    for (int k = 0; k < face.size(); ++k) {
        const int g = cornerGroup(part, groups, face, k);
        // Corners without a group do not vote: 5, -1, 5, 5 gives 5, whereas 5, 5, 7, 5 leaves the
        // face undecided.
        if (g < 0) {
            continue;
        }
        if (candidate >= 0 && g != candidate) {
            return -1;
        }
        candidate = g;
    }
    return candidate;
}

// The undecided faces take the group most common among their decided
// neighbours across edges that are not curve edges, pass after pass.
void resolveUndecidedFaces(const ARA_SubMeshData& part, KRArray<int>& faceGroups, const KRArray<int>& undecided) {
    const KRMesh& result = part.resultMesh;
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    // The corner-to-edge table read in the loop below must be built first.
    topo.build_fae();
    KRBoolArray pending;
    // Pending faces still hold a placeholder group, so this mask keeps them out of their
    // neighbours' votes until they are resolved.
    pending.resize(result.getNumFaces(), false);
    for (const int f : undecided) {
        pending.setBit(f);
    }
    long long remaining = undecided.size();
    KRArray<int> histogramGroups;
    KRArray<int> histogramCounts;
    for (int pass = 0; pass < kMaxGroupPasses && remaining > 0; ++pass) {
        bool resolved = false;
        for (const int f : undecided) {
            if (!pending.getBit(f)) {
                continue;
            }
            histogramGroups.clear();
            histogramCounts.clear();
            for (int c = result.getFaceStart(f); c < result.getFaceStart(f) + result.getFaceSize(f); ++c) {
                const int e = c < topo.fae.size() ? topo.fae[c] : -1;
                // Votes need exactly one face on the other side, so border edges and edges shared
                // by more than two corners are skipped along with curve edges.
                if (e < 0 || krBitOrFalse(part.outEdgOnInterpCurves, e) || topo.e2c.getBlocSize(e) != 2) {
                    continue;
                }
                const KRStaticArray<const int> corners = topo.e2c.getBloc(e);
                const int other = KRNGonToQuadAlgo::cornerFace(result, corners[0] == c ? corners[1] : corners[0]);
                if (other < 0 || pending.getBit(other)) {
                    continue;
                }
                long long h = 0;
                while (h < histogramGroups.size() && histogramGroups[h] != faceGroups[other]) {
                    ++h;
                }
                if (h == histogramGroups.size()) {
                    histogramGroups.push_back(faceGroups[other]);
                    histogramCounts.push_back(0);
                }
                ++histogramCounts[h];
            }
            if (histogramGroups.empty()) {
                continue;
            }
            long long best = 0;
            for (long long h = 1; h < histogramCounts.size(); ++h) {
                // The strict comparison settles ties for the group met first in the face's corner
                // order.
                best = histogramCounts[h] > histogramCounts[best] ? h : best;
            }
            faceGroups[f] = histogramGroups[best];
            // Clearing the bit at once lets faces later in the same pass use this group, so a row
            // of undecided faces can fill in one pass if listed in a suitable order.
            pending.clearBit(f);
            --remaining;
            resolved = true;
        }
        // A pass without progress would repeat identically, so the loop ends. Faces still pending
        // keep the value the caller put in.
        if (!resolved) {
            return;
        }
    }
}

}  // namespace

bool KRInterpCurveResultMaps::flagHardEdgeVertices(const KRMesh& mesh, KRBoolArray& onHardEdge) {
    KRBoolArray scratch;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(scratch);
    if (hard == nullptr || hard->getNumberOfBitSet() == 0) {
        return false;
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    onHardEdge = KRBoolArray(mesh.getNumVertices(), false);
    // Bounded by both sizes, as the bit array may be shorter than the edge list.
    for (int e = 0; e < topo.numEdges && e < hard->size(); ++e) {
        if (hard->getBit(e)) {
            onHardEdge.setBit(topo.edges[2 * e]);
            onHardEdge.setBit(topo.edges[2 * e + 1]);
        }
    }
    return true;
}

int KRInterpCurveResultMaps::flagHardPartEdges(KRBoolArray& hardPartEdges, ARA_SubMeshData& part) {
    const KRMeshTopoCache& partTopo = *part.inputRefMesh->getTopoCache(true);
    hardPartEdges.resize(partTopo.numEdges, false);
    int hardCount = 0;
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (isHardEdgeCurve(curve.get())) {
            hardCount += KRInterpCurveServer::flagCurveEdges(hardPartEdges, curve->partItems(part), partTopo);
        }
    }
    return hardCount;
}

void KRInterpCurveResultMaps::transferHardEdges(ARA_SubMeshData& part) {
    KRBoolArray hardPartEdges;
    // Without a flagged part edge the result keeps its present hard edges. Past this point they
    // are replaced, even if no result edge turns out hard.
    if (flagHardPartEdges(hardPartEdges, part) == 0) {
        return;
    }
    KRMesh& result = part.resultMesh;
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    KRBoolArray hardResultEdges;
    hardResultEdges.resize(topo.numEdges, false);
    for (int d = 0; d < topo.numEdges; ++d) {
        if (!krBitOrFalse(part.outEdgOnInterpCurves, d)) {
            continue;
        }
        const int a = topo.edges[2 * d];
        const int b = topo.edges[2 * d + 1];
        // Vertices beyond the end of the item list get a default item instead of an out-of-range
        // read.
        const KRTopoItem ia = a < part.outVtxRefItems.size() ? part.outVtxRefItems[a] : KRTopoItem();
        const KRTopoItem ib = b < part.outVtxRefItems.size() ? part.outVtxRefItems[b] : KRTopoItem();
        if (resultEdgeIsHard(part, hardPartEdges, ia, ib)) {
            hardResultEdges.setBit(d);
        }
    }
    result.getMeshMapsForModif().swapHardEdges(hardResultEdges, KRMeshMapBase::kTargetEdge);
}

void KRInterpCurveResultMaps::transferPolygroups(ARA_SubMeshData& part) {
    const KRArray<int>* groups = partPolygroups(part);
    if (groups == nullptr) {
        return;
    }
    KRMesh& result = part.resultMesh;
    // The initial 0 is also the final group of faces that the neighbour vote cannot reach.
    KRArray<int> faceGroups(result.getNumFaces(), 0);
    KRArray<int> undecided;
    for (int f = 0; f < result.getNumFaces(); ++f) {
        const int g = faceGroup(part, *groups, f);
        if (g >= 0) {
            faceGroups[f] = g;
        } else {
            undecided.push_back(f);
        }
    }
    if (!undecided.empty()) {
        resolveUndecidedFaces(part, faceGroups, undecided);
    }
    result.getMeshMapsForModif().swapPolygroups(faceGroups, false);
}

void KRInterpCurveResultMaps::giveWholeResultFirstPolygroup(ARA_SubMeshData& part) {
    const KRArray<int>* groups = partPolygroups(part);
    if (groups == nullptr || groups->empty()) {
        return;
    }
    KRArray<int> faceGroups(part.resultMesh.getNumFaces(), (*groups)[0]);
    part.resultMesh.getMeshMapsForModif().swapPolygroups(faceGroups, false);
}

int findTriangleFromItemAndDir(KRTopoItem item, const KRVec3f& dir, const KRMesh&,
                               KRStaticArray<const KRVec3f> partPositions, const KRArray<int>& triangleCorners,
                               const KRArrayByBlocs<int>* vertexToCorners, const KRArrayByBlocs<int>* edgeToCorners,
                               const KRArray<int>* edgeVertices) {
    const KRStaticArray<const KRVec3f>& p = partPositions;
    // Low enough that an ordinary score beats it, so -1 comes back only when no triangle was
    // scored above it. Equal scores keep the earlier triangle.
    float bestScore = -1e20f;
    int best = -1;
    const auto consider = [&](float score, int triangle) {
        if (score > bestScore) {
            bestScore = score;
            best = triangle;
        }
    };
    if (item.type == kKRTopoItemVertex && vertexToCorners != nullptr) {
        // item.index is not checked here, so callers must pass one that is valid for the tables,
        // as cornerGroup does.
        const KRVec3f& v = p[item.index];
        for (const int c : vertexToCorners->getBloc(item.index)) {
            const KRVec3f& next = p[triangleCorners[nextCorner(c)]];
            const KRVec3f& prev = p[triangleCorners[prevCorner(c)]];
            // Normalizing the sum of the two edge vectors makes a large triangle score no better
            // than a small one. The length of dir scales the scores alike and does not change the
            // winner.
            consider(((next - v) + (prev - v)).normalized().dot(dir), c / 3);
        }
    } else if (item.type == kKRTopoItemEdge && edgeToCorners != nullptr && edgeVertices != nullptr) {
        const KRVec3f& a = p[(*edgeVertices)[2 * item.index]];
        const KRVec3f& b = p[(*edgeVertices)[2 * item.index + 1]];
        const KRVec3f m = (a + b) * 0.5f;
        const KRVec3f t = (b - a).normalized();
        for (const int c : edgeToCorners->getBloc(item.index)) {
            // The corner starts the edge within its triangle, so the previous corner is the
            // opposite vertex. Removing the part along the edge leaves the triangle's height
            // vector, which is not normalized: a taller triangle scores higher in the same
            // direction.
            KRVec3f w = p[triangleCorners[prevCorner(c)]] - m;
            w.makeOrthogonalTo(t);
            consider(w.dot(dir), c / 3);
        }
    }
    return best;
}
