// Face groups: faces linked through shared edges, over all faces or a subset,
// and the vertices of a set of faces.

#include "framework/app/KRUABIndexList.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Breadth-first growth of groups from the lowest face not yet grouped. Only
// faces for which takesPart holds are grouped, and only edges for which
// crosses holds link faces. groupOfFace must hold -1 for every face.
//
// Each edge's uses are walked once: a face that runs along one edge many
// times (a polygon of real files that comes back to its own vertices) would
// otherwise walk them once per corner, quadratic in the face's size.
template <typename Adapter, typename TakesPart, typename Crosses>
void groupFaces(const Adapter& adapter, const KRMeshTopoCache& cache, KRArrayByBlocs<int>& groups,
                KRArray<int>& groupOfFace, TakesPart takesPart, Crosses crosses) {
    const int faceCount = static_cast<int>(groupOfFace.size());
    KRArray<int> sizes;
    sizes.reserve(20);
    // A face gets its group before it is pushed, so it enters this list at most once; a pop of -1
    // means the current group is complete.
    KRUABIndexList work(faceCount);
    // Shared by all groups and not reset between seeds: once an edge is walked, every
    // participating face on it has a group, so a later walk could add nothing.
    KRBoolArray walked(cache.numEdges, false);
    int seed = 0;
    while (true) {
        // The seed only moves forward, since a grouped face never returns to -1. Groups are
        // therefore numbered in the order of their lowest faces.
        while (seed < faceCount && (groupOfFace[seed] != -1 || !takesPart(seed))) {
            ++seed;
        }
        if (seed == faceCount) {
            break;
        }
        const int group = static_cast<int>(sizes.size());
        groupOfFace[seed] = group;
        work.pushFIFO(seed);
        int size = 1;
        for (int f = work.pop(); f != -1; f = work.pop()) {
            for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
                const int e = cache.fae[c];
                // The -1 test must come first, as the other two index by edge. A blocked edge is
                // not marked as walked, so crosses is asked again at each of its uses that is
                // reached.
                if (e == -1 || walked.getBit(e) || !crosses(e)) {
                    continue;
                }
                walked.setBit(e);
                // The uses include the one just left, whose face is already grouped and so is
                // passed over. An edge with three or more uses links all its participating faces.
                for (int use : cache.e2c.getBloc(e)) {
                    const int h = adapter.face(use);
                    if (groupOfFace[h] == -1 && takesPart(h)) {
                        groupOfFace[h] = group;
                        work.pushFIFO(h);
                        ++size;
                    }
                }
            }
        }
        sizes.push_back(size);
    }

    // Blocks by counting, so that each lists its faces in ascending order.
    groups.offsets.resize(sizes.size() + 1);
    // Running sums of the sizes: groups of 3, 1 and 2 faces give offsets 0, 3, 4, 6, so group 2
    // owns items 4 and 5.
    groups.offsets[0] = 0;
    for (long long g = 0; g < sizes.size(); ++g) {
        groups.offsets[g + 1] = groups.offsets[g] + sizes[g];
    }
    groups.items.resize(groups.offsets.back());
    // A copy serves as the write positions, because the offsets themselves must stay intact. With
    // groupOfFace 0, 1, 0 the offsets are 0, 2, 3, and faces 0, 1, 2 go to items 0, 2, 1.
    KRArray<int> cursor(groups.offsets);
    for (int f = 0; f < faceCount; ++f) {
        // Faces that took no part still hold -1 and are listed in no block.
        if (groupOfFace[f] >= 0) {
            groups.items[cursor[groupOfFace[f]]++] = f;
        }
    }
}

// Clears both outputs and gives every face of the topology group -1.
void prepareFaceGroups(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace, const KRMeshTopology& topology) {
    groups.clear();
    // Emptied before the resize so that no group number of an earlier call survives; groupFaces
    // would take such a face as already grouped.
    groupOfFace.clear();
    groupOfFace.resize(topology.getNumFaces(), -1);
}

}  // namespace

void KRMeshTopoAlgoBase::groupConnectedFaces(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                             const KRMeshTopology& topology, const KRBoolArray* barrierEdges) {
    // Without corners groupOfFace ends up empty, rather than holding -1 for each face.
    if (topology.getNumCorners() == 0) {
        groups.clear();
        groupOfFace.clear();
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    prepareFaceGroups(groups, groupOfFace, topology);
    auto takesPart = [](int) { return true; };
    // An edge past the end of barrierEdges reads as unset and so is crossed.
    auto crosses = [barrierEdges](int e) { return barrierEdges == nullptr || !krBitOrFalse(*barrierEdges, e); };
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        groupFaces(adapter, cache, groups, groupOfFace, takesPart, crosses);
    });
}

// Gives the same result as groupConnectedFaces, so edges with more than two uses are crossed here
// too.
void KRMeshTopoAlgoBase::groupConnectedFaces_Manifold(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                                      const KRMeshTopology& topology, const KRBoolArray* barrierEdges) {
    groupConnectedFaces(groups, groupOfFace, topology, barrierEdges);
}

void KRMeshTopoAlgoBase::groupConnectedFacesSubSel(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                                   const KRMeshTopology& topology, const KRBoolArray& faceFlags,
                                                   bool faceFlagValue, const KRBoolArray* edgeFlags,
                                                   bool blockingEdgeFlag) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    prepareFaceGroups(groups, groupOfFace, topology);
    // A face past the end of faceFlags reads as false: it takes part when faceFlagValue is false
    // and keeps -1 otherwise.
    auto takesPart = [&faceFlags, faceFlagValue](int f) { return krBitOrFalse(faceFlags, f) == faceFlagValue; };
    auto crosses = [edgeFlags, blockingEdgeFlag](int e) {
        // With blockingEdgeFlag false the unset edges block, including those past the end of
        // edgeFlags. Null edgeFlags block nothing.
        return edgeFlags == nullptr || krBitOrFalse(*edgeFlags, e) != blockingEdgeFlag;
    };
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        groupFaces(adapter, cache, groups, groupOfFace, takesPart, crosses);
    });
}

// Marks vertices in a bit array, so one shared by several of the faces is reported once. Either
// output may be null; a local array stands in for missing vertexFlags, and flags passed in lose
// their former content.
void KRMeshTopoAlgoBase::getVerticesOfOneChart(KRArray<int>* vertices, KRBoolArray* vertexFlags,
                                               const KRMeshTopology& topology, KRStaticArray<const int> faces) {
    KRBoolArray localFlags;
    KRBoolArray& flags = vertexFlags != nullptr ? *vertexFlags : localFlags;
    const int vertexCount = topology.getNumVertices();
    flags.assign(vertexCount, false);
    const KRArray<int>& corners = topology.getCornerIndices();
    for (int f : faces) {
        for (int c = topology.getFaceStart(f); c < topology.getFaceEnd(f); ++c) {
            const int v = corners[c];
            if (v >= 0 && v < vertexCount) {
                flags.setBit(v);
            }
        }
    }
    if (vertices != nullptr) {
        flags.getIndicesSet(*vertices);
    }
}

void KRMeshTopoAlgoBase::getVerticesOfOneChart(KRArray<int>* vertices, KRBoolArray* vertexFlags,
                                               const KRMeshTopology& topology, int chart) {
    const KRArrayByBlocs<int>& charts = topology.getChartsCache(true)->chartsFaceBlocs;
    KRStaticArray<const int> faces;
    // A chart number out of range leaves the face list empty, so the call below clears the flags
    // and finds no vertices.
    if (chart >= 0 && chart < charts.getNumBlocs()) {
        faces = charts.getBloc(chart);
    }
    getVerticesOfOneChart(vertices, vertexFlags, topology, faces);
}

void KRMeshTopoAlgoBase::groupConnectedVerticesSubSel(KRArrayByBlocs<int>&, const KRMeshTopology&, const KRBoolArray&,
                                                      bool, const KRBoolArray*) {}

void KRMeshTopoAlgoBase::findExternalLoopAndMakeItFirst(KRArrayByBlocs<int>&, KRArrayByBlocs<int>&, KRArray<float>&,
                                                        const KRMeshTopology&, int, int) {}
