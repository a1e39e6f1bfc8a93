/*
 * Checks that an installed import repair runs within the server's mesh post-processing, and that
 * the same call leaves the bow-tie in place once the repair is removed. The installation is shared
 * static state, so the fixture sets it before the test and clears it afterwards. Both halves start
 * from a newly built mesh.
 */
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "algo/topology/KRMeshImportRepair.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class KRMeshImportRepairTest : public ::testing::Test {
protected:
    void SetUp() override { KRMeshImportRepair::install(true); }
    void TearDown() override { KRMeshImportRepair::install(false); }

    // A bad triangle (0, 1, 0), an unused vertex 5 and a bow-tie at vertex 0.
    static std::unique_ptr<KRMesh> makeImported() {
        auto mesh = std::make_unique<KRMesh>();
        KRMeshTestFixtures::setMesh(*mesh,
                                    {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                     KRVec3f(0.5f, 2, 0), KRVec3f(2, 2, 0)},
                                    {0, 3, 6, 9}, {0, 1, 2, 0, 1, 0, 0, 3, 4}, kKRNGonMeshType);
        return mesh;
    }
};

TEST_F(KRMeshImportRepairTest, TheInstalledRepairSplitsTheBowTieAndRemovesTheUnusedVertex) {
    KRExecuteCommandEvent event;
    event.setArgAsBool(KRIOServer::s_makeManifoldArg, true, true);
    // The argument is false, yet vertex 5 must still go, because the repair removes it itself.
    event.setArgAsBool(KRIOServer::s_removeUnusedPointsArg, false, true);
    auto mesh = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*mesh, &event, true, true, true);
    EXPECT_EQ(2, mesh->getNumFaces());
    EXPECT_TRUE(KRMeshDefectFixtures::isRepaired(*mesh)) << "the repair removes the unused vertex too";
    // Six is also the count before the repair: vertex 5 goes and a second vertex 0 comes. The
    // check above tells the two states apart.
    EXPECT_EQ(6, mesh->getNumVertices()) << "the bow-tie vertex split, the unused vertex removed";

    KRMeshImportRepair::install(false);
    auto unrepaired = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*unrepaired, &event, true, true, true);
    EXPECT_FALSE(KRMeshDefectFixtures::isManifold(*unrepaired)) << "removed, the repair is skipped";
}

}  // namespace
