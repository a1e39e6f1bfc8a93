#pragma once

struct ARA_SubMeshData;

// The result of a part faces the way its part mesh does. Folds of the UVs
// trace faces turned against their neighbours, and a chart traced mirrored
// turns a whole piece inside out: each piece of the result is first made
// consistent (every inner edge run in opposite directions by its two
// faces), then reversed as a whole when its faces, weighed by area, point
// against the normals of the part triangles their vertices lie on.
class KRMeshingOrientation {
public:
    KRMeshingOrientation() = delete;

    // The number of faces reversed.
    static int orientLikeThePart(ARA_SubMeshData& part);
};
