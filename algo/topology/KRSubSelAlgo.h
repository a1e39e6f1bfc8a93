#pragma once

#include "KRArray.h"
#include "KRArrayByBlocs.h"
#include "KRBoolArray.h"
#include "KRFlaggedIndexArray.h"
#include "KRIncrFlagArray.h"
#include "KRStaticArray.h"
#include "KRTopoItem.h"


class KRMesh;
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
// uses). An edge use is a corner seen as the directed half-edge from its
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
class KRSubSelAlgo {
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

    // edgeFlags sized to the edge count; an edge is set when some flagged
    // corner runs along it.
    static bool convertEdgeUseMapToEdgeMap(KRBoolArray& edgeFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeUseFlags);
    // edgeUseFlags sized to the corner count; every use (both sides) of a
    // flagged edge is set.
    static bool convertEdgeMapToEdgeUseMap(KRBoolArray& edgeUseFlags, const KRMeshTopology& topology,
                                           const KRBoolArray& edgeFlags);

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

    // ---- Borders of per-face tags (output sized to the edge count) ----
    // The edges whose faces carry at least two different tags (the first face
    // of the edge's uses against the others); an edge with a single use, a
    // mesh border, only with withBorderEdges. A face beyond the tag array has
    // no tag: it differs from every tagged face. Validates the topology cache.
    static void buildIntegerFaceMapBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRArray<int>& faceTags,
                                                     const KRMeshTopology& topology, bool withBorderEdges);
    // The same on the mesh's int "matIds" map; nothing at all, not even the
    // sizing, without that map.
    static void buildMaterialBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                               const KRMeshTopology& topology, bool withBorderEdges);
    // The same on the mesh's int "polygroups" map; the cache is validated
    // first, also without that map.
    static void buildPolygroupBoundaryEdgeFlags(KRBoolArray& edgeFlags, const KRMesh& mesh,
                                                const KRMeshTopology& topology, bool withBorderEdges);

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
    static bool getNot4EdgesVertices(KRBoolArray& vertexFlags, const KRMeshTopology& topology,
                                     bool skipBorderVertices);
    // Vertices with exactly two edges.
    static bool get2EdgesVertices(KRBoolArray& vertexFlags, const KRTopology& topology);
};

// The first pair (i ascending, then j ascending) with a[i] == b[j]; i and j
// untouched and false when there is none.
bool findFirstCommonItem(int& i, int& j, const int* a, int countA, const int* b, int countB);
bool findFirstCommonItem(int& i, int& j, const KRArray<int>& a, const KRArray<int>& b);
