// Merging of the polygon groups that CAD models split by short seams running
// across between two straight borders.

#include "algo/refmesh/KRRefMeshBuilderSmartMerge.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>

namespace {

constexpr int kMaxPasses = 5;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// A seam's ends must meet the border nearly at right angles...
constexpr float kMaxRightAngleDeviation = 0.34906584f;    // 20 degrees
constexpr float kMaxRightAngleDeviationSum = 0.5235988f;  // 30 degrees
// ...and the border they meet must run on nearly straight.
constexpr float kMaxStraightDeviation = 0.38397244f;  // 22 degrees
// A seam is short when at most this part of the four borders it meets.
constexpr float kShortSeamRatio = 0.25f;

// The polygon-group borders as a graph: chains of border edges between the
// vertices where the number of border edges is not 2.
struct BorderGraph {
    KRBoolArray borderEdges;
    KRArrayByBlocs<int> chainEdges;
    KRArrayByBlocs<int> chainVertices;
    KRArray<int> nodeVertices;
    KRArrayByBlocs<int> nodeChains;
    KRArray<int> chainEndNodes;
    KRArray<float> lengths;

    int chainCount() const { return static_cast<int>(chainVertices.getNumBlocs()); }
    int endNode(int chain, int end) const { return chainEndNodes[2 * chain + end]; }
    int valence(int node) const { return static_cast<int>(nodeChains.getBlocSize(node)); }
};

void buildGraph(BorderGraph& graph, const KRMesh& mesh, const KRArray<int>& groups) {
    KRSubSelAlgo::selectFaceGroupsBoundary<int>(graph.borderEdges, groups, mesh, true);
    KRArray<int> edges;
    graph.borderEdges.getIndicesSet(edges);
    KRMeshTopoAlgo::GroupConnectedEdgesDatas chainOptions;
    KRMeshTopoAlgo::groupConnectedEdges_ManifoldBlocs(graph.chainEdges, graph.chainVertices, edges, mesh, chainOptions);
    KRMeshTopoAlgo::ComputeMetaEdgeConnectivityDatas nodeOptions;
    nodeOptions.outChainEndNodes = &graph.chainEndNodes;
    KRMeshTopoAlgo::computeMetaEdgesConnectivity(graph.nodeChains, graph.nodeVertices, graph.chainVertices,
                                                 mesh.getNumVertices(), nodeOptions);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    graph.lengths.clear();
    graph.lengths.resize(graph.chainCount(), 0.0f);
    for (int w = 0; w < graph.chainCount(); ++w) {
        const KRStaticArray<const int> chain = graph.chainVertices.getBloc(w);
        for (long long i = 1; i < chain.size(); ++i) {
            graph.lengths[w] += positions[chain[i - 1]].distance(positions[chain[i]]);
        }
    }
}

// The angle between two directions, in single precision; false for a zero
// direction or parallel ones.
bool angleBetween(float& angle, const KRVec3f& a, const KRVec3f& b) {
    const double lengths = static_cast<double>(a.length()) * b.length();
    if (lengths == 0.0) {
        return false;
    }
    const double cosine = a.dot(b) / lengths;
    if (cosine <= -1.0 || cosine >= 1.0) {
        return false;
    }
    angle = static_cast<float>(std::acos(cosine));
    return true;
}

// Whether the two other borders at a seam's end meet it nearly at right
// angles and run on nearly straight through the node.
bool meetsStraightBorderAtRightAngles(const KRVec3f& d, const KRVec3f& d1, const KRVec3f& d2) {
    float a1 = 0.0f;
    float a2 = 0.0f;
    if (!angleBetween(a1, d, d1) || std::fabs(a1 - kHalfPi) > kMaxRightAngleDeviation) {
        return false;
    }
    if (!angleBetween(a2, d, d2) || std::fabs(a2 - kHalfPi) > kMaxRightAngleDeviation ||
        std::fabs(a1 - kHalfPi) + std::fabs(a2 - kHalfPi) > kMaxRightAngleDeviationSum) {
        return false;
    }
    const double lengths = static_cast<double>(d1.length()) * d2.length();
    if (lengths == 0.0) {
        return false;
    }
    const double cosine = d1.dot(d2) / lengths;
    if (cosine >= 1.0) {
        return false;
    }
    // Exactly opposite directions are a straight border.
    return cosine <= -1.0 || kPi - static_cast<float>(std::acos(cosine)) <= kMaxStraightDeviation;
}

// At one end node of chain w: the test above, adding the lengths of the two
// other chains to sum when it passes.
bool endPasses(float& sum, const BorderGraph& graph, int w, int node, const KRStaticArray<KRVec3f>& positions) {
    const int vertex = graph.nodeVertices[node];
    KRArray<int> others;
    for (int m : graph.nodeChains.getBloc(node)) {
        if (m != w) {
            others.push_back(m);
        }
    }
    if (others.size() != 2) {
        return false;
    }
    const KRVec3f d = getMetaEdgeDir_AtMeshVtx(vertex, graph.chainVertices.getBloc(w), positions);
    const KRVec3f d1 = getMetaEdgeDir_AtMeshVtx(vertex, graph.chainVertices.getBloc(others[0]), positions);
    const KRVec3f d2 = getMetaEdgeDir_AtMeshVtx(vertex, graph.chainVertices.getBloc(others[1]), positions);
    if (!meetsStraightBorderAtRightAngles(d, d1, d2)) {
        return false;
    }
    sum += graph.lengths[others[0]] + graph.lengths[others[1]];
    return true;
}

// Sorts the chains into seams to merge and borders to keep.
void classifyChains(KRArray<int>& merge, KRArray<int>& keep, const BorderGraph& graph,
                    const KRStaticArray<KRVec3f>& positions) {
    for (int w = 0; w < graph.chainCount(); ++w) {
        const int n0 = graph.endNode(w, 0);
        const int n1 = graph.endNode(w, 1);
        if (graph.chainVertices.getBlocSize(w) < 2 || n0 < 0 || n1 < 0 || graph.valence(n0) > 3 ||
            graph.valence(n1) > 3) {
            continue;
        }
        float sum = 0.0f;
        const bool bothPass = endPasses(sum, graph, w, n0, positions) && endPasses(sum, graph, w, n1, positions);
        const bool longer = graph.lengths[w] > kShortSeamRatio * sum;
        if (longer) {
            keep.push_back(w);
        } else if (bothPass) {
            merge.push_back(w);
        }
    }
}

// Whether a kept border touches, through a neighbouring chain, a node of a
// merged seam: the merge may have made it a seam in its turn.
bool keptBorderTouchesMerge(const BorderGraph& graph, const KRArray<int>& merge, const KRArray<int>& keep) {
    KRBoolArray mergedNodes;
    mergedNodes.assign(graph.nodeVertices.size(), false);
    for (int w : merge) {
        mergedNodes.setBit(graph.endNode(w, 0));
        mergedNodes.setBit(graph.endNode(w, 1));
    }
    for (int k : keep) {
        for (int end = 0; end < 2; ++end) {
            for (int m : graph.nodeChains.getBloc(graph.endNode(k, end))) {
                if (m != k && (mergedNodes.getBit(graph.endNode(m, 0)) || mergedNodes.getBit(graph.endNode(m, 1)))) {
                    return true;
                }
            }
        }
    }
    return false;
}

// One pass; true when another one is needed.
bool mergePass(KRMesh& mesh) {
    const KRArray<int>* groups = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    if (groups == nullptr || groups->size() != mesh.getNumFaces()) {
        return false;
    }
    BorderGraph graph;
    buildGraph(graph, mesh, *groups);
    KRArray<int> merge;
    KRArray<int> keep;
    classifyChains(merge, keep, graph, mesh.getPositions());
    if (merge.empty()) {
        return false;
    }
    for (int w : merge) {
        for (int e : graph.chainEdges.getBloc(w)) {
            graph.borderEdges.clearBit(e);
        }
    }
    KRArrayByBlocs<int> components;
    KRArray<int> componentOfFace;
    KRMeshTopoAlgo::groupConnectedFaces_Manifold(components, componentOfFace, mesh, &graph.borderEdges);
    mesh.getMeshMapsForModif().swapPolygroups(componentOfFace, false);
    return !keep.empty() && keptBorderTouchesMerge(graph, merge, keep);
}

}  // namespace

KRVec3f getMetaEdgeDir_AtMeshVtx(int vertex, const KRStaticArray<const int>& chain,
                                 const KRStaticArray<KRVec3f>& positions) {
    const long long n = chain.size();
    KRVec3f d = vertex == chain[0] ? positions[chain[1]] - positions[chain[0]]
                                   : positions[chain[n - 2]] - positions[chain[n - 1]];
    d.normalize();
    return d;
}

void KRRefMeshBuilder::doSmartMergeCADFacesGroups(KRMesh& mesh) {
    int pass = 1;
    while (mergePass(mesh) && pass < kMaxPasses) {
        ++pass;
    }
}
