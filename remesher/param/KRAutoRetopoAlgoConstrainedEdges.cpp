// The edges the quad mesh must run along, the mirrored half of a
// self-mirrored part, and the extra cuts of partial poles: sectors between
// two constrained edges that leave a vertex in the same grid direction and
// are too narrow to be a grid pole.
#include "KRAutoRetopoAlgo.h"

#include "KRCurvatureDirAlgo.h"
#include "KRMeshCentersCache.h"
#include "KRMeshChartsCache.h"
#include "KRMeshSymmetryCache.h"
#include "KRMeshTopoAlgo.h"
#include "KRMeshTopoCache.h"
#include "KRMeshUVs.h"
#include "KRUVCutServer.h"

namespace {

constexpr unsigned char kBorderOrPlaneKind = 2;
constexpr int kCurveReserve = 30;
constexpr int kExtraCutReserve = 20;
constexpr float kHalfTurn = 3.1415927f;

// Grid direction of the edge leaving a vertex along w in triangle t: 0 +U,
// 1 +V, 2 -U, 3 -V; followsU picks the gradient the use follows.
int directionCode(const ARA_SubMeshData& part, int t, bool followsU, const KRVec3f& w) {
    const KRVec2f& g = followsU ? part.triGradUDir[t] : part.triGradVDir[t];
    const KRVec3f d = part.triRefDirs[t] * g.x + part.triRefDirsOrtho[t] * g.y;
    if (followsU) {
        return d.dot(w) > 0.0f ? 0 : 2;
    }
    return d.dot(w) > 0.0f ? 1 : 3;
}

int nextCorner(int c) { return 3 * (c / 3) + (c + 1) % 3; }

int prevCorner(int c) { return 3 * (c / 3) + (c + 2) % 3; }

}  // namespace

void KRAutoRetopoAlgo::calcUVs_updateCollectedConstrainedEdges(ARA_SubMeshData& part) {
    if (!part.constrainedEdges.empty()) {
        return;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const bool symmetric = KRUVCutServer::isSymmetricPart(*this, part);
    long long reserve = kCurveReserve * part.curves.size();
    if (symmetric) {
        reserve += topo.numEdges;
    }
    if (followBorders) {
        topo.updateBorderAndNMFEdges();
        reserve += topo.borderEdges.size();
    }
    part.constrainedEdges.reserve(reserve);
    part.constrainedEdgeFlags.resize(topo.numEdges, 0);
    if (symmetric) {
        collectConstrainedEdges_forStuckOnSymPlane(part);
    }
    if (followBorders) {
        collectConstrainedEdges_forBorders(part);
    }
    collectConstrainedEdges_forInterpCurves(part);
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forBorders(ARA_SubMeshData& part) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    for (const int e : topo.borderEdges) {
        part.constrainedEdges.push_back(e);
        part.constrainedEdgeFlags[e] = kBorderOrPlaneKind;
    }
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forStuckOnSymPlane(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
    if (!sym.hasSymmetry() || !part.symInfoValid) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& chartOfVertex = mesh.getChartsCache(true)->getChartIdByVertex();
    for (const int e : sym.getSymPlaneEdges()) {
        const int v = topo.edges[2 * e];
        if (v < chartOfVertex.size() && chartOfVertex[v] >= 0) {
            part.constrainedEdges.push_back(e);
            part.constrainedEdgeFlags[e] = kBorderOrPlaneKind;
        }
    }
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forInterpCurves(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int V = mesh.getNumVertices();
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve == nullptr || !curve->curve.enabled || (curve->curve.type != 1 && curve->curve.type != 2)) {
            continue;
        }
        const KRArray<KRTopoItem>& items = curve->inputMeshCache.curveOnInputMesh.items;
        for (int i = 0; i + 1 < items.size(); ++i) {
            const int a = items[i].index;
            const int b = items[i + 1].index;
            if (a < 0 || b < 0 || a >= V || b >= V) {
                continue;
            }
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
            if (e >= 0) {
                part.constrainedEdges.push_back(e);
                part.constrainedEdgeFlags[e] = static_cast<unsigned char>(curve->curve.type);
            }
        }
    }
}

int KRAutoRetopoAlgo::calcUVs_buildSymmetrySkipInfo(ARA_SubMeshData& part) {
    if (!symmetryOn) {
        return 0;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
    if (!sym.hasSymmetry()) {
        return 0;
    }
    part.symmetrySkipTris.clearArray();
    part.symmetrySkipTris.resize(mesh.getNumFaces(), false);
    part.symmetrySkipTriCount = 0;
    if (!part.symInfoValid || part.symMirrorChart != 0 || charts.getNumCharts() < 1) {
        return 0;
    }
    const KRStaticArray<const int> chart = charts.chartsFaceBlocs.getBloc(0);
    int upperCount = 0;
    for (const int f : chart) {
        const int region = sym.getFaceRegion(f);
        if (region == 0) {
            part.symmetrySkipTris.setBit(f);
            ++part.symmetrySkipTriCount;
        } else if (region == 1) {
            ++upperCount;
        }
    }
    if (upperCount == part.symmetrySkipTriCount && chart.size() == 2LL * part.symmetrySkipTriCount) {
        return 0;
    }
    // Halves that do not split the chart's faces exactly: not mirrored.
    part.symmetrySkipTris.clearAll();
    part.symmetrySkipTriCount = 0;
    return 0;
}

int KRAutoRetopoAlgo::calcUVs_doExtraCutForPartialPoles(ARA_SubMeshData& part) {
    KRMesh& mesh = *part.inputRefMesh;
    KRMeshUVs& uvs = KRUVCutServer::partUVs(mesh);
    uvs.takeMeshTypeOfMesh();
    const KRMeshTopoCache& uvTopo = *uvs.getTopoCache(true);
    uvs.getUVsToVerticesCache(true);
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    if (part.triGradUDir.size() != mesh.getNumCorners() / 3) {
        return 0;
    }
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& cornerVertex = mesh.getCornerIndices();
    const auto kind = [&](int e) {
        return e >= 0 && e < part.constrainedEdgeFlags.size() ? part.constrainedEdgeFlags[e] : 0;
    };
    // The code of a use's edge as it leaves L towards the vertex of corner
    // `towards`.
    const auto codeOf = [&](int use, int L, int towards) {
        return directionCode(part, use / 3, KRUVCutServer::isSet(part.edgeUseFollowsGradU, use),
                             p[cornerVertex[towards]] - p[L]);
    };
    const auto onUVBorder = [&](int w) {
        if (w >= uvTopo.v2e.getNumBlocs()) {
            return false;
        }
        for (const int e : uvTopo.v2e.getBloc(w)) {
            if (uvTopo.e2c.getBlocSize(e) == 1) {
                return true;
            }
        }
        return false;
    };
    const auto hasExtraCutAround = [&](int w) {
        for (const int e : topo.v2e.getBloc(w)) {
            if (KRUVCutServer::isSet(part.extraCutEdgeFlags, e)) {
                return true;
            }
        }
        return false;
    };
    const auto cutEdge = [&](int e, int L) {
        if (part.extraCutEdgeFlags.empty()) {
            part.extraCutEdgeFlags.resize(topo.numEdges, false);
            part.extraCutEdges.reserve(kExtraCutReserve);
            part.partialPoleVertices.reserve(kExtraCutReserve);
        }
        part.extraCutEdgeFlags.setBit(e);
        part.extraCutEdges.push_back(e);
        if (part.partialPoleVertices.empty() || part.partialPoleVertices.back() != L) {
            part.partialPoleVertices.push_back(L);
        }
    };

    KRBoolArray candidates(mesh.getNumVertices(), false);
    for (const int e : part.constrainedEdges) {
        candidates.setBit(topo.edges[2 * e]);
        candidates.setBit(topo.edges[2 * e + 1]);
    }
    KRArray<int> corners;
    KRArray<int> edges;
    for (int L = candidates.findFirst(true, 0); L >= 0; L = candidates.findFirst(true, L + 1)) {
        int start = -1;
        for (const int e : topo.v2e.getBloc(L)) {
            if (kind(e) != 0) {
                start = e;
                break;
            }
        }
        if (start < 0) {
            continue;
        }
        // The walk leaves its outputs untouched when the edge cannot start it.
        corners.clear();
        edges.clear();
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, mesh, L, start, true, true);
        if (corners.empty() && topo.e2c.getBlocSize(start) == 1) {
            const int other = topo.findOtherAdjBorderEdge(L, start);
            if (other >= 0) {
                KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(corners, edges, mesh, L, other, true,
                                                                              true);
            }
        }
        if (corners.empty() || edges.size() < 2) {
            continue;
        }
        int code = codeOf(corners[0], L, nextCorner(corners[0]));
        int refEdge = edges[0];
        int refIndex = 0;
        const int last = static_cast<int>(edges.size()) - 1;
        for (int k = 1; k <= last && k - 1 < corners.size(); ++k) {
            const int ek = edges[k];
            const int c = corners[k - 1];
            if (ek == refEdge) {
                break;
            }
            if (kind(ek) == 0) {
                if (KRUVCutServer::isSet(part.cutEdges, ek) && ek < part.edgeJumpsForGradU.size()) {
                    const int j = topo.e2c.getBloc(ek)[0] == prevCorner(c) ? part.edgeJumpsForGradU[ek]
                                                                           : -part.edgeJumpsForGradU[ek];
                    code = (code - j + 400) % 4;
                }
                continue;
            }
            if (codeOf(prevCorner(c), L, prevCorner(c)) == code &&
                !discriminateGridPoleOrGridCut(mesh, L, refIndex, k, corners, edges)) {
                for (int i = refIndex + 1; i < k; ++i) {
                    const int e = edges[i];
                    const int w = KRUVCutServer::otherEnd(topo.edges, e, L);
                    if (!KRUVCutServer::isSet(part.extraCutEdgeFlags, e) && !onUVBorder(w) && !hasExtraCutAround(w)) {
                        cutEdge(e, L);
                        break;
                    }
                }
            }
            if (k != last && k < corners.size()) {
                code = codeOf(corners[k], L, nextCorner(corners[k]));
                refEdge = ek;
                refIndex = k;
            }
        }
    }
    return 0;
}

bool KRAutoRetopoAlgo::discriminateGridPoleOrGridCut(const KRMesh& mesh, int L, int s, int k,
                                                     const KRArray<int>& fanCorners, const KRArray<int>& fanEdges) {
    const KRArray<float>& cornerAngles = mesh.getCentersCache(true)->getCornerAngles();
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    float sector = cornerAngles[fanCorners[s]];
    const KRVec3f r = p[KRUVCutServer::otherEnd(topo.edges, fanEdges[k], L)] - p[L];
    bool behind = false;
    for (int i = s + 1; i < k; ++i) {
        if (i < fanCorners.size()) {
            sector += cornerAngles[fanCorners[i]];
        }
        if ((p[KRUVCutServer::otherEnd(topo.edges, fanEdges[i], L)] - p[L]).dot(r) < 0.0f) {
            behind = true;
        }
    }
    return behind && sector > kHalfTurn;
}

bool KRAutoRetopoAlgo::mustSkipUVForSymmetry(int vertex, const KRArrayByBlocs<int>& vertexCorners,
                                             const KRBoolArray& skipTris) {
    if (vertex < 0 || vertex >= vertexCorners.getNumBlocs() || vertexCorners.getBlocSize(vertex) == 0) {
        return false;
    }
    return KRUVCutServer::isSet(skipTris, vertexCorners.getBloc(vertex)[0] / 3);
}

bool KRAutoRetopoAlgo::vertexIsOnTaggedEdges(int vertex, const KRArrayByBlocs<int>& vertexEdges,
                                             const KRBoolArray& edgeFlags) {
    if (vertex < 0 || vertex >= vertexEdges.getNumBlocs()) {
        return false;
    }
    for (const int e : vertexEdges.getBloc(vertex)) {
        if (KRUVCutServer::isSet(edgeFlags, e)) {
            return true;
        }
    }
    return false;
}

int KRAutoRetopoAlgo::getUserCurveIndexFromTri(ARA_SubMeshData& part, int triangle,
                                               const KRArray<int>& cornerToVertex) {
    const KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    int curve[3];
    for (int k = 0; k < 3; ++k) {
        const int v = cornerToVertex[3 * triangle + k];
        const int seed = v >= 0 && v < local.userCurveVtxSeed.size() ? local.userCurveVtxSeed[v] : -1;
        curve[k] = seed >= 0 && seed < local.userCurveSeedCurve.size() ? local.userCurveSeedCurve[seed] : -1;
    }
    if (curve[0] >= 0 && (curve[0] == curve[2] || curve[0] == curve[1])) {
        return curve[0];
    }
    return curve[1] >= 0 && curve[1] == curve[2] ? curve[1] : -1;
}
