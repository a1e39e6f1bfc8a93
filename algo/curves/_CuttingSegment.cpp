/*
 * Turns curve points into positions on a face's boundary and decides which curve segments divide a
 * face. A boundary parameter is the number of a side plus the fraction covered along it, so a face
 * of n corners uses values from 0 up to, not including, n. Negative values are left free to mean
 * that there is no boundary position.
 */
#include "algo/curves/_CuttingSegment.h"

#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <utility>

namespace {

// The first corner of the bloc that lies in [first, first + count), -1 when
// none does.
int firstCornerInFace(KRStaticArray<const int> corners, int first, int count) {
    for (int c : corners) {
        // A face's corners are consecutive in the corner array, so a range test tells whether c
        // belongs to it.
        if (c >= first && c < first + count) {
            return c;
        }
    }
    return -1;
}

// Both ends of segment i at vertices: their vertices, else false.
bool segmentEndVertices(int& u, int& v, const KRContiguousCurvOnMesh& curve, int i, const KRArray<int>& edgeVertices) {
    u = getVtx(curve.edgeIndices[i], curve.edgeParams[i], edgeVertices);
    v = getVtx(curve.edgeIndices[i + 1], curve.edgeParams[i + 1], edgeVertices);
    return u != -1 && v != -1;
}

// The face across the edge of point of the curve from face, when the point
// lies strictly inside its edge.
int faceAcrossEdgePoint(const KRContiguousCurvOnMesh& curve, int point, int face, const KRMesh& mesh) {
    const int edge = curve.edgeIndices[point];
    if (edge < 0) {
        return -1;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    // The range test comes before the edge is looked up. A point at a vertex yields -1, being a
    // corner of the faces around it already.
    if (edge >= cache.numEdges || getVtx(edge, curve.edgeParams[point], cache.edges) != -1) {
        return -1;
    }
    return cache.getOtherFace_MM(edge, face);
}

}  // namespace

void _CuttingSegment::swapEnds() {
    std::swap(param0, param1);
    std::swap(vertex0, vertex1);
}

void _CuttingSegment::setPoint(double param, int vertex) {
    param0 = param;
    param1 = param;
    vertex0 = vertex;
    vertex1 = vertex;
}

bool calcParamOnNGon(double& param, _CuttingSegment& segment, double t, int edge, int, const KRMeshTopoCache& cache,
                     const KRArray<int>& edgeVertices, const KRArray<int>& cornerVertices, int firstCorner, int,
                     int cornerCount) {
    const int vertex = getVtx(edge, t, edgeVertices);
    const int corner = vertex != -1 ? firstCornerInFace(cache.v2c.getBloc(vertex), firstCorner, cornerCount)
                                    : firstCornerInFace(cache.e2c.getBloc(edge), firstCorner, cornerCount);
    // param stays as it was; the segment receives the fallback point instead.
    if (corner == -1) {
        segment.setPoint(0.0, cornerVertices[firstCorner]);
        return false;
    }
    const int k = corner - firstCorner;
    if (vertex != -1) {
        param = k;
        return true;
    }
    // Sides run from corner k to the next, while t runs from the edge's first vertex. On side 2
    // with t = 0.25 this gives 2.25 when the directions agree and 2.75 when they are opposite.
    const double p = cornerVertices[corner] == edgeVertices[2 * edge] ? k + t : k + (1.0 - t);
    // Rounding can lift a tiny t on a reversed last side to cornerCount, which is the first corner
    // again.
    param = p == cornerCount ? 0.0 : p;
    return true;
}

bool curvSegmentIsValid_TriMesh(const KRContiguousCurvOnMesh& curve, int segment, const KRArray<int>& edgeVertices) {
    int u = -1;
    int v = -1;
    // Any two corners of a triangle share a side, so a segment between two vertices has nothing to
    // cut.
    return !segmentEndVertices(u, v, curve, segment, edgeVertices);
}

bool curvSegmentIsValid_NGonMesh(const KRContiguousCurvOnMesh& curve, int segment, const KRArray<int>& edgeVertices,
                                 const KRMeshTopoCache& cache) {
    int u = -1;
    int v = -1;
    if (!segmentEndVertices(u, v, curve, segment, edgeVertices)) {
        return true;
    }
    // Two vertices leave something to cut when they differ and no mesh edge joins them, as on a
    // quad's diagonal.
    return u != v && KRMeshTopoCache::findEdgeFrom2Vertices(u, v, edgeVertices, cache.v2e) == -1;
}

double findParamFromVtx(const _CuttingSegment* first, const _CuttingSegment* last, int vertex) {
    for (const _CuttingSegment* s = first; s != last; ++s) {
        if (s->vertex0 == vertex) {
            return s->param0;
        }
        if (s->vertex1 == vertex) {
            return s->param1;
        }
    }
    // An inner end also stores -1, so the caller treats it like a vertex that was not found.
    return -1.0;
}

const KRVec3f& VertexPos(int vertex, int oldCount, const KRStaticArray<KRVec3f>& oldPositions,
                         const KRArray<KRVec3f>& newPositions) {
    // With 100 mesh vertices, vertex 103 is entry 3 of newPositions.
    return vertex < oldCount ? oldPositions[vertex] : newPositions[vertex - oldCount];
}

int getStartFaceIfNotDefined(const KRContiguousCurvOnMesh& curve, const KRMesh& mesh) {
    if (curve.getNumPoints() < 2 || curve.faceIndices.empty()) {
        return -1;
    }
    return faceAcrossEdgePoint(curve, 0, curve.faceIndices.front(), mesh);
}

int getEndFaceIfNotDefined(const KRContiguousCurvOnMesh& curve, const KRMesh& mesh) {
    if (curve.getNumPoints() < 2 || curve.faceIndices.empty()) {
        return -1;
    }
    return faceAcrossEdgePoint(curve, curve.getNumPoints() - 1, curve.faceIndices.back(), mesh);
}
