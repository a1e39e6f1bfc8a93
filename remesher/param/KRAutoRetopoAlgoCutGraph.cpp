// The cut graph of a part: a spanning tree joining its singular vertices,
// boundary loops and symmetry-plane chains, stars around flagged singular
// vertices, the partial-pole cuts and the genus-reduction loops, and the UV
// topology made from it.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/editing/KRMeshUVTopoAlgo.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/param/KRAutoRetopoAlgo_SpanningTree.h"
#include "remesher/param/KRUVCutServer.h"

namespace {

// Chooses the edges along which a part is opened and rebuilds its UV topology from them.
// computeUVCutting drives the work: it builds a cut, picks gradients and jumps on it, searches for
// partial poles, and when these ask for extra cuts repeats the cut and the gradients once with
// them included. The shared state is the bit array cutEdges, to which the tree, the stars, the
// extra edges and the genus loops are added in turn before the mirrored half is replaced. The UV
// topology has to be regenerated after such changes, because the steps that follow read it.
constexpr float kConstrainedEdgeWeight = 1.0f / 3.0f;
// Applied once per triangle of the mirrored half, so an edge inside that half gets it twice, a
// factor of 1.21, and an edge on the plane once.
constexpr float kMirroredHalfWeight = 1.1f;
constexpr unsigned char kSingularStarFlag = 1;

bool hasCutEdgeAround(const KRMeshTopoCache& topo, const KRBoolArray& cut, int v) {
    for (const int e : topo.v2e.getBloc(v)) {
        if (KRArrayServer::isTagged(cut, e)) {
            return true;
        }
    }
    return false;
}

void setEdges(KRBoolArray& flags, const KRArray<int>& edges) {
    for (const int e : edges) {
        if (e >= flags.size()) {
            // Grows to the highest index met, so an empty array may be passed in; indices must not
            // be negative.
            flags.resize(e + 1, false);
        }
        flags.setBit(e);
    }
}

// The list is derived from the bits first, since the generator takes both and they must agree. To
// be called after a change of cutEdges, or the UV set still shows the former cut.
void rebuildUVTopology(ARA_SubMeshData& part) {
    part.cutEdges.getIndicesSet(part.cutEdgeList);
    KRUVCutServer::partUVs(*part.inputRefMesh).clear();
    KRMeshUVTopoAlgo::generateUVsFromSeams(*part.inputRefMesh, part.cutEdgeList, &part.cutEdges, 1);
}

// Cuts every edge around a singular vertex whose flag asks for a star,
// unless the edge's other end already touches the cut (edges cut earlier in
// the same star count).
void addSingularVertexStars(ARA_SubMeshData& part, const KRMeshTopoCache& topo) {
    for (int s = 0; s < part.singularVertices.size(); ++s) {
        if (s >= part.singularVertexFlags.size() || (part.singularVertexFlags[s] & kSingularStarFlag) == 0) {
            continue;
        }
        const int v = part.singularVertices[s];
        for (const int e : topo.v2e.getBloc(v)) {
            // An edge with a single use is already open. Cutting towards a vertex that is on the
            // cut could close a loop and separate a piece of the surface.
            if (topo.e2c.getBlocSize(e) > 1 &&
                !hasCutEdgeAround(topo, part.cutEdges, KRUVCutServer::otherEnd(topo.edges, e, v))) {
                part.cutEdges.setBit(e);
            }
        }
    }
}

// The 3D edges of the flagged UV edges become the genus cut and join the
// cut; the UV set is cleared for its rebuild.
void addGenusCut(ARA_SubMeshData& part, const KRBoolArray& genusFlags, int edgeCount) {
    // The flags are indexed by UV edge, so the translation needs the UV set they were computed on;
    // clearing it comes last for that reason.
    KRMeshUVs& uvs = KRUVCutServer::partUVs(*part.inputRefMesh);
    KRArray<int> genusEdges;
    for (int uvEdge = 0; uvEdge < genusFlags.size(); ++uvEdge) {
        if (genusFlags.getBit(uvEdge)) {
            uvs.getEdges3DFromEdgeUVInd(genusEdges, uvEdge);
        }
    }
    // Replaces the genus edges of an earlier build, even by an empty list.
    part.genusCutEdges.swap(genusEdges);
    if (!part.genusCutEdges.empty()) {
        part.genusCutEdgeFlags.clearArray();
        part.genusCutEdgeFlags.resize(edgeCount, false);
        setEdges(part.genusCutEdgeFlags, part.genusCutEdges);
    }
    setEdges(part.cutEdges, part.genusCutEdges);
    part.cutEdges.getIndicesSet(part.cutEdgeList);
    uvs.clear();
}

// The mirrored half takes the mirror image of the other half's cut: its own
// cut edges are dropped and the mirrors of the other half's are added.
void mirrorCutOntoSkippedHalf(ARA_SubMeshData& part, const KRMeshTopoCache& topo) {
    const KRArray<int>& mirrorEdges = part.inputRefMesh->getSymmetryCache(true)->getSymEdgesInd();
    const auto bothFacesSkipped = [&](int e) {
        // Also turns away the -1 of an edge without a mirror, and border edges, which have one
        // use.
        if (e < 0 || e >= topo.numEdges || topo.e2c.getBlocSize(e) != 2) {
            return false;
        }
        const KRStaticArray<const int> uses = topo.e2c.getBloc(e);
        return uses[0] >= 0 && uses[1] >= 0 && KRArrayServer::isTagged(part.symmetrySkipTris, uses[0] / 3) &&
               KRArrayServer::isTagged(part.symmetrySkipTris, uses[1] / 3);
    };
    // Mirrors are gathered first and set after the loop. Set at once, a mirror with a higher index
    // would be met later in the same loop and cleared as an edge of the skipped half.
    KRArray<int> mirrored;
    for (int e = 0; e < part.cutEdges.size(); ++e) {
        if (!part.cutEdges.getBit(e) || topo.e2c.getBlocSize(e) != 2) {
            continue;
        }
        // An edge on the symmetry plane has a skipped face on one side only, so it stays in the
        // cut. When no triangle is marked as skipped, nothing is dropped or added.
        if (bothFacesSkipped(e)) {
            part.cutEdges.clearBit(e);
            continue;
        }
        const int m = e < mirrorEdges.size() ? mirrorEdges[e] : -1;
        if (bothFacesSkipped(m)) {
            mirrored.push_back(m);
        }
    }
    setEdges(part.cutEdges, mirrored);
}

}  // namespace

// Clears the outputs of this stage and of the later mesh extraction, as both depend on the cut.
// Abort is polled between the steps of the first pass, and kAborted leaves the part with whatever
// was computed up to then.
KRPartOutcome KRAutoRetopoAlgo::computeUVCutting(ARA_SubMeshData& part) {
    clearComputeUVsOutputs(part);
    clearComputeMeshFromUVsOutputs(part);
    updateSymmetryInfoByCharts(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    calcUVs_buildSymmetrySkipInfo(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    buildCuttingEdgesAndUVTopo(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    calcUVs_chooseVFForGrad(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // The partial-pole walk carries directions across cut edges with these jumps, so they come
    // before it.
    calcUVs_calcEdgeJumpsForGradU(part);
    calcUVs_doExtraCutForPartialPoles(part);
    // No extra cut means that the first cut and its gradients stand.
    if (part.extraCutEdges.empty()) {
        return KRPartOutcome::kDone;
    }
    // The partial poles are seeds of the second tree and their extra edges
    // are cut: the gradient choice must follow the new cut.
    part.triGradUChoice.clear();
    part.triGradUDir.clear();
    part.triGradVDir.clear();
    part.edgeJumpsForGradU.clear();
    part.edgeUseFollowsGradU.releaseMemory();
    buildCuttingEdgesAndUVTopo(part);
    calcUVs_chooseVFForGrad(part);
    calcUVs_calcEdgeJumpsForGradU(part);
    // In the first pass the partial-pole step makes this update; the second pass does not search
    // again, so it is made here.
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    return KRPartOutcome::kDone;
}

// Leaves its result in the tree's edge flags and appends the plane edges to planeChainEdges for
// the caller, which cuts all of them whether or not the tree uses them.
int KRAutoRetopoAlgo::buildSpanningTree(ARA_SubMeshData& part, KRAutoRetopoAlgo_SpanningTree& tree, bool,
                                        KRArray<int>& planeChainEdges) {
    KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    const bool symmetric = KRUVCutServer::isSymmetricPart(*this, part);
    tree.setMesh(&mesh);

    // A separate array, because the weights are scaled below while the mesh keeps its true
    // lengths.
    KRArray<float> weights = mesh.getCentersCache(true)->getEdgeLengths();
    weights.resize(topo.numEdges, 0.0f);
    if (cutGraphOptions.constrainedEdgeCutWeighting) {
        calcUVs_updateCollectedConstrainedEdges(part);
        for (int e = 0; e < topo.numEdges && e < part.constrainedEdgeFlags.size(); ++e) {
            if (part.constrainedEdgeFlags[e] != 0) {
                // A constrained edge of length 3 counts as 1, so the tree favours running along
                // lines the quads must follow anyway.
                weights[e] *= kConstrainedEdgeWeight;
            }
        }
    }
    if (symmetric) {
        for (int t = 0; t < part.symmetrySkipTris.size(); ++t) {
            if (!part.symmetrySkipTris.getBit(t)) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const int e = topo.fae[3 * t + k];
                if (e >= 0) {
                    // Makes the tree prefer the half that is kept: cut edges inside the other half
                    // are later replaced by mirror images, so a path there would be lost.
                    weights[e] *= kMirroredHalfWeight;
                }
            }
        }
    }
    tree.setEdgeWeights(&weights);
    // The tree must reach the singular vertices and the partial poles; the latter come from the
    // partial-pole search that follows the first build.
    tree.inputVertices = part.singularVertices;
    tree.inputVertices.insert(tree.inputVertices.end(), part.partialPoleVertices.begin(),
                              part.partialPoleVertices.end());

    // Every group list lives in one table until the tree is computed.
    KRArrayByBlocs<int> groups;
    if (symmetric && part.symInfoValid) {
        const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
        KRArrayByBlocs<int> chains;
        KRMeshTopoAlgo::groupConnectedEdges(chains, sym.getSymPlaneEdges(), mesh, nullptr, nullptr);
        KRBoolArray listed;
        KRArray<int> vertices;
        for (int c = 0; c < chains.getNumBlocs(); ++c) {
            const KRStaticArray<const int> chain = chains.getBloc(c);
            planeChainEdges.insert(planeChainEdges.end(), chain.begin(), chain.end());
            vertices.clear();
            // Each connected chain of plane edges becomes one group of vertices, which the tree
            // treats like a boundary loop.
            KRSubSelAlgo::convertEdgeSelToVertexSel(listed, &vertices, chain, topo.edges, mesh.getNumVertices());
            groups.addBloc(KRStaticArray<const int>(vertices.begin(), vertices.end()));
        }
    }
    charts.buildBoundaryLoopsSubCache();
    KRArray<int> reduced;
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (int l = 0; l < loops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = loops.getBloc(l);
            // Without vertex flags a whole loop forms the group; with them just its vertices
            // flagged 1 do, and the group can then be empty.
            if (part.fbVtxFlags == nullptr) {
                groups.addBloc(loop);
                continue;
            }
            reduced.clear();
            for (const int v : loop) {
                if (part.fbVtxFlags[v] == 1) {
                    reduced.push_back(v);
                }
            }
            groups.addBloc(KRStaticArray<const int>(reduced.begin(), reduced.end()));
        }
    }
    // The views point into the storage of groups, so they are made after the last addBloc, which
    // could move it.
    pushInStaticBlocArray(tree.vertexGroups, groups);
    tree.skipBorderEdges = true;
    tree.blockBorderVertices = true;
    tree.computeSpanningTree_MSpT();
    // The tree outlives this function while groups and weights do not, so its views and its weight
    // pointer are dropped here.
    tree.vertexGroups.clear();
    tree.setEdgeWeights(nullptr);
    return 0;
}

KRPartOutcome KRAutoRetopoAlgo::buildCuttingEdgesAndUVTopo(ARA_SubMeshData& part) {
    KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const bool symmetric = KRUVCutServer::isSymmetricPart(*this, part);
    part.cutEdges.clearArray();
    part.cutEdgeList.clear();
    KRMeshUVs& uvs = KRUVCutServer::partUVs(mesh);
    uvs.clear();

    KRArray<int> planeChainEdges;
    {
        KRAutoRetopoAlgo_SpanningTree tree;
        buildSpanningTree(part, tree, true, planeChainEdges);
        part.cutEdges.swap(tree.treeEdgeFlags);
    }
    // The later steps index by mesh edge, so the array is brought to one bit per edge whatever
    // size the tree left.
    part.cutEdges.resize(topo.numEdges, false);
    if (symmetric) {
        // Cutting the whole plane separates the two halves, which the mirroring at the end relies
        // on.
        setEdges(part.cutEdges, planeChainEdges);
    }
    addSingularVertexStars(part, topo);
    setEdges(part.cutEdges, part.extraCutEdges);
    // The genus step works on the UV topology of the cut made so far and returns flags per UV
    // edge, so it needs this build.
    rebuildUVTopology(part);
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }

    KRBoolArray genusFlags;
    KRAutoRetopoAlgo_SpanningTree unusedTree;
    if (buildGenusReductionCuttingEdges_NEW(part, genusFlags, unusedTree) == KRPartOutcome::kAborted) {
        return KRPartOutcome::kAborted;
    }
    const bool genusAdded = genusFlags.findFirst(true, 0) >= 0;
    if (genusAdded) {
        addGenusCut(part, genusFlags, topo.numEdges);
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    // Mirroring changes the cut, so a symmetric part is rebuilt in every case. Otherwise a rebuild
    // is needed only when genus edges were added, as addGenusCut emptied the UV set; without them
    // the earlier build still fits.
    if (symmetric) {
        mirrorCutOntoSkippedHalf(part, topo);
        rebuildUVTopology(part);
    } else if (genusAdded) {
        rebuildUVTopology(part);
    }
    return KRPartOutcome::kDone;
}

// Appends to views without clearing it. The views own nothing and hold only as long as the table
// is neither changed nor destroyed.
void KRAutoRetopoAlgo::pushInStaticBlocArray(KRArray<KRStaticArray<int>>& views, const KRArrayByBlocs<int>& table) {
    views.reserve(views.size() + table.getNumBlocs());
    // The tree only reads the groups: the views are mutable only because its
    // group type is.
    int* items = const_cast<int*>(table.items.data());
    for (long long b = 0; b < table.getNumBlocs(); ++b) {
        views.push_back(KRStaticArray<int>(items + table.getBlocStart(b), table.getBlocSize(b)));
    }
}

void KRAutoRetopoAlgo::convertEdgesUVToEdges3D(KRBoolArray& edges3D, const KRBoolArray& edgesUV, const KRMesh& mesh) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    edges3D.clearArray();
    edges3D.resize(mesh.getTopoCache(true)->numEdges, false);
    if (uvs == nullptr) {
        return;
    }
    KRArray<int> matching;
    for (int uvEdge = 0; uvEdge < edgesUV.size(); ++uvEdge) {
        if (edgesUV.getBit(uvEdge)) {
            // The lookup appends to its output, so the list is emptied for each UV edge to avoid
            // setting earlier ones again.
            matching.clear();
            uvs->getEdges3DFromEdgeUVInd(matching, uvEdge);
            setEdges(edges3D, matching);
        }
    }
}

// Keeps the input order and does not remove duplicates: the two UV sides of a cut edge can give
// the same 3D edge twice. Without a UV set the result is empty.
void KRAutoRetopoAlgo::convertEdgesUVToEdges3D(KRArray<int>& out, KRStaticArray<int> edgesUV, const KRMesh& mesh) {
    out.clear();
    out.reserve(edgesUV.size());
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    for (const int uvEdge : edgesUV) {
        if (uvs != nullptr) {
            uvs->getEdges3DFromEdgeUVInd(out, uvEdge);
        }
    }
}

void KRAutoRetopoAlgo::convertEdges3DToEdgesUV(KRArray<int>& out, KRStaticArray<int> edges3D, const KRMesh& mesh) {
    out.clear();
    // Only a starting capacity: a cut edge can have a UV edge on each side, so the output may be
    // longer than the input.
    out.reserve(edges3D.size());
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    for (const int e : edges3D) {
        if (uvs != nullptr) {
            uvs->getEdgesUVFromEdgeInd(out, e);
        }
    }
}
