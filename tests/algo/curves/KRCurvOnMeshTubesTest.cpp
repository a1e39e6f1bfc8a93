/*
 * Extracts centre curves and radii from tube-shaped parts of quad meshes and checks them against
 * shapes whose rings are known. A torus and a capped sphere are accepted as tubes, while an open
 * cylinder is not. When removal is asked for, the faces of accepted tubes leave the mesh that was
 * passed in, so the tests count faces afterwards.
 */
#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "KRMeshTopologyFixtures.h"
#include "KRMeshTubeFixtures.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

using KRMeshTopologyFixtures::edgeOf;

struct Extraction {
    // One bloc of centre points per tube; the radius at the same index in radii belongs to it.
    KRArrayByBlocs<KRVec3f> curves;
    KRArray<float> radii;
};

Extraction extract(KRMesh& mesh, bool remove) {
    Extraction e;
    KRCurvOnMeshAlgo::extractCurvesFromMesh(e.curves, e.radii, mesh, remove);
    return e;
}

TEST(TubeCurvesTest, RingShapedTorus) {
    auto torus = KRMeshTubeFixtures::makeQuadTorus(10, 21, 3.0f, 0.5f);
    const Extraction e = extract(*torus, false);
    ASSERT_EQ(e.curves.getNumBlocs(), 1);
    ASSERT_EQ(e.radii.size(), 1);
    // The ring closes on itself, yet the first centre is not repeated at the end: 10 rings give 10
    // points.
    EXPECT_EQ(e.curves.getBlocSize(0), 10) << "one point per cross-section ring";
    EXPECT_NEAR(e.radii[0], 0.5f, 1e-4f);
    for (const KRVec3f& centre : e.curves.getBloc(0)) {
        EXPECT_NEAR(std::hypot(centre.x, centre.y), 3.0f, 0.05f);
        EXPECT_NEAR(centre.z, 0.0f, 1e-5f);
    }
    EXPECT_EQ(torus->getNumFaces(), 210) << "nothing removed";
}

TEST(TubeCurvesTest, CappedSphere) {
    auto sphere = KRMeshTubeFixtures::makeQuadSphere(8, 6, 2.0f);
    const Extraction e = extract(*sphere, false);
    ASSERT_EQ(e.curves.getNumBlocs(), 1);
    EXPECT_EQ(e.curves.getBlocSize(0), 5) << "from the first to the last latitude ring";
    // Six bands have five rings between them, at polar angles of 30 to 150 degrees. The radius
    // wanted is that of the end rings, 2 sin 30 = 1, not the 2 of the equator.
    EXPECT_NEAR(e.radii[0], 2.0 * std::sin(kPi / 6), 1e-4);
    const KRStaticArray<const KRVec3f> points = e.curves.getBloc(0);
    EXPECT_NEAR(points.front().z, 2.0 * std::cos(kPi / 6), 1e-4);
    EXPECT_NEAR(points.back().z, -2.0 * std::cos(kPi / 6), 1e-4);
}

TEST(TubeCurvesTest, OpenCylinderGivesNothingAndKeepsTheOutputs) {
    auto cylinder = KRMeshTubeFixtures::makeQuadCylinder(8, 3, 1.0f, 2.0f);
    Extraction e;
    // The outputs start with content, which must survive a call that accepts no tube. Removal is
    // on as well, so the 8 x 3 = 24 faces show that a rejected part is not deleted.
    e.curves.addBloc(KRArray<KRVec3f>{KRVec3f(1, 2, 3), KRVec3f(4, 5, 6)});
    e.radii.push_back(7.0f);
    KRCurvOnMeshAlgo::extractCurvesFromMesh(e.curves, e.radii, *cylinder, true);
    EXPECT_EQ(e.curves.getNumBlocs(), 1);
    EXPECT_EQ(e.curves.getNumItems(), 2);
    EXPECT_EQ(e.radii.size(), 1);
    EXPECT_EQ(cylinder->getNumFaces(), 24);
}

TEST(TubeCurvesTest, RemovalTakesEveryAcceptedTube) {
    // A single latitude ring: accepted, its one-point curve dropped, its
    // faces removed all the same; beside it a cylinder, which stays.
    KRMesh mesh;
    auto band = KRMeshTubeFixtures::makeQuadSphere(6, 2, 1.0f);
    auto cylinder = KRMeshTubeFixtures::makeQuadCylinder(8, 2, 1.0f, 2.0f);
    mesh.copy(*band, false);
    ASSERT_TRUE(mesh.addMesh(*cylinder, nullptr));
    const Extraction e = extract(mesh, true);
    // The radius goes together with the dropped curve, so both outputs keep matching indices. The
    // 8 x 2 = 16 faces left are the cylinder's.
    EXPECT_EQ(e.curves.getNumBlocs(), 0);
    EXPECT_TRUE(e.radii.empty());
    EXPECT_EQ(mesh.getNumFaces(), 16);

    auto torus = KRMeshTubeFixtures::makeQuadTorus(8, 6, 3.0f, 0.5f);
    const Extraction t = extract(*torus, true);
    EXPECT_EQ(t.curves.getNumBlocs(), 1);
    EXPECT_EQ(torus->getNumFaces(), 0);
}

TEST(TubeCurvesTest, SectionHelpers) {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 4, 0)};
    const KRVec3f centre = KRCurvOnMeshAlgo::getSectionCenter({0, 1, 2}, positions);
    EXPECT_FLOAT_EQ(centre.x, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(centre.y, 4.0f / 3.0f);
    // An empty section has no centre and yields NaN, which a caller has to test for with isnan, as
    // comparisons with NaN fail.
    EXPECT_TRUE(std::isnan(KRCurvOnMeshAlgo::getSectionCenter({}, positions).x));

    // The bottom ring of a four-sided cylinder of radius 1.
    auto cylinder = KRMeshTubeFixtures::makeQuadCylinder(4, 1, 1.0f, 1.0f);
    const KRArray<int> ring = {edgeOf(*cylinder, 0, 1), edgeOf(*cylinder, 1, 2), edgeOf(*cylinder, 2, 3),
                               edgeOf(*cylinder, 3, 0)};
    // The ring's corners on the axes span a box of 2 by 2, and the size is its diagonal, 2.83,
    // rather than its longer side.
    EXPECT_NEAR(KRCurvOnMeshAlgo::getEdgeLoopBBoxSize(ring, *cylinder), 2.0 * std::sqrt(2.0), 1e-6);
}

}  // namespace
