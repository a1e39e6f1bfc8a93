#pragma once

#include <functional>

class KRMesh;

// Turns the quads of a coarse mesh so that the diagonal each is cut along
// follows the reference mesh, the finer surface it was made from. Readers
// and hosts cut a quad into the fan from its first corner; a quad whose
// corners lie on the reference but not in one plane (across a crest, a
// groove or a saddle) cut along its other diagonal can bridge the surface
// by up to half its size. Each cut is rated by its two-sided distance: the
// farthest from the reference of the points of a lattice on its two
// triangles, and the farthest of the reference vertices closest to the
// faces around the quad from that cut or those faces. A quad turns by one
// corner when the cut along its other diagonal rates better than its own by
// more than minGainRatio times its mean edge; one whose diagonals pass
// closer than that to each other is not rated. Nothing moves: the corner
// order is all that changes, the face maps stay, and the edge-use maps and
// the UV corners turn with their faces. Faces of other sizes stay as they
// are.
class KRQuadDiagonalAlgo {
public:
    // The number of quads turned; 0 without a reference or quads.
    int turnQuads(KRMesh& mesh) const;

    const KRMesh* refMesh = nullptr;
    float minGainRatio = 0.05f;
    // Told 0.5 once the reference vertices are grouped by the quads, half
    // the work on a reference much finer than the mesh, so that a host
    // watching the progress sees it move. Empty: nobody is told.
    std::function<void(float)> progressed;
};
