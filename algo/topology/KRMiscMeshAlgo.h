#pragma once

#include "KRArray.h"
#include "KRStaticArray.h"
#include "KRVec3d.h"
#include "KRVec3f.h"

class KRMesh;

// Measures of a mesh: face normals (Newell), corner angles, face centres,
// edge lengths and point-edge distances. Static functions only; nothing here
// writes to the mesh. Indices are not checked: they must be in range.
class KRMiscMeshAlgo {
public:
    KRMiscMeshAlgo() = delete;

    // ---- Newell normals of the polygon positions[faceVertices[i]] ----
    // The sum over consecutive vertex pairs (the closing pair last); its
    // length is twice the area of a planar polygon and its direction follows
    // the right-hand rule of the vertex order. The output is zeroed first.
    static void calcFaceNormal_NotNormalized(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                             const KRStaticArray<const int>& faceVertices);
    // The same accumulated in double (each coordinate converted first).
    static void calcFaceNormal_NotNormalized(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                                             const KRStaticArray<const int>& faceVertices);
    // Normalised; a sum shorter than 1e-24 (1e-100 in double) is returned as
    // it is, so a degenerate polygon gives its tiny or zero sum.
    static void calcFaceNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                               const KRStaticArray<const int>& faceVertices);
    static void calcFaceNormal(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                               const KRStaticArray<const int>& faceVertices);

    // ---- Angles ----
    // The interior angle (radians) at a corner between the directions to the
    // previous and the next corner of its face, for any mesh type; 0 when
    // either side has zero length.
    static double calcCornerAngleD(const KRMesh& mesh, int corner);
    static float calcCornerAngle(const KRMesh& mesh, int corner);
    // The angle between the two edge vectors of a corner: the float lengths'
    // product in double, the float dot product divided by it, clamped; 0 when
    // the product is 0.
    static double cornerAngleFromEdges(const KRVec3f& toNext, const KRVec3f& toPrev);
    // acos(cosine), pi at or below -1 and 0 at or above 1.
    static double clampedAcos(double cosine);

    // ---- Faces and edges ----
    // The mean of the positions of the face's vertices (float sum).
    static KRVec3f getFaceCenter(const KRMesh& mesh, int face);
    // Length of edge e of the edge list (vertex pairs), on the mesh's positions.
    static float calcEdgeLength(const KRMesh& mesh, const KRArray<int>& edges, int edge);
    // Distance from p to the segment of edge e (edgeVertices[2e] to
    // edgeVertices[2e+1]); t is the segment parameter of the nearest point.
    // corners is not read.
    static float distancePointEdge(const KRVec3f& p, int edge, const KRArray<int>& corners,
                                   const KRArray<int>& edgeVertices, const KRStaticArray<const KRVec3f>& positions,
                                   float& t);
    // (1 - t) P0 + t P1 over the positions of edge e's two vertices.
    static KRVec3f getPointOnEdge(int edge, float t, const KRArray<int>& edgeVertices,
                                  const KRStaticArray<const KRVec3f>& positions);
};
