#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRFlaggedIndexArray.h"

class KRMesh;

// Removes edges and vertices from a polygon mesh while keeping the surface
// covered:
// - dissolveEdges merges the faces on both sides of the given edges: every
//   group of faces connected through given edges becomes one n-gon per loop
//   of its outline, running like the group's faces; the vertices the merge
//   leaves on a nearly straight outline can be dissolved too;
// - dissolve2edg2facVertices removes the vertices that lie on exactly two
//   edges and two corners;
// - removeVerticesFromAdjFaces removes given vertices from every face.
// Dissolving works on n-gon meshes: dissolveEdges converts the mesh first,
// the vertex removals refuse other types.
//
// An algorithm object: construct, set the mesh and the settings, run,
// discard. The mesh is not owned.
class KRDissolveAlgo {
public:
    KRDissolveAlgo();

    void setMesh(KRMesh* target) { mesh = target; }
    void setDissolveRemaining2EdgeVertices(bool on) { dissolveRemaining2EdgeVertices = on; }

    // Merges the faces around the edges, in one edit; true. The set's flag
    // form is brought up to date on the way.
    bool dissolveEdges(const KRFlaggedIndexArray<int>& edges);
    bool dissolveEdges(const KRArray<int>& edges);
    // The number of vertices removed from the faces (faces left with fewer
    // than three corners vanish); 0 when there is none, the mesh untouched;
    // -1 when there are some but the mesh is not of the n-gon type.
    int dissolve2edg2facVertices();
    // Removes the flagged vertices (a vertex beyond the flags is kept) from
    // every face, dropping the faces left with fewer than three corners; the
    // vertices stay, unused. False, nothing done, for a mesh that is not of
    // the n-gon type.
    bool removeVerticesFromAdjFaces(const KRBoolArray& vertexFlags);
    bool removeVerticesFromAdjFaces(const KRArray<int>& vertices);

    KRMesh* mesh;
    // Each merged face takes the face-map values of its group's lowest face.
    bool keepFaceMaps;
    // Each corner of a merged face records the corner it continues.
    bool keepEdgeMaps;
    // With the mesh's symmetry enabled, the mirror images of the given edges
    // are dissolved too.
    bool symmetric;
    // After the merge, the outline vertices left with exactly two edges that
    // turn by at most remaining2EdgeVertexMaxAngle are dissolved as well,
    // also from the neighbouring faces.
    bool dissolveRemaining2EdgeVertices;
    float remaining2EdgeVertexMaxAngle;
    // A group whose outline holds a given edge (a mesh-border edge, or one
    // beside a hidden face) is left as it is: its faces are kept.
    bool skipGroupsWithDissolvedBorderEdge;
    // Afterwards the vertices of the merged faces that no face uses any more
    // are removed.
    bool deleteUnusedVertices;
};
