#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework/core/KRRetCode.h"
#include "framework/core/KRStaticArray.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"

class KRMesh;
class KRMeshTopology;
class KRProgressBar;
class KRTopology;

// Topology analysis and repair of face storages: the plain topology of
// KRMeshTopoAlgoBase (edge chains, vertex fans, face groups and their
// boundary loops, unused vertices and duplicated faces), and the splitting of
// vertices whose faces form several fans, face orientation, the manifold
// repair, and the collapse and rotation of edges. A toolbox of static
// functions: no state, nothing kept between calls.
//
// Every function makes the topology cache it reads valid first. Indices given
// as input are trusted: they must be items of the topology. Outputs passed by
// reference are emptied before they are filled unless a function says it
// appends.
class KRMeshTopoAlgo : public KRMeshTopoAlgoBase {
public:
    KRMeshTopoAlgo() = delete;

    // ---- Butterfly vertices ----

    // Options of the butterfly split. No constructor: callers fill it.
    struct SplitButterflyOptions {
        // Set by every caller; not read here.
        bool callerFlag;
        // Null: every vertex is a candidate; else only the flagged vertices
        // inside the array.
        const KRBoolArray* vertexFilter;
        // Output of splitButterflyVertices: for each new vertex, in creation
        // order, the vertex it was split from.
        KRArray<int> sourceVertices;
    };

    // A vertex whose corners fall into more than one fan. The bools are not
    // read.
    static bool isButterflyVertex(const KRMeshTopology& topology, int vertex, bool unused);
    // Appends every butterfly vertex in increasing order.
    static void getButterflyVertices(KRArray<int>& out, const KRMeshTopology& topology, bool unused);
    static bool hasButterflyVertices(const KRMeshTopology& topology, bool unused);
    // Gives every fan but the first of each candidate butterfly vertex a new
    // vertex at the same position; sources (expected empty) receives the
    // source of each new vertex. Returns the number of vertices created.
    static int splitButterflyVertices_simple(KRArray<int>& sources, KRMesh& mesh, SplitButterflyOptions& options);
    // The same in two passes: the lighter end of an isolated non-manifold
    // edge waits for the second pass, where it is split only when it is still
    // a butterfly vertex. Returns the number of vertices created.
    static int splitButterflyVertices(KRMesh& mesh, SplitButterflyOptions& options);
    // The split plan without editing: newCorners becomes a copy of the corner
    // array in which the corners of every extra fan name a new vertex
    // (numbered from the vertex count on), sources receives each new vertex's
    // source. newCorners is left as given when nothing is split.
    static void splitButterflyVertices_internal(KRArray<int>& newCorners, KRArray<int>& sources,
                                                const KRMeshTopology& topology, const SplitButterflyOptions& options);

    // ---- Face orientation ----

    // Chooses, component by component, the faces to reverse so that every
    // edge with two uses is run in opposite directions by its two faces; the
    // lowest face of each component keeps its orientation. facesToReverse
    // (optional) receives them in ascending order. False when no choice
    // exists (facesToReverse emptied), or when an edge has more than two uses
    // and ignoreNonManifoldEdges is off (facesToReverse untouched, unless a
    // conflict came first in corner order); with it on such edges link
    // nothing. False for a mesh type without an adapter.
    static bool isOrientable(const KRMeshTopology& topology, KRArray<int>* facesToReverse, bool ignoreNonManifoldEdges);
    // The faces to reverse, ascending, so that each piece (faces joined
    // through edges with two uses; other edges link nothing) runs every such
    // edge in opposite directions, its lowest face keeping its orientation.
    // A piece that admits no such choice (a Moebius band, a fold turning a
    // face against its ring) lists none of its faces and leaves the others
    // as they are; answers the number of such pieces.
    static int listFacesToOrientPieces(const KRMeshTopology& topology, KRArray<int>& facesToReverse);
    // Orients the mesh as isOrientable allows, in one edit, except that each
    // piece keeps the orientation of most of its faces, and a closed piece
    // split evenly faces outward (encloses a positive volume); the UV sets
    // reverse the same corner ranges and per-corner and per-edge-use data
    // follow the corners. Nothing is touched when no face needs reversing or
    // when the mesh cannot be oriented (false).
    static bool reorientMesh(KRMesh& mesh, bool ignoreNonManifoldEdges);
    // Reverses the listed faces (ascending, each once) in one edit, the UV
    // sets, per-corner and per-edge-use data following as in reorientMesh.
    static void reverseFaces(KRMesh& mesh, const KRArray<int>& faces);
    // No edge with more than two uses, and none whose two uses stand at the
    // same vertex. True for a topology without edges; false for one that is
    // no face storage.
    static bool isOrientedMesh(const KRTopology& topology);
    // Appends, edge by edge, the non-manifold edges (when asked) and the
    // edges whose first and last uses stand at the same vertex; a
    // non-manifold edge may thus come twice.
    static void getBadOrientMeshEdges(KRArray<int>& badEdges, const KRTopology& topology, bool includeNonManifoldEdges);

    // ---- Manifold repair ----

    // No constructor: callers fill every field. Outputs that an abort skips
    // keep the caller's values.
    struct MakeManifoldOptions {
        // Only 0 does anything.
        int mode;
        // Make the orientation consistent after the first split.
        bool reorient;
        // Set by the callers; not read.
        bool callerFlagA;
        bool callerFlagB;
        float epsilon;
        // Weld border loops whose vertices coincide.
        bool fixFakeHoles;
        bool callerFlagC;
        // Polled for abort requests; null: the global current bar.
        KRProgressBar* progressBar;
        // Outputs: vertices created by the splits, merges of the fake-hole
        // weld, unused vertices removed at the end.
        int splitCount;
        int fakeHoleMerges;
        int removedUnusedCount;
        // Output, written only with reorient: the orientation repair's result.
        bool reorientResult;
        // Output: for each vertex created by the splits, in creation order,
        // the vertex it was split from.
        KRArray<int> sourceVertices;
    };

    // Splits butterfly vertices, optionally reorients and welds fake holes,
    // splits again while non-manifold edges remain, and removes the vertices
    // left unused. Stops early, leaving the mesh as edited so far, when the
    // progress bar asks for an abort between steps. Returns the sum of the
    // counts computed.
    static int makeManifold(KRMesh& mesh, MakeManifoldOptions& options);
    // Welds the border loops that enclose no area because their vertices
    // coincide in position, unless the weld would make a non-manifold or
    // pinched polygon of the loop, then removes the faces that became
    // degenerate. The merged-away vertices stay without corners. Returns the
    // number of vertex merges.
    static int fixFakeTopoHoles(KRMesh& mesh);

    // ---- Edge collapse and rotation ----

    // No constructor: callers fill it.
    struct CollapseNullEdgesOptions {
        // An edge at most this long (squared) collapses; 0 selects exactly
        // coincident ends only.
        float maxSquaredLength;
        // Triangle meshes, above 0: an edge at most this long (squared)
        // collapses too when every triangle at it is tiny.
        float maxSquaredLengthTinyFaces;
        // Set by the caller; not read.
        bool callerFlag;
        // Each group keeps its first border vertex when it has one.
        bool preferBorderTarget;
        // The weld's keepFaceMaps.
        bool weldFaceMaps;
        // Output: the number of edges selected.
        int nullEdgeCount;
    };

    // No constructor: callers fill it.
    struct RotateEdgesOptions {
        // Refuse rotations whose new diagonal is an edge already, or the
        // diagonal of another rotation of the call.
        bool checkNewEdges;
        // Per-corner data follows the rotated triangles' corners.
        bool keepCornerOrigins;
        // Callers set 0; not read.
        int spareInt;
        // Optional output: the rotated edges' indices after the change,
        // appended.
        KRArray<int>* newEdges;
    };

    struct Rmv2edgBorderVertexData {
        // Output: the number of edges chosen for rotation.
        int chosenEdgeCount;
    };

    // Welds the vertices of each connected group of (near) zero-length edges
    // onto one of them (see CollapseNullEdgesOptions); on triangle meshes
    // short edges between tiny triangles too. Always 0.
    static int collapseNullEdges(KRMesh& mesh, CollapseNullEdgesOptions& options);
    // The same weld for the listed edges. Always 0.
    static int collapseEdges(KRMesh& mesh, const KRArray<int>& edges, bool weldFaceMaps);
    // Replaces each listed edge shared by two opposite triangles by the other
    // diagonal of their quad, in one change computed from the corners before
    // the call. An edge whose triangle an earlier listed edge already rotates
    // is skipped. 2 (nothing changed) for a mesh that is not a triangle mesh,
    // else 0.
    static int rotateEdges(KRMesh& mesh, const KRArray<int>& edges, RotateEdgesOptions& options);
    // Rotates, for each border vertex in a single triangle, the edge opposite
    // it when both triangles stay well shaped. 2 for a mesh that is not a
    // triangle mesh, 0 when no edge is chosen, else rotateEdges' result.
    static int remove2EdgBorderVertexByEdgeRotate(KRMesh& mesh, Rmv2edgBorderVertexData& data);

    // ---- Small hole closing ----

    // Options of closeSmallHoles. No constructor: callers fill every field.
    struct CloseSmallHolesOptions {
        // A loop whose perimeter is below this is closed; 0 or less: no
        // perimeter test.
        float maxPerimeter;
        // A loop whose area measure (a quarter of the summed lengths of the
        // cross products of consecutive loop edges) is below this is closed;
        // 0 or less: no area test.
        float maxArea;
        // Loops with more edges are never closed.
        int maxHoleEdgeCount;
        // Uniform smoothing of the vertices around the filled holes; 0 or
        // less: none.
        int smoothIterations;
        float smoothFactor;
        // Each new face takes the face-map values of the face at its loop's
        // first vertex.
        bool copyFaceMaps;
    };

    // Gives every small border loop of the charts one n-gon face spanning
    // it, oriented like the faces around it, all in one edit, then smooths
    // the loop vertices. Returns the number of holes closed.
    static int closeSmallHoles(KRMesh& mesh, CloseSmallHolesOptions& options);

    // ---- Sub-mesh extraction ----

    // No constructor: callers fill every field.
    struct ExtractSubMeshOptions {
        // The destination reads the source's position array (every source
        // vertex, same indices) and takes only the faces; false: it owns a
        // compacted copy of the vertices its faces use.
        bool shareSourceVertices;
        // Carry the current UV set (ignored when it has no coordinates).
        bool withUVs;
        bool withFaceMaps;
        bool withVertexMaps;
        bool withCornerMaps;
        bool withEdgeUseMaps;
        // Optional output: per source vertex its destination index or -1
        // (empty when the vertices are shared).
        KRArray<int>* outVertexMap;
    };

    // Fills the empty dst with the chosen faces of mesh, in its mesh type:
    // the set flags in ascending order, or the listed faces in list order
    // (when both are given the flags choose). RC_BAD_INPUT, nothing
    // changed, without either; else RC_OK. A destination sharing the source's
    // vertices must not outlive them.
    static int extractSubMesh(KRMesh& dst, const KRMesh& mesh, const KRBoolArray* faceFlags,
                              const KRStaticArray<int>* faceList, ExtractSubMeshOptions& options);
    // The set read as flags when that form is current, else as its list.
    static int extractSubMesh(KRMesh& dst, const KRMesh& mesh, const KRFlaggedIndexArray<int>& faces,
                              ExtractSubMeshOptions& options);
    // One new mesh per block of face lists (owned by the caller). RC_OK.
    static int extractSubMeshes(KRArray<KRMesh*>& subMeshes, const KRMesh& mesh, const KRArrayByBlocs<int>& faceBlocks,
                                ExtractSubMeshOptions& options);

    // ---- New topology from seams ----

    // The corners of the topology with its vertices split along the seams:
    // around each vertex with at least two seam or border edges, the corners
    // fall into groups that no non-seam edge joins, and every group but the
    // one holding the vertex's lowest corner gets a new vertex. newCorners
    // receives one vertex per corner, newVertexSources the vertex each new
    // vertex (numbered from the owner's vertex count on) was split from. The
    // seam list decides which vertices are examined, seamFlags (made from
    // the list when null) which edges separate groups. The topology is not
    // changed. A triangle topology is handed to the triangle form.
    static void generateNewTopoFromSeams(KRArray<int>& newCorners, KRArray<int>& newVertexSources,
                                         const KRMeshTopology& topology, const KRArray<int>& seamEdges,
                                         const KRBoolArray* seamFlags);
    // The same for a triangle topology; any other leaves both outputs as
    // they are.
    static void generateNewTopoFromSeams_TriMesh(KRArray<int>& newCorners, KRArray<int>& newVertexSources,
                                                 const KRMeshTopology& topology, const KRArray<int>& seamEdges,
                                                 const KRBoolArray* seamFlags);

    // ---- Crease tags and edge dissociation ----

    // No constructor: callers fill it.
    struct AddEdgeCreaseTagsFromIndexedNormalsOptions {
        // Edges with exactly one use are tagged.
        bool tagBorderEdges;
        // Edges with neither one nor two uses are tagged.
        bool tagNonManifoldEdges;
    };

    // tags sized to the edge count (flags already set stay): an edge whose
    // two faces run it in opposite directions and use different installed
    // normal indices at one of its ends. 2, tags untouched, when the mesh has
    // no installed normal index per corner; else 0.
    static int getEdgeCreaseTagsFromIndexedNormals(KRBoolArray& tags, const KRMesh& mesh,
                                                   AddEdgeCreaseTagsFromIndexedNormalsOptions& options);
    // The crease tags become the mesh's hard edges, unless they equal them
    // already or the mesh has no installed normal indices. Always 0.
    static int addEdgeCreaseTagsFromIndexedNormals(KRMesh& mesh, AddEdgeCreaseTagsFromIndexedNormalsOptions& options);
    // Cuts the mesh along the edges (see generateNewTopoFromSeams) in one
    // edit: each new vertex copies its source's position and vertex-map
    // values; faces, corners and edge uses keep their numbering.
    static void dissociateEdges(KRMesh& mesh, const KRArray<int>& edges, const KRBoolArray* edgeFlags);

    // ---- Border welding ----

    // No constructor: callers fill every field.
    struct WeldBorderVerticesOptions {
        // Set to null by the callers; not read.
        void* spareField;
        // Merge only vertices of different border groups (connected chains
        // of border edges).
        bool acrossGroupsOnly;
        // After the merge of coincident vertices, zip the border stretches
        // running between two merged points with as many vertices each.
        bool stitchBorderPaths;
        // A stitched stretch holds at most 2^k + 1 vertices (k clamped to
        // [0, 30]).
        int stitchLengthExponent;
        int spareIntA;
        // Negative: no limit; otherwise only a vertex below it may be merged
        // onto another.
        int movableVertexLimit;
        int spareIntB;
    };

    // Merges border vertices at exactly the same position (among coincident
    // ones the lowest vertex index survives) and optionally stitches, in one
    // replacement of the corner indices; the merged-away vertices stay
    // without corners. Returns the number of vertex merges, stitched
    // positions included, 0 when nothing is welded.
    static int weldBorderVertices(KRMesh& mesh, WeldBorderVerticesOptions& options);

    // ---- Splitting a mesh into parts ----

    // Options of the mesh splits. No constructor: callers fill every field.
    struct SplitMeshOptions {
        // splitMeshByCharts: a mesh of one chart is its own single part.
        bool keepSourceIfSingleChart;
        // splitMeshByFlags: each part numbers its vertices in ascending source
        // order (else in order of first use by its faces).
        bool keepVertexOrder;
        // Set by the callers; not read.
        bool unusedFlag1;
        // splitMeshByCharts: each part takes the source's symmetry definition
        // (when the source's symmetry cache is valid).
        bool withSymmetry;
        bool withFaceMaps;
        bool withVertexMaps;
        // Set by the callers; not read.
        bool unusedFlag2;
        bool unusedFlag3;
        bool unusedFlag4;
        // splitMeshByFlags, optional: per source vertex its index in the
        // flagged part (the other part), -1 when it has none.
        KRArray<int>* outFlaggedVertexMap;
        KRArray<int>* outUnflaggedVertexMap;
        // splitMeshByCharts, optional: per source face its index in its part.
        KRArray<int>* outFaceIndexInPart;
        // splitMeshByCharts, optional: polled for a stop every 1,024 parts.
        const KRProgressBar* progressBar;
    };

    // One new mesh per chart of the charts cache (see the general form).
    static _KRRetCode splitMeshByCharts(KRArray<KRMesh*>& parts, const KRMesh& mesh, SplitMeshOptions& options);
    // One new mesh per chart block: its faces in block order (a triangle
    // source gives triangle meshes, any other n-gon meshes) over its vertices
    // in ascending source order, with the maps and symmetry asked for. The
    // blocks must list their faces in ascending order; chartOfFace may be
    // null (derived from the blocks); chartOfVertex (negative: in no chart)
    // is needed for a mesh with vertices (2 without it). 1, nothing made,
    // when some vertex lies in several charts. The parts belong to the
    // caller, except the source itself as the single part of a one-chart
    // mesh with keepSourceIfSingleChart. 3, nothing made, when the options'
    // bar asks to stop.
    static _KRRetCode splitMeshByCharts(KRArray<KRMesh*>& parts, const KRMesh& mesh,
                                        const KRArrayByBlocs<int>& chartFaces, const KRArray<int>* chartOfFace,
                                        const KRArray<int>* chartOfVertex, bool hasSharedVertices,
                                        SplitMeshOptions& options);
    // The vertices the faces use, in ascending order: the vertices of a
    // chart's part, in their order there.
    static KRArray<int> getChartVertices(const KRMesh& mesh, KRStaticArray<const int> faces);
    // The mesh of one chart, as the split by charts makes it, into an empty
    // part: faces lists the chart's faces in ascending order, and the part
    // takes the vertices they use. The source is only read, its caches
    // included, and no further than those faces and vertices: parts can be
    // made one at a time, on several threads, as they are needed.
    static void makeChartMesh(KRMesh& part, const KRMesh& mesh, KRStaticArray<const int> faces,
                              const SplitMeshOptions& options);
    // Two new meshes of the source's type: the flagged faces (a flag beyond
    // the array reads as clear), then the others; a vertex used by both is
    // in both. 2, nothing made, for a mesh type without an adapter.
    static _KRRetCode splitMeshByFlags(KRArray<KRMesh*>& parts, const KRMesh& mesh, const KRBoolArray& faceFlags,
                                       SplitMeshOptions& options);
};
