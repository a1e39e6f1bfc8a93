#include "KRBinaryFileTestSupport.h"
#include "KRCameraSO.h"
#include "KRGroupSO.h"
#include "KRLightSO.h"
#include "KRMeshMap.h"
#include "KRMeshMaps.h"
#include "KRMeshTestFixtures.h"
#include "KRNativeFormatIO_Fmk3D.h"
#include "KRRootSO.h"
#include "KRSceneTestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A scene with a tree of groups, two shapes with meshes and maps, a light
// and a camera, written as the scene file lays out its objects.
class KRSceneFileRoundTripTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        KRCountedPtr<KRGroupSO> outer(new KRGroupSO());
        outer->setUserName(KRStringW("outer"));
        KRCountedPtr<KRGroupSO> inner(new KRGroupSO());
        scene.addObject(outer);
        outer->addChild(inner);
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        KRArray<int> groups = {3, 3, 4, 4, 5, -1};
        cube->getMeshMapsForModif().swapPolygroups(groups, true);
        inner->addChild(scene.addMesh(*cube));
        std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
        KRArray<float> weights = {0.5f, 1.5f, 2.5f, 3.5f};
        quad->getMeshMapsForModif().easySwapMap<float>(KRStringC("w"), weights, 2, nullptr);
        scene.addMesh(*quad);
        KRCountedPtr<KRLightSO> light(new KRLightSO());
        light->light.name = KRStringW("key");
        light->light.kind = 1;
        light->light.floatE = 7.0f;
        light->light.lightSwitch = false;
        outer->addChild(light);
        KRCountedPtr<KRCameraSO> camera(new KRCameraSO());
        camera->camera.setFov(1.25f);
        camera->label = KRStringW("not stored");
        scene.addObject(camera);
    }

    std::string writeScene() {
        KRNativeFormatIO_Fmk3D writer;
        EXPECT_TRUE(writer.getBinaryFile().open(KRStringW(tempPath("scene.bin").c_str()), "wb"));
        EXPECT_TRUE(writer.saveSceneTree_Rec(scene.getRoot()));
        EXPECT_TRUE(writer.writeEndBloc());
        writer.getBinaryFile().close();
        return readFileBytes(tempPath("scene.bin"));
    }

    KRCountedPtr<KRSceneObject> readScene(const std::string& bytes, bool& ok) {
        writeTempFile("in.bin", bytes);
        KRNativeFormatIO_Fmk3D reader;
        reader.setScene(&loaded);
        EXPECT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("in.bin").c_str()), "rb"));
        ok = reader.readSceneObjectBlocs();
        return ok ? reader.extractSOFromReadBuffer(0) : nullptr;
    }

    static void expectSameMesh(const KRMesh& a, const KRMesh& b) {
        EXPECT_EQ(a.getMeshType(), b.getMeshType());
        EXPECT_EQ(a.getCornerIndices(), b.getCornerIndices());
        ASSERT_EQ(a.getNumVertices(), b.getNumVertices());
        for (int v = 0; v < a.getNumVertices(); ++v) {
            EXPECT_EQ(a.getPositions()[v], b.getPositions()[v]);
        }
        ASSERT_EQ(a.getMeshMaps().getNumMaps(), b.getMeshMaps().getNumMaps());
        for (int i = 0; i < a.getMeshMaps().getNumMaps(); ++i) {
            const KRMeshMapBase* ma = a.getMeshMaps().getMap(i);
            const KRMeshMapBase* mb = b.getMeshMaps().getMap(i);
            EXPECT_EQ(ma->id, mb->id);
            EXPECT_EQ(ma->target, mb->target);
            ASSERT_EQ(ma->getSize(), mb->getSize());
            for (int k = 0; k < ma->getSize(); ++k) {
                EXPECT_EQ(ma->getFloatValueAt(k), mb->getFloatValueAt(k));
            }
        }
    }

    static void expectSameTree(const KRSceneObject& a, const KRSceneObject& b) {
        EXPECT_EQ(a.getClassType(), b.getClassType());
        EXPECT_EQ(a.getUId(), b.getUId());
        EXPECT_EQ(a.getUserName(), b.getUserName());
        EXPECT_EQ(a.getFlags(), b.getFlags());
        if (const auto* shape = dynamic_cast<const KR3DShapeSOBase*>(&a)) {
            const auto* other = dynamic_cast<const KR3DShapeSOBase*>(&b);
            ASSERT_NE(other->getBaseMesh(-1), nullptr);
            expectSameMesh(*shape->getBaseMesh(-1), *other->getBaseMesh(-1));
        }
        if (const auto* light = dynamic_cast<const KRLightSO*>(&a)) {
            const KRLight& other = dynamic_cast<const KRLightSO&>(b).light;
            EXPECT_EQ(other.name, light->light.name);
            EXPECT_EQ(other.kind, light->light.kind);
            EXPECT_EQ(other.floatE, light->light.floatE);
            EXPECT_TRUE(other.lightSwitch);
        }
        if (const auto* camera = dynamic_cast<const KRCameraSO*>(&a)) {
            const KRCameraSO& other = dynamic_cast<const KRCameraSO&>(b);
            EXPECT_EQ(other.camera.getFov(), camera->camera.getFov());
            EXPECT_EQ(other.camera.getViewDirection(), camera->camera.getViewDirection());
            EXPECT_TRUE(other.label.empty());
        }
        ASSERT_EQ(a.getNumChildren(), b.getNumChildren());
        for (int i = 0; i < a.getNumChildren(); ++i) {
            EXPECT_EQ(b.getChild(i)->getParent(), &b);
            expectSameTree(*a.getChild(i), *b.getChild(i));
        }
    }

    // The offsets at which the file's top-level blocs start.
    static std::vector<size_t> blocStarts(const std::string& bytes) {
        std::vector<size_t> starts;
        for (size_t at = 0; at + 8 <= bytes.size();) {
            starts.push_back(at);
            std::uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            at += size;
        }
        return starts;
    }

    KRScene scene;
    KRScene loaded;
};

TEST_F(KRSceneFileRoundTripTest, TreeComesBackEqualAndTheRootPointsToTheLoadingScene) {
    bool ok = false;
    KRCountedPtr<KRSceneObject> root = readScene(writeScene(), ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(root, nullptr);
    expectSameTree(*scene.getRoot(), *root);
    EXPECT_EQ(dynamic_cast<KRRootSO*>(root.get())->scene, &loaded);
    EXPECT_TRUE(loaded.getUIdGenerator().isUIdUsed(scene.getObject(0)->getUId()));
}

TEST_F(KRSceneFileRoundTripTest, FileCutAtAnyBlocBoundaryOrInsideABlocFailsCleanly) {
    const std::string bytes = writeScene();
    const std::vector<size_t> starts = blocStarts(bytes);
    ASSERT_GE(starts.size(), 8u);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < starts.size(); ++i) {
        cuts.push_back(starts[i]);
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        cuts.push_back((starts[i] + end) / 2);
        cuts.push_back(starts[i] + 4);
    }
    for (size_t cut : cuts) {
        bool ok = true;
        KRCountedPtr<KRSceneObject> root = readScene(bytes.substr(0, cut), ok);
        EXPECT_FALSE(ok) << cut;
        EXPECT_EQ(root, nullptr);
    }
}

TEST_F(KRSceneFileRoundTripTest, ObjectOfAnotherClassBranchIsRefused) {
    KRTestBytes bytes;
    bytes.bloc(1, KRTestBytes().str("KRBasicMaterial").str("").i32(0)).u32(0xFFFFFFFF).u32(8);
    bool ok = true;
    readScene(bytes.bytes(), ok);
    EXPECT_FALSE(ok);
}

}  // namespace
