#include "KRMesh.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshUVs.h"

#include <gtest/gtest.h>

TEST(KRMeshTest, NewMeshIsEmptyWithOneCurrentUVSet) {
    KRMesh mesh;
    EXPECT_EQ(0, mesh.getNumVertices());
    EXPECT_EQ(0, mesh.getNumFaces());
    EXPECT_EQ(1, mesh.getNumUVSets());
    EXPECT_EQ(0, mesh.getCurrentUVSetIndex());
    ASSERT_NE(nullptr, mesh.getCurrentUVs());
    EXPECT_EQ(&mesh, mesh.getCurrentUVs()->getMesh3D());
    EXPECT_TRUE(mesh.getNeedMeshColorUpdate());
    EXPECT_FALSE(mesh.isInScene());
}

TEST(KRMeshTest, CubeFixtureIsQuads) {
    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_EQ(8, cube->getNumVertices());
    EXPECT_EQ(6, cube->getNumFaces());
    EXPECT_EQ(kKRQuadMeshType, cube->getMeshType());
    KRMesh copy(*cube);
    EXPECT_EQ(6, copy.getNumFaces());
    KRMesh other;
    other.swap(copy);
    EXPECT_EQ(6, other.getNumFaces());
    EXPECT_EQ(0, copy.getNumFaces());
}
