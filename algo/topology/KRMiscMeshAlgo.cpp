/*
 * Measures single faces, corners and edges of a mesh from its vertex positions: normals, angles,
 * centres, lengths and points on edges. The normals all come from one sum over the face's edges,
 * run in float or double. A corner angle first finds the two neighbouring corners in the face,
 * then turns the two edge vectors into an angle through a clamped arc cosine. The edge functions
 * read vertex pairs, with edge e at entries 2e and 2e + 1. No results are kept between calls.
 */
#include "KRMiscMeshAlgo.h"

#include "KRBasicGeom.h"
#include "KRMesh.h"
#include "KRSegment.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Newell's method: the sum points along the normal with a length of twice the area, and also works
// for concave or slightly bent faces. The unit square (0,0), (1,0), (1,1), (0,1) in the xy plane
// gives z = 2, so counter-clockwise faces point towards the viewer.
template <typename Vec, typename Scalar>
void newellSum(Vec& out, const KRStaticArray<const KRVec3f>& positions, const KRStaticArray<const int>& vertices) {
    out = Vec();
    const long long n = vertices.size();
    for (long long i = 0; i < n; ++i) {
        const KRVec3f& a = positions[vertices[i]];
        const KRVec3f& b = positions[vertices[i + 1 == n ? 0 : i + 1]];
        // Widened before the subtraction, so that the double form also does its differences and
        // products in double.
        const Scalar ax = a.x, ay = a.y, az = a.z;
        const Scalar bx = b.x, by = b.y, bz = b.z;
        out.x += (ay - by) * (az + bz);
        out.y += (az - bz) * (ax + bx);
        out.z += (ax - bx) * (ay + by);
    }
}

// The next and previous corners of corner c inside its face. N-gon faces are
// found by a binary search of the face starts, so no cache is needed.
void faceNeighbours(const KRMesh& mesh, int c, int& next, int& prev) {
    const _KRMeshType type = mesh.getMeshType();
    if (type == kKRTriMeshType || type == kKRQuadMeshType) {
        // In a quad mesh, corner 7 has first 4, next 4 and prev 6. Adding k - 1 instead of
        // subtracting 1 keeps the remainder from going negative.
        const int k = type == kKRTriMeshType ? 3 : 4;
        const int first = c - c % k;
        next = first + (c - first + 1) % k;
        prev = first + (c - first + k - 1) % k;
        return;
    }
    const KRArray<int>& starts = mesh.getFaceStarts();
    // The first start above c ends the face and the one before it begins it: with starts 0, 3, 7,
    // corner 4 lies in 3 to 7. Empty faces, which repeat a start, are passed over. c must be below
    // the last start, or there is no end to read.
    const int* after = std::upper_bound(starts.begin(), starts.end(), c);
    const int first = *(after - 1);
    const int end = *after;
    next = c + 1 == end ? first : c + 1;
    prev = c == first ? end - 1 : c - 1;
}

}  // namespace

void KRMiscMeshAlgo::calcFaceNormal_NotNormalized(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                                  const KRStaticArray<const int>& faceVertices) {
    newellSum<KRVec3f, float>(out, positions, faceVertices);
}

void KRMiscMeshAlgo::calcFaceNormal_NotNormalized(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                                                  const KRStaticArray<const int>& faceVertices) {
    newellSum<KRVec3d, double>(out, positions, faceVertices);
}

void KRMiscMeshAlgo::calcFaceNormal(KRVec3f& out, const KRStaticArray<const KRVec3f>& positions,
                                    const KRStaticArray<const int>& faceVertices) {
    calcFaceNormal_NotNormalized(out, positions, faceVertices);
    out.normalize();
}

void KRMiscMeshAlgo::calcFaceNormal(KRVec3d& out, const KRStaticArray<const KRVec3f>& positions,
                                    const KRStaticArray<const int>& faceVertices) {
    calcFaceNormal_NotNormalized(out, positions, faceVertices);
    out.normalize();
}

// Rounding can push a cosine slightly past 1 or -1, where acos would return NaN.
double KRMiscMeshAlgo::clampedAcos(double cosine) {
    if (cosine <= -1.0) {
        return kPi;
    }
    if (cosine >= 1.0) {
        return 0.0;
    }
    return std::acos(cosine);
}

double KRMiscMeshAlgo::cornerAngleFromEdges(const KRVec3f& toNext, const KRVec3f& toPrev) {
    // Multiplied in double, since two lengths of 1e-30 would give a float product of zero.
    const double lengths = static_cast<double>(toNext.length()) * static_cast<double>(toPrev.length());
    // An edge without length has no direction; the angle counts as 0 instead of dividing by zero.
    if (lengths == 0.0) {
        return 0.0;
    }
    return clampedAcos(static_cast<double>(toNext.dot(toPrev)) / lengths);
}

// The result is in radians from 0 to pi, so a reflex corner of 270 degrees reads as 90.
double KRMiscMeshAlgo::calcCornerAngleD(const KRMesh& mesh, int corner) {
    int next = 0;
    int prev = 0;
    faceNeighbours(mesh, corner, next, prev);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRArray<int>& vertices = mesh.getCornerIndices();
    const KRVec3f& p = positions[vertices[corner]];
    return cornerAngleFromEdges(positions[vertices[next]] - p, positions[vertices[prev]] - p);
}

float KRMiscMeshAlgo::calcCornerAngle(const KRMesh& mesh, int corner) {
    return static_cast<float>(calcCornerAngleD(mesh, corner));
}

// The mean of the corner positions, not the centroid of the area, so closely spaced corners pull
// it towards them.
KRVec3f KRMiscMeshAlgo::getFaceCenter(const KRMesh& mesh, int face) {
    const KRStaticArray<const int> vertices = mesh.getFaceVertices(face);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    KRVec3f sum;
    for (const int v : vertices) {
        sum += positions[v];
    }
    const float count = static_cast<float>(vertices.size());
    // A face without corners returns the sum as it started instead of dividing by zero.
    return count > 0.0f ? sum / count : sum;
}

float KRMiscMeshAlgo::calcEdgeLength(const KRMesh& mesh, const KRArray<int>& edges, int edge) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    return positions[edges[2 * edge]].distance(positions[edges[2 * edge + 1]]);
}

float KRMiscMeshAlgo::distancePointEdge(const KRVec3f& p, int edge, const KRArray<int>&,
                                        const KRArray<int>& edgeVertices,
                                        const KRStaticArray<const KRVec3f>& positions, float& t) {
    const KRSegment segment(positions[edgeVertices[2 * edge]], positions[edgeVertices[2 * edge + 1]]);
    return KRBasicGeom::distPointSegment(p, segment, t);
}

// t = 0 gives the first end and t = 1 the second; t = 0.25 weighs them 0.75 and 0.25. t is not
// clamped, so values outside that range land beyond the ends.
KRVec3f KRMiscMeshAlgo::getPointOnEdge(int edge, float t, const KRArray<int>& edgeVertices,
                                       const KRStaticArray<const KRVec3f>& positions) {
    const KRVec3f& a = positions[edgeVertices[2 * edge]];
    const KRVec3f& b = positions[edgeVertices[2 * edge + 1]];
    return a * (1.0f - t) + b * t;
}
