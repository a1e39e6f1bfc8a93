// The interpolating curves on a part's quad result: the part edges they run
// along, flagged before the tracing, and the cut of the result along them
// after the n-gon conversion, so that the result carries edge chains there.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/curves/KRCutMeshAlgo.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRInterpCurveResultMaps.h"
#include "remesher/meshing/KRInterpCurveServer.h"

#include <algorithm>

namespace {

constexpr int kInterpolatingCurveType = 2;

// The abscissae of the result vertices on one chain, and the vertices.
struct ChainEntries {
    // Parallel arrays: entry k of both describes the same result vertex. An abscissa is the
    // position of an edge in its chain plus the fraction travelled along it, so 4.25 is a quarter
    // of the way along edge 4.
    KRArray<float> abscissae;
    KRArray<int> vertices;

    void add(float abscissa, int vertex) {
        abscissae.push_back(abscissa);
        vertices.push_back(vertex);
    }

    // Sorts an index list rather than the values, so that both arrays get the same permutation.
    // The stable sort keeps entries of equal abscissa in the order they were added.
    void sortByAbscissa() {
        KRArray<int> order(vertices.size(), 0);
        for (int k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return abscissae[a] < abscissae[b]; });
        ChainEntries sorted;
        for (const int k : order) {
            sorted.add(abscissae[k], vertices[k]);
        }
        *this = sorted;
    }
};

// The chain of a part edge, -1 for none (or past the chain arrays).
int chainOf(const ARA_SubMeshData& part, const KRArray<ChainEntries>& chains, int e) {
    const int c =
        e >= 0 && e < part.refEdgChainIndex.size() && e < part.refEdgChainPos.size() ? part.refEdgChainIndex[e] : -1;
    return c < chains.size() ? c : -1;
}

// Adds one entry for each chained edge around part vertex p, so a vertex where several chains meet
// enters each of them.
void addVertexItemEntries(const ARA_SubMeshData& part, KRArray<ChainEntries>& chains, int w, int p) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    for (const int e : topo.v2e.getBloc(p)) {
        const int c = chainOf(part, chains, e);
        if (c < 0) {
            continue;
        }
        const bool first = topo.edges[2 * e] == p;
        const bool forward = krBitOrFalse(part.refEdgChainForward, e);
        // The chain start of the edge gets its position, the other end the position plus one. Both
        // edges around an inner chain vertex thus agree: between edges 2 and 3 it gets 2 + 1 from
        // one and 3 + 0 from the other.
        chains[c].add(static_cast<float>(part.refEdgChainPos[e] + (first == forward ? 0 : 1)), w);
    }
}

// Places result vertex w inside part edge e by its distance from the edge's first stored vertex,
// measured against the edge length.
void addEdgeItemEntry(const ARA_SubMeshData& part, KRArray<ChainEntries>& chains, int w, int e) {
    const int c = chainOf(part, chains, e);
    if (c < 0) {
        return;
    }
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = part.inputRefMesh->getPositions();
    const KRVec3f& a = p[topo.edges[2 * e]];
    const KRVec3f& b = p[topo.edges[2 * e + 1]];
    // The cap holds t at 1 when w lies slightly off the edge and measures longer than it. With
    // 1.0f as the first argument, std::min also returns 1 when a zero-length edge makes the
    // quotient infinite or NaN.
    const float t = std::min(1.0f, part.resultMesh.getPositions()[w].distance(a) / b.distance(a));
    const bool forward = krBitOrFalse(part.refEdgChainForward, e);
    // The fraction is measured from the first stored vertex, so it is mirrored when the chain runs
    // the other way: at position 4 with t = 0.25, a forward edge gives 4.25 and a backward one
    // 4.75.
    chains[c].add(static_cast<float>(part.refEdgChainPos[e]) + (forward ? t : 1.0f - t), w);
}

// Flags the result vertices on curves and lists each chain's vertices by
// abscissa; a closed chain's list is closed by its first entry again.
KRArray<ChainEntries> collectChainEntries(ARA_SubMeshData& part) {
    const KRMesh& result = part.resultMesh;
    const KRMeshTopoCache& resultTopo = *result.getTopoCache(true);
    KRArray<ChainEntries> chains(part.interpChainVertices.getNumBlocs());
    for (int w = 0; w < result.getNumVertices() && w < part.outVtxRefItems.size(); ++w) {
        const KRTopoItem item = part.outVtxRefItems[w];
        const bool onVertex = item.type == kKRTopoItemVertex && krBitOrFalse(part.refVtxOnInterpCurves, item.index);
        const bool onEdge = item.type == kKRTopoItemEdge && krBitOrFalse(part.refEdgOnInterpCurves, item.index);
        if (item.index < 0 || (!onVertex && !onEdge)) {
            continue;
        }
        // The flag is set before the test for edges: a result vertex that no edge uses is still
        // marked as on a curve, but gets no chain entry, since a trace across the mesh could not
        // pass through it.
        part.outVtxOnInterpCurves.setBit(w);
        if (w >= resultTopo.v2e.getNumBlocs() || resultTopo.v2e.getBlocSize(w) == 0) {
            continue;
        }
        if (onVertex) {
            addVertexItemEntries(part, chains, w, item.index);
        } else {
            addEdgeItemEntry(part, chains, w, item.index);
        }
    }
    for (long long c = 0; c < chains.size(); ++c) {
        ChainEntries& entries = chains[c];
        entries.sortByAbscissa();
        const KRStaticArray<const int> chain = part.interpChainVertices.getBloc(c);
        // A closed chain repeats its first vertex at its end. The closing entry is added after the
        // sort, which would otherwise move its low abscissa back to the front: vertices 7, 9, 4
        // become 7, 9, 4, 7.
        if (chain.size() > 1 && chain[0] == chain[chain.size() - 1] && !entries.vertices.empty()) {
            entries.add(entries.abscissae[0], entries.vertices[0]);
        }
    }
    return chains;
}

// Each chain traced across the result through its vertices, the points
// between them put back on the true curve.
void traceChains(ARA_SubMeshData& part, const KRArray<ChainEntries>& chains, KRArray<KRContiguousCurvOnMesh>& curves,
                 KRArray<KRTopoItem>& reprojectedItems) {
    const KRMesh& result = part.resultMesh;
    for (long long c = 0; c < chains.size(); ++c) {
        const ChainEntries& entries = chains[c];
        KRCurvOnMesh sparse;
        for (int k = 0; k < entries.vertices.size(); ++k) {
            sparse.points.push_back(result.getPositions()[entries.vertices[k]]);
            sparse.items.push_back(KRTopoItem{kKRTopoItemVertex, entries.vertices[k]});
            // The tag is the index of the entry, which is also the index of its abscissa in the
            // list handed to the reprojection below.
            sparse.pointTags.push_back(k);
        }
        KRCurvOnMeshAlgo tracer;
        tracer.setMesh(&result);
        tracer.projectOnSegment = true;
        KRArray<KRContiguousCurvOnMesh> traced;
        tracer.convertToContiguousCurves(traced, sparse);
        for (KRContiguousCurvOnMesh& curve : traced) {
            // reprojectedItems is shared by all chains, so an index into it identifies a part item
            // whichever curve it came from; the cut relies on this when it decodes the source
            // indices.
            KRInterpCurveServer::reprojectContiguousCurvesPointsOnCurves(
                result, reprojectedItems, curve, entries.abscissae, part.interpChainVertices.getBloc(c),
                *part.inputRefMesh);
            curves.push_back(curve);
        }
    }
}

// Extends the per-vertex arrays to the vertices the cut appended, which start without a reference
// triangle or direction neighbours.
void sizeVertexArraysAfterCut(ARA_ExtractionState& extraction, int countAfter) {
    extraction.outVtxRefItems.resize(countAfter, KRTopoItem());
    // The old size must be read before the resize, as it tells where the new vertices begin. With
    // 100 vertices before and 108 after, bits 100 to 107 are set, because a vertex added by the
    // cut counts as lying on a curve.
    const long long before = extraction.outVtxOnInterpCurves.size();
    extraction.outVtxOnInterpCurves.resize(countAfter, false);
    for (long long v = before; v < countAfter; ++v) {
        extraction.outVtxOnInterpCurves.setBit(v);
    }
    extraction.outVtxRefTriangle.resize(countAfter, -1);
    for (KRArray<int>& neighbours : extraction.outVtxDirNeighbours) {
        neighbours.resize(countAfter, -1);
    }
}

// The cut of the result along the traced curves; the new vertices take the
// part items the reprojection found for them, the result edges along the
// curves are flagged.
void cutResultAlongCurves(ARA_SubMeshData& part, const KRArray<KRContiguousCurvOnMesh>& curves,
                          const KRArray<KRTopoItem>& reprojectedItems) {
    KRMesh& result = part.resultMesh;
    // Taken before the cut, this count later separates the vertices that already had a part item
    // from those the cut added.
    const int countBefore = result.getNumVertices();
    KRCutMeshAlgo cut;
    cut.setMesh(&result);
    cut.reservedOption1 = false;
    cut.reservedOption2 = false;
    cut.reservedOption3 = false;
    // Vertices must keep their indices through the cut, since the per-vertex arrays of the part
    // are only extended afterwards, not renumbered.
    cut.removeUnusedVerticesAfterCut = false;
    cut.moveVerticesOntoCurves = true;
    cut.edgeSnapRatio = 0.0f;
    cut.movePointsOntoVertices = false;
    KRArray<const KRContiguousCurvOnMesh*> inputs;
    for (const KRContiguousCurvOnMesh& curve : curves) {
        inputs.push_back(&curve);
    }
    KRArray<KRContiguousCurvOnMesh> improved;
    cut.improveCCurvesAndMeshPreprocess(improved, inputs, nullptr);
    // The pointers are gathered once improved is complete, because they refer to its elements;
    // improved must stay unchanged until the cut and the item transfer are done.
    KRArray<const KRContiguousCurvOnMesh*> improvedInputs;
    for (const KRContiguousCurvOnMesh& curve : improved) {
        improvedInputs.push_back(&curve);
    }
    KRArray<KRArray<int>> chains;
    KRArray<KRArray<int>> chainPoints;
    cut.doCutFromContiguousCurvs(chains, chainPoints, improvedInputs);
    // The arrays must cover the new vertices before the loop below writes their items.
    sizeVertexArraysAfterCut(part, result.getNumVertices());
    for (long long c = 0; c < chains.size() && c < improved.size(); ++c) {
        const KRArray<int>& sources = improved[c].sourceIndices;
        for (long long k = 0; k < chains[c].size() && k < chainPoints[c].size(); ++k) {
            const int x = chains[c][k];
            const int point = chainPoints[c][k];
            const int code = point >= 0 && point < sources.size() ? sources[point] : -1;
            // Source indices of -2 and below encode a reprojected item: -2 is item 0, -3 is item
            // 1. Values from -1 up carry none and are turned away by the code < -1 test.
            const int item = -(code + 2);
            // Vertices older than the cut keep the item they already had.
            if (x >= countBefore && code < -1 && item < reprojectedItems.size()) {
                part.outVtxRefItems[x] = reprojectedItems[item];
            }
        }
    }
    // Fetched after the cut, because the edge flags are indexed by the edges of the cut mesh.
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    part.outEdgOnInterpCurves.assign(topo.numEdges, false);
    for (const KRArray<int>& chain : chains) {
        for (long long k = 0; k + 1 < chain.size(); ++k) {
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(chain[k], chain[k + 1], topo.edges, topo.v2e);
            if (e >= 0) {
                part.outEdgOnInterpCurves.setBit(e);
            }
        }
    }
}

// Groups the flagged part edges into chains and builds the reverse maps from an edge to its chain,
// its position there and its direction. Unchained edges keep chain -1, which chainOf reports as
// none.
void buildChains(ARA_SubMeshData& part, const KRMeshTopoCache& topo) {
    KRArray<int> edges;
    part.refEdgOnInterpCurves.getIndicesSet(edges);
    part.interpChainEdges.clear();
    part.interpChainVertices.clear();
    KRMeshTopoAlgo::GroupConnectedEdgesDatas options;
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(part.interpChainEdges, part.interpChainVertices, edges,
                                                      *part.inputRefMesh, options);
    part.refEdgChainIndex.clear();
    part.refEdgChainIndex.resize(topo.numEdges, -1);
    part.refEdgChainPos.clear();
    part.refEdgChainPos.resize(topo.numEdges, 0);
    part.refEdgChainForward.assign(topo.numEdges, false);
    for (int c = 0; c < part.interpChainEdges.getNumBlocs(); ++c) {
        const KRStaticArray<const int> chainEdges = part.interpChainEdges.getBloc(c);
        const KRStaticArray<const int> chainVertices = part.interpChainVertices.getBloc(c);
        for (int j = 0; j < chainEdges.size(); ++j) {
            const int e = chainEdges[j];
            part.refEdgChainIndex[e] = c;
            part.refEdgChainPos[e] = j;
            // Vertex j of a chain is where its edge j starts. In a chain through vertices 5, 8, 2,
            // an edge 1 stored as (2, 8) starts at 8 but lists 2 first, so it is not forward.
            if (j < chainVertices.size() && chainVertices[j] == topo.edges[2 * e]) {
                part.refEdgChainForward.setBit(e);
            }
        }
    }
}

}  // namespace

// Must run before doInterpolatingCurvesStuff, which relies on the flags, the edge count and the
// chains set here. The flags are reset first, so a repeated call does not accumulate curves.
void KRAutoRetopoAlgo::buildInterpCurvesRefMeshVtxAndEdgFlags_ForMeshing(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const int vertexCount = part.inputRefMesh->getNumVertices();
    part.refVtxOnInterpCurves.assign(vertexCount, false);
    part.refEdgOnInterpCurves.assign(topo.numEdges, false);
    part.refEdgOnInterpCurvesCount = 0;
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve == nullptr || !curve->curve.enabled || curve->curve.type != kInterpolatingCurveType) {
            continue;
        }
        const KRArray<KRTopoItem>& items = curve->partItems(part);
        for (const KRTopoItem& item : items) {
            // Only vertex items are flagged here; the edges come from flagCurveEdges, which gets
            // the whole item list.
            if (item.type == kKRTopoItemVertex && item.index >= 0 && item.index < vertexCount) {
                part.refVtxOnInterpCurves.setBit(item.index);
            }
        }
        part.refEdgOnInterpCurvesCount += KRInterpCurveServer::flagCurveEdges(part.refEdgOnInterpCurves, items, topo);
    }
    buildChains(part, topo);
}

// Collects the chain vertices, traces the chains across the result and cuts it along them. Hard
// edges and polygroups are transferred last, so they work on the cut mesh with its curve flags and
// part items in place.
void KRAutoRetopoAlgo::doInterpolatingCurvesStuff(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr) {
        return;
    }
    // Sized to the mesh before the cut; sizeVertexArraysAfterCut takes this size as the start of
    // the new vertices.
    part.outVtxOnInterpCurves.assign(part.resultMesh.getNumVertices(), false);
    // Without a flagged part edge there is no chain to cut along, even if single part vertices
    // were flagged, and the result keeps its faces and all-false vertex flags.
    if (part.refEdgOnInterpCurvesCount == 0) {
        KRInterpCurveResultMaps::giveWholeResultFirstPolygroup(part);
        return;
    }
    const KRArray<ChainEntries> chains = collectChainEntries(part);
    KRArray<KRContiguousCurvOnMesh> cutCurves;
    KRArray<KRTopoItem> reprojectedItems;
    traceChains(part, chains, cutCurves, reprojectedItems);
    cutResultAlongCurves(part, cutCurves, reprojectedItems);
    KRInterpCurveResultMaps::transferHardEdges(part);
    KRInterpCurveResultMaps::transferPolygroups(part);
}
