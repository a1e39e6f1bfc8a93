/*
 * Checks KRZemMeshIO, which writes and reads ZMH0 binary mesh files. Meshes from the fixtures are
 * written and read back, and one plain file is compared byte for byte. Layouts the writer need not
 * produce, and damaged files, are put together with KRZmhBytes and go through readBytes(), which
 * saves them to the temporary folder and imports them from there. A refused import has to give a
 * message, kept in lastError, and leave the target mesh alone. Further tests cover failed writes
 * and the static helpers for edges, vertex couples and face reversal.
 */
#include "KRBinaryFileTestSupport.h"
#include "KRMeshEquality.h"
#include "KRMeshFileFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRTestFileSizeLimit.h"
#include "LoftanTestEnv.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Starts from allMeshData() and sets the two options the round trips depend on. The order of face
// starts and corners is a parameter because the reader has to take the two blocks either way
// round.
KRZemMeshExportOptions everything(bool faceStartsFirst) {
    KRZemMeshExportOptions options = KRZemMeshExportOptions::allMeshData();
    options.writeFaceStartsFirst = faceStartsFirst;
    options.writeCurveNormals = true;
    return options;
}

// The parts of a mesh the native file stores.
KRMeshEquality::Parts nativeParts() {
    // A part set to false is left out of the comparison; parts not named here keep the default of
    // KRMeshEquality::Parts.
    KRMeshEquality::Parts parts;
    parts.allUVSets = false;
    parts.allCurveFields = false;
    parts.selections = false;
    parts.symmetryInputs = false;
    return parts;
}

// A native file built block by block.
class KRZmhBytes {
public:
    // Nine 4-byte words, 36 bytes in all: the magic, a zero, the block count at byte 8, then
    // vertices, faces, corners and three zeros. The magic is ZMH0 stored as a little-endian word,
    // hence its reversed letters.
    KRZmhBytes& header(int numBlocks, int numVertices, int numFaces, int numCorners) {
        m_bytes.raw("0HMZ").i32(0).i32(numBlocks).i32(numVertices).i32(numFaces).i32(numCorners).i32(0).i32(0).i32(0);
        return *this;
    }
    // Writes a 16-byte block header and then the body. The sizes go out as given and are not
    // compared with the body, which lets a test announce 48 bytes and supply 4.
    KRZmhBytes& block(int id, int dataBytes, int count, int flags, const KRTestBytes& body = KRTestBytes()) {
        m_bytes.i32(id).i32(dataBytes).i32(count).i32(flags).raw(body.bytes());
        return *this;
    }
    // One element per value, 4 bytes each, so {0, 1, 2, 3} gives 16 data bytes and a count of 4.
    // An empty list gives a bare header with both at 0.
    KRZmhBytes& ints(int id, const std::vector<int>& values, int flags = 0) {
        KRTestBytes body;
        for (int v : values) {
            body.i32(v);
        }
        return block(id, static_cast<int>(4 * values.size()), static_cast<int>(values.size()), flags, body);
    }
    // The count is in elements, not floats: 12 values at 3 per element make 48 data bytes and a
    // count of 4. The number of values should be a multiple of perElement, as the division drops a
    // remainder.
    KRZmhBytes& floats(int id, int perElement, const std::vector<float>& values) {
        KRTestBytes body;
        for (float v : values) {
            body.f32(v);
        }
        const int count = static_cast<int>(values.size()) / perElement;
        return block(id, static_cast<int>(4 * values.size()), count, 0, body);
    }
    // The reference lasts as long as the builder. Tables that call this on a temporary copy the
    // string within the same expression.
    const std::string& bytes() const { return m_bytes.bytes(); }

private:
    KRTestBytes m_bytes;
};

const std::vector<float> kQuadPositions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// A quad given by face starts, then the blocks of extra.
KRZmhBytes quadFile(int extraBlocks, const std::function<void(KRZmhBytes&)>& extra) {
    // extraBlocks must equal the number of blocks extra adds, because the header is written before
    // extra runs. The damaged-file table breaks this on purpose: it announces 4 blocks and adds
    // none to the first 3.
    KRZmhBytes file;
    file.header(3 + extraBlocks, 4, 1, 4)
        .floats(KRZemMeshIO::kPositionsBlock, 3, kQuadPositions)
        .ints(KRZemMeshIO::kCornersBlock, {0, 1, 2, 3})
        .ints(KRZemMeshIO::kFaceStartsBlock, {0, 4});
    extra(file);
    return file;
}

class KRZemMeshIOTest : public LoftanTempEnvTest {
protected:
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }

    bool write(const KRMesh& mesh, KRZemMeshExportOptions options, const char* name = "mesh.zmh") {
        KRZemMeshIO io;
        return io.exportMesh(path(name), mesh, options);
    }
    // The importer lives only for this call, so its message is copied out before it goes. The copy
    // is made after a success as well, which keeps an older failure from lingering.
    bool read(KRMesh& mesh, const char* name = "mesh.zmh") {
        KRZemMeshIO io;
        KRZemMeshImportOptions options;
        const bool ok = io.importMesh(path(name), mesh, options);
        lastError = io.getErrorMessage();
        return ok;
    }
    // Overwrites the same in.zmh each time, so a table of cases can run in one temporary folder.
    bool readBytes(KRMesh& mesh, const std::string& bytes) {
        writeTempFile("in.zmh", bytes);
        return read(mesh, "in.zmh");
    }

    // Message of the latest read(); write() does not set it.
    KRStringC lastError;
};

TEST_F(KRZemMeshIOTest, TriangleQuadAndNGonMeshesComeBackWithEveryStoredPart) {
    for (_KRMeshType type : {kKRTriMeshType, kKRQuadMeshType, kKRNGonMeshType}) {
        // Both orders are tried for each mesh type, six round trips in all, because the corners
        // can be met before the face starts are known or after.
        for (bool startsFirst : {false, true}) {
            std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(type);
            ASSERT_TRUE(write(*mesh, everything(startsFirst)));
            KRMesh back;
            ASSERT_TRUE(read(back)) << lastError;
            KRMeshEquality::expectSameMesh(*mesh, back, nativeParts(),
                                           "type " + std::to_string(type) + (startsFirst ? ", starts first" : ""));
        }
    }
}

TEST_F(KRZemMeshIOTest, PlainTriangleMeshHasTheThreeBlocksWithEmptyFaceStartsLast) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeTriangulatedCube();
    ASSERT_TRUE(write(*mesh, KRZemMeshExportOptions()));
    KRZmhBytes expected;
    // A cube of 8 vertices and 12 triangles has 12 * 3 = 36 corners.
    expected.header(3, 8, 12, 36);
    std::vector<float> positions;
    for (const KRVec3f& p : mesh->getPositions()) {
        positions.insert(positions.end(), {p.x, p.y, p.z});
    }
    // The block ids are spelled out as numbers here, so changing a constant in KRZemMeshIO makes
    // the comparison fail instead of changing both sides together.
    expected.floats(100, 3, positions);
    expected.ints(105, std::vector<int>(mesh->getCornerIndices().begin(), mesh->getCornerIndices().end()));
    // The face-start block is present but empty: 36 corners for 12 faces already say that each
    // face has three.
    expected.ints(106, {});
    EXPECT_EQ(readFileBytes(tempPath("mesh.zmh")), expected.bytes());
    KRMesh back;
    ASSERT_TRUE(read(back)) << lastError;
    KRMeshEquality::expectSameMesh(*mesh, back, nativeParts(), "plain triangles");
}

TEST_F(KRZemMeshIOTest, HardEdgesModeDecidesTheHardEdgeBlock) {
    std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(kKRNGonMeshType);
    KRZemMeshExportOptions options;
    options.hardEdgesMode = 0;
    ASSERT_TRUE(write(*mesh, options, "with.zmh"));
    options.hardEdgesMode = -1;
    ASSERT_TRUE(write(*mesh, options, "without.zmh"));
    const std::string with = readFileBytes(tempPath("with.zmh"));
    const std::string without = readFileBytes(tempPath("without.zmh"));
    // Byte 8 is the lowest byte of the block count in the header. Positions, corners and face
    // starts make 3; the hard edges make 4.
    EXPECT_EQ(with[8], 4);
    EXPECT_EQ(without[8], 3);
    KRMesh back;
    ASSERT_TRUE(read(back, "with.zmh")) << lastError;
    EXPECT_EQ(back.getMeshType(), kKRNGonMeshType);
    EXPECT_EQ(back.getFaceStarts(), mesh->getFaceStarts());
    KRBoolArray scratch;
    const KRBoolArray* hard = back.getMeshMaps().getHardEdges_AsEdge(scratch);
    ASSERT_NE(hard, nullptr);
    // The file names a hard edge by its two vertices, so the edge numbers 0 and 2 had to be found
    // again in the mesh that was read.
    EXPECT_EQ(hard->getNumberOfBitSet(), 2);
    EXPECT_TRUE(hard->getBit(0) && hard->getBit(2));
}

TEST_F(KRZemMeshIOTest, EndBlockStopsTheBlocksBeforeTheHeaderCount) {
    // The header announces 3 + 2 = 5 blocks. Block 99 comes fourth and ends the reading, so the
    // polygon group 7 in the fifth must not reach the mesh.
    KRZmhBytes file = quadFile(2, [](KRZmhBytes& f) { f.block(99, 0, 0, 0).ints(200, {7}); });
    KRMesh back;
    ASSERT_TRUE(readBytes(back, file.bytes())) << lastError;
    EXPECT_EQ(back.getNumFaces(), 1);
    EXPECT_EQ(back.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId), nullptr);
}

TEST_F(KRZemMeshIOTest, OtherWritersLayoutsAreRead) {
    struct Case {
        const char* name;
        KRZmhBytes file;
        // An ASSERT that fails in here leaves only this lambda, and the loop goes on with the next
        // layout. The ASSERT on the import itself ends the whole test.
        std::function<void(const KRMesh&)> expect;
    };
    const Case cases[] = {
        {"three-float UVs, one per vertex",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      // The 9s are third components, which must be dropped. There is no index
                      // block, so the UVs take over the corner indices of the mesh.
                      f.floats(151, 3, {0, 0, 9, 1, 0, 9, 1, 1, 9, 0, 1, 9});
                  }),
         [](const KRMesh& m) {
             const KRMeshUVs* uvs = m.getCurrentUVs();
             ASSERT_NE(uvs, nullptr);
             EXPECT_EQ(uvs->getCornerIndices(), m.getCornerIndices());
             ASSERT_EQ(uvs->getNumUVCoords(), 4);
             EXPECT_EQ(uvs->getUVCoords()[2], KRVec2f(1, 1));
         }},
        {"per-corner UVs welded",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      f.floats(151, 2, {0, 0, 1, 0, 1, 1, 0, 1});
                  }),
         [](const KRMesh& m) { EXPECT_EQ(m.getCurrentUVs()->getNumUVCoords(), 4); }},
        {"16-bit polygon groups", quadFile(1, [](KRZmhBytes& f) { f.block(200, 2, 1, 0, KRTestBytes().u16(0xFFFE)); }),
         [](const KRMesh& m) {
             // 2 data bytes for 1 element mean 16-bit groups. 0xFFFE has to come out as 65534;
             // widened as a signed value it would be -2.
             const KRArray<int>* groups = m.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
             ASSERT_NE(groups, nullptr);
             EXPECT_EQ(*groups, KRArray<int>{0xFFFE}) << "widened without sign";
         }},
        {"three-byte and float colours",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      f.floats(156, 3, {1, 0.5f, 0, 0, 0, 0, 1, 1, 1, 0.25f, 0.25f, 0.25f});
                  }),
         [](const KRMesh& m) {
             const KRArray<KRColor3ub>* colors = m.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
             ASSERT_NE(colors, nullptr);
             // The float colours are scaled to bytes and cut, not rounded: 0.5 * 255 = 127.5 gives
             // 127.
             EXPECT_EQ((*colors)[0], KRColor3ub(255, 127, 0));
         }},
        {"reversed corners after the face starts",
         [] {
             // The face starts come first here, so the faces are already known when the flagged
             // corners arrive. The single face 0 to 4 is turned round as a whole.
             KRZmhBytes f;
             f.header(3, 4, 1, 4)
                 .floats(100, 3, kQuadPositions)
                 .ints(106, {0, 4})
                 .ints(105, {0, 1, 2, 3}, KRZemMeshIO::kReversedCornersFlag);
             return f;
         }(),
         [](const KRMesh& m) {
             EXPECT_EQ(m.getCornerIndices(), (KRArray<int>{3, 2, 1, 0}));
         }},
        {"reversed flag without face starts",
         [] {
             KRZmhBytes f;
             // Without face starts the flag has no effect and the corners stay as stored. The
             // layout follows from the counts: 4 corners for 1 face make a quad.
             f.header(2, 4, 1, 4).floats(100, 3, kQuadPositions).ints(105, {0, 1, 2, 3}, 1);
             return f;
         }(),
         [](const KRMesh& m) {
             EXPECT_EQ(m.getMeshType(), kKRQuadMeshType);
             EXPECT_EQ(m.getCornerIndices(), (KRArray<int>{0, 1, 2, 3}));
         }},
        {"material names consumed exactly",
         quadFile(2,
                  [](KRZmhBytes& f) {
                      // The 20 data bytes cover just the five integers of the body; the strings
                      // come on top. The reader therefore has to walk the three records to find
                      // their end. If it stopped early or late, the material ids in the next block
                      // would be lost.
                      f.block(211, 20, 3, 0,
                              KRTestBytes()
                                  .i32(0)
                                  .i32(2)
                                  .i32(0)
                                  .str("m0")
                                  .str("Zero")
                                  .i32(1)
                                  .str("")
                                  .str("")
                                  .i32(2)
                                  .str("")
                                  .str("two"))
                          .ints(210, {1});
                  }),
         [](const KRMesh& m) {
             EXPECT_TRUE(m.getMeshMaps().getMeshMaterials().empty());
             ASSERT_NE(m.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId), nullptr);
         }},
        {"unknown block skipped, hard-edge block with flags skipped",
         quadFile(
             2,
             [](KRZmhBytes& f) {
                 // The unknown block is passed over by its 5 data bytes, which also leaves the
                 // next block off a 4-byte boundary. That block would give a hard edge 0-1 if its
                 // flags were 0.
                 f.block(777, 5, 1, 0, KRTestBytes().raw("12345")).block(225, 8, 1, 3, KRTestBytes().i32(0).i32(1));
             }),
         [](const KRMesh& m) { EXPECT_FALSE(m.getMeshMaps().hasSomeHardEdges()); }},
        {"face, vertex and edge selections",
         quadFile(4,
                  [](KRZmhBytes& f) {
                      // The size and count in these block headers are 0; the length is the 64-bit
                      // number after the name. For edges it counts vertices, so 4 means the two
                      // couples 0-1 and 0-2. The last selection holds only 0-2, the diagonal of
                      // the quad, and so ends up with no edge.
                      f.block(400, 0, 0, 0, KRTestBytes().str("faces").u64(1).i32(0))
                          .block(402, 0, 0, 0, KRTestBytes().str("verts").u64(2).i32(3).i32(1))
                          .block(401, 0, 0, 0, KRTestBytes().str("edges").u64(4).i32(0).i32(1).i32(0).i32(2))
                          .block(401, 0, 0, 0, KRTestBytes().str("none").u64(2).i32(0).i32(2));
                  }),
         [](const KRMesh& m) {
             const KRMeshSelections& s = m.getMeshSelections();
             ASSERT_EQ(s.getNumSelections(), 3) << "the edge selection naming no edge is dropped";
             EXPECT_EQ(s.getSelection(0)->getId(), KRStringC("faces"));
             EXPECT_EQ(s.getSelection(0)->getSelectedItemsIndices(kKRTopoItemFace, false), KRArray<int>{0});
             // The order in the file is kept: 3 before 1, not sorted.
             EXPECT_EQ(s.getSelection(1)->getSelectedItemsIndices(kKRTopoItemVertex, false), (KRArray<int>{3, 1}));
             EXPECT_EQ(s.getSelection(2)->getSelectedItemsIndices(kKRTopoItemEdge, false).size(), 1)
                 << "the couple 0-2 joins no edge";
         }},
        {"curve with normals",
         quadFile(2,
                  [](KRZmhBytes& f) {
                      // The count of block 301 is the number of points. Its body begins with a
                      // contents word, 3 for points with normals and 1 for points alone, then
                      // type, strength and radius, then all points, then the normals.
                      f.block(300, 0, 1, 0)
                          .block(
                              301, 0, 1, 0,
                              KRTestBytes().i32(3).i32(4).f32(0.5f).f32(2).f32(1).f32(2).f32(3).f32(0).f32(0).f32(1));
                  }),
         [](const KRMesh& m) {
             ASSERT_EQ(m.getMeshCurves().getNumCurves(), 1);
             const KRCurvOnMesh& c = *m.getMeshCurves().getCurve(0);
             EXPECT_EQ(c.type, 4);
             EXPECT_EQ(c.strength, 0.5f);
             EXPECT_EQ(c.influenceRadius, 2.0f);
             EXPECT_EQ(c.points, KRArray<KRVec3f>{KRVec3f(1, 2, 3)});
             EXPECT_EQ(c.normals, KRArray<KRVec3f>{KRVec3f(0, 0, 1)});
         }},
    };
    for (const Case& c : cases) {
        KRMesh back;
        ASSERT_TRUE(readBytes(back, c.file.bytes())) << c.name << ": " << lastError;
        c.expect(back);
    }
}

TEST_F(KRZemMeshIOTest, CurveNormalsAreWrittenOnlyWhenThereIsOnePerPoint) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeQuad();
    KRCountedPtr<KRCurvOnMesh> partial(new KRCurvOnMesh());
    partial->points = {KRVec3f(0, 0, 0), KRVec3f(1, 1, 0)};
    // Two points but one normal: the normals cannot be matched to the points, so the writer has to
    // leave them out although the option asks for them.
    partial->normals = {KRVec3f(0, 0, 1)};
    mesh->getMeshCurvesForModif().addCurve(partial);
    KRZemMeshExportOptions options;
    options.writeCurves = true;
    options.writeCurveNormals = true;
    ASSERT_TRUE(write(*mesh, options));
    const std::string bytes = readFileBytes(tempPath("mesh.zmh"));
    // The curve block: its header, four values and two points, before the
    // empty face-start block.
    const size_t curveBlock = bytes.size() - 16 - 24 - 16 - 16;
    // Copies the four bytes instead of casting the pointer, so the offset needs no particular
    // alignment.
    const auto intAt = [&bytes](size_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(intAt(curveBlock), 301);
    EXPECT_EQ(intAt(curveBlock + 16), 1) << "contents word without normals";
    KRMesh back;
    ASSERT_TRUE(read(back)) << lastError;
    ASSERT_EQ(back.getMeshCurves().getNumCurves(), 1);
    EXPECT_TRUE(back.getMeshCurves().getCurve(0)->normals.empty());
}

// Finite positions so large that their normals overflow: the file goes
// without normals rather than with infinite ones its reader would refuse.
TEST_F(KRZemMeshIOTest, HugePositionsWhoseNormalsOverflowReadBack) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeCube();
    for (KRVec3f& p : mesh->getVerticesArrayForModif_internal()) {
        // The positions still fit a float, but a normal is built from products of two edge
        // lengths, here around 1e22 * 1e22 = 1e44, and a float ends near 3.4e38.
        p *= 1e22f;
    }
    // The positions were changed behind the back of the caches, so normals computed before the
    // scaling could still be there and would be finite.
    mesh->clearCaches(true);
    ASSERT_FALSE(mesh->getNormalsCache(true)->getNormals()[0].isFinite()) << "the case needs overflowing normals";
    ASSERT_TRUE(write(*mesh, KRZemMeshExportOptions::allMeshData()));
    KRMesh back;
    ASSERT_TRUE(read(back)) << lastError;
    // Exact equality is right here, since positions are stored as the same 4-byte floats they are
    // held in.
    EXPECT_EQ(back.getVerticesArray(), mesh->getVerticesArray());
    EXPECT_EQ(back.getCornerIndices(), mesh->getCornerIndices());
}

// Every damaged file is refused with a message and leaves the target mesh
// as it was.
TEST_F(KRZemMeshIOTest, DamagedFilesAreRefusedWithAMessage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::filesystem::create_directory(tempPath("folder.zmh"));
    struct Case {
        const char* name;
        std::string bytes;
        // A piece of the expected message. It ties each file to the check meant to refuse it, so a
        // case cannot pass because some other check failed first.
        const char* inMessage;
    };
    // Several sizes agree with each other and are wrong only against the file or the mesh.
    // 0x1FFFFFFF indices of 4 bytes do make 0x7FFFFFFC data bytes, and 0x10000000 curve points of
    // 12 bytes would need 3221225472 bytes, more than an int can hold. Four positions need 48
    // bytes, not 44. Face starts {0, 4, 3} end at the corner count of neither face layout's
    // making: the second face would have 3 - 4 = -1 corners.
    const std::vector<Case> cases = {
        {"empty file", "", "header"},
        {"wrong magic", KRTestBytes().raw("OBJ0").i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).bytes(),
         "ZMH0"},
        {"more blocks than the file holds", quadFile(1, [](KRZmhBytes&) {}).bytes(), "block 4 of 4"},
        {"positions cut short", KRZmhBytes().header(1, 4, 0, 0).block(100, 48, 4, 0, KRTestBytes().f32(0)).bytes(),
         "cut short"},
        {"data bytes differ from the element count",
         KRZmhBytes().header(1, 4, 0, 0).block(100, 44, 4, 0, KRTestBytes().raw(std::string(44, '\0'))).bytes(),
         "44 data bytes"},
        {"element count too large", KRZmhBytes().header(1, 4, 0, 0).block(105, 0x7FFFFFFC, 0x1FFFFFFF, 0).bytes(),
         "cut short"},
        {"negative element count", KRZmhBytes().header(1, 4, 0, 0).block(105, -4, -1, 0).bytes(), "negative"},
        {"skipped block longer than the file", quadFile(1, [](KRZmhBytes& f) { f.block(777, 1000, 1, 0); }).bytes(),
         "cut short"},
        {"curve count too large",
         quadFile(1, [](KRZmhBytes& f) { f.block(301, 0, 0x10000000, 0, KRTestBytes().i32(1).i32(1).f32(1).f32(1)); })
             .bytes(),
         "cut short"},
        {"material names count too large",
         quadFile(1, [](KRZmhBytes& f) { f.block(211, 0, 0x10000000, 0, KRTestBytes().i32(0).i32(0)); }).bytes(),
         "cut short"},
        {"vertex index out of range",
         KRZmhBytes()
             .header(3, 4, 1, 4)
             .floats(100, 3, kQuadPositions)
             .ints(105, {0, 1, 2, 4})
             .ints(106, {0, 4})
             .bytes(),
         "vertex index"},
        {"negative vertex index",
         KRZmhBytes().header(2, 4, 1, 4).floats(100, 3, kQuadPositions).ints(105, {0, 1, -2, 3}).bytes(),
         "vertex index"},
        {"face starts not ending at the corner count",
         KRZmhBytes()
             .header(3, 4, 1, 4)
             .floats(100, 3, kQuadPositions)
             .ints(105, {0, 1, 2, 3})
             .ints(106, {0, 3})
             .bytes(),
         "corner count"},
        {"decreasing face starts",
         KRZmhBytes()
             .header(3, 4, 2, 4)
             .floats(100, 3, kQuadPositions)
             .ints(105, {0, 1, 2, 3})
             .ints(106, {0, 4, 3})
             .bytes(),
         "fewer than 3"},
        {"face starts wrapping past INT_MAX",
         KRTestBytes()
             .hex("3048 4d5a 0000 0000 0300 0000 0300 0000 0300 0000 0300 0000 0000 0000 0000 0000 0000 0000 "
                  "6400 0000 2400 0000 0300 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 803f 0000 0000 "
                  "0000 0000 0000 0000 0000 803f 0000 0000 6900 0000 0c00 0000 0300 0000 0000 0000 0000 0000 "
                  "0100 0000 0200 0000 6a00 0000 1000 0000 0400 0000 0000 0000 0000 0000 ffff ff7f feff ffff "
                  "0300 0000")
             .bytes(),
         "fewer than 3"},
        {"corners fitting no face layout",
         KRZmhBytes().header(2, 4, 1, 5).floats(100, 3, kQuadPositions).ints(105, {0, 1, 2, 3, 0}).bytes(),
         "fit neither"},
        {"NaN position",
         KRZmhBytes()
             .header(3, 4, 1, 4)
             .floats(100, 3, {0, 0, 0, 1, 0, 0, 1, nan, 0, 0, 1, 0})
             .ints(105, {0, 1, 2, 3})
             .ints(106, {0, 4})
             .bytes(),
         "vertex 2"},
        {"UV index out of range",
         quadFile(2,
                  [](KRZmhBytes& f) {
                      // Four UVs allow the indices 0 to 3, so 4 is the first one past the end.
                      f.ints(150, {0, 1, 2, 4}).floats(151, 2, {0, 0, 1, 0, 1, 1, 0, 1});
                  })
             .bytes(),
         "UV index"},
        {"UV indices without UVs",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      // With no UV block there are zero coordinates, and even index 0 is out of
                      // range.
                      f.ints(150, {0, 1, 2, 3});
                  })
             .bytes(),
         "UV index"},
        {"UVs fitting nothing",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      // Three UVs match neither the 4 vertices nor the 4 corners, so there is no
                      // way to tell what they belong to.
                      f.floats(151, 2, {0, 0, 1, 0, 1, 1});
                  })
             .bytes(),
         "UVs without indices"},
        {"NaN UV",
         quadFile(2,
                  [nan](KRZmhBytes& f) {
                      // The NaN is the second component of UV 2, and the message counts
                      // coordinates by whole UVs, not by floats.
                      f.ints(150, {0, 1, 2, 3}).floats(151, 2, {0, 0, 1, 0, 1, nan, 0, 1});
                  })
             .bytes(),
         "coordinate 2"},
        {"normal index out of range",
         quadFile(2,
                  [](KRZmhBytes& f) {
                      // The one normal has index 0; the last corner asks for index 1.
                      f.ints(152, {0, 0, 0, 1}).floats(153, 3, {0, 0, 1});
                  })
             .bytes(),
         "normal index"},
        {"NaN normal",
         quadFile(2,
                  [nan](KRZmhBytes& f) {
                      f.ints(152, {0, 0, 0, 0}).floats(153, 3, {0, nan, 1});
                  })
             .bytes(),
         "normal 0"},
        {"polygon groups of another length",
         quadFile(1,
                  [](KRZmhBytes& f) {
                      // The quad file has one face, so it needs exactly one group.
                      f.ints(200, {1, 2});
                  })
             .bytes(),
         "polygon groups"},
        {"material ids of another length", quadFile(1, [](KRZmhBytes& f) { f.ints(210, {}); }).bytes(), "material ids"},
        {"vertex colours of another length",
         quadFile(1, [](KRZmhBytes& f) { f.block(156, 4, 1, 0, KRTestBytes().u32(0xFFFFFFFF)); }).bytes(),
         "vertex colours"},
        {"hard edge naming a vertex outside the mesh",
         quadFile(1, [](KRZmhBytes& f) { f.block(225, 8, 1, 0, KRTestBytes().i32(0).i32(9)); }).bytes(), "hard edges"},
        {"selected face outside the mesh",
         quadFile(1, [](KRZmhBytes& f) { f.block(400, 0, 0, 0, KRTestBytes().str("s").u64(1).i32(1)); }).bytes(),
         "selection"},
        {"edge selection with an unpaired vertex",
         quadFile(1, [](KRZmhBytes& f) { f.block(401, 0, 0, 0, KRTestBytes().str("s").u64(1).i32(1)); }).bytes(),
         "odd"},
        {"NaN curve point",
         quadFile(1,
                  [nan](KRZmhBytes& f) {
                      // Contents word 1 announces no normals, so the three floats at the end are
                      // the single point.
                      f.block(301, 0, 1, 0, KRTestBytes().i32(1).i32(1).f32(1).f32(1).f32(0).f32(nan).f32(0));
                  })
             .bytes(),
         "curve 0"},
    };
    for (const Case& c : cases) {
        // A fresh cube for each case, so damage done by one file cannot hide behind the next. The
        // quad files hold 1 face and 4 vertices; any of that reaching the target would change the
        // 6 and 8 below.
        std::unique_ptr<KRMesh> target = KRMeshTestFixtures::makeCube();
        EXPECT_FALSE(readBytes(*target, c.bytes)) << c.name;
        EXPECT_NE(lastError.find(c.inMessage), std::string::npos) << c.name << ": " << lastError;
        EXPECT_EQ(target->getNumFaces(), 6) << c.name << ": the target is untouched";
        EXPECT_EQ(target->getNumVertices(), 8) << c.name;
    }
    // A path that cannot be read as a file also needs a message, and a folder gets a different one
    // from a missing file.
    KRMesh target;
    EXPECT_FALSE(read(target, "folder.zmh"));
    EXPECT_NE(lastError.find("folder"), std::string::npos) << lastError;
    EXPECT_FALSE(read(target, "missing.zmh"));
    EXPECT_NE(lastError.find("cannot be opened"), std::string::npos) << lastError;
}

TEST_F(KRZemMeshIOTest, FileCutAtAnyValueBoundaryIsRefused) {
    // Without material names every value of the file is a 4-byte word, so
    // cutting at every multiple of 4 cuts at every record boundary.
    std::unique_ptr<KRMesh> mesh = KRMeshFileFixtures::makeDecoratedMesh(kKRNGonMeshType);
    for (bool startsFirst : {false, true}) {
        ASSERT_TRUE(write(*mesh, everything(startsFirst)));
        const std::string bytes = readFileBytes(tempPath("mesh.zmh"));
        // The premise of the loop: if a value of another size got into the file, the cuts would no
        // longer fall between values.
        ASSERT_EQ(bytes.size() % 4, 0u);
        // Starts with the empty file and stops short of the full length, which is a valid file.
        // Some cuts leave only complete blocks; those are caught because the header announces
        // more.
        for (size_t n = 0; n < bytes.size(); n += 4) {
            KRMesh back;
            EXPECT_FALSE(readBytes(back, bytes.substr(0, n))) << n;
            EXPECT_FALSE(lastError.empty()) << n;
            EXPECT_EQ(back.getNumVertices(), 0) << n;
        }
    }
}

TEST_F(KRZemMeshIOTest, FailedWriteKeepsTheFormerFileAndReportsIt) {
    std::unique_ptr<KRMesh> small = KRMeshTestFixtures::makeQuad();
    ASSERT_TRUE(write(*small, KRZemMeshExportOptions()));
    const std::string former = readFileBytes(tempPath("mesh.zmh"));
    std::unique_ptr<KRMesh> large = KRMeshFileFixtures::makeDecoratedMesh(kKRTriMeshType);

    KRZemMeshIO io;
    KRZemMeshExportOptions options = everything(false);
    bool written = true;
    {
        // Caps file size at 200 bytes so that the export fails partway. The limit ends with this
        // block, before the checks below and the later writes.
        KRTestFileSizeLimit limit(200);
        // Without an active limit the export could simply succeed, and the test would say nothing
        // about failed writes.
        ASSERT_TRUE(limit.isActive());
        written = io.exportMesh(path("mesh.zmh"), *large, options);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(io.getErrorMessage().find("did not go through"), std::string::npos) << io.getErrorMessage();
    EXPECT_EQ(readFileBytes(tempPath("mesh.zmh")), former);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir())) {
        // rfind with position 0 matches only at the start of the name, so a temporary file called
        // mesh.zmh plus some suffix would be counted too and make 2.
        files += entry.path().filename().string().rfind("mesh.zmh", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 1) << "no temporary file left";

    // The exporter does not make the missing folder; the write fails. It fails as well where the
    // target name is taken by a folder.
    EXPECT_FALSE(write(*small, KRZemMeshExportOptions(), "missing/mesh.zmh"));
    std::filesystem::create_directory(tempPath("folder.zmh"));
    EXPECT_FALSE(write(*small, KRZemMeshExportOptions(), "folder.zmh"));
}

TEST(KRZemMeshIOHelpersTest, EdgesAndVertexCouples) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeQuad();
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    KRBoolArray edges;
    edges.resize(topo.numEdges, false);
    edges.setBit(1);
    edges.setBit(3);
    // The 42 shows that edgesToVertexCouple appends: one old value and two couples make 5.
    KRArray<int> couples = {42};
    KRZemMeshIO::edgesToVertexCouple(couples, edges, *mesh);
    ASSERT_EQ(couples.size(), 5) << "appended";
    // topo.edges holds two vertices per edge, so edge e sits at 2 * e and 2 * e + 1. Edge 1 is at
    // 2 and 3.
    EXPECT_EQ(couples[1], topo.edges[2]);
    EXPECT_EQ(couples[2], topo.edges[3]);
    // The leading 42 has to go, or every couple would be read shifted by one vertex.
    couples.erase(couples.begin());
    // Unlike the call above, vertexCoupleToEdges replaces what the array held, so the 7 must be
    // gone.
    KRArray<int> back = {7};
    KRZemMeshIO::vertexCoupleToEdges(back, couples, *mesh);
    EXPECT_EQ(back, (KRArray<int>{1, 3}));
    // Of the four couples only 0-1 is an edge: 0-2 is the diagonal, and 9 and -1 name no vertex of
    // the quad.
    KRZemMeshIO::vertexCoupleToEdges(back, {0, 2, 0, 1, 9, 0, -1, 1}, *mesh);
    EXPECT_EQ(back.size(), 1) << "couples joining no edge or naming no vertex are dropped";

    KRArray<int> corners = {0, 1, 2, 3, 4, 5, 6};
    // Each pair of neighbouring starts is one face: corners 0 to 2 and 3 to 6. Every face is
    // reversed whole, first corner included, and none moves into its neighbour.
    KRZemMeshIO::reverseFaces({0, 3, 7}, corners);
    EXPECT_EQ(corners, (KRArray<int>{2, 1, 0, 6, 5, 4, 3}));
    // With 7 corners, the range 0 to 9 runs past the end and 9 to 2 runs backwards, so neither is
    // touched.
    KRZemMeshIO::reverseFaces({0, 9, 2}, corners);
    EXPECT_EQ(corners, (KRArray<int>{2, 1, 0, 6, 5, 4, 3})) << "ranges outside the corners are left alone";
}

}  // namespace
