#include "KRMeshDefectFixtures.h"
#include "KRMeshGeneratedSurfaces.h"
#include "LoftanTestEnv.h"
#include "engine/ZozedudeApp.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/scene/KRCutMeshCurvesCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ZozedudeAppTest = LoftanTempEnvTest;

// The guide curves of a run reach the remesher through the cut-mesh curves
// caches, which project and convert only once the start-up installed the
// curve algorithms.
TEST_F(ZozedudeAppTest, StartInstallsTheCurveAlgorithmsOfTheCutMeshCaches) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(3, 3, 1.0f);
    KRCurvOnMesh user;
    user.points = {KRVec3f(0.2f, 0.3f, 0), KRVec3f(2.6f, 2.5f, 0)};
    ZozedudeApp app;
    app.initApp();
    KRCutMeshCurvesCache running;
    EXPECT_TRUE(running.validateCurveOnInputMesh(*grid, user));
    EXPECT_TRUE(running.validateContiguousCurvesOnInputMesh(*grid));
    EXPECT_EQ(running.contiguousCurves.size(), 1);
    app.releaseApp();
    KRCutMeshCurvesCache released;
    EXPECT_FALSE(released.validateCurveOnInputMesh(*grid, user));
}

// Two triangles touching at vertex 0 only.
std::unique_ptr<KRMesh> makeBowTie() {
    return KRMeshDefectFixtures::makeTriangles(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(-1, 0, 0), KRVec3f(-1, -1, 0)},
        {0, 1, 2, 0, 3, 4});
}

// The import's manifold repair lies above the mesh formats too.
TEST_F(ZozedudeAppTest, StartInstallsTheManifoldRepairOfTheImport) {
    KRExecuteCommandEvent event;
    event.setArgAsBool(KRIOServer::s_makeManifoldArg, true, true);
    ZozedudeApp app;
    app.initApp();
    auto bowTie = makeBowTie();
    KRIOServer::doMeshPostProcessOnImport(*bowTie, &event, false, false, true);
    EXPECT_TRUE(KRMeshDefectFixtures::isManifold(*bowTie));
    app.releaseApp();
    auto released = makeBowTie();
    KRIOServer::doMeshPostProcessOnImport(*released, &event, false, false, true);
    EXPECT_FALSE(KRMeshDefectFixtures::isManifold(*released));
}

}  // namespace
