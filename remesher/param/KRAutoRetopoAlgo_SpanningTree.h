#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"

class KRMesh;
class KRMeshChartsCache;

// A tree of shortest edge paths over a part mesh that connects seed vertices
// and seed vertex groups (boundary loops, symmetry-plane chains) with little
// total length: the main component of the part's UV cut.
//
// All seeds grow shortest-path regions at once; every mesh edge joining two
// regions proposes the connection seed - edge - seed; Kruskal over the
// proposals (cheapest first) keeps a spanning set of them, and every kept
// connection is expanded back into its mesh edge path (treeEdgeFlags).
//
// Source indices are dense: one per distinct seed of inputVertices, in list
// order (node i is source i for these), then one per group that brings at
// least one new seed vertex. The object reads the mesh and never changes it.
class KRAutoRetopoAlgo_SpanningTree {
public:
    KRAutoRetopoAlgo_SpanningTree();
    KRAutoRetopoAlgo_SpanningTree(const KRAutoRetopoAlgo_SpanningTree&) = delete;
    KRAutoRetopoAlgo_SpanningTree& operator=(const KRAutoRetopoAlgo_SpanningTree&) = delete;
    ~KRAutoRetopoAlgo_SpanningTree() = default;

    void setMesh(const KRMesh* m) { mesh = m; }
    void setEdgeWeights(const KRArray<float>* weights) { edgeWeights = weights; }
    void setInputVertices(const KRArray<int>& vertices);
    void clearInputs();
    void clearOutputs();
    void clear();
    // Frees the result storage; the groups and edgeToMetaEdges keep theirs.
    void releaseMemory();

    void computeSpanningTree_MSpT();
    // The bool has no effect.
    void computeSpanningTree_MSpT_internal(bool unused);

    // The candidate path of a proposal, built as a meta edge path.
    void getPossibleMetaEdge_ConnectingEdgePath(KRArray<int>& path, int proposal) const;
    // Sets (growing flags as needed) the edges of the two half paths from the
    // proposal's best edge back to their seeds; the best edge itself is not
    // set.
    void getPossibleMetaEdge_ConnectingEdgePath(KRBoolArray& flags, int proposal) const;
    void updatePossibleMetaEdges_ConnectingEdgePath_DEBUG();
    // With dropUnusedNodes, nodes that no meta edge uses are dropped first.
    void buildMetaAdjacencies(bool dropUnusedNodes);

    // For each of count items, the indices of the pairs of the flat pair list
    // that touch it, ascending.
    static void buildV2E(KRArrayByBlocs<int>& out, const KRArray<int>& pairs, int count);
    // For each of edgeCount edges, the meta edges whose block lists it,
    // ascending.
    static void buildEdgesToMetaEdges(KRArrayByBlocs<int>& out, int edgeCount, const KRArrayByBlocs<int>& metaEdges);
    // Chart -1 covers every chart.
    static void _getChartStartEnd(int& start, int& end, int chart, const KRMeshChartsCache& charts);
    void generateUVIndicesFromSeams() {}

    // ---- Inputs ----
    const KRMesh* mesh = nullptr;
    const KRArray<float>* edgeWeights = nullptr;
    bool skipBorderEdges = false;
    bool blockBorderVertices = false;
    KRArray<int> inputVertices;
    KRArray<KRStaticArray<int>> vertexGroups;

    // ---- Main result ----
    KRBoolArray treeEdgeFlags;

    // ---- Per mesh vertex ----
    KRArray<float> vertexDist;
    KRArray<int> vertexSource;
    KRArray<int> vertexPrevEdge;
    KRArray<int> vertexRoot;

    // ---- Per proposal ----
    KRArray<int> adjSourcePairs;
    KRArray<int> adjBestEdge;
    KRArray<float> adjCost;
    KRArray<KRArray<int>> adjPaths;
    KRArray<int> adjMetaEdge;

    // ---- Tree meta edges ----
    KRArray<int> metaEdgeNodes;
    KRArray<float> metaEdgeCost;
    KRArray<int> metaEdgeMeshEdge;
    KRArray<KRArray<int>> metaEdgePaths;

    // ---- Tree nodes ----
    KRArray<int> nodeVertex;
    KRArray<int> nodeKind;
    KRArray<int> nodeSource;

    // ---- Adjacency tables (buildMetaAdjacencies) ----
    KRArrayByBlocs<int> nodeToMetaEdges;
    KRArray<int> vertexToNode;
    KRArrayByBlocs<int> edgeToMetaEdges;

private:
    int seedSources(KRArrayByBlocs<int>& joinBlocks, KRArray<int>& work);
    void growRegions(const KRArray<int>& seeds);
    bool isWalkable(int edge) const;
    void findProposals();
    void keepSpanningProposals(const KRArrayByBlocs<int>& joinBlocks, int inputSourceCount);
    int nodeOfSource(int source, int edge, int inputSourceCount, KRArray<int>& nodeOfVertex);
    // The previous-edge chain from vertex v back to its seed.
    void chainToSeed(KRArray<int>& out, int v) const;
    void buildPath(KRArray<int>& path, int proposal) const;
};

// Undirected edges kept as vertex pairs in a flat list.
void ARA_pushEdge(KRArray<int>& pairs, int a, int b);
// The first pair holding a and b in either order; -1 when none.
int ARA_findEdge(KRArray<int>& pairs, int a, int b);
