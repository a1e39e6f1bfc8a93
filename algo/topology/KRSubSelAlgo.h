#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/core/KRIncrFlagArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework3d/maps/KRSubSelAlgoBase.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;
class KRMeshTopoCache;
class KRMeshTopology;
class KRSelection;
class KRTopology;

// The topology the selection operations walk: the mesh's own, or with uv the
// topology of its current UV set, which first takes the mesh's mesh type so
// that UV faces are walked with the layout of the 3D faces (the mesh's own
// topology when it has no current UV set). The pointer forms answer null for
// a null mesh.
KRMeshTopology& _getWorkingTopology(KRMesh& mesh, bool uv);
const KRMeshTopology& _getWorkingTopology(const KRMesh& mesh, bool uv);
KRMeshTopology* _getWorkingTopologyPtr(KRMesh* mesh, bool uv);
const KRMeshTopology* _getWorkingTopologyPtr(const KRMesh* mesh, bool uv);

// Conversions between sets of mesh items (vertices, edges, faces and edge
// uses), over the edge-map forms and per-face tag borders of
// KRSubSelAlgoBase. An edge use is a corner seen as the directed half-edge from its
// vertex to the next corner's vertex, so edge use flags are indexed by
// corner. Edges are those of the topology's cache.
//
// A set comes as flags (an index at or beyond the bit count reads as not
// set), as an index list, or as a KRFlaggedIndexArray read in the form each
// function names (the form is made current on the way). An output flag array
// is either sized (bits already set stay set, a longer array is cut, and the
// result is added) or reset (every bit clear, sized to the item count) before
// it is filled; each function says which. The functions build the cache
// tables they need when those are missing, so calls on one topology must not
// run at the same time. Input indices must be items of the topology.
class KRSubSelAlgo : public KRSubSelAlgoBase {
public:
    KRSubSelAlgo() = delete;

    // ---- From vertices ----
    // Sized to the face count: the faces with a corner on a listed vertex.
    // Only the sizing for a topology that is no mesh topology.
    static bool convertVertexSelToFaceSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& vertices,
                                          const KRTopology& topology);
    // Reset to edgeCount: the edges of the listed vertices' blocks.
    static bool convertVertexSelToEdgeSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& vertices,
                                          const KRArrayByBlocs<int>& vertexToEdges, int edgeCount);
    // Reset to the number of vertex pairs of edges: the edges whose two ends
    // are flagged.
    static bool convertVertexSelToEdgeInsideSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& vertices,
                                                const KRArray<int>& edges);
    // Reset to the face count: the faces whose every corner lies on a flagged
    // vertex. True, output untouched, for a topology that is no mesh
    // topology.
    static bool convertVertexSelToFaceInsideSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& vertices,
                                                const KRTopology& topology);

    // ---- From edges and edge uses ----
    // Not provided: false, output untouched.
    static bool convertEdgeSelToVertexInsideSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edges,
                                                const KRMeshTopology& topology);
    // Reset to the vertex count: the vertices with exactly one flagged edge
    // (the ends of open chains of flagged edges).
    static bool convertEdgeSelToBorderVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edges,
                                                const KRMeshTopology& topology);
    // Sized to the vertex count: both ends of every flagged edge use.
    static bool convertEdgeUseSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edgeUses,
                                             const KRMeshTopology& topology);
    // Reset to the face count: the faces of the listed edges' uses, visible
    // ones only when the topology has a visibility map over its faces. False
    // for a topology that is no mesh topology.
    static bool convertEdgeSelToFaceSel(KRBoolArray& faceFlags, const KRFlaggedIndexArray<int>& edges,
                                        const KRTopology& topology);
    // Sized to vertexCount (-1: not sized, grown to every end vertex + 1):
    // both ends of each listed edge of the vertex-pair list edges. Each
    // vertex newly set is appended to newVertices when given.
    static bool convertEdgeSelToVertexSel(KRBoolArray& vertexFlags, KRArray<int>* newVertices,
                                          const KRStaticArray<const int>& edgeIndices, const KRArray<int>& edges,
                                          int vertexCount);
    // The same with the topology's edges and vertex count.
    static bool convertEdgeSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& edges,
                                          const KRTopology& topology);
    // The same into stamps reset for vertexCount items, so that repeated calls
    // clear nothing.
    static bool convertEdgeSelToVertexSel(KRIncrFlagArray<unsigned int>& vertexStamps, KRArray<int>* newVertices,
                                          const KRStaticArray<const int>& edgeIndices, const KRArray<int>& edges,
                                          int vertexCount);

    // ---- From faces ----
    // Reset to the edge count: the edges of the listed faces. False for a
    // topology that is no mesh topology.
    static bool convertFaceSelToEdgeSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                        const KRTopology& topology);
    // Reset to the edge count: the edges with at least two uses in flagged
    // faces, and with withBorderEdges the mesh border edges of flagged faces.
    static bool convertFaceSelToEdgeInsideSel(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                              const KRTopology& topology, bool withBorderEdges);
    // Reset to the edge count: the edges on the border of the flagged faces,
    // mesh border edges of flagged faces included.
    static bool convertFaceSelToBorderEdgesSel(KRBoolArray& edgeFlags, const KRBoolArray& faceFlags,
                                               const KRTopology& topology);
    // Reset to the edge count: the edges between a flagged and an unflagged
    // face (a mesh border edge never is one).
    static bool findBoundaryEdges(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& faces,
                                  const KRMeshTopology& topology);
    // Not provided: true, output untouched.
    static bool findBoundaryEdges(KRArray<int>& edges, const KRFlaggedIndexArray<int>& faces,
                                  const KRMeshTopology& topology);
    // Sized to the vertex count: the corner vertices of the flagged or listed
    // faces. The set form reads the list when it is current, else the flags.
    static bool convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRBoolArray& faceFlags,
                                          const KRMeshTopology& topology);
    static bool convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRStaticArray<const int>& faces,
                                          const KRMeshTopology& topology);
    static bool convertFaceSelToVertexSel(KRBoolArray& vertexFlags, const KRFlaggedIndexArray<int>& faces,
                                          const KRMeshTopology& topology);
    // The list form that also appends each newly set vertex to newVertices,
    // in order of first meeting.
    static bool convertFaceSelToVertexSel(KRBoolArray& vertexFlags, KRArray<int>& newVertices,
                                          const KRStaticArray<const int>& faces, const KRMeshTopology& topology);

    // ---- Between the mesh and its current UV set ----
    // Adds to out (sized to the 3D item count) the 3D vertices, edges or
    // faces of the listed UV items of the mesh's current UV set. True, with
    // nothing done, when the topology is no mesh or the type another.
    static bool convertUVTo3D(KRBoolArray& out, const KRFlaggedIndexArray<int>& uvItems, KRTopoItemType type,
                              const KRTopology& topology);
    // out reset to the UV item count, then the UV vertices, edges (two on a
    // seam) or faces of the listed 3D items.
    static bool convert3DToUV(KRBoolArray& out, const KRFlaggedIndexArray<int>& items, KRTopoItemType type,
                              const KRTopology& topology);

    // ---- A selection read as vertices ----
    // Work storage of the readers below; the conversions add to flags, so a
    // fresh record is used per call.
    struct KRGetSelectionAsData {
        KRArray<int> indices;
        KRBoolArray flags;
    };
    // The vertices of a selection: its own vertex channel when that is the
    // main channel (both forms brought up to date, data not used), else the
    // vertices of its edge or face channel converted into data on the
    // topology of the selection's mesh. Either output may be null (not
    // wanted); without a mesh target the outputs point at data's empty forms.
    static void getSelectionAsVertexSelection(const KRArray<int>** indices, const KRBoolArray** flags,
                                              const KRSelection& selection, KRGetSelectionAsData& data);
    // Not provided: the outputs are left as they are.
    static void getSelectionAsEdgeSelection(const KRArray<int>** indices, const KRBoolArray** flags,
                                            const KRSelection& selection, KRGetSelectionAsData& data);
    static void getSelectionAsFaceSelection(const KRArray<int>** indices, const KRBoolArray** flags,
                                            const KRSelection& selection, KRGetSelectionAsData& data);

    // ---- Groups in use and selected (flags indexed by tag value) ----
    // Reset to *groupCount groups (65536 when null), then the tag of every
    // face is set; a tag beyond the array first grows it to the largest tag
    // of this and the later faces plus one. Negative tags are skipped.
    static void buildPGisUsedBoolArray(KRBoolArray& used, const KRArray<int>& faceTags, const int* groupCount);
    // The same on the "polygroups" map; nothing without the map.
    static void buildPGisUsedBoolArray(KRBoolArray& used, const KRMesh& mesh);
    // False when the "polygroups" map is missing or not one tag per face;
    // else faces is sized to the face count and every face carrying the tag
    // of face gets set (flags) or appended in ascending order (list, not
    // emptied first).
    static bool getPolygroupSel(KRBoolArray& faces, int face, const KRMesh& mesh);
    static bool getPolygroupSel(KRArray<int>& faces, int face, const KRMesh& mesh);
    // Sized to the face count: with the "polygroups" map, the faces whose tag
    // is set in groups.
    static void buildFaceSelFromPGSelected(KRBoolArray& faces, const KRBoolArray& groups, const KRMesh& mesh);
    // Freed, then the tags of the faces the mesh's current selection touches
    // (its main channel read as faces, on the UV set for a UV channel): sized
    // to the largest such tag plus one; empty without a selection, a
    // "polygroups" map or a selected face. The second form also gives the
    // smallest and largest of those tags (2147483647 and 0 when none).
    static void buildPGSelectedBoolArray(KRBoolArray& groups, const KRMesh& mesh);
    static void buildPGSelectedBoolArray(KRBoolArray& groups, int& minGroup, int& maxGroup, const KRMesh& mesh);

    // ---- Faces by tag ----
    // One block per distinct tag, in the order the tags first occur, each
    // holding its faces ascending. Any int is a tag. Always true.
    static bool getFaceGroupsByTagsAsFaceBlocs(KRArrayByBlocs<int>& blocks, const KRArray<int>& faceTags);

    // ---- Border tests of single items ----
    // The faces of the vertex's corners (face by the mesh type of the cache's
    // topology) do not all carry the tag of the first one. The vertex must
    // have a corner.
    static bool vertexIsOnPolygroupBorder(int vertex, const KRArray<int>& faceTags,
                                          const KRArrayByBlocs<int>& vertexToCorners, const KRMeshTopoCache& cache);
    static bool vertexIsOnPolygroupBorder_TriMesh(int vertex, const KRArray<int>& faceTags,
                                                  const KRArrayByBlocs<int>& vertexToCorners);
    // An edge with a single use answers borderCounts; otherwise whether some
    // face around it carries another tag than the first.
    static bool edgeIsOnPolygroupBorder(int edge, const KRArray<int>& faceTags,
                                        const KRArrayByBlocs<int>& edgeToCorners, const KRMeshTopoCache& cache,
                                        bool borderCounts);
    static bool edgeIsOnPolygroupBorder_TriMesh(int edge, const KRArray<int>& faceTags,
                                                const KRArrayByBlocs<int>& edgeToCorners, bool borderCounts);
    // Not provided: false.
    static bool vertexIsOnCreasedEdges(int vertex, const KRBoolArray& creasedEdges,
                                       const KRArrayByBlocs<int>& vertexToEdges);

    // ---- Edge loops and edge rings ----
    // Walks stop at borders and irregular places, at the caller's stop items,
    // at hidden edges and, with followSymmetry on a mesh whose symmetry is
    // enabled, at edges that are their own mirror; every walk takes at most
    // 500000 edges.
    struct EdgeLoopOptions {
        EdgeLoopOptions();
        // Bit 0: go on only through vertices of four faces; bit 1: follow
        // mesh borders from border edge to border edge.
        int flags;
        const KRBoolArray* stopEdges;
        // Tested on the vertex the walk stands on, before each step.
        const KRBoolArray* stopVertices;
        bool followSymmetry;
        // Output: the edge refused by stopEdges or the symmetry rule.
        int stopEdge;
        // Output: the vertex where the walk stopped.
        int lastVertex;
        // Optional outputs of the flag-array forms: the walk through the
        // first end vertex, the walk through the second.
        KRArray<int>* loopOut[2];
    };
    // No constructor: callers fill it.
    struct EdgeRingOptions {
        // Bit 0: cross faces of exactly four corners only (else any face of
        // even corner count).
        int flags;
        const KRBoolArray* stopEdges;
        // Not read by the ring walk.
        const KRBoolArray* stopVertices;
        bool followSymmetry;
        // Output: the edge that stopped the ring (stop edge, hidden edge or
        // own mirror).
        int stopEdge;
        int lastVertex;
        // Optional outputs: the ring into the first side, into the second.
        KRArray<int>* ringOut[2];
    };
    // The loop from edge through its first (firstEnd) or second end vertex,
    // appended to loop and flagged in visited (reset to the edge count when
    // it has no bits; flags of earlier walks stop this one). True when it met
    // a visited edge, or stopped after appending at least one edge.
    static bool getEdgeLoop(KRArray<int>& loop, KRBoolArray& visited, int edge, bool firstEnd,
                            const KRMeshTopology& topology, EdgeLoopOptions& options);
    // The same into a list handed to the matching loopOut entry when true.
    static bool getEdgeLoop(KRBoolArray& visited, int edge, bool firstEnd, const KRMeshTopology& topology,
                            EdgeLoopOptions& options);
    // Both walks of every listed edge; true when any walk was.
    static bool getEdgeLoop(KRBoolArray& visited, const KRFlaggedIndexArray<int>& edges, const KRMeshTopology& topology,
                            EdgeLoopOptions& options);
    // The ring from edge into the face of its first (firstSide, or a single
    // use) or second use, appended to ring; a closed ring lists the start
    // edge again at its end. False for edge -1, no corners or an unused
    // edge.
    static bool getEdgeRing(KRArray<int>& ring, int edge, bool firstSide, const KRMeshTopology& topology,
                            EdgeRingOptions& options);
    // The same into a list whose edges are set in edgeFlags (grown as
    // needed) and handed to the side's ringOut entry when true.
    static bool getEdgeRing(KRBoolArray& edgeFlags, int edge, bool firstSide, const KRMeshTopology& topology,
                            EdgeRingOptions& options);
    // Both rings of every listed edge. Always true.
    static bool getEdgeRing(KRBoolArray& edgeFlags, const KRFlaggedIndexArray<int>& edges,
                            const KRMeshTopology& topology, EdgeRingOptions& options);

    // ---- Face fill, connections and group splitting ----
    struct ConnectEdgesOptions {
        // 0 by edge rings, 1 by edge loops, 2 and more by a shortest edge
        // path over a distance map.
        unsigned int mode;
        // Split the listed edges into chains, so that a connection back into
        // its own chain is refused; modes 0 and 1 need it.
        bool groupByChains;
    };
    // Read by nothing.
    struct SplitGroupsWithEdgesOptions {};
    // Reset to the face count: the faces reached from startFace across edges
    // that are no barrier, to faces that are not blocked and (with tags) carry
    // the start face's tag; a hidden face is reached but not left. False for
    // a topology without corners.
    static bool fillFaceArea(KRBoolArray& area, int startFace, const KRBoolArray* blockedFaces,
                             const KRBoolArray* barrierEdges, const KRMeshTopology& topology,
                             const KRArray<int>* faceTags);
    // Adds to connection the edges joining the selected edge chains (see
    // ConnectEdgesOptions), starting from the listed edges; true when
    // anything was added.
    static bool connectEdges(KRBoolArray& connection, const KRArray<int>& edges,
                             const KRFlaggedIndexArray<int>& selectedEdges, const KRMeshTopology& topology,
                             ConnectEdgesOptions& options);
    static bool connectEdges(KRBoolArray& connection, const KRFlaggedIndexArray<int>& selectedEdges,
                             const KRMeshTopology& topology, ConnectEdgesOptions& options);
    // Reset to the face count: the strips of faces joining selected faces
    // along edge rings, the selected faces included. Always true.
    static bool connectFaces(KRBoolArray& faces, const KRBoolArray& selectedFaces, const KRMeshTopology& topology);
    // One tag per face: polygroups cut in pieces by the flagged edges, the
    // largest piece of each cut group keeping its tag and the others taking
    // unused tags (above 0); without a "polygroups" map the components
    // between cut edges, numbered from 0. cutEdges comes back with the group
    // borders added.
    static void splitGroupsWithEdges(KRArray<int>& newTags, KRBoolArray& cutEdges, const KRMesh& mesh,
                                     SplitGroupsWithEdgesOptions& options);

    // ---- Vertices without corners ----
    static int getUnusedVerticesCount(const KRTopology& topology);
    // Appends them in ascending order.
    static void getUnusedVertices(KRArray<int>& out, const KRTopology& topology);

    // ---- Adjacency (outputs set to -1 first; list outputs are appended to) ----
    // The edge of the face n/2 corners after the corner whose edge is edge
    // (n the face's corner count). False for a triangle topology, a face of
    // odd corner count, or an edge that is not the face's.
    static bool getOppositeEdgeInFace(int& opposite, int edge, int face, const KRMeshTopology& topology);
    // The same for faces of exactly four corners.
    static bool getOppositeEdgeInFace_QuadOnly(int& opposite, int edge, int face, const KRMeshTopology& topology);
    // The edge that continues edge straight through vertex: the middle one of
    // the edges met when turning around the vertex from edge (see the
    // source). flags bit 0 (1): only through vertices of four faces; bit 1
    // (2): at a border vertex, a border edge continues along the border.
    static void getOppositeEdgeThroughVertex(int& next, int edge, int vertex, const KRMeshTopology& topology,
                                             int flags);
    // Not provided: true, opposite untouched.
    static bool getOppositeVertexThroughVertex(int& opposite, int from, int vertex, const KRMeshTopology& topology);
    // The other edge of the face at vertex: the edge arriving at the face's
    // corner on vertex when edge leaves it, the leaving one when edge arrives
    // there; -1 when the face has no corner on vertex or edge is neither.
    static void getAdjEdgeInFace(int& adjacent, int vertex, int edge, int face, const KRMeshTopology& topology);
    // The other face of an edge with exactly two uses, when face is one of
    // them.
    static void getAdjFaceThroughEdge(int& other, int face, int edge, const KRArrayByBlocs<int>& edgeToCorners,
                                      const KRArray<int>& cornerToFace);
    // Triangle topologies: the triangle of the item's first corner (vertex or
    // edge), the face itself for a face; -1 for another type or an item with
    // no corner.
    static int getFirstAdjTriangle(const KRMeshTopology& topology, const KRTopoItem& item);
    // The triangles of the item's corners, in block order (an edge a
    // triangle uses twice gives it twice), or the face itself.
    static void getAdjTriangles(KRArray<int>& triangles, const KRMeshTopology& topology, const KRTopoItem& item);
    // The faces of a vertex's corners in block order, or the face itself.
    static void getAdjFaces(KRArray<int>& faces, const KRMeshTopology& topology, const KRTopoItem& item);
    // The vertices of the faces around vertex (itself included), each once,
    // in order of first meeting; the faces come through cornerToFace, or as
    // corner / 3.
    static void getAdjVertices_ThroughAdjFace(KRArray<int>& vertices, int vertex, const KRMesh& mesh,
                                              const KRArrayByBlocs<int>& vertexToCorners,
                                              const KRArray<int>& cornerToFace);
    static void getAdjVertices_ThroughAdjTriangles(KRArray<int>& vertices, int vertex, const KRMesh& mesh,
                                                   const KRArrayByBlocs<int>& vertexToCorners);
    // faces becomes the first face that holds all but missing of the listed
    // vertices (a vertex listed twice counts twice); counts keeps, per face,
    // the number of listed vertices met. False when no face gets there.
    static bool getCommonFacesFromPoints(KRArray<int>& faces, const KRArray<int>& points,
                                         const KRMeshTopology& topology, KRArray<int>& counts, int missing);

    // ---- Item flags (reset to the item count unless said; always true) ----
    // n-gon faces of more than four corners.
    static bool getFacesWithMoreThan4Vertices(KRBoolArray& faceFlags, const KRMeshTopology& topology);
    // Faces of three corners (every face of a triangle topology).
    static bool getFacesWith3Vertices(KRBoolArray& faceFlags, const KRMeshTopology& topology);
    // Faces of another corner count than four.
    static bool getNotQuadFaces(KRBoolArray& faceFlags, const KRMeshTopology& topology);
    // Not provided: false, faceFlags untouched.
    static bool getNotPlanarFaces(KRBoolArray& faceFlags, const KRMeshTopology& topology);
    // Edges of more than two uses.
    static bool getNotManifoldEdges(KRBoolArray& edgeFlags, const KRTopology& topology);
    // Edges of exactly one use.
    static bool getBorderEdges(KRBoolArray& edgeFlags, const KRTopology& topology);
    // Vertices whose corners form more than one fan; the flags keep their
    // size (every bit cleared) and grow as needed.
    static bool getNotManifoldVertices(KRBoolArray& vertexFlags, const KRTopology& topology);
    // Vertices with another edge count than four; with skipBorderVertices
    // those with a border edge are left out (a vertex without edges is
    // always set).
    static bool getNot4EdgesVertices(KRBoolArray& vertexFlags, const KRMeshTopology& topology, bool skipBorderVertices);
    // Vertices with exactly two edges.
    static bool get2EdgesVertices(KRBoolArray& vertexFlags, const KRTopology& topology);
};

// The largest of start and the entries of values from index from up to to
// (excluded).
int __getMaxValue(const KRArray<int>& values, int from, int to, int start);

// The first pair (i ascending, then j ascending) with a[i] == b[j]; i and j
// untouched and false when there is none.
bool findFirstCommonItem(int& i, int& j, const int* a, int countA, const int* b, int countB);
bool findFirstCommonItem(int& i, int& j, const KRArray<int>& a, const KRArray<int>& b);
