#pragma once

class KRMesh;

// Turns the quads of a coarse mesh so that the diagonal each is cut along
// follows the reference mesh, the finer surface it was made from. Readers
// and hosts cut a quad into the fan from its first corner; a quad whose
// corners lie on the reference but not in one plane (across a crest, a
// groove or a saddle) cut along its other diagonal can bridge the surface
// by up to half its size. A quad turns by one corner when the farthest of
// its samples (the quarter points of the diagonal and the centres of the two
// triangles) from the reference, cut along the other diagonal, is nearer
// than cut along its own by more than minGainRatio times its mean edge.
// Nothing moves: the corner order is all that changes, the face maps stay,
// and the edge-use maps and the UV corners turn with their faces. Faces of
// other sizes stay as they are.
class KRQuadDiagonalAlgo {
public:
    // The number of quads turned; 0 without a reference or quads.
    int turnQuads(KRMesh& mesh) const;

    const KRMesh* refMesh = nullptr;
    float minGainRatio = 0.02f;
};
