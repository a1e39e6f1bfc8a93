#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;
class KRMeshTopology;
class KRTopology;

// The plain topology of face storages that the mesh caches and maps build
// on: edge chains and the graph they form, the fans of faces around a
// vertex, face groups (charts) and their boundary loops, and the removal of
// unused vertices and duplicated faces. KRMeshTopoAlgo adds the repairs and
// edits on top. A toolbox of static functions: no state, nothing kept
// between calls.
//
// Every function makes the topology cache it reads valid first. Indices given
// as input are trusted: they must be items of the topology. Outputs passed by
// reference are emptied before they are filled unless a function says it
// appends.
class KRMeshTopoAlgoBase {
public:
    KRMeshTopoAlgoBase() = delete;

    // ---- Edge chains and the meta-edge graph ----

    // Options and results of groupConnectedEdges_ManifoldBlocs.
    struct GroupConnectedEdgesDatas {
        // Vertices where chains end although two listed edges meet there.
        const KRArray<int>* breakVertices = nullptr;
        // Chains also end at the topology's border vertices.
        bool breakAtBorderVertices = false;
        // Grows chains breadth-first from the junctions where earlier chains
        // ended, instead of last-in-first-out from the junction list.
        bool startsFirstInFirstOut = false;
        // Output: the end vertices (edge count 1) then the junctions.
        KRArray<int>* outNodeVertices = nullptr;
        // Output: per vertex of the topology its number of listed edges, 3
        // in place of 2 where a break was made.
        KRArray<int>* outVertexEdgeCount = nullptr;
    };

    // Options and results of computeMetaEdgesConnectivity.
    struct ComputeMetaEdgeConnectivityDatas {
        // With a node list given non-empty, chain ends that are no node yet
        // are appended as nodes.
        bool addChainEndsAsNodes = false;
        // Vertex-to-node map of the caller; a local one when null.
        KRArray<int>* vertexToNode = nullptr;
        // Output: per chain the node of its first and of its last vertex
        // (-1 where that vertex is no node).
        KRArray<int>* outChainEndNodes = nullptr;
        // Output: the number of nodes appended to the node list.
        int addedNodeCount = 0;
    };

    // One block of edges per connected group of the listed edges, groups in
    // the order of their seeds. A group does not grow through a flagged stop
    // vertex. candidateEdges, when given, replaces the local flags of the
    // listed edges: the caller sets them, and every grouped edge is cleared.
    static void groupConnectedEdges(KRArrayByBlocs<int>& groups, const KRArray<int>& edges, const KRTopology& topology,
                                    const KRBoolArray* stopVertices, KRBoolArray* candidateEdges);
    // Splits the listed edges into chains through vertices where exactly two
    // listed edges meet. Block b of chainEdges holds chain b's edges in walking
    // order, block b of chainVertices its k + 1 vertices (a closed chain
    // repeats its first vertex last).
    static void groupConnectedEdges_ManifoldBlocs(KRArrayByBlocs<int>& chainEdges, KRArrayByBlocs<int>& chainVertices,
                                                  const KRArray<int>& edges, const KRTopology& topology,
                                                  GroupConnectedEdgesDatas& datas);
    // The graph whose nodes are chain ends and whose arcs are the chains:
    // nodeChains holds, per node, the chains ending there in ascending order.
    // nodeVertices may arrive pre-filled. Always true.
    static bool computeMetaEdgesConnectivity(KRArrayByBlocs<int>& nodeChains, KRArray<int>& nodeVertices,
                                             const KRArrayByBlocs<int>& chainVertices, int vertexCount,
                                             ComputeMetaEdgeConnectivityDatas& datas);

    // ---- Vertex fans and loop sides ----

    // Walks around the vertex of startCorner from face to face across edges
    // with exactly two uses, until a border or non-manifold edge or the start
    // face. reverse carries the turning sense across faces of opposite
    // orientation and holds the sense of the last face on return. With
    // withEndEdges, edges holds one entry more than corners (both end edges).
    static void getCornersAndEdgesTurningAroundVertexFromCorner(KRArray<int>& corners, KRArray<int>& edges,
                                                                const KRMeshTopology& topology, int startCorner,
                                                                bool& reverse, bool withEndEdges);
    // The whole fan holding startCorner (-1: the vertex's first corner), from
    // one end to the other, with its end edges. True when the fan holds every
    // corner of the vertex, and for a vertex without corners.
    static bool getCornersAndEdgesTurningAroundVertex(KRArray<int>& corners, KRArray<int>& edges,
                                                      const KRMeshTopology& topology, int vertex, bool reverse,
                                                      int startCorner);
    // Every fan of the vertex: the fan of startCorner first, then the others
    // in the order of their first uncovered corner.
    static void getCornersAndEdgesTurningAroundVertex(KRArray<KRArray<int>>& cornerFans,
                                                      KRArray<KRArray<int>>& edgeFans, const KRMeshTopology& topology,
                                                      int vertex, bool reverse, int startCorner);
    // The walk started from an edge at the vertex, turning away from it.
    // Outputs untouched when the edge does not allow a start (see the source).
    static void getCornersAndEdgesTurningAroundVertexFromEdge(KRArray<int>& corners, KRArray<int>& edges,
                                                              const KRMeshTopology& topology, int vertex, int edge,
                                                              bool reverse, bool withEndEdges);
    // For each edge of a loop of interior edges, its corner on one side and
    // its corner on the other side. loopVertices[i] (i >= 1) is the vertex
    // shared by edges i - 1 and i. False when the loop cannot be followed; the
    // outputs then hold the sides found so far.
    static bool find2HalfEdgeListFromLoop(KRArray<int>& sideCorners, KRArray<int>& otherSideCorners,
                                          const KRMeshTopology& topology, const KRStaticArray<const int>& loopEdges,
                                          const KRStaticArray<const int>& loopVertices);

    // ---- Face groups and charts ----

    // Groups all faces into components linked through shared edges (not
    // across barrier edges). One block per group, faces ascending, groups in
    // the order of their lowest face; groupOfFace gets every face's group.
    static void groupConnectedFaces(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                    const KRMeshTopology& topology, const KRBoolArray* barrierEdges);
    static void groupConnectedFaces_Manifold(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                             const KRMeshTopology& topology, const KRBoolArray* barrierEdges);
    // The same over the faces whose flag equals faceFlagValue; an edge whose
    // flag equals blockingEdgeFlag is not crossed. Other faces get -1.
    static void groupConnectedFacesSubSel(KRArrayByBlocs<int>& groups, KRArray<int>& groupOfFace,
                                          const KRMeshTopology& topology, const KRBoolArray& faceFlags,
                                          bool faceFlagValue, const KRBoolArray* edgeFlags, bool blockingEdgeFlag);
    // Flags (and lists, ascending) the vertices of the listed faces, or of
    // one chart of the topology's charts cache.
    static void getVerticesOfOneChart(KRArray<int>* vertices, KRBoolArray* vertexFlags, const KRMeshTopology& topology,
                                      KRStaticArray<const int> faces);
    static void getVerticesOfOneChart(KRArray<int>* vertices, KRBoolArray* vertexFlags, const KRMeshTopology& topology,
                                      int chart);
    // The border loops of one chart as vertex and edge cycles, in the faces'
    // winding direction; with splitButterflyLoops a loop through a pinch
    // vertex is cut into loops passing once through it.
    static void computeOneChartBoundaryLoops(KRArrayByBlocs<int>& loopVertices, KRArrayByBlocs<int>& loopEdges,
                                             const KRArray<int>& chartOfFace, int chart, const KRMeshTopology& topology,
                                             bool splitButterflyLoops);
    // The border loops of every chart (one loop list per chart), as the
    // charts cache keeps them.
    static void computeChartsBoundaryLoops(KRArray<KRArrayByBlocs<int>>& vertexLoops,
                                           KRArray<KRArrayByBlocs<int>>& edgeLoops, const KRArray<int>& chartIdByFace,
                                           int chartCount, const KRMeshTopology& topology, bool splitButterflies);
    // Part of the interface with no effect.
    static void groupConnectedVerticesSubSel(KRArrayByBlocs<int>& groups, const KRMeshTopology& topology,
                                             const KRBoolArray& flags, bool flagValue, const KRBoolArray* edgeFlags);
    static void findExternalLoopAndMakeItFirst(KRArrayByBlocs<int>& loopVertices, KRArrayByBlocs<int>& loopEdges,
                                               KRArray<float>& lengths, const KRMeshTopology& topology, int chart,
                                               int unused);

    // ---- Unused vertices and duplicated faces ----

    // No constructor: callers fill every field.
    struct RemoveUnusedVerticesOptions {
        // Null: every unused vertex goes; else only those whose flag is set
        // (a vertex beyond the array is kept).
        const KRBoolArray* vertexFilter;
        // Set to 0.
        int status;
        // Output: the vertex count before the removal.
        int vertexCountBefore;
        // Optional output: old-to-new vertex indices (-1 removed), written
        // only when some vertex is removed.
        KRArray<int>* oldToNew;
    };

    // No constructor: callers fill it.
    struct RemoveDuplicatedFacesOptions {
        // A face listing the same vertex cycle backwards is a duplicate too.
        bool includeReversed;
    };

    // Removes the vertices no face uses and renumbers the others in order, in
    // one edit of the mesh or UV set owning the topology (a bare topology is
    // not changed, but the count and map are given). Returns the number
    // removed.
    static int removeUnusedVertices(KRMeshTopology* topology, RemoveUnusedVerticesOptions& options);
    static int removeUnusedVertices(KRMesh& mesh, RemoveUnusedVerticesOptions& options);
    // Removes every face that repeats the vertex cycle of a lower-numbered
    // face (from any start corner), and every face that matches itself from
    // another of its corners; the lowest face of each set of duplicates
    // stays. Returns the number removed.
    static int removeDuplicatedFaces(KRMesh& mesh, RemoveDuplicatedFacesOptions& options);
};
