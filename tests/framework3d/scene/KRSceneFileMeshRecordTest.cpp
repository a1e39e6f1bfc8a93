/*
 * Tests the binary record of a single mesh, without the scene file around it. The fixture's write
 * turns a mesh into bytes through a temporary file, and read feeds bytes back at a chosen mesh
 * version, leaving the unread byte count and the error text in bytesLeft and lastError. The first
 * test pins the layout field by field; later ones patch, cut or strip bytes at offsets derived
 * from that layout. A change to the record therefore means updating the expected bytes and the
 * offset sums together.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshEquality.h"
#include "KRMeshFileFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRFullMeshURI.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class KRSceneFileMeshRecordTest : public KRSceneTestEnv {
protected:
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }

    std::string write(const KRMesh& mesh, const KRArray<const KRMesh*>* meshes = nullptr) {
        KRNativeFormatIO_Fmk3D writer;
        EXPECT_TRUE(writer.getBinaryFile().open(path("record.bin"), "wb"));
        EXPECT_TRUE(KRNativeFormatIO_Fmk3D::writeMesh(writer, mesh, meshes));
        // Closing comes before reading the bytes back, so that what the writer still buffers has
        // reached the file.
        writer.getBinaryFile().close();
        return readFileBytes(tempPath("record.bin"));
    }
    // Reads one record at the mesh version given; bytesLeft tells what the
    // record did not consume.
    bool read(KRMesh& mesh, const std::string& bytes, int meshVersion = 9,
              const KRArray<const KRMesh*>* meshes = nullptr) {
        writeTempFile("in.bin", bytes);
        KRNativeFormatIO_Fmk3D reader;
        // A bare record carries no file header, so the version that a header would supply is set
        // by hand before the mesh is read.
        reader.setMeshFormatVersion(meshVersion);
        EXPECT_TRUE(reader.getBinaryFile().open(path("in.bin"), "rb"));
        const bool ok = KRNativeFormatIO_Fmk3D::readMesh(reader, mesh, meshes);
        bytesLeft = reader.getBinaryFile().bytesLeft();
        lastError = reader.getErrorMessage();
        return ok;
    }

    // Both fields are overwritten by each read call, so they describe the latest one only.
    long long bytesLeft = 0;
    KRStringC lastError;
};

TEST_F(KRSceneFileMeshRecordTest, RecordOfAPlainQuadMeshIsLaidOutFieldByField) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    KRTestBytes expected;
    expected.u64(quad->getFaceStarts().size());
    for (int start : quad->getFaceStarts()) {
        expected.i32(start);
    }
    // Four corner indices follow their count, then the mesh type, the bad-index flags and an
    // eight-byte zero: 8 + 16 + 4 + 1 + 8 = 37 bytes after the face starts, a sum the patching
    // tests below reuse.
    expected.u64(4).i32(0).i32(1).i32(2).i32(3).i32(1).u8(quad->getBadIndicesFlags()).u64(0);
    expected.u32(0xFFFF).u64(4);
    for (const KRVec3f& p : quad->getPositions()) {
        expected.f32(p.x).f32(p.y).f32(p.z);
    }
    expected.i32(quad->getNumUVSets());
    ASSERT_EQ(quad->getNumUVSets(), 1) << "a mesh always has UV set 0";
    expected.u64(0).u8(quad->getUVs(0, false)->getBadIndicesFlags()).u64(0);
    expected.i32(1).str("").i32(quad->getMeshMaps().getDisplayModeFlags()).i32(0).u32(0xFFFFFFFFu).u32(8);
    expected.str("").u32(0xFFFFFFFFu).u32(8);
    expected.u8(0).u8(1).i32(-1).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u8(1).u64(0).u64(0);
    expected.i32(0).i32(0);
    // The int16 -1 was written as two bytes.
    std::string bytes = expected.bytes();
    const size_t shared = 8 + 4 * quad->getFaceStarts().size() + 8 + 16 + 4 + 1 + 8;
    // The value went in as FF FF 00 00; dropping the two bytes at shared + 2 leaves the int16. The
    // sum in shared covers the fields before it: face starts, corners, mesh type, flags and the
    // eight-byte zero.
    bytes.erase(shared + 2, 2);
    EXPECT_EQ(write(*quad), bytes);

    KRMesh back;
    ASSERT_TRUE(read(back, bytes)) << lastError;
    EXPECT_EQ(bytesLeft, 0);
    EXPECT_EQ(back.getMeshType(), kKRQuadMeshType);
    EXPECT_EQ(back.getCornerIndices(), quad->getCornerIndices());
    EXPECT_EQ(back.getNumUVSets(), 1) << "no UV set beyond the one the mesh has";
}

TEST_F(KRSceneFileMeshRecordTest, EveryPartComesBackForEachMeshType) {
    for (_KRMeshType type : {kKRTriMeshType, kKRQuadMeshType, kKRNGonMeshType}) {
        std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(type);
        KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(false);
        symmetry.setSymmetryEnabled(true);
        symmetry.setInputSymSourceEdges({1});
        KRMesh back;
        ASSERT_TRUE(read(back, write(*mesh))) << lastError;
        EXPECT_EQ(bytesLeft, 0);
        KRMeshEquality::expectSameMesh(*mesh, back, KRMeshEquality::Parts(), "type " + std::to_string(type));
    }
}

TEST_F(KRSceneFileMeshRecordTest, SharedPositionsFollowTheListOfMeshesWritten) {
    std::unique_ptr<KRMesh> owner = KRMeshTestFixtures::makeQuad();
    KRMesh borrower;
    borrower.copy(*owner, false);
    borrower.setExternalVertices(*owner);
    ASSERT_TRUE(borrower.isExternalVertices());

    KRMesh alone;
    ASSERT_TRUE(read(alone, write(borrower))) << lastError;
    EXPECT_FALSE(alone.isExternalVertices()) << "without a list the positions are stored";
    EXPECT_EQ(alone.getNumVertices(), 4);

    KRMesh other;
    // The record names the owner by its position in this list, here 2. The reader must be given
    // the same list in the same order to find the positions again; the null entry has to be
    // stepped over.
    const KRArray<const KRMesh*> written = {&other, nullptr, owner.get()};
    const std::string bytes = write(borrower, &written);
    EXPECT_LT(bytes.size(), write(borrower).size()) << "no positions";
    KRMesh shared;
    ASSERT_TRUE(read(shared, bytes, 9, &written)) << lastError;
    // Compares addresses, not values: the loaded mesh must use the owner's own array rather than
    // an equal copy.
    EXPECT_EQ(&shared.getVerticesArray(), &owner->getVerticesArray());
    EXPECT_EQ(bytesLeft, 0);
    KRMesh unresolved;
    EXPECT_FALSE(read(unresolved, bytes)) << "faces without their positions fail the input check";

    // A position beyond the int16 field would wrap to another index: the
    // positions are stored instead.
    KRArray<const KRMesh*> many(40000, nullptr);
    // The owner lands at index 40000, above the int16 limit of 32767; a plain cast would give
    // 40000 - 65536 = -25536.
    many.push_back(owner.get());
    KRMesh far;
    ASSERT_TRUE(read(far, write(borrower, &many), 9, &many)) << lastError;
    EXPECT_FALSE(far.isExternalVertices());
    EXPECT_EQ(far.getPositions()[2], owner->getPositions()[2]);
}

TEST_F(KRSceneFileMeshRecordTest, OlderMeshVersionsEndEarlier) {
    // A record of mesh version 5: no bad-index bytes (topology and UV set),
    // nothing after the selections.
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    KRArray<int> groups = {4};
    quad->getMeshMapsForModif().swapPolygroups(groups, false);
    const std::string full = write(*quad);
    const size_t facesEnd = 8 + 4 * quad->getFaceStarts().size();
    // From the end of the face starts: 37 bytes up to the int16, 2 for it, 56 for the position
    // count and four positions of 12 bytes, 4 for the UV set count and 8 for the first field of UV
    // set 0. The flag byte comes next.
    const size_t uvFlag = facesEnd + 37 + 2 + 56 + 4 + 8;
    std::string version5 = full;
    // The later byte is erased first; erasing the topology flag at facesEnd + 28 before it would
    // shift uvFlag by one.
    version5.erase(uvFlag, 1);
    version5.erase(facesEnd + 28, 1);
    // Adds up to 55 bytes, the fields from the first u8 after the selections to the closing
    // normals flags, in the order the layout test writes them.
    const size_t tail = 1 + 1 + 4 + 12 + 12 + 1 + 8 + 8 + 4 + 4;
    version5.erase(version5.size() - tail);
    KRMesh back;
    // The target starts with a curve that the version 5 record says nothing about, which shows
    // whether old content survives a read.
    back.getMeshCurvesForModif().addCurve(new KRCurvOnMesh());
    ASSERT_TRUE(read(back, version5 + "trailing", 5)) << lastError;
    EXPECT_EQ(bytesLeft, 8) << "the record stops after the selections";
    EXPECT_EQ(back.getMeshType(), kKRQuadMeshType);
    ASSERT_NE(back.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), nullptr);
    EXPECT_EQ(back.getMeshCurves().getNumCurves(), 0) << "the reader builds a new mesh";
}

TEST_F(KRSceneFileMeshRecordTest, NormalsOtherThanGivenStoreOnlyTheirFlags) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    const std::string plain = write(*quad);
    for (int flags : {0, 3}) {
        std::string bytes = plain;
        const std::string encoded = KRTestBytes().i32(flags).bytes();
        // The normals flags are the last four bytes of a plain record, so replacing the tail
        // changes nothing else.
        bytes.replace(bytes.size() - 4, 4, encoded);
        KRMesh back;
        ASSERT_TRUE(read(back, bytes)) << flags;
        EXPECT_EQ(bytesLeft, 0) << flags;
        EXPECT_EQ(back.getNormalsCache(false)->getNormalsMode(), 0) << flags;
    }
}

TEST_F(KRSceneFileMeshRecordTest, CurveCountOfZeroEmptiesTheCurves) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    KRMesh back;
    back.getMeshCurvesForModif().addCurve(new KRCurvOnMesh());
    ASSERT_TRUE(read(back, write(*quad)));
    EXPECT_EQ(back.getMeshCurves().getNumCurves(), 0);
}

// Damaged records are refused and leave the target mesh as it was.
TEST_F(KRSceneFileMeshRecordTest, DamagedRecordsAreRefused) {
    std::unique_ptr<KRMesh> quad = KRMeshTestFixtures::makeQuad();
    const std::string plain = write(*quad);
    const size_t facesEnd = 8 + 4 * quad->getFaceStarts().size();
    // Offset of the map section in a plain quad's record, 116 bytes past the face starts. The 48
    // is four positions of three floats, and the closing 8 + 1 + 8 is the 17-byte UV set that the
    // cases below step back over.
    const size_t mapsAt = facesEnd + 8 + 16 + 4 + 1 + 8 + 2 + 8 + 48 + 4 + 8 + 1 + 8;
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        const char* inMessage;
    };
    const Case cases[] = {
        {"corner naming a vertex outside the mesh",
         [&] {
             std::string b = plain;
             // Overwrites the fourth corner. The quad has four vertices, so 0 to 3 are valid and 4
             // is the first index outside.
             b.replace(facesEnd + 8 + 12, 4, KRTestBytes().i32(4).bytes());
             return b;
         },
         "vertex index"},
        {"unknown mesh type",
         [&] {
             std::string b = plain;
             b.replace(facesEnd + 8 + 16, 4, KRTestBytes().i32(7).bytes());
             return b;
         },
         "mesh type"},
        {"corner count larger than the file",
         [&] {
             std::string b = plain;
             // Claims 2^30 corners, which at four bytes each would need 4 GiB; the count has to be
             // refused against the bytes left in the file.
             b.replace(facesEnd, 8, KRTestBytes().u64(1u << 30).bytes());
             return b;
         },
         "faces"},
        {"UV set count larger than the file",
         [&] {
             std::string b = plain;
             b.replace(mapsAt - 17 - 4, 4, KRTestBytes().i32(1 << 28).bytes());
             return b;
         },
         "UV sets"},
        {"map list holding another bloc",
         [&] {
             std::string b = plain;
             // Skips the section's first four 4-byte fields, the second being the length of an
             // empty string, and lands on the id of the end bloc that closes the empty map list.
             b.replace(mapsAt + 4 + 4 + 4 + 4, 4, KRTestBytes().u32(12).bytes());
             return b;
         },
         "bloc of id 12"},
        {"record cut short", [&] { return plain.substr(0, plain.size() - 3); }, "normals"},
        {"map bloc naming a class that is not a map",
         [&] {
             std::unique_ptr<KRMesh> withMap = KRMeshTestFixtures::makeQuad();
             KRArray<int> groups = {2};
             withMap->getMeshMapsForModif().swapPolygroups(groups, false);
             std::string b = write(*withMap);
             const size_t at = b.find("KRMeshMap<int>");
             EXPECT_NE(at, std::string::npos);
             // Both names are 14 characters long, so the length stored before the name stays right
             // and the class itself is what gets refused.
             b.replace(at, 14, "KRMeshUVsCache");
             return b;
         },
         "not a mesh map"},
    };
    for (const Case& c : cases) {
        // The target is a cube and the records hold a quad, so six faces after the refusal mean
        // that nothing of the record was taken over.
        std::unique_ptr<KRMesh> target = KRMeshTestFixtures::makeCube();
        EXPECT_FALSE(read(*target, c.bytes())) << c.name;
        EXPECT_NE(lastError.find(c.inMessage), std::string::npos) << c.name << ": " << lastError;
        EXPECT_EQ(target->getNumFaces(), 6) << c.name;
    }
}

TEST_F(KRSceneFileMeshRecordTest, FullMeshUndoItemStoresTheMeshRecordAlone) {
    KRFullMeshURI item;
    std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(kKRTriMeshType);
    item.mesh.copy(*mesh, false);
    item.objectUId = 12;
    {
        // The block ends the writer's life before the file is read, since nothing here closes it
        // explicitly.
        KRNativeFormatIO_Fmk3D writer;
        ASSERT_TRUE(writer.getBinaryFile().open(path("item.bin"), "wb"));
        ASSERT_TRUE(writer.writeSerializableObject(&item));
    }
    const std::string bytes = readFileBytes(tempPath("item.bin"));
    // The item is its class name followed directly by the mesh record. The expected record is
    // written from item.mesh, the copy the item holds, not from the mesh it was copied from.
    EXPECT_EQ(bytes, KRTestBytes().str("KRFullMeshURI").bytes() + write(item.mesh));

    KRNativeFormatIO_Fmk3D reader;
    ASSERT_TRUE(reader.getBinaryFile().open(path("item.bin"), "rb"));
    std::unique_ptr<KRSerializable> read(reader.readSerializableObject());
    const auto* back = dynamic_cast<const KRFullMeshURI*>(read.get());
    ASSERT_NE(back, nullptr);
    KRMeshEquality::expectSameMesh(item.mesh, back->mesh, KRMeshEquality::Parts(), "undo item");
    EXPECT_EQ(back->objectUId, -1) << "the object is not stored";
}

}  // namespace
