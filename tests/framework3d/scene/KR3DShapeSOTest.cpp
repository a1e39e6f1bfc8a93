/*
 * Exercises a scene object that owns one 3D shape, either a mesh or a polyline, together with its
 * display options and material. Shapes enter through a swap that empties the caller's shape, and
 * the tests then look at the object itself, at its copy, at its text description or at its item
 * counts. The record tests send an object through a temporary file and back, using a write and
 * read pair that hands over raw bytes, so a test can cut the record short or build one by hand.
 */
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/scene/KR3DShapeSO.h"

#include "KRBinaryFileTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRPolyline.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include <gtest/gtest.h>

namespace {

using KRMeshTestFixtures::makeCube;
using KRMeshTestFixtures::makeQuad;

class KR3DShapeSOTest : public KRSceneTestEnv {};

TEST_F(KR3DShapeSOTest, SwapMovesGeometryAndReplacesAShapeOfTheOtherKind) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    KRPolyline line;
    line.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)};
    EXPECT_TRUE(object->swap3DShape(&line, -1));
    // The swap hands the points over instead of copying them, so the caller's polyline ends up
    // with the object's former, empty content.
    EXPECT_TRUE(line.points.empty());
    ASSERT_NE(dynamic_cast<KRPolyline*>(object->get3DShape(-1)), nullptr);
    EXPECT_EQ(object->getBaseMesh(-1), nullptr);

    std::unique_ptr<KRMesh> cube = makeCube();
    // The object holds a polyline at this point, so a plain exchange of contents is impossible and
    // the shape has to be replaced by a mesh. Index 5 reaches the same single shape that -1 reads
    // back below.
    EXPECT_TRUE(object->swap3DShape(cube.get(), 5));
    EXPECT_EQ(cube->getNumVertices(), 0);
    ASSERT_NE(object->getBaseMesh(-1), nullptr);
    EXPECT_EQ(object->getBaseMesh(-1)->getNumFaces(), 6);
    // The mesh points back to its owner, a link that has to be set again whenever a mesh changes
    // hands; the copy test checks the same for a cloned mesh.
    EXPECT_EQ(object->getBaseMesh(-1)->getSceneObject(), object.get());

    // A null shape is refused by the swap itself although canSwap3DShape answers true for it, so
    // that answer does not promise a successful swap.
    EXPECT_FALSE(object->swap3DShape(nullptr, -1));
    EXPECT_TRUE(object->canSwap3DShape(nullptr, -1));
}

TEST_F(KR3DShapeSOTest, CopyHoldsItsOwnShapeAndFreshOptions) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    std::unique_ptr<KRMesh> quad = makeQuad();
    object->swap3DShape(quad.get(), -1);
    object->material = new KRBasicMaterial();
    object->displayOptions.drawEdges = 2;
    KRCountedPtr<KR3DShapeSO> copy(dynamic_cast<KR3DShapeSO*>(object->copyClone()));
    ASSERT_NE(copy->getBaseMesh(-1), nullptr);
    EXPECT_NE(copy->getBaseMesh(-1), object->getBaseMesh(-1));
    EXPECT_EQ(copy->getBaseMesh(-1)->getNumFaces(), 1);
    EXPECT_EQ(copy->getBaseMesh(-1)->getSceneObject(), copy.get());
    // Material and display options are not carried over: the copy starts with no material and with
    // drawEdges back at 0, while the source has 2.
    EXPECT_EQ(copy->material, nullptr);
    EXPECT_EQ(copy->displayOptions.drawEdges, 0);
}

// A value of 1 means on, 2 means off and 0 defers to the fallback. An object's own 1 or 2 wins
// over the fallback, as in {2, 1}, which gives false. If the fallback is missing or is itself 0,
// the answer is true.
TEST_F(KR3DShapeSOTest, TriStatesResolveWithOneLevelOfFallback) {
    struct Case {
        unsigned char own;
        int fallback;  // -1: none
        bool expected;
    };
    for (const Case& c : {Case{0, -1, true}, Case{0, 0, true}, Case{0, 2, false}, Case{2, 1, false}, Case{1, 2, true},
                          Case{0, 1, true}}) {
        KRSODisplayOptions own;
        own.drawEdges = c.own;
        KRSODisplayOptions fallback;
        fallback.drawEdges = static_cast<unsigned char>(c.fallback < 0 ? 0 : c.fallback);
        EXPECT_EQ(own.mustDrawEdges(c.fallback < 0 ? nullptr : &fallback), c.expected) << int(c.own) << c.fallback;
    }
}

TEST_F(KR3DShapeSOTest, DescriptionCountsTypeSymmetryAndSelection) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    object->setUserName(KRStringW("obj"));
    KRStringW text;
    object->getDescriptionString(text);
    EXPECT_EQ(text, KRStringW("obj\n"));

    std::unique_ptr<KRMesh> cube = makeCube();
    object->swap3DShape(cube.get(), -1);
    object->getBaseMesh(-1)->getSymmetryCache(false)->setSymmetryEnabled(false);
    object->getMeshDescriptionString(text);
    EXPECT_EQ(text, KRStringW("[QUAD]\n F:6   V:8\n"));
    // Describing the mesh reads the symmetry cache but must not trigger its computation, so the
    // cache is still invalid afterwards.
    EXPECT_FALSE(object->getBaseMesh(-1)->getSymmetryCache(false)->isValid());
}

TEST_F(KR3DShapeSOTest, BasicMaterialStartsFromDefaultChannelZeroAndIsRegistered) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    KRBasicMaterial* material = object->getOrCreateBasicMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->diffuseColor, KRColor4ub(152, 150, 155, 255));
    // One entry shows that creating the material also registered it; the second request below must
    // return the same material instead of making another.
    EXPECT_EQ(KRMaterialMgr::getMgr()->getMaterials().size(), 1);
    EXPECT_EQ(object->getOrCreateBasicMaterial(), material);
}

// ---- Record ----

class KR3DShapeSORecordTest : public KR3DShapeSOTest {
protected:
    std::string write(const KR3DShapeSO& object) {
        KRNativeFormatIO_Fmk3D writer;
        EXPECT_TRUE(writer.getBinaryFile().open(KRStringW(tempPath("shape.bin").c_str()), "wb"));
        EXPECT_TRUE(object.onSerialize(writer));
        // The file has to be closed before it is read back, otherwise buffered bytes could be
        // absent from the returned string.
        writer.getBinaryFile().close();
        return readFileBytes(tempPath("shape.bin"));
    }
    // Returns the result of onDeserialize without checking it, because the truncation test expects
    // failure while the round trips expect success.
    bool read(KR3DShapeSO& object, const std::string& bytes) {
        writeTempFile("in.bin", bytes);
        KRNativeFormatIO_Fmk3D reader;
        EXPECT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("in.bin").c_str()), "rb"));
        return object.onDeserialize(reader);
    }
};

TEST_F(KR3DShapeSORecordTest, MeshMapsAndOptionsComeBack) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    std::unique_ptr<KRMesh> cube = makeCube();
    // One group number for each of the six cube faces.
    KRArray<int> groups = {0, 0, 1, 1, 2, 2};
    cube->getMeshMapsForModif().swapPolygroups(groups, true);
    object->swap3DShape(cube.get(), -1);
    object->displayOptions.drawEdges = 2;
    object->displayOptions.displaySwitchC = false;
    object->displayOptions.displayValue = 0.25f;
    const std::string bytes = write(*object);

    KRCountedPtr<KR3DShapeSO> back(new KR3DShapeSO());
    ASSERT_TRUE(read(*back, bytes));
    const KRMesh* mesh = back->getBaseMesh(-1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNumFaces(), 6);
    EXPECT_EQ(mesh->getMeshType(), kKRQuadMeshType);
    const KRArray<int>* readGroups = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(readGroups, nullptr);
    EXPECT_EQ(*readGroups, (KRArray<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(back->displayOptions.drawEdges, 2);
    EXPECT_FALSE(back->displayOptions.displaySwitchC);
    EXPECT_FLOAT_EQ(back->displayOptions.displayValue, 0.25f);
}

TEST_F(KR3DShapeSORecordTest, TruncatedRecordFailsAtEveryLengthInsteadOfLooping) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    std::unique_ptr<KRMesh> quad = makeQuad();
    object->swap3DShape(quad.get(), -1);
    const std::string bytes = write(*object);
    // Runs through each proper prefix, from the empty file to one byte short of the full record. A
    // reader that missed the end of the file while looking for the closing marker would hang here
    // rather than fail.
    for (size_t n = 0; n < bytes.size(); ++n) {
        KRCountedPtr<KR3DShapeSO> back(new KR3DShapeSO());
        EXPECT_FALSE(read(*back, bytes.substr(0, n))) << n;
    }
}

TEST_F(KR3DShapeSORecordTest, UnknownBlocsAreSkippedAndOldVersionsKeepLaterFields) {
    KRTestBytes record;
    // Bloc 77 is an unknown id whose payload must be stepped over to reach the next bloc. In bloc
    // 21 the bytes 1 and 2 become drawEdges and drawFaces, and the final 0 and 1 become
    // displaySwitchA and displaySwitchB. The payload ends there, before displayMeshCurves and
    // displayValue.
    record.i32(1)
        .bloc(77, KRTestBytes().u32(123))
        .bloc(20, KRTestBytes().i32(-1))
        .bloc(21, KRTestBytes().u8(1).u8(2).u32(0x04030201).u8(0).u8(1))
        .u32(0xFFFFFFFF)
        .u32(8);
    KRCountedPtr<KR3DShapeSO> plain(new KR3DShapeSO());
    // These two fields are absent from the record, so they are preset to recognisable values that
    // reading must leave alone.
    plain->displayOptions.displayValue = 0.5f;
    plain->displayOptions.displayMeshCurves = 1;
    writeTempFile("v1.bin", record.bytes());
    KRNativeFormatIO_Fmk3D reader;
    ASSERT_TRUE(reader.getBinaryFile().open(KRStringW(tempPath("v1.bin").c_str()), "rb"));
    ASSERT_TRUE(plain->_onDeserialize(reader, false));
    EXPECT_EQ(plain->displayOptions.drawEdges, 1);
    EXPECT_EQ(plain->displayOptions.drawFaces, 2);
    EXPECT_FALSE(plain->displayOptions.displaySwitchA);
    EXPECT_TRUE(plain->displayOptions.displaySwitchB);
    EXPECT_EQ(plain->displayOptions.displayMeshCurves, 1);
    EXPECT_FLOAT_EQ(plain->displayOptions.displayValue, 0.5f);
}

TEST_F(KR3DShapeSORecordTest, PolylineIsStoredByClassNameOnly) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    KRPolyline line;
    line.points = {KRVec3f(1, 2, 3)};
    object->swap3DShape(&line, -1);
    KRCountedPtr<KR3DShapeSO> back(new KR3DShapeSO());
    // Reading succeeds even though no shape comes back: the polyline's points are not in the
    // record, and that is not treated as an error.
    ASSERT_TRUE(read(*back, write(*object)));
    EXPECT_EQ(back->get3DShape(-1), nullptr);
}

}  // namespace

TEST_F(KR3DShapeSOTest, ShapeServerCountsTheItemsOfAShapeObject) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    std::unique_ptr<KRMesh> cube = makeCube();
    ASSERT_TRUE(object->swap3DShape(cube.get(), -1));
    EXPECT_EQ(6, KR3DShapeServer::getNumItem(kKRTopoItemFace, object.get(), false));
    EXPECT_EQ(12, KR3DShapeServer::getNumItem(kKRTopoItemEdge, object.get(), false));
    // The cube has vertices 0 to 7, so 7 is the last valid index and 8 is the first one out of
    // range.
    EXPECT_TRUE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 7}, object.get(), false));
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 8}, object.get(), false));
    // A missing object gives -1, which callers can tell apart from the 0 of an object whose shape
    // has no topology, such as the polyline below.
    EXPECT_EQ(-1, KR3DShapeServer::getNumItem(kKRTopoItemFace, static_cast<const KRSceneObject*>(nullptr), false));

    KRCountedPtr<KR3DShapeSO> line(new KR3DShapeSO());
    KRPolyline polyline;
    ASSERT_TRUE(line->swap3DShape(&polyline, -1));
    EXPECT_EQ(0, KR3DShapeServer::getNumItem(kKRTopoItemVertex, line.get(), false)) << "a polyline is no topology";
    EXPECT_FALSE(KR3DShapeServer::checkTopoItemValidity(KRTopoItem{kKRTopoItemVertex, 0}, line.get(), false));
}
