/*
 * Puts a cube into the current scene and checks that the topology analysis without a mesh argument
 * finds it, using the validity of its topology cache as the evidence.
 */
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/scene/KR3DShapeSO.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMiscMeshAlgoSceneTest = KRSceneTestEnv;

TEST_F(KRMiscMeshAlgoSceneTest, TopologyAnalysisOfTheCurrentSceneBuildsTheShapesCaches) {
    KRScene* scene = app->getCurScene();
    ASSERT_NE(nullptr, scene);
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    ASSERT_TRUE(object->swap3DShape(cube.get(), -1));
    scene->addObject(object.get());
    const KRMesh* mesh = object->getBaseMesh(-1);
    ASSERT_NE(nullptr, mesh);
    // Without this check, a cache already built by adding the object would let the test pass for
    // nothing.
    ASSERT_FALSE(mesh->getTopoCache(false)->isValid());
    KRMiscMeshAlgo::analyseAndLogTopology(false);
    EXPECT_TRUE(mesh->getTopoCache(false)->isValid()) << "the analysis reached the scene's shape";
}

}  // namespace
