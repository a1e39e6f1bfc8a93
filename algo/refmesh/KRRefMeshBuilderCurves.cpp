// The creases as feature curves: from and back into the hard-edge map, their
// remapping after topology edits through a vertex map the mesh carries, and
// the per-edge feature flags the builder's steps ask for.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cfloat>
#include <utility>

// Holds the creases in one of two forms, told apart by featureState: 0 for the hard-edge map, 1
// for vertex chains in extractedCurves. Going to chains also puts an identity vertex map on the
// mesh. After an edit has renumbered the vertices, the remap takes that map off, inverts it,
// rewrites the chains in the current numbering and installs a new identity. The map and
// curvesVertexCount describe the same numbering, so they have to be renewed together.
const KRStringC KRRefMeshBuilder::s_extCrvOrigVtxIndMapId("ExtCrv_origVtxInd");

namespace {

constexpr int kVertexTarget = 2;
constexpr int kEdgeTarget = 5;
constexpr int kEdgeUseTarget = 7;
// The remap's scratch arrays hold this many points before they grow.
constexpr int kRemapReserve = 500;

bool isVertexItem(const KRTopoItem& item) { return item.type == kKRTopoItemVertex; }

// The edge joining two vertices of the mesh, -1 when there is none or a
// vertex is not one of the mesh's (a curve left by an older numbering).
int edgeBetween(int a, int b, const KRMeshTopoCache& cache, int vertexCount) {
    if (a < 0 || b < 0 || a >= vertexCount || b >= vertexCount) {
        return -1;
    }
    return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
}

// Accepts the -1 of a failed edge lookup, so callers can pass results on unchecked.
void flagEdge(KRBoolArray& flags, int e) {
    if (e >= 0 && e < flags.size()) {
        flags.setBit(e);
    }
}

KRTopoItem vertexItem(int v) { return KRTopoItem{kKRTopoItemVertex, v}; }

}  // namespace

void _setECMapFlagsFromECCurves(KRBoolArray& edgeFlags, const KRRefMeshExtractedCurve& curve, const KRMesh& mesh) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const KRArray<KRTopoItem>& items = curve.items;
    // Each pair of consecutive items stands for one edge. A pair that no edge joins leaves a gap
    // in the flags, and an item that is not a vertex breaks the pairs on both sides of it.
    for (long long i = 1; i < items.size(); ++i) {
        if (isVertexItem(items[i - 1]) && isVertexItem(items[i])) {
            flagEdge(edgeFlags, edgeBetween(items[i - 1].index, items[i].index, cache, mesh.getNumVertices()));
        }
    }
}

// Links a to b by their direct edge, or else by the shortest path over one common neighbour. It
// marks the neighbours of a, then looks for marked ones around b. A direct edge leaves edge2 at
// -1; no link leaves both at -1. middleVertex is written only along with a valid edge2. marks and
// edgeToNeighbour must cover every vertex index of the mesh.
void find1or2EdgeLink(int& edge1, int& edge2, int& middleVertex, int a, int b, KRIncrFlagArray<int>& marks,
                      KRArray<int>& edgeToNeighbour, const KRArray<int>& edges,
                      const KRArrayByBlocs<int>& vertexToEdges, const KRStaticArray<KRVec3f>& positions) {
    // Only the marks are cleared: entries of edgeToNeighbour from earlier calls are harmless,
    // because they are read for marked vertices only.
    marks.clearAll();
    for (const int e : vertexToEdges.getBloc(a)) {
        const int n = edges[2 * e] == a ? edges[2 * e + 1] : edges[2 * e];
        if (n == b) {
            edge1 = e;
            edge2 = -1;
            return;
        }
        marks.setFlag(n);
        edgeToNeighbour[n] = e;
    }
    edge1 = -1;
    edge2 = -1;
    float best = FLT_MAX;
    for (const int g : vertexToEdges.getBloc(b)) {
        const int h = edges[2 * g] == b ? edges[2 * g + 1] : edges[2 * g];
        if (!marks.isFlagged(h)) {
            continue;
        }
        // For a at (0,0,0) and b at (2,0,0), a neighbour at (1,0,0) costs 2 and one at (1,1,0)
        // about 2.83, so the first is taken. On a tie the one met first stays.
        const float d = positions[a].distance(positions[h]) + positions[h].distance(positions[b]);
        if (d < best) {
            edge1 = edgeToNeighbour[h];
            edge2 = g;
            middleVertex = h;
            best = d;
        }
    }
}

// Appends one curve per connected chain of flagged edges, after the curves already in out.
void KRRefMeshBuilder::chainsToCurves(KRArray<KRRefMeshExtractedCurve>& out, const KRMesh& mesh,
                                      const KRBoolArray& edgeFlags, unsigned char curveFlags) const {
    KRArray<int> edges;
    edgeFlags.getIndicesSet(edges);
    KRArrayByBlocs<int> chainEdges;
    KRArrayByBlocs<int> chainVertices;
    KRMeshTopoAlgo::GroupConnectedEdgesDatas datas;
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(chainEdges, chainVertices, edges, mesh, datas);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    long long next = out.size();
    // Sized for the case where every chain gives a curve; the final resize drops the slots left
    // over.
    out.resizeBySwap(next + chainVertices.getNumBlocs());
    for (long long c = 0; c < chainVertices.getNumBlocs(); ++c) {
        KRRefMeshExtractedCurve& curve = out[next];
        for (const int v : chainVertices.getBloc(c)) {
            if (v >= 0) {
                curve.points.push_back(positions[v]);
                curve.items.push_back(vertexItem(v));
            }
        }
        if (curve.points.size() < 2) {
            // The slot is emptied and next stays put, so the following chain reuses it: of three
            // chains with a short second one, the third lands in the second slot.
            curve = KRRefMeshExtractedCurve();
            continue;
        }
        curve.flags = curveFlags;
        ++next;
    }
    out.resize(next);
}

// Every vertex names itself, which makes the present numbering the one later remaps start from.
// curvesVertexCount keeps its size, the bound for valid old indices once the mesh has changed.
void KRRefMeshBuilder::installCurveVertexMap(KRMesh& mesh) {
    const int count = mesh.getNumVertices();
    KRArray<int> identity(count);
    for (int v = 0; v < count; ++v) {
        identity[v] = v;
    }
    mesh.getMeshMapsForModif().easySwapMap<int>(s_extCrvOrigVtxIndMapId, identity, kVertexTarget,
                                                &s_refMeshBuilderCategory());
    curvesVertexCount = count;
}

void KRRefMeshBuilder::convertECMapToCurves(KRMesh& mesh) {
    if (featureState != 0 || mesh.getMeshType() != kKRTriMeshType) {
        return;
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const bool hasPolygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId) != nullptr;
    // Polygroups without hard edges still pass the test below: no crease is flagged, yet the state
    // moves to 1 and the vertex map is installed.
    const bool hasHardEdges = useHardEdges && maps.getHardEdges_AsEdge(true) != nullptr;
    if (!useHardEdges || (!hasHardEdges && !hasPolygroups)) {
        return;
    }
    KRBoolArray creases;
    // Has to run while featureState is still 0 and the hard-edge map exists, as the extraction
    // reads creases from that map only in this state.
    extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, creases, false, true, kCurveRemap, false);
    KRArray<KRRefMeshExtractedCurve> curves;
    chainsToCurves(curves, mesh, creases, KRRefMeshExtractedCurve::kCreaseFlag);
    extractedCurves.swap(curves);
    featureState = 1;
    installCurveVertexMap(mesh);
    // From here the curves are the only record of the creases, so the map goes from both targets.
    maps.deleteMap(KRMeshMaps::s_hardEdgesMapId, kEdgeUseTarget);
    maps.deleteMap(KRMeshMaps::s_hardEdgesMapId, kEdgeTarget);
}

// Chain items are looked up as current vertex indices, so the curves must already be remapped
// after any edit that renumbered vertices.
void KRRefMeshBuilder::convertECCurvesToECMap(KRMesh& mesh, bool removeConverted) {
    if (featureState != 1) {
        return;
    }
    KRBoolArray flags;
    // Starting from all clear, the flags replace the mesh's hard-edge map rather than add to it.
    flags.assign(krValidTopoCache(mesh).numEdges, false);
    long long kept = 0;
    for (long long i = 0; i < extractedCurves.size(); ++i) {
        KRRefMeshExtractedCurve& curve = extractedCurves[i];
        const bool crease = curve.curveType == 2 && curve.flags == KRRefMeshExtractedCurve::kCreaseFlag;
        if (crease) {
            _setECMapFlagsFromECCurves(flags, curve, mesh);
        }
        // Curves that stay are packed to the front in order: with crease, other, crease and
        // removal on, the middle one swaps into slot 0 and the resize leaves one curve. Without
        // removal all of them stay.
        if (!crease || !removeConverted) {
            if (kept != i) {
                std::swap(extractedCurves[kept], curve);
            }
            ++kept;
        }
    }
    extractedCurves.resize(kept);
    mesh.getMeshMapsForModif().swapHardEdges(flags, kEdgeTarget);
    featureState = 0;
}

// kCurveFlagOnly marks edges and leaves the curves and the vertex map as they are; any other mode
// rewrites both.
void KRRefMeshBuilder::updateExtractedCurves(KRMesh& mesh, int mode, KRBoolArray* edgeFlags) {
    if (mode != kCurveFlagOnly) {
        remapCurves(mesh, mode, edgeFlags);
        return;
    }
    if (edgeFlags == nullptr) {
        return;
    }
    for (const KRRefMeshExtractedCurve& curve : extractedCurves) {
        _setECMapFlagsFromECCurves(*edgeFlags, curve, mesh);
    }
}

void KRRefMeshBuilder::remapCurves(KRMesh& mesh, int mode, KRBoolArray* edgeFlags) {
    KRArray<int> origins;
    // Takes the map off the mesh along with its data; the install at the end puts a new one back.
    // Without a map there is nothing to translate, so the curves stay and no edge is flagged.
    mesh.getMeshMapsForModif().deleteMapExtractData_internal<int>(s_extCrvOrigVtxIndMapId, origins, 0, nullptr);
    if (origins.empty()) {
        return;
    }
    const int vertexCount = mesh.getNumVertices();
    // Old vertex to current vertex; the lowest current vertex wins. Values
    // outside the numbering of the last write name no vertex and are dropped.
    KRArray<int> oldToNew(curvesVertexCount, -1);
    // Counting down lets the lowest vertex write last: origins of 0, 1, 1 first set old vertex 1
    // to 2, then to 1.
    for (long long n = std::min<long long>(origins.size(), vertexCount) - 1; n >= 0; --n) {
        const int old = origins[n];
        if (old >= 0 && old < curvesVertexCount) {
            oldToNew[old] = static_cast<int>(n);
        }
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if (edgeFlags != nullptr) {
        // A resize rather than an assign, since the caller may already have flagged polygroup
        // borders here.
        edgeFlags->resize(cache.numEdges, false);
    }
    KRIncrFlagArray<int> marks;
    KRArray<int> edgeToNeighbour;
    if (mode == kCurveRemapAfterSplits) {
        marks.reset(vertexCount);
        edgeToNeighbour.resize(vertexCount, -1);
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRArray<KRVec3f> points;
    KRArray<KRTopoItem> items;
    points.reserve(kRemapReserve);
    items.reserve(kRemapReserve);
    auto mapped = [&](const KRTopoItem& item) {
        // -1 covers an item that is not a vertex, an index outside the old numbering and a vertex
        // that no longer exists.
        return isVertexItem(item) && item.index >= 0 && item.index < curvesVertexCount ? oldToNew[item.index] : -1;
    };
    auto append = [&](int v) {
        points.push_back(positions[v]);
        items.push_back(vertexItem(v));
    };
    for (KRRefMeshExtractedCurve& curve : extractedCurves) {
        points.clear();
        items.clear();
        int last = -1;
        for (const KRTopoItem& item : curve.items) {
            const int current = mapped(item);
            if (current < 0) {
                // last is kept, so the chain closes over the lost vertex: if 5 vanishes from 4, 5,
                // 6, the next link sought is from 4 to 6.
                continue;
            }
            // A vertex met twice in a row (two curve vertices collapsed into
            // one) is listed twice but linked to nothing: a link from a vertex
            // to itself would detour through a neighbour.
            if (last >= 0 && last != current) {
                int e1 = -1;
                int e2 = -1;
                int middle = -1;
                // A split can turn one curve edge into two with a new vertex between them, which
                // only the two-edge search can follow. Other modes accept a direct edge alone.
                if (mode == kCurveRemapAfterSplits) {
                    find1or2EdgeLink(e1, e2, middle, last, current, marks, edgeToNeighbour, cache.edges, cache.v2e,
                                     positions);
                } else {
                    e1 = edgeBetween(last, current, cache, vertexCount);
                }
                if (edgeFlags != nullptr) {
                    flagEdge(*edgeFlags, e1);
                    flagEdge(*edgeFlags, e2);
                }
                if (e2 >= 0) {
                    // The middle vertex joins the chain before current, so the next remap finds a
                    // direct edge on either side of it.
                    append(middle);
                }
            }
            append(current);
            last = current;
        }
        if (items.empty()) {
            continue;
        }
        curve.points = points;
        curve.items = items;
    }
    // The chains now hold current indices; the map must restart from identity, or the next remap
    // would translate from the wrong numbering.
    installCurveVertexMap(mesh);
}

void KRRefMeshBuilder::extract_PGBorders_EC_MeshBorders_AsEdgeFlags(KRMesh& mesh, KRBoolArray& edgeFlags,
                                                                    bool withPolygroupBorders, bool withCreases,
                                                                    int curveUpdateMode, bool withMeshBorders) {
    if (mesh.getMeshType() != kKRTriMeshType || (!withPolygroupBorders && !withCreases && !withMeshBorders)) {
        // The flags come back empty instead of all clear, so callers cannot assume one flag per
        // edge.
        edgeFlags.releaseMemory();
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    edgeFlags.assign(cache.numEdges, false);
    const KRMeshMaps& maps = mesh.getMeshMaps();
    if (withPolygroupBorders) {
        if (const KRArray<int>* polygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId)) {
            KRSubSelAlgo::selectFaceGroupsBoundary<int>(edgeFlags, *polygroups, mesh, withMeshBorders);
        } else if (withMeshBorders) {
            // The border list is brought up to date before it is read.
            cache.updateBorderAndNMFEdges();
            for (const int e : cache.borderEdges) {
                edgeFlags.setBit(e);
            }
        }
    }
    if (!withCreases) {
        return;
    }
    // In this state the hard-edge map has been replaced by the curves. Unless the mode is
    // kCurveFlagOnly, asking for creases also remaps the curves and renews the vertex map.
    if (featureState == 1) {
        updateExtractedCurves(mesh, curveUpdateMode, &edgeFlags);
        return;
    }
    if (featureState != 0) {
        return;
    }
    const KRBoolArray* hardEdges = maps.getHardEdges_AsEdge(true);
    if (hardEdges == nullptr) {
        return;
    }
    if (hardEdges->size() != edgeFlags.size()) {
        edgeFlags = *hardEdges;
        return;
    }
    edgeFlags.set(*hardEdges);
}
