/*
 * Exercises how mesh maps become display colours and how a maps container holds references to
 * materials. The colour tests install a map on a mesh, set its range or mode, and compare the
 * result with fixed colours or with the colour server's ramp. Palette tests first write a file
 * into the temporary directory, which the fixture makes the resource folder, and reset the palette
 * mapping before another file is read. The update tests look at the colours stored on the mesh
 * itself.
 */
#include "framework3d/maps/KRMeshMaps.h"

#include "KRBinaryFileTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework/app/KRResourceServer.h"
#include "framework/math/KRColorServer.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRPolygroupColorMapping.h"
#include "framework3d/scene/KRBasicMaterial.h"

#include <gtest/gtest.h>

namespace {

// Display colours of a cube's maps, with the polygon-group palette read from
// the test's own resource folder.
class KRMeshMapsColorsTest : public KRSceneTestEnv {
protected:
    // The resource folder is static state shared with other tests, so the old value is saved
    // before it is replaced. Resetting the mapping afterwards keeps a palette read from another
    // folder out of the test.
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        m_savedResourceFolder = KRResourceServer::m_resourceFolder;
        KRResourceServer::m_resourceFolder = KRStringW(tempDir().c_str());
        resetPolygroupColorMapping();
        mesh = KRMeshTestFixtures::makeCube();
    }
    void TearDown() override {
        resetPolygroupColorMapping();
        KRResourceServer::m_resourceFolder = m_savedResourceFolder;
        KRSceneTestEnv::TearDown();
    }
    // Writes a 32-bit count followed by the raw colour bytes. The two are not checked against each
    // other, which lets a test announce more colours than the file holds.
    void writePalette(std::uint32_t count, const std::string& rgb) {
        writeTempFile("pgcolors.dat", KRTestBytes().u32(count).raw(rgb).bytes());
    }
    // Four colours: red, green, blue, white.
    void writeFourColours() { writePalette(4, std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12)); }
    KRMeshMaps& maps() { return mesh->getMeshMapsForModif(); }
    template <typename T>
    KRMeshMap<T>* install(const char* id, KRArray<T> values, int target) {
        return maps().easySwapMap_internal<T>(KRStringC(id), values, target, nullptr);
    }
    static KRColor4ub ramp(float t, int mode) {
        KRColor4ub c;
        KRColorServer::colorFromNormalizedValue(c, t, mode);
        return c;
    }

    std::unique_ptr<KRMesh> mesh;

private:
    KRStringW m_savedResourceFolder;
};

TEST_F(KRMeshMapsColorsTest, FloatAndIntegerRamps) {
    KRMeshMap<float>* floats = install<float>("f", {0, 5, 10, 10, 10, 10}, 1);
    floats->minValueForColors = 0;
    floats->maxValueForColors = 10;
    KRArray<KRColor4ub> colors;
    EXPECT_TRUE(maps().computeColors_Generic(colors, floats));
    EXPECT_EQ(colors[0], ramp(0.0f, 2));
    EXPECT_EQ(colors[0].r, 0);
    EXPECT_EQ(colors[0].g, 255);
    EXPECT_EQ(colors[1], ramp(0.5f, 2));
    EXPECT_EQ(colors[2], KRColor4ub(255, 0, 0, 255));

    // Both ranges must give the same colours for the integers 3, 4 and 5. The expected positions
    // are those of a range from 2.8 to 5: 3 lies at (3 - 2.8) / 2.2 = 0.2 / 2.2 and 4 at 1.2 /
    // 2.2, so the lowest value stays a little above the start of the ramp.
    for (float lo : {3.0f, 4.2f}) {
        KRMeshMap<int>* ints = install<int>("i", {3, 4, 5, 5, 5, 5}, 1);
        ints->minValueForColors = lo;
        ints->maxValueForColors = lo == 3.0f ? 5.0f : 4.9f;
        EXPECT_TRUE(maps().computeColors_Generic(colors, KRStringC("i")));
        EXPECT_EQ(colors[0], ramp(0.2f / 2.2f, 2)) << lo;
        EXPECT_EQ(colors[1], ramp(1.2f / 2.2f, 2)) << lo;
        EXPECT_EQ(colors[2], ramp(1.0f, 2)) << lo;
    }
    KRMeshMap<int>* explicitMode = install<int>("e", {1, 2, 3, 4, 5, 6}, 1);
    explicitMode->colorMode = 6;
    // Mode 6 is set here without item colours. The checked entry comes out opaque black, and
    // computing it must not attach extra data to the map.
    KRArray<KRColor4ub> fresh;
    EXPECT_TRUE(maps().computeColors_Generic(fresh, explicitMode));
    EXPECT_EQ(fresh[3], KRColor4ub(0, 0, 0, 255));
    EXPECT_TRUE(explicitMode->extraDatas.empty());
    EXPECT_FALSE(maps().computeColors_Generic(colors, KRStringC("none")));
}

TEST_F(KRMeshMapsColorsTest, PaletteFromTheFileForBytesAndPolygroups) {
    writeFourColours();
    KRMeshMap<unsigned char>* bytes = install<unsigned char>("b", {0, 5, 9, 0, 0, 0}, 1);
    bytes->colorMode = 9;
    KRArray<KRColor4ub> colors;
    // With four palette colours the index wraps: 5 and 9 both leave remainder 1, so both are
    // green.
    maps().computeColors_Generic(colors, bytes);
    EXPECT_EQ(colors[0], KRColor4ub(255, 0, 0, 255));
    EXPECT_EQ(colors[1], KRColor4ub(0, 255, 0, 255));
    EXPECT_EQ(colors[2], KRColor4ub(0, 255, 0, 255));

    // A negative polygroup takes its colour counting back from the end.
    KRMeshMap<int>* groups = install<int>("polygroups", {-1, -4, 2, 7, 0, 1}, 1);
    // No mode is set on this map, unlike the byte map above. Of four colours, -1 takes index 3, -4
    // takes index 0 and 7 wraps to index 3.
    maps().computeColors_Generic(colors, groups);
    EXPECT_EQ(colors[0], KRColor4ub(255, 255, 255, 255));
    EXPECT_EQ(colors[1], KRColor4ub(255, 0, 0, 255));
    EXPECT_EQ(colors[3], KRColor4ub(255, 255, 255, 255));
}

TEST_F(KRMeshMapsColorsTest, PolygroupsOnAShapeObjectBlendTowardsWhite) {
    writeFourColours();
    KRScene scene;
    // The map goes on the mesh held by the scene object, not on the fixture's mesh, because the
    // object's display value takes part in the colours.
    KRMeshMaps& held = scene.addMesh(*mesh)->getBaseMesh(-1)->getMeshMapsForModif();
    KRArray<int> values = {0, 1, 2, 0, 1, 2};
    KRMeshMap<int>* groups = held.easySwapMap_internal<int>(KRMeshMaps::s_polygroupMapId, values, 1, nullptr);
    auto* object = dynamic_cast<KR3DShapeSOBase*>(scene.getObject(0));
    object->displayOptions.displayValue = 0.5f;
    KRArray<KRColor4ub> colors;
    held.computeColors_Generic(colors, groups);
    // Halfway between white and red, green and blue are 255 * 0.5 = 127.5, cut down to 127.
    EXPECT_EQ(colors[0], KRColor4ub(255, 127, 127, 255));
    object->displayOptions.displayValue = 1.0f;
    held.computeColors_Generic(colors, groups);
    EXPECT_EQ(colors[0], KRColor4ub(255, 0, 0, 255));
}

TEST_F(KRMeshMapsColorsTest, PaletteFileIsReadWithinItsBytes) {
    writePalette(2, std::string("\xFF\0\0\0\xFF\0", 6));
    KRArray<KRColor3ub> palette = getPolygroupColorMapping();
    ASSERT_EQ(palette.size(), 2);
    EXPECT_EQ(palette[1].g, 255);

    resetPolygroupColorMapping();
    // The count announces far more colours than the seven bytes hold. Two whole triples fit (7 / 3
    // = 2), the odd byte is dropped, and the second colour starts with the value 4.
    writePalette(0xFFFFFFF0u, std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    palette = getPolygroupColorMapping();
    ASSERT_EQ(palette.size(), 2);
    EXPECT_EQ(palette[1].r, 4);

    resetPolygroupColorMapping();
    writePalette(0, "");
    EXPECT_TRUE(getPolygroupColorMapping().empty());
}

TEST_F(KRMeshMapsColorsTest, BooleanColoursDefaultExplicitAndAfterPerItemColours) {
    KRBoolArray flags;
    flags.assign(6, false);
    flags.setBit(1);
    KRMeshBoolMap* map = maps().easySwapBoolMap_internal(KRStringC("sel"), flags, 1, nullptr);
    KRArray<KRColor4ub> colors;
    EXPECT_FALSE(maps().computeColors_Generic(colors, map));
    EXPECT_EQ(colors[0], KRColor4ub(200, 200, 200, 255));
    EXPECT_EQ(colors[1], KRColor4ub(0, 128, 255, 255));

    map->getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors = {KRColor4ub(10, 10, 10, 255),
                                                                     KRColor4ub(250, 0, 0, 255)};
    maps().computeColors_Generic(colors, map);
    EXPECT_EQ(colors[1], KRColor4ub(250, 0, 0, 255));

    maps().easySetColor_LastBoolMap(KRColor4ub(1, 1, 1, 255), KRColor4ub(2, 2, 2, 255));
    EXPECT_EQ(map->colorMode, 6);
    // The list now holds one colour for each of the six faces instead of a clear and set pair, and
    // the set flag is drawn in the default blue again.
    EXPECT_EQ(map->getExtraData<KRMeshMapExtraData_EnhColors>()->itemColors.size(), 6);
    maps().computeColors_Generic(colors, map);
    EXPECT_EQ(colors[1], KRColor4ub(0, 128, 255, 255));
}

TEST_F(KRMeshMapsColorsTest, MeshUpdateSkipsHiddenKindsAndFallsBackToPolygroups) {
    writeFourColours();
    KRMeshMap<int>* groups = install<int>("polygroups", {0, 1, 2, 3, 0, 1}, 1);
    KRMeshMap<float>* hidden = install<float>("h", KRArray<float>(8, 1.0f), 2);
    hidden->typeCode = krFourCharCode("dmfv");
    maps().setCurrentMap(hidden);
    maps().setDisplayModeFlags(KRMeshMaps::kShowPolygroupsFlag);
    // The current map's type code keeps it from being coloured, so the polygroup flag makes the
    // polygroups map the source, with one colour for each face.
    maps().setColorsNeedUpdate(true);
    maps().updateMeshColors();
    EXPECT_EQ(maps().getColoredMap(), groups);
    EXPECT_TRUE(mesh->areColorsPerFace());
    EXPECT_EQ(mesh->getColors().size(), 6);

    KRMeshMap<unsigned char>* corners = install<unsigned char>("c", KRArray<unsigned char>(24, 1), 3);
    maps().setCurrentMap(corners);
    maps().updateMeshColors();
    EXPECT_EQ(maps().getColoredMap(), corners);
    ASSERT_EQ(mesh->getColorIndices().size(), 24);
    EXPECT_EQ(mesh->getColorIndices()[23], 23);
    maps().updateMeshColors();
    EXPECT_EQ(maps().getColoredMap(), nullptr);
}

TEST_F(KRMeshMapsColorsTest, PartialUpdateRewritesListedEntriesOnly) {
    KRMeshMap<float>* values = install<float>("v", {0, 0, 0, 0, 0, 0, 0, 0}, 2);
    values->minValueForColors = 0;
    values->maxValueForColors = 1;
    maps().setCurrentMap(values);
    maps().updateMeshColors();
    // The value is written straight into the map, so the index passed below is what tells the
    // update where to look. The fixed range 0 to 1 puts 1.0 at the end of the ramp and leaves
    // entry 3 at its start.
    values->values[2] = 1.0f;
    maps().partialUpdateMeshColors({2});
    EXPECT_EQ(mesh->getColors()[2], KRColor4ub(255, 0, 0, 255));
    EXPECT_EQ(mesh->getColors()[3], ramp(0.0f, 2));
}

}  // namespace

namespace {

TEST(KRMeshMapsMaterialsTest, BothSettersShareReferencesAndCopiesAndSwapsFollow) {
    KRCountedPtr<KRBasicMaterial> a(new KRBasicMaterial());
    KRCountedPtr<KRBasicMaterial> b(new KRBasicMaterial());
    KRMeshMaps maps;
    maps.setMeshMaterials(KRArray<KRMaterial*>{a.get(), nullptr, b.get()});
    ASSERT_EQ(maps.getMeshMaterials().size(), 3);
    EXPECT_EQ(maps.getMeshMaterials()[1], nullptr);
    EXPECT_EQ(a->getRefCount(), 2);
    maps.setMeshMaterials(KRArray<KRMaterial*>{b.get()});
    EXPECT_EQ(a->getRefCount(), 1);
    {
        KRMeshMaps copy(maps);
        EXPECT_EQ(copy.getMeshMaterials()[0], b.get());
        KRMeshMaps other;
        other.setMeshMaterials(KRArray<KRCountedPtr<KRMaterial>>{a.get()});
        other.swap(maps);
        EXPECT_EQ(maps.getMeshMaterials()[0], a.get());
        EXPECT_EQ(other.getMeshMaterials()[0], b.get());
        other.copy(maps);
        EXPECT_EQ(other.getMeshMaterials()[0], a.get());
    }
    // Inside the block b was held by the copy, and by maps until the swap handed that reference to
    // other. Copying maps into other released it, and the end of the copy released the next, which
    // leaves the local pointer's own.
    EXPECT_EQ(b->getRefCount(), 1);
}

}  // namespace
