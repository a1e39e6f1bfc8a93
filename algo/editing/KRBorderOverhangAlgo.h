#pragma once

class KRMesh;

// Drops the border faces of a coarse mesh that overhang the reference mesh,
// the finer surface it was made from: where the reference's border turns
// into a notch narrower than a face (a concave corner of a plate), the face
// whose border edge takes the chord across it lies over nothing, while its
// other corners stand on the notch's rim. A face goes when the middle of a
// border side and, cut along either diagonal, a point of its lattice lie
// farther from the reference than minOffRatio times its mean edge, and every
// reference vertex closest to it
// lies closer than that to the faces around it once it is gone: the local
// two-sided distance only falls. Only a face whose border edges run in one
// stretch, whose other corners are inside the mesh and whose every corner
// keeps a face goes, so the border stays one loop through the rim and no
// vertex is left alone or pinched; no two faces sharing a corner go in one
// pass, and passes go on while they drop something, up to maxPasses. The
// face maps, edge-use maps and UV sets follow the removal; the vertices
// stay where they are.
class KRBorderOverhangAlgo {
public:
    // The number of faces dropped; 0 without a reference or faces.
    int dropFaces(KRMesh& mesh) const;

    const KRMesh* refMesh = nullptr;
    float minOffRatio = 0.35f;
    int maxPasses = 3;
};
