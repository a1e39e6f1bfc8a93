#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;
class KRProgressBar;

// Conversion of a mesh of any face kind into a triangle mesh over the same
// vertices (KRMeshFaceTriangulator says how each face is cut). Each face of n
// corners gives n - 2 consecutive triangles, in face order. The output
// carries the current UV set, the hard edges (diagonals are never hard),
// vertex maps, int and colour face maps and boolean face maps (each face's
// value repeated on its triangles), and with the options the symmetry, the
// diagonals added ("triedg") and the correspondences back to the input.
//
// The input is changed too: caches built on demand (topology, symmetry,
// normals, a quad mesh's n-gon face starts), the type recorded by its current
// UV set, and, as the options ask, its vertex maps (moved out) and its whole
// content (consumed). It must therefore not be a const object when those
// options are on.
//
// Out of memory: the output is left empty and never refers to the input's
// vertices, the input keeps its vertices and maps, the option arrays are as
// the caller left them; with retryOnOutOfMemory the conversion starts again
// without its most memory-hungry quad rule, otherwise (or when no rule is
// left to drop) std::bad_alloc propagates.
class KRMeshTriMeshBridge {
public:
    struct ConvertOptions {
        // Keep the input's mirror symmetry: the output takes the symmetry
        // settings and results, mirror faces are cut alike, and the angle and
        // normal quad rules are off.
        bool symmetric = false;
        // Quad diagonal through a vertex with exactly two corners and two
        // edges (builds the input's whole topology cache).
        bool splitQuadsAtValence2 = false;
        // Quad diagonal from corner angles and per-vertex angle sums.
        bool splitQuadsByAngles = false;
        // Quad diagonal agreeing best with the averaged vertex normals.
        bool splitQuadsByNormals = false;
        // Faces of five or more corners go to the constrained Delaunay
        // triangulator first.
        bool delaunayForPolygons = false;
        // Either carries the vertex and face maps.
        bool carryMapsA = false;
        bool spareSwitch1 = false;
        bool carryMapsB = false;
        // Carried vertex maps leave the input instead of being cloned.
        bool moveVertexMaps = false;
        // The output uses the input's vertex array instead of a copy; it must
        // not outlive that array.
        bool shareVertices = false;
        // The output takes over the input's vertex array (with
        // shareVertices, when the input owns it) and the input is emptied.
        bool consumeInput = false;
        // The output gets the edge-use map "triedg" of the added diagonals.
        bool buildTriangulationEdges = false;
        bool spareSwitch2 = false;
        // Out of memory: drop splitQuadsAtValence2, else splitQuadsByAngles,
        // in these options and convert again.
        bool retryOnOutOfMemory = false;
        // When set, a bar whose abort request makes the polygons left fans:
        // a huge polygon costs no more time, and the caller stops at its
        // next check.
        const KRProgressBar* abortBar = nullptr;
        // When set: the input face of every output triangle, appended.
        KRArray<int>* triangleToFace = nullptr;
        // When set: replaced by the input corner of every output corner.
        KRArray<int>* cornerToSourceCorner = nullptr;
    };

    KRMeshTriMeshBridge() = delete;

    // Replaces out by the triangulation of in (a triangle mesh is copied
    // whole with its caches, the options unused). False, with out, in and
    // the options unchanged, for an input that is not a polygon mesh: a face
    // of fewer than three corners, face starts that do not run over the
    // corners, a vertex index outside the vertices, or out being in.
    static bool meshToTriMesh(KRMesh& out, const KRMesh& in, ConvertOptions& options);

    // out becomes triangleCount bits, set on the n - 2 triangles of every
    // face flagged in faceFlags (faces past the flags are not flagged), the
    // faces given by faceStarts (face count + 1 entries); triangles past
    // triangleCount are dropped.
    static void convertFaceBoolMap(const KRArray<int>& faceStarts, KRBoolArray& out, const KRBoolArray& faceFlags,
                                   int triangleCount);

    // 4 pi minus the sum of a[j] + b[j] over the positions j of bloc index of
    // blocs (a and b run parallel to the bloc items); 4 pi for an empty bloc.
    // index must be a bloc; the mesh is not read.
    static float evalMixAngleDefect(const KRMesh& mesh, const KRArrayByBlocs<int>& blocs, int index,
                                    const KRArray<float>& a, const KRArray<float>& b);
};
