/*
 * Replaces one face by triangles that follow the curve segments lying in it. The two public cuts
 * differ in how they choose the plane; cutFaceInPlane then flattens the corners, adds the segment
 * ends, closes the boundary, triangulates and writes the kept triangles back as vertex numbers.
 * The link between plane and mesh is the position in the list: point i stands for
 * pointVertices[i], and points and vertices must be appended together. Corners have to go in
 * first, because clipping reads the first three points as its triangle.
 */
#include "algo/curves/KRCutFaceConstrainedDelaunay.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/math/KRIndexedSort.h"
#include "framework/math/KRVec3d.h"
#include "framework3d/mesh/KRDelaunayTriAlgo.h"

#include <algorithm>

namespace {

// The face's plane: differences of positions are taken in single precision
// and their products in double, as the mesh positions are floats.
struct PlaneFrame {
    // e1 and e2 must be perpendicular unit vectors for toSpace to undo toPlane. An offset out of
    // the plane is lost on the way, so a lifted point lies in the plane itself.
    KRVec3f origin;
    KRVec3d e1;
    KRVec3d e2;

    KRVec2d toPlane(const KRVec3f& p) const {
        const KRVec3d d(p - origin);
        return KRVec2d(d.dot(e1), d.dot(e2));
    }
    KRVec3f toSpace(const KRVec2d& q) const {
        const KRVec3f offset(static_cast<float>(q.x * e1.x + q.y * e2.x), static_cast<float>(q.x * e1.y + q.y * e2.y),
                             static_cast<float>(q.x * e1.z + q.y * e2.z));
        return offset + origin;
    }
};

// The working lists of one face: its points, their vertices, the boundary
// entries and the constraints.
struct FaceTriangulation {
    KRArray<KRVec2d> points;
    KRArray<int> pointVertices;
    // Runs parallel to boundaryPoints. A corner or end may be entered several times; closeBoundary
    // sorts the repeats out.
    KRArray<double> boundaryParams;
    KRArray<int> boundaryPoints;
    // A flat list of point indices, two per constraint.
    KRArray<int> constraints;
};

// The point of a segment end: the vertex's point when it has one, else a new
// point at the vertex's image, clipped into the face when the end is inside.
int pointOfEnd(FaceTriangulation& work, int vertex, double param, const PlaneFrame& frame, int oldCount,
               const KRStaticArray<KRVec3f>& meshPositions, const KRArray<KRVec3f>& newVertices) {
    // Sharing the point keeps segments that meet at a vertex joined in the triangulation and
    // avoids two points at one place.
    const long long known = work.pointVertices.find(vertex);
    if (known >= 0) {
        return static_cast<int>(known);
    }
    KRVec2d p = frame.toPlane(VertexPos(vertex, oldCount, meshPositions, newVertices));
    // A negative parameter marks an end inside the face. Only its flat image is clipped; the
    // vertex keeps its position in newVertices.
    if (param < 0.0) {
        clipPointInTriangle(p, work.points);
    }
    work.points.push_back(p);
    work.pointVertices.push_back(vertex);
    return static_cast<int>(work.points.size()) - 1;
}

// Called for both ends of a segment in turn, which keeps the constraints in pairs. A boundary end
// is recorded even if its point exists already.
void addEnd(FaceTriangulation& work, int vertex, double param, const PlaneFrame& frame, int oldCount,
            const KRStaticArray<KRVec3f>& meshPositions, const KRArray<KRVec3f>& newVertices) {
    const int point = pointOfEnd(work, vertex, param, frame, oldCount, meshPositions, newVertices);
    work.constraints.push_back(point);
    if (param >= 0.0) {
        work.boundaryParams.push_back(param);
        work.boundaryPoints.push_back(point);
    }
}

// The boundary points in boundary order, each once, and the constraints that
// join each to the next around the face.
void closeBoundary(FaceTriangulation& work, KRArray<KRVec2d>& loop) {
    KRArray<int> order;
    const int count = static_cast<int>(work.boundaryParams.size());
    indexedSort(order, count, work.boundaryParams.data(), KRBasicComparator<double>());
    for (int i = 0; i < count; ++i) {
        // Wraps around, so the first point is joined to the last. A triangle with one end at 1.5
        // has parameters 0, 1, 2, 1.5, the order 0, 1, 3, 2 and the constraints 2-0, 0-1, 1-3,
        // 3-2.
        const int previous = order[(i + count - 1) % count];
        const int current = order[i];
        const int a = work.boundaryPoints[previous];
        const int b = work.boundaryPoints[current];
        // Equal parameters are repeats of one boundary place. The point test catches the other
        // repeat, an end given as 3 on a triangle, which is corner 0 again; either would make a
        // constraint of no length.
        if (work.boundaryParams[previous] != work.boundaryParams[current] && a != b) {
            work.constraints.push_back(a);
            work.constraints.push_back(b);
            loop.push_back(work.points[b]);
        }
    }
}

// Crossing-number test of a point against a closed polygon.
bool insideLoop(const KRVec2d& p, const KRArray<KRVec2d>& loop) {
    bool inside = false;
    const long long n = loop.size();
    for (long long i = 0, j = n - 1; i < n; j = i++) {
        const KRVec2d& a = loop[i];
        const KRVec2d& b = loop[j];
        // The first test fails for a side level with p, so the division never meets a zero height.
        // It also counts a corner at p's height once, not twice, when the boundary passes through
        // it.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

bool cutFaceInPlane(KRArrayByBlocs<int>& face, KRArray<KRVec3f>& newVertices,
                    const KRStaticArray<KRVec3f>& meshPositions, const KRStaticArray<const _CuttingSegment>& segments,
                    const PlaneFrame& frame) {
    const int oldCount = static_cast<int>(meshPositions.size());
    const KRStaticArray<const int> corners = face.getBloc(0);
    FaceTriangulation work;
    for (long long k = 0; k < corners.size(); ++k) {
        work.points.push_back(frame.toPlane(VertexPos(corners[k], oldCount, meshPositions, newVertices)));
        work.pointVertices.push_back(corners[k]);
        // Corner k is point k at parameter k, so an end at 1.25 sorts between corners 1 and 2.
        work.boundaryParams.push_back(static_cast<double>(k));
        work.boundaryPoints.push_back(static_cast<int>(k));
    }
    for (const _CuttingSegment& s : segments) {
        addEnd(work, s.vertex0, s.param0, frame, oldCount, meshPositions, newVertices);
        addEnd(work, s.vertex1, s.param1, frame, oldCount, meshPositions, newVertices);
    }
    KRArray<KRVec2d> loop;
    closeBoundary(work, loop);
    // The whole hull is triangulated and only triangles inside the boundary
    // are kept: with the region left to the nesting of the constraints, a
    // curve closed inside the face would bound a hole.
    KRDelaunayTriAlgo triangulator;
    const bool done = triangulator.triangulatePointSetWithSegments(work.points, work.constraints, true);
    KRArrayByBlocs<int> triangles;
    if (done) {
        // Points past the input ones were added by the triangulator and have no vertex yet. With
        // 100 mesh vertices and two new ones, the next gets 100 + 3 - 1 = 102.
        for (long long i = work.points.size(); i < triangulator.outPoints.size(); ++i) {
            newVertices.push_back(frame.toSpace(triangulator.outPoints[i]));
            work.pointVertices.push_back(oldCount + static_cast<int>(newVertices.size()) - 1);
        }
        const KRArray<int>& t = triangulator.outTriangles;
        for (long long i = 0; i + 2 < t.size(); i += 3) {
            const KRVec2d& a = triangulator.outPoints[t[i]];
            const KRVec2d& b = triangulator.outPoints[t[i + 1]];
            const KRVec2d& c = triangulator.outPoints[t[i + 2]];
            // The boundary sides are constraints that no triangle straddles, so the centroid
            // decides for the whole triangle.
            if (!insideLoop((a + b + c) / 3.0, loop)) {
                continue;
            }
            const int vertices[3] = {work.pointVertices[t[i]], work.pointVertices[t[i + 1]],
                                     work.pointVertices[t[i + 2]]};
            triangles.addBloc(KRStaticArray<const int>(vertices, 3));
        }
    }
    // After a failed triangulation the lists swapped in are empty, so the face has no block
    // although the result is true.
    face.offsets.swap(triangles.offsets);
    face.items.swap(triangles.items);
    return true;
}

// What both cuts take: one face of at least three corners.
bool isOneFace(const KRArrayByBlocs<int>& face) { return face.getNumBlocs() == 1 && face.getBlocSize(0) >= 3; }

}  // namespace

bool CutFace_ConstrainedDelaunay_Tri(KRArrayByBlocs<int>& face, KRArray<KRVec3f>& newVertices,
                                     const KRStaticArray<KRVec3f>& meshPositions,
                                     const KRStaticArray<const _CuttingSegment>& segments) {
    if (!isOneFace(face)) {
        return false;
    }
    const int oldCount = static_cast<int>(meshPositions.size());
    const KRStaticArray<const int> corners = face.getBloc(0);
    PlaneFrame frame;
    frame.origin = VertexPos(corners[0], oldCount, meshPositions, newVertices);
    frame.e1 = KRVec3d(VertexPos(corners[1], oldCount, meshPositions, newVertices) - frame.origin);
    frame.e1.normalize();
    frame.e2 = KRVec3d(VertexPos(corners[2], oldCount, meshPositions, newVertices) - frame.origin);
    // Leaves the part of the second direction that points from the first side to the third corner.
    // That corner gets a positive second coordinate, which makes the flat triangle
    // counter-clockwise as clipping expects.
    frame.e2.makeOrthogonalTo(frame.e1);
    frame.e2.normalize();
    return cutFaceInPlane(face, newVertices, meshPositions, segments, frame);
}

bool CutFace_ConstrainedDelaunay_NGon(KRArrayByBlocs<int>& face, KRArray<KRVec3f>& newVertices,
                                      const KRStaticArray<KRVec3f>& meshPositions,
                                      const KRStaticArray<const _CuttingSegment>& segments) {
    if (!isOneFace(face)) {
        return false;
    }
    const int oldCount = static_cast<int>(meshPositions.size());
    const KRStaticArray<const int> corners = face.getBloc(0);
    for (int v : corners) {
        // The normal is computed from meshPositions alone, where a corner numbered as a new vertex
        // has no entry. The face is still unchanged here.
        if (v >= oldCount) {
            return false;
        }
    }
    KRVec3d normal;
    KRMiscMeshAlgo::calcFaceNormal(normal, meshPositions, corners);
    PlaneFrame frame;
    frame.origin = meshPositions[corners[0]];
    frame.e1 = KRVec3d(meshPositions[corners[1]] - frame.origin);
    // Corners of a bent polygon need not lie in the plane of the normal, so the first side is
    // projected into it. With e2 = normal x e1 the face runs counter-clockwise; e2 is not
    // normalized again and relies on a unit normal.
    frame.e1.makeOrthogonalTo(normal);
    frame.e1.normalize();
    frame.e2 = normal.cross(frame.e1);
    return cutFaceInPlane(face, newVertices, meshPositions, segments, frame);
}

void clipPointInTriangle(KRVec2d& point, const KRArray<KRVec2d>& points) {
    if (points.size() < 3) {
        return;
    }
    // Moving the point across one side can leave it outside another near a sharp corner, hence the
    // repeats.
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (int side = 0; side < 3; ++side) {
            const KRVec2d& x = points[side];
            const KRVec2d& y = points[(side + 1) % 3];
            const KRVec2d& opposite = points[(side + 2) % 3];
            const KRVec2d along = y - x;
            const double length2 = along.squaredLength();
            // A cross product of 0 or more means on the side or left of it, which is inside.
            // Skipping a side of no length avoids dividing by 0 below.
            if (along.cross(point - x) >= 0.0 || length2 == 0.0) {
                continue;
            }
            const double s = std::clamp((point - x).dot(along) / length2, 0.0, 1.0);
            const KRVec2d foot = x + along * s;
            // The small step inwards keeps the point off the side. In the triangle (0,0), (1,0),
            // (0,1), the point (0.5,-0.2) has its foot at (0.5,0) and ends at (0.4995,0.001); the
            // second pass moves nothing and returns.
            point = foot + (opposite - foot) * 0.001;
            moved = true;
        }
        if (!moved) {
            return;
        }
    }
}
