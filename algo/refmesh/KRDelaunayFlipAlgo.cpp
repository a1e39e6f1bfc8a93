#include "algo/refmesh/KRDelaunayFlipAlgo.h"

#include "algo/refmesh/KRProgMesh.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/math/KRVec3d.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kTwoDegrees = 0.03490658503988659;
constexpr int kAngleClassCount = 3;

// The angle between two vectors, from the cosine in double precision: 0 for
// a zero-length vector or a cosine of at least 1, pi at -1 or below.
double angleBetween(const KRVec3d& u, const KRVec3d& v) {
    const double lengths = u.length() * v.length();
    if (lengths == 0.0) {
        return 0.0;
    }
    const double cosine = u.dot(v) / lengths;
    if (cosine >= 1.0) {
        return 0.0;
    }
    if (cosine <= -1.0) {
        return kPi;
    }
    return std::acos(cosine);
}

// The angle turned from u to v around the reference normal: the plain angle
// when u x v points along the normal, else 2 pi minus it (0 stays 0).
double orientedAngle(const KRVec3d& u, const KRVec3d& v, const KRVec3d& normal) {
    const double angle = angleBetween(u, v);
    if (angle == 0.0 || u.cross(v).dot(normal) > 0.0) {
        return angle;
    }
    return 2.0 * kPi - angle;
}

double angleOfUnitNormals(const KRVec3d& p, const KRVec3d& q) {
    const double cosine = p.dot(q);
    if (cosine >= 1.0) {
        return 0.0;
    }
    if (cosine <= -1.0) {
        return kPi;
    }
    return std::acos(cosine);
}

}  // namespace

bool KRDelaunayFlipAlgo::doEdgeFlipping() {
    if (mesh == nullptr || mesh->getMeshType() != kKRTriMeshType) {
        return false;
    }
    flipCount = 0;
    const KRMeshTopoCache& cache = krValidTopoCache(*mesh);
    if (handleSymmetry) {
        const KRMeshSymmetryCache* symmetry = mesh->getSymmetryCache(true);
        if (symmetry->hasSymmetry()) {
            symmetry->getSymEdgesInd();
        }
    }
    const KRMeshCentersCache* centers = mesh->getCentersCache(true);
    m_cornerAngles = &centers->getCornerAngles();
    m_edgeAngles = &centers->getEdgeAngles();
    m_faceNormals = &mesh->getNormalsCache(true)->getFaceNormals();
    m_positions = &mesh->getPositions();
    m_cornerVertices = &mesh->getCornerIndices();
    m_edgeCorners = &cache.e2c;
    m_cornerEdges = &cache.fae;
    resizeEdgeFlagsToEdgeCount();
    const int faceCount = mesh->getNumFaces();
    badNormalFaces.assign(faceCount, false);
    forceFlipFaces.assign(faceCount, false);

    KRArray<int> flips;
    flagForcedEdges(flips);
    minCornerAngle = m_cornerAngles->empty() ? -1.0f : FLT_MAX;
    flagTinyTriangles();
    KRArray<KRArray<Candidate>> classes;
    collectCandidates(classes);
    for (const KRArray<Candidate>& candidates : classes) {
        for (const Candidate& candidate : candidates) {
            repairCorner(candidate, flips);
        }
    }
    flipCount = static_cast<int>(flips.size());
    m_positions = nullptr;
    m_cornerVertices = nullptr;
    m_faceNormals = nullptr;
    m_edgeCorners = nullptr;
    m_cornerEdges = nullptr;
    m_edgeAngles = nullptr;
    m_cornerAngles = nullptr;
    KRMeshTopoAlgo::RotateEdgesOptions options{true, true, 0, nullptr};
    KRMeshTopoAlgo::rotateEdges(*mesh, flips, options);
    return true;
}

// The batch flags the edges it protects, so the flags must reach every edge.
void KRDelaunayFlipAlgo::resizeEdgeFlagsToEdgeCount() {
    const int edgeCount = mesh->getTopoCache(false)->numEdges;
    if (notFlipableEdges.size() < edgeCount) {
        notFlipableEdges.resize(edgeCount, false);
    }
}

void KRDelaunayFlipAlgo::flagForcedEdges(KRArray<int>& flips) {
    const int edgeCount = mesh->getTopoCache(false)->numEdges;
    for (const int e : edgesToFlip) {
        if (e < 0 || e >= edgeCount || notFlipableEdges.getBit(e)) {
            continue;
        }
        protectAround(e);
        flips.push_back(e);
    }
}

void KRDelaunayFlipAlgo::flagTinyTriangles() {
    const KRMeshTrianglesCache* triangles = mesh->getTrianglesCache(true);
    const float threshold = std::max(1e-8f * triangles->getMeshArea(), 1e-12f);
    const KRArray<float>& areas = triangles->triangleAreas;
    const KRArray<float>& angles = *m_cornerAngles;
    for (int t = 0; t < areas.size(); ++t) {
        if (areas[t] > threshold) {
            continue;
        }
        const float smallest = std::min(angles[3 * t], std::min(angles[3 * t + 1], angles[3 * t + 2]));
        if (smallest < badNormalAngleRad) {
            badNormalFaces.setBit(t);
        }
        if (smallest < forceAngleRad) {
            forceFlipFaces.setBit(t);
        }
    }
}

void KRDelaunayFlipAlgo::collectCandidates(KRArray<KRArray<Candidate>>& classes) {
    const float t1 = 1.0f * maxCornerAngleRad / 3.0f;
    const float t2 = 2.0f * maxCornerAngleRad / 3.0f;
    const float t3 = 3.0f * maxCornerAngleRad / 3.0f;
    classes.resize(kAngleClassCount);
    const KRArray<float>& angles = *m_cornerAngles;
    for (int c = 0; c < angles.size(); ++c) {
        const float a = angles[c];
        if (!(a <= t3)) {
            continue;
        }
        const int k = a > t2 ? 2 : (a > t1 ? 1 : 0);
        classes[k].push_back(Candidate{a, c});
        minCornerAngle = std::min(minCornerAngle, a);
    }
    bucketCounts.clear();
    for (KRArray<Candidate>& candidates : classes) {
        bucketCounts.push_back(static_cast<int>(candidates.size()));
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            return x.angle < y.angle || (x.angle == y.angle && x.corner < y.corner);
        });
    }
}

void KRDelaunayFlipAlgo::repairCorner(const Candidate& candidate, KRArray<int>& flips) {
    const int c = candidate.corner;
    const int e1 = (*m_cornerEdges)[c];
    const int e2 = (*m_cornerEdges)[KRProgMesh::prevCorner(c)];
    if (e1 < 0 || e2 < 0) {
        const int existing = e1 < 0 ? e2 : e1;
        if (existing >= 0) {
            notFlipableEdges.setBit(existing);
        }
        return;
    }
    float m1 = 0.0f;
    float m2 = 0.0f;
    const bool ok1 = edgeIsAcceptable(m1, e1, c, candidate.angle);
    const bool ok2 = edgeIsAcceptable(m2, e2, c, candidate.angle);
    if (!ok1 && !ok2) {
        return;
    }
    const int chosen = ok1 && ok2 ? (m2 > m1 ? e2 : e1) : (ok1 ? e1 : e2);
    protectAround(chosen);
    flips.push_back(chosen);
}

bool KRDelaunayFlipAlgo::edgeIsAcceptable(float& newMinAngle, int edge, int corner, float cornerAngle) const {
    return !notFlipableEdges.getBit(edge) && analyseEdgeFlip_DihedralAngle(edge, corner) &&
           analyseEdgeFlip_NormalRev_minAngle(newMinAngle, edge, cornerAngle);
}

void KRDelaunayFlipAlgo::protectAround(int edge) {
    notFlipableEdges.setBit(edge);
    for (const int c : m_edgeCorners->getBloc(edge)) {
        for (const int other : {KRProgMesh::nextCorner(c), KRProgMesh::prevCorner(c)}) {
            const int e = (*m_cornerEdges)[other];
            if (e >= 0) {
                notFlipableEdges.setBit(e);
            }
        }
    }
}

bool KRDelaunayFlipAlgo::analyseEdgeFlip_DihedralAngle(int edge, int corner) const {
    return (*m_edgeAngles)[edge] <= maxDihedralAngleRad || forceFlipFaces.getBit(corner / 3);
}

bool KRDelaunayFlipAlgo::analyseEdgeFlip_NormalRev_minAngle(float& newMinAngle, int edge, float cornerAngle) const {
    const KRStaticArray<const int> uses = m_edgeCorners->getBloc(edge);
    if (uses.size() != 2) {
        return false;
    }
    const int c1 = uses[0];
    const int c2 = uses[1];
    const KRArray<int>& vertices = *m_cornerVertices;
    // Two triangles that run their shared edge the same way have no quad to
    // flip in.
    if (vertices[c1] == vertices[c2]) {
        return false;
    }
    const int f1 = c1 / 3;
    const int f2 = c2 / 3;
    const bool bad1 = badNormalFaces.getBit(f1);
    const bool bad2 = badNormalFaces.getBit(f2);
    if (bad1 && bad2) {
        return false;
    }
    const KRArray<KRVec3f>& normals = *m_faceNormals;
    const KRVec3d n1(bad1 ? normals[f2] : normals[f1]);
    const KRVec3d n2(bad2 ? normals[f1] : normals[f2]);

    const KRStaticArray<KRVec3f>& positions = *m_positions;
    const KRVec3d a(positions[vertices[c1]]);
    const KRVec3d b(positions[vertices[c2]]);
    const KRVec3d c(positions[vertices[KRProgMesh::prevCorner(c1)]]);
    const KRVec3d d(positions[vertices[KRProgMesh::prevCorner(c2)]]);
    const double angles[4] = {orientedAngle(a - c, d - c, n1), orientedAngle(d - c, b - c, n1),
                              orientedAngle(b - d, c - d, n2), orientedAngle(c - d, a - d, n2)};
    double smallest = angles[0];
    for (const double angle : angles) {
        if (angle >= kPi) {
            return false;
        }
        smallest = std::min(smallest, angle);
    }
    const float m = static_cast<float>(smallest);
    if (cornerAngle > m) {
        return false;
    }
    const KRVec3d p = (d - a).cross(c - a).normalized();
    const KRVec3d q = (c - b).cross(d - b).normalized();
    const double newDihedral = angleOfUnitNormals(p, q);
    const double oldDihedral = (*m_edgeAngles)[edge];
    const double limit = oldDihedral < kOneDegree ? kTwoDegrees : 2.0 * oldDihedral;
    if (newDihedral > limit) {
        return false;
    }
    newMinAngle = m;
    return true;
}
