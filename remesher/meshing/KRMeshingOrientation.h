#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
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

    // The area vector of a face of the result; the same with the vertices
    // at the given positions instead of the result's (one per vertex).
    static KRVec3f faceAreaVector(const KRMesh& mesh, int f);
    static KRVec3f faceAreaVector(const KRMesh& mesh, const KRStaticArray<const KRVec3f>& positions, int f);
    // The sum of the unit normals of the part triangles the face's vertices
    // lie on (none known: zero).
    static KRVec3f partNormalAt(const ARA_SubMeshData& part, const KRMesh& result, int f);
    // The unit normal of the part triangle nearest the face's centre among
    // those its vertices stand on: their own, and where a vertex stands on
    // an edge or a corner of its own, the part triangles meeting there (a
    // vertex on a crease, traced on one side of it, lies on both). A face
    // lying on the crease's other side is measured against that side.
    static KRVec3f partNormalFacing(const ARA_SubMeshData& part, const KRMesh& result, int f);
    static KRVec3f partNormalFacing(const ARA_SubMeshData& part, const KRMesh& result,
                                    const KRStaticArray<const KRVec3f>& positions, int f);
    // partNormalAt, or where the face points against it, partNormalFacing:
    // a face is turned when it points against both. The second alone would
    // also find reversed faces at sharp corners that the first lets pass,
    // but on a faceted surface it calls faces cutting across facets turned,
    // and solving those again keeps worse results.
    static KRVec3f partNormalUnder(const ARA_SubMeshData& part, const KRMesh& result, int f);
    static KRVec3f partNormalUnder(const ARA_SubMeshData& part, const KRMesh& result,
                                   const KRStaticArray<const KRVec3f>& positions, int f);
    // Whether the face points against the part surface under it, as
    // partNormalUnder tells it; the same with the vertices at the given
    // positions, so that a move can be weighed before it is made.
    static bool isTurned(const ARA_SubMeshData& part, const KRMesh& result, int f);
    static bool isTurned(const ARA_SubMeshData& part, const KRMesh& result,
                         const KRStaticArray<const KRVec3f>& positions, int f);
    // Of the mesh's triangles, the one nearest the point (-1: none takes
    // it), the point moved onto it.
    static int nearestPartTriangle(const KRMesh& mesh, const KRArray<int>& triangles, KRVec3f& point);
    // The piece of each face (faces joined through edges with two uses) and
    // the number of pieces.
    static KRArray<int> pieceOfFaces(const KRMesh& mesh, int& pieces);
};
