#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"

class KRMesh;

// Makes contiguous curves part of a mesh's edge network: the mesh is edited
// in place so that every curve afterwards runs along mesh edges, and for each
// curve the chain of mesh vertices it now follows is returned. Each curve
// point becomes a mesh vertex (the existing one when the point lies exactly on
// it, else a new one, numbered after the mesh's vertices), and every face a
// curve crosses is replaced by the pieces the curves divide it into: by
// chords where no curve ends inside the face, by a constrained Delaunay
// triangulation where one does. The whole cut is one topology edit, so maps,
// selections and per-face values follow it.
//
// Short-lived, on the caller's thread: construct, setMesh, set the options,
// improveCCurvesAndMeshPreprocess on the caller's curves, then
// doCutFromContiguousCurvs on the improved copies. It owns nothing and keeps
// nothing between calls; it builds the mesh's caches on demand, so nothing
// else may use the mesh meanwhile.
class KRCutMeshAlgo {
public:
    // Filled by the preprocessing with one empty array per curve.
    struct ImproveCCurvsMatching {
        KRArray<KRArray<int>> pointMatches;
    };

    KRCutMeshAlgo() = default;

    void setMesh(KRMesh* m) { mesh = m; }

    // Writes a tidied copy of every curve and moves mesh vertices that the
    // curves pass very close to onto them: edge parameters within
    // edgeSnapRatio of a vertex snap onto it (the vertex moving to the
    // point), points shuffling along one edge between two vertex points go to
    // that edge's first vertex, three crossings of one edge in a row become
    // one, and points inside an edge next to a curve point at one of its
    // vertices go onto that vertex. The input curves are not changed; closed
    // curves stay closed. Needs the mesh.
    void improveCCurvesAndMeshPreprocess(KRArray<KRContiguousCurvOnMesh>& improvedCurves,
                                         const KRArray<const KRContiguousCurvOnMesh*>& curves,
                                         ImproveCCurvsMatching* matching);

    // Cuts the mesh along the curves (lying on it, with edge indices of its
    // topology cache). Per input curve: vertexChains, the mesh vertices the
    // curve passes through in curve order (a closed curve's chain ends with
    // its first vertex again; consecutive points on one vertex listed once),
    // and chainPointIndices, for each chain entry the curve point it came
    // from, -1 for a vertex inserted to join two entries that no edge joined.
    // Indices refer to the mesh after the call. A curve whose arrays do not
    // match the curve invariant, name edges or faces the mesh does not have
    // or hold coordinates that are not finite is left out (empty chain), with
    // a user-log line. Always true.
    bool doCutFromContiguousCurvs(KRArray<KRArray<int>>& vertexChains, KRArray<KRArray<int>>& chainPointIndices,
                                  const KRArray<const KRContiguousCurvOnMesh*>& curves);

    // ---- Options ----
    KRMesh* mesh = nullptr;
    // Set by callers; read by no operation.
    bool reservedOption1 = true;
    bool reservedOption2 = true;
    bool reservedOption3 = false;
    // After the cut the vertices no face uses are removed and the chains
    // renumbered.
    bool removeUnusedVerticesAfterCut = true;
    // A curve point lying exactly at a mesh vertex moves that vertex to the
    // point's position.
    bool moveVerticesOntoCurves = false;
    // The edit is mirrored through the mesh's symmetry when it has one.
    bool symmetrizeEdit = false;
    // Preprocessing: an edge parameter closer than this to 0 or 1 snaps onto
    // the edge's vertex.
    float edgeSnapRatio = 0.05f;
    // Preprocessing: a point snapped onto a vertex takes the position that
    // the vertex had.
    bool movePointsOntoVertices = true;
};

// Appends one interpolation block for a new vertex at position inside face of
// a mesh of any face kind: the vertices of the face's first three corners,
// weighted by the barycentric coordinates of position in their triangle
// (further corners are ignored, so a point outside that triangle gets weights
// of mixed sign; a triangle of zero area gives equal weights). A face of
// fewer than three corners gets an empty block.
void pushNewVerticesInfoForNGon(KRArrayByBlocs<int>& sources, KRArray<float>& weights, const KRVec3f& position,
                                int face, const KRMesh& mesh);
