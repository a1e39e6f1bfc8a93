/*
 * Saves and loads meshes through the quick calls, which get nothing but a path and a mesh. The
 * fixture builds the format manager and its built-in formats after the scene environment and
 * releases them in reverse order. One test sends a mesh through two formats and compares what each
 * gives back; the other makes calls fail and then looks at the target mesh and the folder.
 */
#include "KRMeshEquality.h"
#include "KRMeshFileFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/io/KRIOServer.h"

#include <gtest/gtest.h>

namespace {

class KRIOServerQuickFilesTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        KRIOFormatMgr::initSingleton();
        KRIOFormatMgr::getMgr()->buildBuiltInFormats();
    }
    void TearDown() override {
        KRIOFormatMgr::releaseSingleton();
        KRSceneTestEnv::TearDown();
    }
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }
};

TEST_F(KRIOServerQuickFilesTest, TheFileNameChoosesTheFormat) {
    std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(kKRQuadMeshType);
    ASSERT_TRUE(KRIOServer::quickSaveMesh(path("a.varno"), *mesh));
    // The capital letters check that the extension is matched whatever its case; the other test
    // writes the same extension in small letters.
    ASSERT_TRUE(KRIOServer::quickSaveMesh(KRStringC(tempPath("b.ZMH").c_str()), *mesh));
    KRMesh fromScene;
    ASSERT_TRUE(KRIOServer::quickLoadMesh(path("a.varno"), fromScene));
    KRMeshEquality::Parts parts;
    // The scene file is not held to selections or to the full set of curve fields, so both are
    // left out of the comparison.
    parts.selections = false;
    parts.allCurveFields = false;
    KRMeshEquality::expectSameMesh(*mesh, fromScene, parts, "scene file");
    KRMesh fromNative;
    ASSERT_TRUE(KRIOServer::quickLoadMesh(path("b.ZMH"), fromNative));
    EXPECT_EQ(fromNative.getNumFaces(), 6) << "outside the full-export application: positions and faces";
    EXPECT_EQ(fromNative.getCornerIndices(), mesh->getCornerIndices());
}

TEST_F(KRIOServerQuickFilesTest, FailuresLeaveTheMeshAndWriteNothing) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    EXPECT_FALSE(KRIOServer::quickSaveMesh(path("a.unknown"), *quad));
    EXPECT_TRUE(readFileBytes(tempPath("a.unknown")).empty());
    EXPECT_FALSE(KRIOServer::quickSaveMesh(path("missing/a.zmh"), *quad));
    // A cube has six faces, so the last check shows that none of the three refused loads emptied
    // or replaced it.
    std::unique_ptr<KRMesh> target = KRMeshTestFixtures::makeCube();
    EXPECT_FALSE(KRIOServer::quickLoadMesh(path("none.zmh"), *target));
    writeTempFile("bad.varno", "garbage");
    EXPECT_FALSE(KRIOServer::quickLoadMesh(path("bad.varno"), *target));
    KRMesh empty;
    ASSERT_TRUE(KRIOServer::quickSaveMesh(path("empty.zmh"), empty));
    EXPECT_FALSE(KRIOServer::quickLoadMesh(path("empty.zmh"), *target)) << "no mesh in the file";
    EXPECT_EQ(target->getNumFaces(), 6);
}

}  // namespace
