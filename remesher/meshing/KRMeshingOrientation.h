#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"

class KRBoolArray;
class KRMesh;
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
    // Gives every result vertex without a part triangle (a seed on a part
    // vertex, a vertex the n-gon conversion or the edge splits added) the
    // part triangle nearest to it, so that the faces around it are weighed
    // against the surface they lie on; the number of vertices placed. The
    // vertices moving flags are placed however far they lie and move to
    // their nearest point there.
    static int placeOnPartTriangles(ARA_SubMeshData& part, const KRBoolArray* moving = nullptr);

    // The area vector of a face of the result.
    static KRVec3f faceAreaVector(const KRMesh& mesh, int f);
    // The sum of the unit normals of the part triangles the face's vertices
    // lie on (none known: zero).
    static KRVec3f partNormalAt(const ARA_SubMeshData& part, const KRMesh& result, int f);
    // The piece of each face (faces joined through edges with two uses) and
    // the number of pieces.
    static KRArray<int> pieceOfFaces(const KRMesh& mesh, int& pieces);
};
