#include "algo/editing/KRPointFaceDistance.h"

#include "framework/math/KRBasicGeom.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

float KRPointFaceDistance::toTriangle(const KRVec3f& point, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c) {
    KRVec3f closest;
    float distance = FLT_MAX;
    const KRVec3f normal = (b - a).cross(c - a);
    if (normal.squaredLength() > 0.0f) {
        projectPointOnTriangle(closest, distance, point, a, b, c, normal);
    }
    if (distance < FLT_MAX) {
        return distance;
    }
    // A flat triangle: its closest point lies on an edge.
    return std::min({KRBasicGeom::distPointSegment(point, a, b, closest),
                     KRBasicGeom::distPointSegment(point, b, c, closest),
                     KRBasicGeom::distPointSegment(point, c, a, closest)});
}

float KRPointFaceDistance::toSurface(const KRMeshTreeCache& tree, const KRVec3f& point, float reach) {
    int face = -1;
    int triangle = -1;
    KRVec3f closest;
    float distance = reach;
    tree.projectPointOnMesh(face, triangle, closest, distance, point, reach);
    return distance;
}

float KRPointFaceDistance::toFacesBut(const KRVec3f& point, const KRMesh& mesh, const KRArray<int>& faces, int except) {
    float best = FLT_MAX;
    for (const int g : faces) {
        if (g != except) {
            best = std::min(best, toFan(point, mesh.getFaceVertices(g), mesh.getPositions()));
        }
    }
    return best;
}
