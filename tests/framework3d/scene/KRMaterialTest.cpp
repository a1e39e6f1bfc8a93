/*
 * Checks materials, textures and the manager that holds the default ones. Materials and textures
 * are written to a record and read back, which shows what is stored and what falls back to
 * defaults; texture references are stored by id and looked up in the manager on reading. A second
 * fixture adds an application with its own data folder, so that the manager can save its default
 * materials to a file and load them. Tests share the manager through its global accessor.
 */
#include "framework3d/scene/KRBasicMaterial.h"

#include "KRSceneTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework/params/KREnumParam.h"
#include "framework3d/scene/KRMaterialMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class KRMaterialTest : public KRSceneTestEnv {
protected:
    // Calls onSerialize directly, so the file holds the bare record without a class name and its
    // size can be checked as it is. Each call overwrites the same file.
    std::string writeRecord(const KRSerializable& object) {
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("m.bin").c_str()), "wb"));
        EXPECT_TRUE(object.onSerialize(io));
        io.getBinaryFile().close();
        return readFileBytes(tempPath("m.bin"));
    }
    // Reads whatever writeRecord stored last, so the object passed must be of the type that was
    // written.
    bool readRecord(KRSerializable& object) {
        KRNativeFormatIO io;
        EXPECT_TRUE(io.getBinaryFile().open(KRStringW(tempPath("m.bin").c_str()), "rb"));
        return object.onDeserialize(io);
    }
    KRMaterialMgr& mgr() { return *KRMaterialMgr::getMgr(); }
};

TEST_F(KRMaterialTest, DefaultRecordIs152BytesAndUnstoredFieldsStay) {
    KRBasicMaterial material;
    // Neither value is in the record, so the material read back shows its own defaults, 0 and 0.5.
    // The two ways of copying differ as well: copy() leaves the reflection factor behind, while
    // copyClone() carries both.
    material.reflectionFactor = 0.8f;
    material.shininess = 0.2f;
    EXPECT_EQ(writeRecord(material).size(), 152u);
    KRBasicMaterial read;
    ASSERT_TRUE(readRecord(read));
    EXPECT_EQ(read.ambientColor, KRColor4ub(0, 0, 0, 255));
    EXPECT_EQ(read.specularShininess, 0.5f);
    EXPECT_EQ(read.reflectionFactor, 0.0f);
    EXPECT_EQ(read.shininess, 0.5f);
    KRBasicMaterial copied;
    copied.copy(material);
    EXPECT_EQ(copied.reflectionFactor, 0.0f);
    KRCountedPtr<KRBasicMaterial> clone(dynamic_cast<KRBasicMaterial*>(material.copyClone()));
    EXPECT_EQ(clone->reflectionFactor, 0.8f);
    EXPECT_EQ(clone->shininess, 0.2f);
}

// A colour a file stated comes back with its bits while its bytes stay as
// they were set with it; a changed byte colour, or a colour never stated,
// reads as bytes over 255. Copies carry it; the stored record holds bytes.
TEST_F(KRMaterialTest, StatedColoursKeepTheirBitsWhileTheirBytesStay) {
    KRBasicMaterial material;
    // The bytes are set first, because the stated colour is tied to the bytes present when it is
    // kept. They are its rounded-down form: 0.1 x 255 = 25.5 becomes 25.
    material.diffuseColor = KRColor4ub(25, 51, 204, 255);
    material.keepStatedColor(KRBasicMaterial::kDiffuseColor, KRColor3f(0.1f, 0.2f, 0.8f));
    EXPECT_EQ(material.getColor(KRBasicMaterial::kDiffuseColor), KRColor3f(0.1f, 0.2f, 0.8f));
    EXPECT_EQ(material.getColor(KRBasicMaterial::kSpecularColor), KRColor3f(1.0f, 1.0f, 1.0f));
    KRBasicMaterial copied;
    copied.copy(material);
    EXPECT_EQ(copied.getColor(KRBasicMaterial::kDiffuseColor), KRColor3f(0.1f, 0.2f, 0.8f));
    KRCountedPtr<KRBasicMaterial> clone(dynamic_cast<KRBasicMaterial*>(material.copyClone()));
    EXPECT_EQ(clone->getColor(KRBasicMaterial::kDiffuseColor), KRColor3f(0.1f, 0.2f, 0.8f));
    writeRecord(material);
    KRBasicMaterial read;
    ASSERT_TRUE(readRecord(read));
    // Only bytes were stored, so red comes back as 25/255, about 0.098, and no longer as 0.1.
    EXPECT_EQ(read.getColor(KRBasicMaterial::kDiffuseColor), KRColor3f(25 / 255.0f, 51 / 255.0f, 204 / 255.0f));

    // One changed byte gives up the whole stated colour: red also reads as 25/255, though its own
    // byte is the same.
    material.diffuseColor.g = 52;
    EXPECT_EQ(material.getColor(KRBasicMaterial::kDiffuseColor), KRColor3f(25 / 255.0f, 52 / 255.0f, 204 / 255.0f));
    material.ambientColor = KRColor4ub(0, 0, 0, 255);
    // A colour with a NaN component is not handed back; the bytes answer instead.
    material.keepStatedColor(KRBasicMaterial::kAmbientColor, KRColor3f(std::nanf(""), 0.0f, 0.0f));
    EXPECT_EQ(material.getColor(KRBasicMaterial::kAmbientColor), KRColor3f(0.0f, 0.0f, 0.0f));
}

TEST_F(KRMaterialTest, TextureUsesResolveThroughTheManagerWhenRead) {
    KRBasicMaterial material;
    material.getOrCreateDiffuseTexture()->setTexId(KRStringW("tex/a"));
    EXPECT_EQ(material.getOrCreateDiffuseTexture(), material.diffuseTex.texture.get());
    writeRecord(material);
    KRBasicMaterial before;
    ASSERT_TRUE(readRecord(before));
    // The id finds no texture in the manager at this point. Reading still succeeds and leaves the
    // texture null, and it is the later read, after registration, that resolves it.
    EXPECT_EQ(before.diffuseTex.texture, nullptr);
    KRCountedPtr<KRTexture> registered(new KRTexture());
    registered->setTexId(KRStringW("tex/a"));
    mgr().addTexture(registered);
    KRBasicMaterial after;
    ASSERT_TRUE(readRecord(after));
    EXPECT_EQ(after.diffuseTex.texture, registered.get());
}

TEST_F(KRMaterialTest, TextureLoadStates) {
    KRTexture texture;
    // Without a filename there is nothing to load, so loadIfNotLoaded leaves the flags at 10.
    EXPECT_EQ(texture.getFlags(), 10);
    texture.loadIfNotLoaded();
    EXPECT_EQ(texture.getFlags(), 10);
    texture.setFilename(KRStringW("missing.unknown"), true, true);
    texture.loadIfNotLoaded();
    EXPECT_EQ(texture.getFlags() & (KRTexture::kLoadDoneFlag | KRTexture::kLoadFailedFlag), 6);
    writeRecord(texture);
    KRTexture read;
    ASSERT_TRUE(readRecord(read));
    // The outcome of the failed load is not restored: the texture read back has its filename and a
    // flag value of 1.
    EXPECT_EQ(read.getFlags(), 1);
    EXPECT_EQ(read.getFilename(), KRStringW("missing.unknown"));
}

TEST_F(KRMaterialTest, ManagerDefaultsAndLookups) {
    EXPECT_EQ(mgr().getDefaultMaterial(1)->diffuseColor, KRColor4ub(12, 18, 220, 70));
    EXPECT_EQ(mgr().getDefaultDisplayOptions(2)->drawEdges, 2);
    EXPECT_EQ(mgr().getDefaultDisplayOptions(0)->edgeColor, KRColor4ub(10, 10, 20, 160));
    // Channels 0 to 2 have defaults; a channel beyond them gives null, so callers must check.
    EXPECT_EQ(mgr().getDefaultMaterial(3), nullptr);
    EXPECT_EQ(mgr().findChannelFromMaterial(mgr().getDefaultMaterial(2)), 2);
    KRBasicMaterial copy(*mgr().getDefaultMaterial(0));
    // The lookup goes by the object's identity: a copy with equal values is not found and gives
    // -1.
    EXPECT_EQ(mgr().findChannelFromMaterial(&copy), -1);

    KRCountedPtr<KRTexture> a(new KRTexture());
    a->setFilename(KRStringW("/maps/wood.png"), false, false);
    KRCountedPtr<KRTexture> b(new KRTexture());
    b->setFilename(KRStringW("/maps/wood.png"), false, false);
    mgr()._registerOneTextureFromScene(a);
    // The second texture has the same filename, so it gets its id but is not added to the list.
    // The name lookup then finds the first one, without folder or extension.
    mgr()._registerOneTextureFromScene(b);
    EXPECT_EQ(mgr().getTextures().size(), 1);
    EXPECT_EQ(b->getTexId(), KRStringW("/maps/wood.png"));
    EXPECT_EQ(mgr().getTextureFromName(KRStringW("wood")), a.get());
}

TEST_F(KRMaterialTest, TexturesParamWithoutTexturesSelectsNone) {
    KREnumParam param;
    // Two fixed entries are present even with no textures, so indices into this list are not
    // texture indices.
    mgr().updateTexturesParam(&param, 0);
    ASSERT_EQ(param.getNumItems(), 2);
    EXPECT_EQ(param.getItemIdFromIndex(0), KRStringC("--none--"));
    EXPECT_EQ(param.getItemIdFromIndex(1), KRStringC("use-default"));
    EXPECT_EQ(param.getSelectedItemIndex(), 0);
}

class KRDefaultMaterialsFileTest : public KRMaterialTest {
protected:
    // The base fixture goes first because the application's folder is taken from its temporary
    // directory; TearDown releases in the reverse order.
    void SetUp() override {
        KRMaterialTest::SetUp();
        app = std::make_unique<KRApplication>();
        app->setLocalAppDatasFolder(KRStringW(tempDir().c_str()));
    }
    void TearDown() override {
        app.reset();
        KRMaterialTest::TearDown();
    }
    std::unique_ptr<KRApplication> app;
};

TEST_F(KRDefaultMaterialsFileTest, SaveChangeLoadRestoresTheSavedColours) {
    ASSERT_TRUE(mgr().saveDefaultMaterials());
    const std::string bytes = readFileBytes(tempPath("default-materials.data"));
    // 464 is 8 opening bytes plus 456, which is three times the 152 bytes of a material record.
    ASSERT_EQ(bytes.size(), 464u);
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x6D\x66\x65\x64\0\0\0\0", 8));
    mgr().getDefaultMaterial(1)->diffuseColor = KRColor4ub(1, 2, 3, 4);
    ASSERT_TRUE(mgr().loadDefaultMaterials());
    EXPECT_EQ(mgr().getDefaultMaterial(1)->diffuseColor, KRColor4ub(12, 18, 220, 70));
}

TEST_F(KRDefaultMaterialsFileTest, ForeignOrDamagedFileLeavesTheDefaults) {
    ASSERT_TRUE(mgr().saveDefaultMaterials());
    const std::string good = readFileBytes(tempPath("default-materials.data"));
    // A marker colour that differs from the saved one, so any value taken from a rejected file
    // would show.
    mgr().getDefaultMaterial(0)->diffuseColor = KRColor4ub(9, 9, 9, 9);
    // Replaces bytes 4 to 7 only, so the version alone is the reason for the rejection.
    const std::string wrongVersion = good.substr(0, 4) + std::string("\x01\0\0\0", 4) + good.substr(8);
    // The 300 bytes have room for the opening and one full material record, yet channel 0 keeps
    // its marker: a short file must change nothing, even where its beginning is readable.
    for (const std::string& bad : {std::string("JUNKJUNKJUNK"), wrongVersion, good.substr(0, 300)}) {
        writeTempFile("default-materials.data", bad);
        EXPECT_FALSE(mgr().loadDefaultMaterials());
        EXPECT_EQ(mgr().getDefaultMaterial(0)->diffuseColor, KRColor4ub(9, 9, 9, 9));
    }
}

}  // namespace
