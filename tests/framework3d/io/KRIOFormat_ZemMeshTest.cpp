/*
 * Tests the ZemMesh format by writing scenes to temporary files and reading them back into other
 * scenes. Both directions go through two helpers that start from the format's own default options.
 * The tests cover how the registry finds the format, which object an export picks, and what a
 * failed export or import leaves behind.
 */
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/io/KRIOFormat_ZemMesh.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRRootSO.h"

#include <gtest/gtest.h>

namespace {

class KRIOFormat_ZemMeshTest : public KRSceneTestEnv {
protected:
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }

    int exportScene(KRScene& from, const char* name) {
        KRIOFormat::FileExportOptions options;
        format.getDefaultExportOptions(options);
        return format.fileExport(path(name), from, options);
    }
    int importInto(KRScene& into, const char* name) {
        KRIOFormat::FileImportOptions options;
        format.getDefaultImportOptions(options);
        return format.fileImport(path(name), into, options);
    }

    KRIOFormat_ZemMesh format;
    KRScene scene;
};

TEST_F(KRIOFormat_ZemMeshTest, RegistryFindsTheNativeFormatForBothExtensions) {
    // The fixture does not manage the registry, so this test creates it, fills it and releases it
    // at the end. Left alive, it would be seen by later tests in the same process.
    KRIOFormatMgr::initSingleton();
    KRIOFormatMgr::getMgr()->buildBuiltInFormats();
    KRIOFormatMgr& mgr = *KRIOFormatMgr::getMgr();
    for (int mode : {0, 1, 2}) {
        for (const char* name : {"a.zmh", "a.ZMH", "a.zemmesh", "a.ZemMesh"}) {
            KRIOFormat* found = mgr.getFormatFromFilename(KRStringW(name), mode);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->identifier, KRStringC("zemmesh"));
            EXPECT_EQ(found->displayName, KRStringW("ZemMesh"));
        }
        EXPECT_EQ(mgr.getFormatFromFilename(KRStringW("a.obj"), mode), nullptr);
    }
    // Both flags are off in the base class, so the format must switch them on itself.
    EXPECT_TRUE(mgr.getFormat(0)->formatFlags[8] && mgr.getFormat(0)->formatFlags[9]);
    KRIOFormatMgr::releaseSingleton();
}

TEST_F(KRIOFormat_ZemMeshTest, ExportWritesTheSelectedOrElseTheFirstObject) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    scene.addMesh(*quad);
    KR3DShapeSO* second = scene.addMesh(*cube);
    // Nothing is selected yet, so the quad, added first, is written. Selecting the cube then
    // changes the choice for the second file.
    EXPECT_EQ(exportScene(scene, "first.zmh"), KRIOFormat::kSuccess);
    scene.getSelectionMgr().setSelectedObjects({second});
    EXPECT_EQ(exportScene(scene, "selected.zmh"), KRIOFormat::kSuccess);

    KRScene back;
    // Imports add to the scene without replacing its content. The quad with 1 face therefore
    // becomes object 0 and the cube with 6 faces object 1.
    ASSERT_EQ(importInto(back, "first.zmh"), KRIOFormat::kSuccess);
    ASSERT_EQ(importInto(back, "selected.zmh"), KRIOFormat::kSuccess);
    ASSERT_EQ(back.getNumObjects(true), 2);
    EXPECT_EQ(back.getMeshFromSO(back.getObject(0), 1, -1)->getNumFaces(), 1);
    EXPECT_EQ(back.getMeshFromSO(back.getObject(1), 1, -1)->getNumFaces(), 6);
    // The raw file is read because the face counts above would not reveal additional mesh data
    // stored in it.
    const std::string bytes = readFileBytes(tempPath("first.zmh"));
    EXPECT_EQ(bytes[8], 3) << "outside the full-export application only positions and faces";
}

TEST_F(KRIOFormat_ZemMeshTest, FailuresAreReportedAndChangeNothing) {
    EXPECT_EQ(exportScene(scene, "empty.zmh"), KRIOFormat::kFailure) << "no object";
    // The scene now has an object, so this failure comes from the kind of object and not from an
    // empty scene.
    add(scene.getRoot());
    EXPECT_EQ(exportScene(scene, "group.zmh"), KRIOFormat::kFailure) << "not a shape";
    EXPECT_TRUE(readFileBytes(tempPath("group.zmh")).empty());

    KRScene withMesh;
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    withMesh.addMesh(*quad);
    // The default options leave createMissingFolder off, so the export does not make the folder.
    EXPECT_EQ(exportScene(withMesh, "missing/out.zmh"), KRIOFormat::kFailure) << "the file cannot be written";

    writeTempFile("bad.zmh", "not a mesh file at all");
    // One scene takes both failed imports, and the count of 0 shows that neither left a partial
    // object.
    KRScene into;
    EXPECT_EQ(importInto(into, "bad.zmh"), KRIOFormat::kFailure);
    EXPECT_EQ(importInto(into, "missing.zmh"), KRIOFormat::kFailure);
    EXPECT_EQ(into.getNumObjects(true), 0);

    // A successful import does not promise a new object: callers must check the object count
    // before using the result.
    KRMesh empty;
    KRScene emptyScene;
    emptyScene.addMesh(empty);
    ASSERT_EQ(exportScene(emptyScene, "novertex.zmh"), KRIOFormat::kSuccess);
    EXPECT_EQ(importInto(into, "novertex.zmh"), KRIOFormat::kSuccess);
    EXPECT_EQ(into.getNumObjects(true), 0) << "a mesh without vertices adds no object";
}

}  // namespace
