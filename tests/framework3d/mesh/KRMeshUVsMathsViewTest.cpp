/*
 * Reads a one-triangle mesh through the view and compares its areas and UV gradients with values
 * worked out by hand.
 */
#include "KRMeshTestFixtures.h"
#include "framework/math/KRUVsMaths.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsMathsView.h"

#include <gtest/gtest.h>

#include <memory>

// The measures read a real mesh through the view: the triangle (0, 0, 0),
// (2, 0, 0), (0, 1, 0) mapped to the unit UV triangle has u = x / 2, v = y.
TEST(KRMeshUVsMathsViewTest, MeasuresOfAMeshTriangle) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    KRMeshUVs* uvs = mesh->getCurrentUVs();
    KRArray<int> uvCorners = {0, 1, 2};
    uvs->swapTriangles(uvCorners);
    uvs->getUVCoordsForModif_internal() = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)};
    // A type that differs from the mesh's is set on purpose, so that fromMesh is seen to bring the
    // set back in line.
    uvs->setMeshType_internal(kKRNGonMeshType);

    const KRUVsMathsMesh view = KRMeshUVsMathsView::fromMesh(*mesh, true);
    EXPECT_EQ(kKRTriMeshType, uvs->getMeshType()) << "the UV set takes the mesh's type";
    ASSERT_EQ(1, view.faceNormals.size());
    // The 3D area is 2 * 1 / 2 = 1 and the UV area 1 * 1 / 2 = 0.5. Along x, u grows by 1 over a
    // length of 2, which gives 0.5; along y, v grows by 1 over 1.
    EXPECT_FLOAT_EQ(1.0f, KRUVsMaths::calculateTriangleArea3D(view, 0));
    EXPECT_FLOAT_EQ(0.5f, KRUVsMaths::calculateTriangleAreaUV(view, 0));
    KRVec3f gradU, gradV;
    KRUVsMaths::calculateGradients(gradU, gradV, view, 0);
    EXPECT_NEAR(0.5f, gradU.x, 1e-6f);
    EXPECT_NEAR(1.0f, gradV.y, 1e-6f);

    EXPECT_TRUE(KRMeshUVsMathsView::fromMesh(*mesh, false).faceNormals.empty());
}
