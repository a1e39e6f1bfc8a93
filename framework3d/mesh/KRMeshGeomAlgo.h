#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshTopoCache;
class KRMeshTopology;

// Measures of a mesh: areas, face, triangle, vertex and edge normals (Newell
// sums for polygons), corner angles and vertex angle defects, face centres and
// edge-length statistics, edge lengths and point-edge distances, and the
// turning angle between chained edges. The mesh caches measure with these,
// and KRMiscMeshAlgo adds the topology statistics on top. Static functions
// only; nothing here writes to the mesh, but a measure that reads a cache
// builds that cache first, so calls on one mesh must not run at the same
// time. Indices are not checked: they must be in range, and polygons need at
// least one vertex.
class KRMeshGeomAlgo {
public:
    KRMeshGeomAlgo() = delete;

    // ---- Areas ----
    // Half the sum of the triangle terms |(p2 - p1) x (p0 - p1)| in float;
    // 0 for quad and n-gon meshes.
    static float calcMeshArea(const KRMesh& mesh);
    // The area of the listed faces, summed in double. Quad and n-gon meshes
    // read the triangles cache. On a triangle mesh method 2 reads the cache,
    // method 1 reads it when its areas are current or when the list holds more
    // than half of the triangles, and any other method computes each listed
    // triangle directly.
    static double calcFacesArea(const KRMesh& mesh, KRStaticArray<const int> faces, int method);
    // One face; 0 for a face of fewer than three corners.
    static float calcFaceArea(const KRMesh& mesh, int face);
    // One triangle in the current UV set; 0 unless the mesh is a triangle
    // mesh with a current UV set.
    static float calcFaceAreaUV(const KRMesh& mesh, int face);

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
    // The same over a polygon given by its points in order.
    static void calcFaceNormal_NotNormalized(KRVec3f& out, const KRStaticArray<const KRVec3f>& points);
    static void calcFaceNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& points);
    // (P[t1] - P[t0]) x (P[t2] - P[t0]) normalised, for three vertex indices.
    static void calcTriangleNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions, const int* triangle);
    // The normalised sum over the vertex's corners of (P(next) - P(c)) x
    // (P(prev) - P(c)): twice each corner triangle's area, so large faces
    // weigh more. Zero for a vertex without corners.
    static void evalVertexNormal(KRVec3f& out, const KRMesh& mesh, int vertex);
    // The normalised sum of the normals of the faces of the edge's corners;
    // zero for an edge with no corner or with more than two. The face of a
    // corner is corner / 3 (_Tri), the cache's corner-to-face array (_NGon),
    // or by the cache's mesh type (_MM).
    static KRVec3f calcEdgeNormal_Tri(const KRArrayByBlocs<int>& edgeToCorners, const KRArray<KRVec3f>& faceNormals,
                                      int edge);
    static KRVec3f calcEdgeNormal_NGon(const KRMeshTopoCache& cache, const KRArray<KRVec3f>& faceNormals, int edge);
    static KRVec3f calcEdgeNormal_MM(const KRMeshTopoCache& cache, const KRArray<KRVec3f>& faceNormals, int edge);

    // ---- Angles ----
    // The interior angle (radians) at a corner between the directions to the
    // previous and the next corner of its face, for any mesh type; 0 when
    // either side has zero length.
    static double calcCornerAngleD(const KRMesh& mesh, int corner);
    static float calcCornerAngle(const KRMesh& mesh, int corner);
    // The same with the triangle corner arithmetic (triangle meshes only).
    static double calcCornerAngleD_TriMesh(const KRMesh& mesh, int corner);
    static float calcCornerAngle_TriMesh(const KRMesh& mesh, int corner);
    // 2 pi minus the vertex's corner angles (summed in double), in radians or
    // with degrees in degrees. Border vertices are measured the same way, so
    // a vertex in the middle of a straight planar border has defect pi.
    static float calcVertexAngleDefect(int vertex, const KRMesh& mesh, bool degrees);
    // The defect the vertex would have at position; the other vertices stay.
    static float calcVertexAngleDefect_OtherPos(const KRVec3f& position, int vertex, const KRMesh& mesh, bool degrees);
    // Per vertex 2 pi (360 with degrees) minus the sum of the given corner
    // angles of its corners, which must be in the unit degrees names.
    static void calcVertexAngleDefect(KRArray<float>& out, const KRMesh& mesh, const KRArray<float>& cornerAngles,
                                      bool degrees);
    // Copies of the centres cache's corner angles, edge (dihedral) angles and
    // vertex defects, converted to degrees when asked.
    static void calcCornersAngles(KRArray<float>& out, const KRMesh& mesh, bool degrees);
    static void calcEdgesAngles(KRArray<float>& out, const KRMesh& mesh, bool degrees);
    static void calcVertexAngleDefect(KRArray<float>& out, const KRMesh& mesh, bool degrees);
    // The turning angle at v from edge e2 (arriving at v) into edge e1
    // (leaving v): 0 when e1 continues e2 straight on, pi when the chain
    // folds back.
    static float calcEdgesDirAngle(const KRArray<int>& edges, const KRStaticArray<const KRVec3f>& positions, int e1,
                                   int e2, int vertex);
    // The angle between the two edge vectors of a corner: the float lengths'
    // product in double, the float dot product divided by it, clamped; 0 when
    // the product is 0.
    static double cornerAngleFromEdges(const KRVec3f& toNext, const KRVec3f& toPrev);
    // acos(cosine), pi at or below -1 and 0 at or above 1.
    static double clampedAcos(double cosine);

    // ---- Faces and edges ----
    // The mean of the positions of the face's vertices (float sum).
    static KRVec3f getFaceCenter(const KRMesh& mesh, int face);
    // The mean and the largest length of the face's edges; a corner without
    // an edge adds nothing but still counts in the mean.
    static float getFaceMeanEdgeLength(const KRMesh& mesh, int face);
    static float getFaceMaxEdgeLength(const KRMesh& mesh, int face);
    // Length of edge e of the edge list (vertex pairs), on the mesh's positions.
    static float calcEdgeLength(const KRMesh& mesh, const KRArray<int>& edges, int edge);
    // The same with the positions the topology supplies (a UV set gives its
    // UV points).
    static float calcEdgeLength2(const KRMeshTopology& topology, const KRArray<int>& edges, int edge);
    // distancePointEdge from the position of vertex v.
    static float distanceVertexEdge(int vertex, int edge, const KRArray<int>& corners, const KRArray<int>& edgeVertices,
                                    const KRStaticArray<const KRVec3f>& positions, float& t);
    // Distance from p to the segment of edge e (edgeVertices[2e] to
    // edgeVertices[2e+1]); t is the segment parameter of the nearest point.
    // corners is not read.
    static float distancePointEdge(const KRVec3f& p, int edge, const KRArray<int>& corners,
                                   const KRArray<int>& edgeVertices, const KRStaticArray<const KRVec3f>& positions,
                                   float& t);
    // (1 - t) P0 + t P1 over the positions of edge e's two vertices.
    static KRVec3f getPointOnEdge(int edge, float t, const KRArray<int>& edgeVertices,
                                  const KRStaticArray<const KRVec3f>& positions);
    // The same on the mesh's own edge list (its topology cache made valid).
    static KRVec3f getPointOnEdge(int edge, float t, const KRMesh& mesh);
};
