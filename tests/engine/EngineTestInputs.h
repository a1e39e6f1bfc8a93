#pragma once

#include "EngineTestEnv.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTubeFixtures.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

#include <cmath>
#include <memory>
#include <vector>

// Small closed surfaces for whole runs of the engine, small enough that a
// run stays well under a second in a sanitized debug build, with what the
// result is checked against.
namespace EngineTestInputs {

// Quads asked for in the whole runs.
constexpr int kTargetQuads = 150;
// The curve type the result must carry as an edge chain.
constexpr int kInterpolatingCurve = 2;
// Squares along each edge of the box's sides.
constexpr int kBoxDivisions = 2;

inline std::unique_ptr<KRMesh> makeSphere() {
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 5, 10, 1.0f);
    return sphere;
}

// About the side of a quad of the remeshed sphere: an open curve's chain
// may stop short of the curve's ends by about that much, at the last grid
// line that crosses it.
constexpr float kSphereQuadSide = 0.29f;

inline std::unique_ptr<KRMesh> makeTorus() {
    return KRMeshTubeFixtures::triangulateFaces(*KRMeshTubeFixtures::makeQuadTorus(10, 5, 1.0f, 0.4f));
}

inline KRVec3f awayFromCentre(const KRVec3f& p) { return p; }

// Away from the torus's main circle (radius 1 in z = 0).
inline KRVec3f awayFromCore(const KRVec3f& p) {
    const float radial = std::sqrt(p.x * p.x + p.y * p.y);
    return p - KRVec3f(p.x / radial, p.y / radial, 0.0f);
}

// The point where the ray from the origin through p meets the mesh's
// triangles (the mesh is star-shaped around the origin); p itself when no
// triangle is met.
inline KRVec3f radialProjection(const KRMesh& mesh, const KRVec3f& p) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    for (long long c = 0; c + 2 < corners.size(); c += 3) {
        const KRVec3f& a = positions[corners[c]];
        const KRVec3f e1 = positions[corners[c + 1]] - a;
        const KRVec3f e2 = positions[corners[c + 2]] - a;
        const KRVec3f q = p.cross(e2);
        const float det = e1.dot(q);
        if (std::fabs(det) < 1e-12f) {
            continue;
        }
        const KRVec3f s = -a;
        const float u = s.dot(q) / det;
        const KRVec3f r = s.cross(e1);
        const float v = p.dot(r) / det;
        const float t = e2.dot(r) / det;
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t > 0.0f) {
            return p * t;
        }
    }
    return p;
}

// An arc of the great circle through (1, 0, 0) and normalized (0, 1, 1),
// from the first to 120 degrees on, laid onto the mesh of a sphere centred
// on the origin: it crosses the mesh's edges at no particular angle and
// keeps off the poles.
inline std::vector<KRVec3f> greatCircleArc(const KRMesh& sphere, int points) {
    const double pi = 3.141592653589793;
    const KRVec3f u(1, 0, 0);
    const KRVec3f w(0, static_cast<float>(std::sqrt(0.5)), static_cast<float>(std::sqrt(0.5)));
    std::vector<KRVec3f> arc;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * pi / 3.0 * i / (points - 1);
        const KRVec3f p = u * static_cast<float>(std::cos(angle)) + w * static_cast<float>(std::sin(angle));
        arc.push_back(radialProjection(sphere, p));
    }
    return arc;
}

// The twelve edges of the box [-1, 1]^3, each as its two corners.
inline std::vector<std::vector<KRVec3f>> boxEdges() {
    std::vector<std::vector<KRVec3f>> edges;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float a : {-1.0f, 1.0f}) {
            for (const float b : {-1.0f, 1.0f}) {
                KRVec3f from;
                from[axis] = -1.0f;
                from[(axis + 1) % 3] = a;
                from[(axis + 2) % 3] = b;
                KRVec3f to = from;
                to[axis] = 1.0f;
                edges.push_back({from, to});
            }
        }
    }
    return edges;
}

// One polygroup and one material id per side of the box.
inline HostMesh boxWithSideGroups() {
    const std::unique_ptr<KRMesh> box = KRMeshFeatureFixtures::makeTriangulatedBox(kBoxDivisions, 1.0f);
    HostMesh host = HostMesh::fromMesh(*box);
    for (int f = 0; f < box->getNumFaces(); ++f) {
        const int side = f / (2 * kBoxDivisions * kBoxDivisions);
        host.polygroups.push_back(side);
        host.materialIds.push_back(10 + side);
    }
    return host;
}

// How far along x the copy of the box stands from it.
constexpr float kCopyOffset = 4.0f;

// The box with side groups and, apart from it, a copy moved by kCopyOffset
// along x: two connected parts.
inline HostMesh boxAndMovedCopy() {
    HostMesh both = boxWithSideGroups();
    const HostMesh copy = both;
    const int vertices = static_cast<int>(copy.vertices.size() / 3);
    for (size_t v = 0; v < copy.vertices.size(); ++v) {
        both.vertices.push_back(copy.vertices[v] + (v % 3 == 0 ? kCopyOffset : 0.0f));
    }
    for (const int corner : copy.corners) {
        both.corners.push_back(corner + vertices);
    }
    both.polygroups.insert(both.polygroups.end(), copy.polygroups.begin(), copy.polygroups.end());
    both.materialIds.insert(both.materialIds.end(), copy.materialIds.begin(), copy.materialIds.end());
    return both;
}

// Away from the centre of the box, or of its copy, that p lies on.
inline KRVec3f awayFromBoxCentre(const KRVec3f& p) {
    return p.x > 0.5f * kCopyOffset ? p - KRVec3f(kCopyOffset, 0.0f, 0.0f) : p;
}

}  // namespace EngineTestInputs
