#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRContiguousCurvOnMesh;
class KRMesh;
class KRMeshTopoCache;

// One straight piece of curve inside one face, the unit of work of the mesh
// cut. Each end is either on the face's boundary, given by its boundary
// parameter (local corner index k plus the fraction of the way from corner k
// to corner k + 1, the value n written as 0), or inside the face (parameter
// -1); each end names the mesh vertex that stands there: an existing vertex
// below the cut's starting vertex count nV, a vertex made by the cut (nV + k)
// from there on.
//
// A point segment (both parameters and both vertices equal) only asks for its
// vertex to be inserted into the face's boundary.
struct _CuttingSegment {
    double param0 = 0.0;
    double param1 = 0.0;
    int vertex0 = -1;
    int vertex1 = -1;

    bool isPointSegment() const { return param0 == param1 && vertex0 == vertex1; }
    // Both ends change places (parameters and vertices).
    void swapEnds();
    // The point segment at param standing for vertex.
    void setPoint(double param, int vertex);
};

// The boundary parameter in face of the point at parameter t of edge (at a
// vertex when t is exactly 0 or 1): the first corner of that vertex (else of
// the edge) lying in [firstCorner, firstCorner + cornerCount) gives the local
// corner. On failure (no such corner) the segment becomes the point segment at
// 0 on the vertex of firstCorner and false is returned; param is written only
// on success. The face is named by its corner range; face and endCorner are
// not read.
bool calcParamOnNGon(double& param, _CuttingSegment& segment, double t, int edge, int face,
                     const KRMeshTopoCache& cache, const KRArray<int>& edgeVertices, const KRArray<int>& cornerVertices,
                     int firstCorner, int endCorner, int cornerCount);

// Whether curve segment i (point i to point i + 1) must be cut into the mesh.
// On a triangle mesh a segment whose two ends are at vertices already runs
// along an edge; on other meshes only when the vertices are one vertex or are
// joined by an edge.
bool curvSegmentIsValid_TriMesh(const KRContiguousCurvOnMesh& curve, int segment, const KRArray<int>& edgeVertices);
bool curvSegmentIsValid_NGonMesh(const KRContiguousCurvOnMesh& curve, int segment, const KRArray<int>& edgeVertices,
                                 const KRMeshTopoCache& cache);

// In [first, last), the parameter of the first end standing for vertex (end 0
// before end 1, segment by segment); -1 when none does.
double findParamFromVtx(const _CuttingSegment* first, const _CuttingSegment* last, int vertex);

// Position of a vertex numbered as in the cut: oldPositions below oldCount,
// newPositions from there on.
const KRVec3f& VertexPos(int vertex, int oldCount, const KRStaticArray<KRVec3f>& oldPositions,
                         const KRArray<KRVec3f>& newPositions);

// For a curve with at least one segment whose first (last) point lies strictly
// inside an edge: the face across that edge from the first (last) segment's
// face; -1 otherwise. Builds the mesh's topology cache when needed.
int getStartFaceIfNotDefined(const KRContiguousCurvOnMesh& curve, const KRMesh& mesh);
int getEndFaceIfNotDefined(const KRContiguousCurvOnMesh& curve, const KRMesh& mesh);
