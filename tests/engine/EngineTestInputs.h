#pragma once

#include "EngineTestEnv.h"
#include "KRMesh.h"
#include "KRMeshFeatureFixtures.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTubeFixtures.h"
#include "KRVec3f.h"

#include <cmath>
#include <memory>
#include <vector>

// Small closed surfaces for whole runs of the engine, small enough that a
// run stays well under a second in a sanitized debug build, with what the
// result is checked against.
namespace EngineTestInputs {

// Quads asked for in the whole runs.
constexpr int kTargetQuads = 150;
// Squares along each edge of the box's sides.
constexpr int kBoxDivisions = 2;

inline std::unique_ptr<KRMesh> makeSphere() {
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 5, 10, 1.0f);
    return sphere;
}

inline std::unique_ptr<KRMesh> makeTorus() {
    return KRMeshTubeFixtures::triangulateFaces(*KRMeshTubeFixtures::makeQuadTorus(10, 5, 1.0f, 0.4f));
}

inline KRVec3f awayFromCentre(const KRVec3f& p) { return p; }

// Away from the torus's main circle (radius 1 in z = 0).
inline KRVec3f awayFromCore(const KRVec3f& p) {
    const float radial = std::sqrt(p.x * p.x + p.y * p.y);
    return p - KRVec3f(p.x / radial, p.y / radial, 0.0f);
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

}  // namespace EngineTestInputs
