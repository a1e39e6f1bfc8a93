#pragma once

struct ARA_SubMeshData;

// A local fold of the integer-grid map that the solve left traces a few
// faces whose vertices stand in the wrong order on the surface: the face
// turns against the part surface under it while the faces around it do
// not. The repair moves the free vertices of such faces towards the mean of
// their neighbours, projected back onto the part surface, and keeps a
// move only when it leaves fewer turned faces around the vertex than it
// found and no more degenerate ones. A vertex of the result's border slides
// along the part border it stands on, towards the middle of its two border
// neighbours, so that the border keeps its place and its loops; corners of
// the part border, frozen borders, the ends of hard edges and the vertices
// of interpolating curves never move, so no corner, crease or curve
// changes.
// Vertices are visited in index order: the result is deterministic.
class KRMeshingFoldRepair {
public:
    KRMeshingFoldRepair() = delete;

    // Untangles the part's result after its orientation is settled; the
    // number of vertex moves kept.
    static int untangleTurnedFaces(ARA_SubMeshData& part);
};
