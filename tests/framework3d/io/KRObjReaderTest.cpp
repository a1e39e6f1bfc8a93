/*
 * Feeds OBJ and MTL text to the importer and checks the mesh, the side data and the messages. The
 * fixture writes each text to a temporary file and imports it into members that a test can use
 * again for several imports. The tests go from single statements through complete files to
 * materials, groups and smoothing. Others hand in damaged, cut or unreadable files, where the
 * importer must refuse with a message and leave earlier results alone.
 */
#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRTexture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include <optional>
#include <string>

namespace {

// Imports text written as a file of the test's folder.
class KRObjReaderTest : public LoftanTempEnvTest {
protected:
    // The name may contain a folder, which must exist already. Mesh and side data stay from one
    // import to the next, and some tests rely on that.
    bool import(const std::string& text, const char* name = "m.obj") {
        return KRObjIO().importMesh(KRStringW(writeTempFile(name, text).c_str()), mesh, KRObjImportOptions(), datas);
    }
    KRArray<int> corners() const { return mesh.getCornerIndices(); }
    // Needs a mesh with current UVs, so it is called after imports whose file has texture
    // coordinates.
    KRArray<int> uvCorners() const { return mesh.getCurrentUVs()->getCornerIndices(); }
    // Gives null when the import made no such map, which several tests expect.
    const KRArray<int>* intMap(const KRStringC& id) const { return mesh.getMeshMaps().getMapArray<int>(id); }

    KRMesh mesh;
    KRObjImportDatas datas;
};

// Each line takes 8 bytes and ends with a line break, so records can be appended directly. The
// offsets 24 and 32 in the messages further down follow from this.
const char* const kThreeVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const char* const kSixVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\n";

}  // namespace

TEST_F(KRObjReaderTest, IndexForms) {
    struct Case {
        const char* face;
        KRArray<int> uvCorners;
        KRArray<int> normalIndices;
    };
    const std::string records = std::string(kThreeVertices) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";
    // Indices in the file count from 1, or backwards from the newest record: with three vertices,
    // -3 is the first one and becomes 0. Texture and normal indices follow the same rule with
    // their own counts.
    const Case cases[] = {
        {"f 1 2 3\n", {}, {}},
        {"f -3 -2 -1\n", {}, {}},
        {"f 1/1 2/2 3/3\n", {0, 1, 2}, {}},
        {"f 1/3 2/2 3\n", {-1, -1, -1}, {}},
        {"f 1//3 2//2 3//1\n", {}, {2, 1, 0}},
        {"f 1/1/1 2/2/2 3/3/3\n", {0, 1, 2}, {0, 1, 2}},
        {"f -3/-3/-3 -2/-2/-2 -1/-1/-1\n", {0, 1, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(import(records + c.face)) << c.face << datas.message;
        EXPECT_EQ(corners(), (KRArray<int>{0, 1, 2})) << c.face;
        // For the row with -1 only the corners are compared here; the -1 entries themselves are
        // covered by the next test.
        if (!c.uvCorners.empty() && c.uvCorners[0] >= 0) {
            EXPECT_EQ(uvCorners(), c.uvCorners) << c.face;
        }
        if (!c.normalIndices.empty()) {
            EXPECT_EQ(mesh.getNormalsCache(false)->getNormalIndices(), c.normalIndices) << c.face;
        }
    }
}

TEST_F(KRObjReaderTest, FacesWithoutUVsBesideFacesWithUVs) {
    ASSERT_TRUE(import(std::string(kSixVertices) +
                       "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 4 5 6\nf 1/1 2/2 3/3\n"));
    // The faces without UVs are not treated alike: the one that has normal indices gets -1 at its
    // corners, the plain one gets index 0.
    EXPECT_EQ(uvCorners(), (KRArray<int>{-1, -1, -1, 0, 0, 0, 0, 1, 2}));
    // A face without normal indices: the normals fit neither rule.
    EXPECT_EQ(mesh.getNormalsCache(false)->getNormalsMode(), 0);
}

TEST_F(KRObjReaderTest, RecordForms) {
    // A vertex statement counts only in lower case and at the very start of its line, so the three
    // variants that break this are passed over. Tabs and repeated blanks separate numbers as a
    // single blank does, and a fourth number is ignored.
    ASSERT_TRUE(
        import("v 1 2 3 4\nv 1e2 -.5 +3\nv\t7  8\t\t9\n V 5 5 5\n v 6 6 6\nV 5 5 5\nvt 0.5 0.25 0\nvt 0.75\n"
               "f 1/1 2/2 3/1\n"));
    ASSERT_EQ(mesh.getNumVertices(), 3);
    EXPECT_EQ(mesh.getPositions()[0], KRVec3f(1, 2, 3));
    EXPECT_EQ(mesh.getPositions()[1], KRVec3f(100, -0.5f, 3));
    EXPECT_EQ(mesh.getPositions()[2], KRVec3f(7, 8, 9));
    EXPECT_EQ(mesh.getCurrentUVs()->getUVCoords()[0], KRVec2f(0.5f, 0.25f));
    // The second coordinate is missing in the file and becomes 0; a third one, as in the line
    // before, is dropped.
    EXPECT_EQ(mesh.getCurrentUVs()->getUVCoords()[1], KRVec2f(0.75f, 0.0f));
}

TEST_F(KRObjReaderTest, WhatRealFilesHold) {
    // CRLF, a continued face, a comment after a record, an n-gon, "l" and
    // unknown statements, a trailing blank, no final line end.
    const std::string text =
        "# exported\r\nmtllib missing.mtl\r\no thing\r\nv 0 0 0 1 0 0\r\nv 1 0 0 0 1 0\r\nv 1 1 0 0 0 1\r\n"
        "v 0 1 0 0.5 0.5 0.5\r\nv -1 0.5 0 2 -1 nan\r\nvp 0.5\r\ncstype bezier\r\nl 1 2\r\ng a b\r\ns off\r\n"
        "usemtl none\r\nf 1 2 \\\r\n 3 4 # quad\r\nf 1 4 5\t\nf 5 4 3 2 1";
    ASSERT_TRUE(import(text)) << datas.message;
    // The continued line gives a quad, followed by a triangle and a pentagon: 4, then 4 + 3 = 7,
    // then 7 + 5 = 12.
    EXPECT_EQ(mesh.getFaceStarts(), (KRArray<int>{0, 4, 7, 12}));
    EXPECT_EQ(corners(), (KRArray<int>{0, 1, 2, 3, 0, 3, 4, 4, 3, 2, 1, 0}));
    const KRArray<KRColor3ub>* colors = mesh.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ((*colors)[0], KRColor3ub(255, 0, 0));
    // The channel 0.5 gives 127.5 and is rounded up here. Material colours cut the fraction off
    // instead, see the 127 in the material test.
    EXPECT_EQ((*colors)[3], KRColor3ub(128, 128, 128));
    // Out of range channels are clamped, never wrapped; NaN gives 0.
    EXPECT_EQ((*colors)[4], KRColor3ub(255, 0, 0));
    EXPECT_EQ(datas.objectNames, (KRArray<KRStringC>{"thing"}));
    // The rest of the line is one name; the blank does not make two groups of it.
    EXPECT_EQ(datas.groupNames, (KRArray<KRStringC>{"a b"}));
    // A missing material library costs no more than a note: the import succeeds and the message
    // names the file.
    EXPECT_NE(datas.message.find("missing.mtl"), KRStringC::npos);
}

TEST_F(KRObjReaderTest, CarriageReturnLineEnds) {
    ASSERT_TRUE(import("v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r"));
    EXPECT_EQ(mesh.getNumFaces(), 1);
}

TEST_F(KRObjReaderTest, LinesLongerThanTheReadBuffer) {
    // A comment longer than the 4 MiB buffer, and a face continued across
    // the first buffer border.
    std::string text = "#" + std::string(5 << 20, 'x') + "\n" + kThreeVertices;
    // The padding ends 6 bytes before a multiple of 4 MiB, and the line break, "f 1 " and the
    // backslash fill those 6. The border, here at 8388608 bytes, thus falls between the backslash
    // and the line break it continues over.
    text += std::string((4 << 20) - text.size() % (4 << 20) - 6, '#') + "\nf 1 \\\n2 3\n";
    ASSERT_TRUE(import(text)) << datas.message;
    EXPECT_EQ(corners(), (KRArray<int>{0, 1, 2}));
}

TEST_F(KRObjReaderTest, CountCommentsThatUnderstateTheRecords) {
    // The counts are hints for reserving memory at most; 300 vertices follow where 1 is announced.
    std::string text = "#Vertex Count 1\n#UV Vertex Count 3\n#Normal Count 0\n#Face Count 1\n";
    for (int i = 0; i < 300; ++i) {
        text += "v " + std::to_string(i) + " 0 0\nvt 0 0\n";
    }
    // The last triangle starts at vertex 298, hence 298 faces from 300 vertices.
    for (int i = 1; i + 2 <= 300; ++i) {
        text += "f " + std::to_string(i) + "/1 " + std::to_string(i + 1) + "/2 " + std::to_string(i + 2) + "/3\n";
    }
    ASSERT_TRUE(import(text)) << datas.message;
    EXPECT_EQ(mesh.getNumVertices(), 300);
    EXPECT_EQ(mesh.getNumFaces(), 298);
    EXPECT_EQ(mesh.getPositions()[299].x, 299.0f);

    // Counts far beyond what the file can hold reserve nothing absurd.
    ASSERT_TRUE(
        import("#Vertex Count 2000000000\n#UV Vertex Count 2000000000\n#Normal Count 2000000000\n"
               "#Face Count 600000000\n" +
               std::string(kThreeVertices) + "f 1 2 3\n"))
        << datas.message;
    EXPECT_EQ(mesh.getNumFaces(), 1);
}

TEST_F(KRObjReaderTest, RunsOfGroupsObjectsAndSmoothingGroups) {
    std::string faces;
    for (int i = 0; i < 10; ++i) {
        faces += "f 1 2 3\n";
    }
    // A face line has 8 characters, so the 40 taken for the second group are five faces.
    ASSERT_TRUE(import(std::string(kThreeVertices) + "s 1\ng head\n" + faces + "g body\n" + faces.substr(0, 40)));
    // The last entry is the face count and closes the last run: two names, three entries. With no
    // object statement that list holds the 0 alone.
    EXPECT_EQ(datas.groupRunStarts, (KRArray<int>{0, 10, 15}));
    EXPECT_EQ(datas.groupNames, (KRArray<KRStringC>{"head", "body"}));
    EXPECT_EQ(datas.smoothingRunStarts, (KRArray<int>{0, 15}));
    EXPECT_EQ(datas.objectRunStarts, (KRArray<int>{0}));
}

TEST_F(KRObjReaderTest, CommentsPolypaintAndExporters) {
    ASSERT_TRUE(import("# v 1 2 3\n#MRGB ff00ff00\n#ZBrush\n#3ds Max\nv 0 0 0\n"));
    // The vertex behind the "#" stays a comment, although other comments in this text are read for
    // their content.
    EXPECT_EQ(mesh.getNumVertices(), 1);
    EXPECT_EQ(datas.exporter, 1);
    const auto* mask =
        dynamic_cast<const KRMeshMap<unsigned short>*>(mesh.getMeshMaps().findMap(KRMeshMaps::s_maskMapId));
    ASSERT_NE(mask, nullptr);
    // The entry starts with the mask, ff or 255, stored as 255 * 256 = 65280. The remaining 00ff00
    // is the colour, green.
    EXPECT_EQ(mask->values[0], 65280);
    EXPECT_EQ(mask->colorMode, 4);
    EXPECT_EQ((*mesh.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId))[0], KRColor3ub(0, 255, 0));

    // A hundred entries for 101 vertices: since they do not cover the vertices one to one, neither
    // a mask nor a colour map is made.
    std::string hundred = "#MRGB ";
    for (int i = 0; i < 100; ++i) {
        hundred += "ff00ff00";
    }
    std::string positions;
    for (int i = 0; i < 101; ++i) {
        positions += "v 0 0 0\n";
    }
    ASSERT_TRUE(import(hundred + "\n" + positions));
    EXPECT_EQ(mesh.getMeshMaps().getNumMaps(), 0);
}

TEST_F(KRObjReaderTest, MaterialsAndTextures) {
    // In a folder of its own: a texture name is first tried as it stands.
    mkdir(tempPath("sub").c_str(), 0700);
    // The content is no picture, and still a texture is expected below: importing needs the file
    // to be there but does not depend on its pixels.
    writeTempFile("sub/red.png", "not an image");
    // A folder with the name of a picture; the specular texture that refers to it must stay unset.
    mkdir(tempPath("sub/folder.png").c_str(), 0700);
    // The first Kd stands before any newmtl and must not end up in a material. The blanks around
    // "red" are trimmed, Ks has too few numbers, and Ka has two values out of range.
    writeTempFile("sub/m.mtl",
                  "Kd 0 0 0\nnewmtl   red  \nKd 1 0.5 0\nKs 1 0.5\nKa 2 -1 0.5\nmap_Kd red.png\nmap_Ks folder.png\n"
                  "\tNs 250\nNi 1.5\nKe 0.5 0.25 0\n"
                  "newmtl b\nmap_bump missing.png\nmap_Ns red.png\nmap_Ke red.png\nNi glass\n");
    // The first "usemtl b" comes before the library is read and finds nothing, while the same name
    // further down finds its material.
    ASSERT_TRUE(import(std::string(kThreeVertices) + "usemtl b\nf 1 2 3\nmtllib m.mtl\nusemtl red\nf 1 2 3\n"
                                                     "usemtl b\nf 1 2 3\nusemtl nothing\nf 1 2 3\n",
                       "sub/m.obj"));
    ASSERT_EQ(datas.materials.size(), 2);
    const KRBasicMaterial& red = *datas.materials[0];
    EXPECT_EQ(red.name, KRStringW("red"));
    // 0.5 gives 127.5, cut to 127.
    EXPECT_EQ(red.diffuseColor, KRColor4ub(255, 127, 0, 255));
    // Two numbers make no colour, so the line is dropped as a whole and does not set red and green
    // alone.
    EXPECT_EQ(red.specularColor, KRColor4ub(255, 255, 255, 255));
    // The 2 and the -1 are clamped to 255 and 0 and do not wrap.
    EXPECT_EQ(red.ambientColor, KRColor4ub(255, 0, 127, 255));
    ASSERT_TRUE(red.diffuseTex.texture);
    // The name in the library is relative and is found in the folder that holds the files.
    EXPECT_EQ(red.diffuseTex.texture->getFilename(), KRStringW((tempDir() + "/sub/red.png").c_str()));
    EXPECT_FALSE(red.specularTex.texture);
    EXPECT_FALSE(datas.materials[1]->normalMapTex.texture);
    // Values kept only to be written again; a texture of the same letters
    // or a word where a number goes states none.
    EXPECT_EQ(red.specularExponent, std::optional<float>(250.0f));
    EXPECT_EQ(red.refractionIndex, std::optional<float>(1.5f));
    ASSERT_TRUE(red.emissiveColor);
    EXPECT_EQ(red.emissiveColor->g, 0.25f);
    EXPECT_FALSE(datas.materials[1]->specularExponent || datas.materials[1]->refractionIndex ||
                 datas.materials[1]->emissiveColor);
    // Unlike the group runs, this list has no closing entry: four starts for four ids.
    EXPECT_EQ(datas.materialRunStarts, (KRArray<int>{0, 1, 2, 3}));
    // -1 stands for a name without a material, be it not yet read or not known at all.
    EXPECT_EQ(datas.materialIds, (KRArray<int>{-1, 0, 1, -1}));
    EXPECT_EQ(*intMap(KRMeshMaps::s_materialIdsMapId), (KRArray<int>{-1, 0, 1, -1}));
    EXPECT_EQ(mesh.getMeshMaps().getMeshMaterials().size(), 2);
}

TEST_F(KRObjReaderTest, MissingLastLineEndKeepsTheLastFace) {
    ASSERT_TRUE(import(std::string(kThreeVertices) + "f 1 2 3"));
    EXPECT_EQ(mesh.getNumFaces(), 1);
}

TEST_F(KRObjReaderTest, DamagedFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string three = kThreeVertices;
    // Texts with zero bytes carry their length, as a literal would otherwise end at the first
    // zero. The "1" of the UTF-16 text is a literal of its own because "\01" would be read as a
    // single character. 1e39 is a well-formed number but too large for a float, so it is refused
    // as infinite.
    const Case cases[] = {
        {"empty file", "", "the file is empty"},
        {"comments only", "# nothing\n\n", "no vertex and no face"},
        {"UTF-16 text",
         std::string("\xfe\xff\0v\0 \0"
                     "1",
                     7),
         "the file is UTF-16 text"},
        {"zero byte", three + std::string("\0f 1 2 3\n", 9), "the file is not text: it holds a zero byte at offset 24"},
        {"short vertex", "v 0 0 0\nv 1 2\n", "line 2: a vertex line"},
        {"short normal", "vn 1 2 x\n", "line 1: a normal line holds fewer than three numbers: \"x\" is not one"},
        {"malformed exponent", "v 1e+2 2.e+1 3.1+e2\n", "\"3.1+e2\" is not one"},
        {"empty texture coordinate", "vt\tz\n", "line 1: a texture coordinate"},
        {"NaN coordinate", three + "v nan 0 0\n", "line 4: a coordinate is not a finite"},
        {"infinite coordinate", "v 1e39 0 0\n", "line 1: a coordinate is not a finite"},
        {"vertex index past the end", three + "f 1 2 3\n\nf 1 2 4\n", "line 6: vertex index 4 is out of range"},
        {"vertex index 0", three + "f 0 1 2\n", "line 4: vertex index 0"},
        {"relative index before the first", three + "f -4 1 2\n", "line 4: vertex index -4"},
        {"UV index past the end", three + "vt 0 0\nf 1/1 2/2 3/1\n", "line 5: texture coordinate index 2"},
        {"normal index past the end", three + "f 1//1 2//1 3//1\n", "line 4: normal index 1"},
        {"two corners", three + "f 1 2\n", "line 4: a face has fewer than three corners"},
        {"unreadable corner", three + "f 1 2 x\n", "line 4: a face corner cannot be read"},
        {"corner with junk", three + "f 1 2 3a\n", "line 4: a face corner cannot be read"},
        {"index beyond int", three + "f 1 2 99999999999\n", "line 4: a face corner"},
    };
    for (const Case& c : cases) {
        // The mesh is emptied first, so the zero vertices checked below mean that the refused file
        // installed none.
        mesh.clear();
        ASSERT_FALSE(import(c.text)) << c.name;
        EXPECT_NE(datas.message.find(c.message), KRStringC::npos) << c.name << ": " << datas.message;
        EXPECT_EQ(mesh.getNumVertices(), 0) << c.name;
    }
}

// A file of zeros (here sparse, 256 MiB that take no disk) is refused at its
// first chunk, not read to its end as one endless line.
TEST_F(KRObjReaderTest, AFileOfZerosIsRefusedAtItsFirstChunk) {
    const std::string path = writeTempFile("zeros.obj", std::string(kThreeVertices) + "f 1 2 3\n");
    // Growing the file this way appends zeros without writing them. The first lies at offset 32,
    // after three vertex lines and one face line of 8 bytes each.
    ASSERT_EQ(::truncate(path.c_str(), 256LL << 20), 0);
    ASSERT_FALSE(KRObjIO().importMesh(KRStringW(path.c_str()), mesh, KRObjImportOptions(), datas));
    EXPECT_NE(datas.message.find("it holds a zero byte at offset 32"), KRStringC::npos) << datas.message;
}

TEST_F(KRObjReaderTest, RefusedFileLeavesTheMeshAndSideDataAsTheyWere) {
    ASSERT_TRUE(import(std::string(kThreeVertices) + "o kept\nf 1 2 3\n"));
    // The bad index comes in the last line, when the vertices and the object name have already
    // been read. The import must therefore collect its results apart and hand them over only at
    // the end.
    ASSERT_FALSE(import(std::string(kThreeVertices) + "o other\nf 1 2 5\n"));
    EXPECT_EQ(mesh.getNumFaces(), 1);
    EXPECT_EQ(datas.objectNames, (KRArray<KRStringC>{"kept"}));
}

TEST_F(KRObjReaderTest, TruncatedAtEveryLineAndInsideEveryLine) {
    const std::string full = std::string(kSixVertices) +
                             "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\ng a\ns 1\nf 1/1/1 2/2/1 3/3/1\ng b\n"
                             "f 4/1/1 5/2/1 6/3/1 \\\n 1/1/1\nf -1/-1/-1 -2/-2/-1 -3/-3/-1\n";
    // Cuts after each byte, from the empty file to the complete one. Many cuts leave valid text,
    // such as an index that lost its last part, so both outcomes are allowed: a refusal with a
    // message, or a mesh that passes the full check.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        // Mesh and side data are new for each cut, so nothing from a longer or shorter file can be
        // mistaken for a result.
        KRMesh fresh;
        KRObjImportDatas side;
        const KRStringW path(writeTempFile("cut.obj", full.substr(0, cut)).c_str());
        if (!KRObjIO().importMesh(path, fresh, KRObjImportOptions(), side)) {
            EXPECT_FALSE(side.message.empty()) << cut;
            continue;
        }
        KRStringC why;
        EXPECT_TRUE(KRMeshInputChecker::checkMesh(fresh, why)) << cut << ": " << why;
        EXPECT_LE(fresh.getNumFaces(), 3) << cut;
    }
}

TEST_F(KRObjReaderTest, FoldersAndFifosAreNeverRead) {
    mkdir(tempPath("dir.obj").c_str(), 0700);
    // Opening a fifo for reading waits until somebody writes to it. An importer that did not look
    // at the kind of file first would hang here and not fail.
    ASSERT_EQ(mkfifo(tempPath("fifo.obj").c_str(), 0600), 0);
    // The missing file comes last because the check after the loop looks at the message of the
    // last import.
    for (const char* name : {"dir.obj", "fifo.obj", "missing.obj"}) {
        EXPECT_FALSE(KRObjIO().importMesh(KRStringW(tempPath(name).c_str()), mesh, KRObjImportOptions(), datas))
            << name;
        EXPECT_NE(datas.message.find(name), KRStringC::npos) << datas.message;
    }
    EXPECT_NE(datas.message.find("cannot be opened"), KRStringC::npos);
    mkdir(tempPath("dir.mtl").c_str(), 0700);
    ASSERT_EQ(mkfifo(tempPath("fifo.mtl").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(tempPath("fifo.png").c_str(), 0600), 0);
    writeTempFile("ok.mtl", "newmtl t\nmap_Kd fifo.png\n");
    // The same kinds of path as material libraries are skipped with a note, and the import goes
    // on. The third library is sound and still gives its material, only without the texture, which
    // is a fifo.
    ASSERT_TRUE(import(std::string(kThreeVertices) + "mtllib dir.mtl\nmtllib fifo.mtl\nmtllib ok.mtl\nf 1 2 3\n"));
    ASSERT_EQ(datas.materials.size(), 1);
    EXPECT_FALSE(datas.materials[0]->diffuseTex.texture);
    EXPECT_NE(datas.message.find("dir.mtl\" skipped: it is a folder"), KRStringC::npos) << datas.message;
    EXPECT_NE(datas.message.find("fifo.mtl\" skipped: it is not a regular file"), KRStringC::npos);
    EXPECT_NE(datas.message.find("fifo.png"), KRStringC::npos);
}

TEST_F(KRObjReaderTest, GroupsBecomePolygroups) {
    const std::string tri = "f 1 2 3\n";
    ASSERT_TRUE(import(std::string(kThreeVertices) + tri + "g a\n" + tri + "g b\n" + tri + "g a\n" + tri));
    // The face before any group statement gets 1 and each new name the next number. A name that
    // returns gets its earlier number back, so the last face is 2 again.
    EXPECT_EQ(*intMap(KRMeshMaps::s_polygroupMapId), (KRArray<int>{1, 2, 3, 2}));

    ASSERT_TRUE(import("#ZBrush OBJ\n" + std::string(kThreeVertices) + "g Group3\n" + tri + "g Group70007\n" + tri +
                       "g Group3\n" + tri + "g odd\n" + tri));
    // After the ZBrush comment the number is taken from the name itself, even one too large for 16
    // bits. The group without a number in its name ends up with 3.
    EXPECT_EQ(*intMap(KRMeshMaps::s_polygroupMapId), (KRArray<int>{3, 70007, 3, 3}));

    ASSERT_TRUE(import("#3ds Max\n" + std::string(kThreeVertices) + "g a\n" + tri + "g b\n" + tri));
    // The same two groups without the 3ds Max comment would give polygroups; files from that
    // exporter get none.
    EXPECT_EQ(intMap(KRMeshMaps::s_polygroupMapId), nullptr);

    ASSERT_TRUE(import(std::string(kThreeVertices) + "g only\n" + tri + tri));
    // One group over the whole mesh separates nothing, so no map is made.
    EXPECT_EQ(intMap(KRMeshMaps::s_polygroupMapId), nullptr);
}

TEST_F(KRObjReaderTest, SmoothingGroups) {
    // Eight vertices in two rows make a strip of three quads, each sharing one edge with the next.
    const std::string quadStrip = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 3 1 0\n";
    const std::string faces[3] = {"f 1 2 6 5\n", "f 2 3 7 6\n", "f 3 4 8 7\n"};
    ASSERT_TRUE(import(quadStrip + "s 1\n" + faces[0] + "s 2\n" + faces[1] + "s 3\n" + faces[2]));
    // The numbers 1, 2, 3 are taken as labels and become polygroups. No edge turns hard, although
    // 1 and 2 have no bit in common.
    EXPECT_EQ(*intMap(KRMeshMaps::s_polygroupMapId), (KRArray<int>{1, 2, 3}));
    EXPECT_FALSE(mesh.getMeshMaps().hasHardEdgesMap());
    EXPECT_EQ(*mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId),
              (KRArray<unsigned int>{1, 2, 3}))
        << "the numbers stay as the shading the writers give back";

    ASSERT_TRUE(import(quadStrip + "s 1\n" + faces[0] + "s 2\n" + faces[1] + "s 4\n" + faces[2]));
    // The numbers 1, 2, 4 are single bits and are taken as masks: 1 & 2 and 2 & 4 are both 0, so
    // the shared edges become hard and no polygroups are made.
    EXPECT_EQ(intMap(KRMeshMaps::s_polygroupMapId), nullptr);
    EXPECT_EQ(*mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId),
              (KRArray<unsigned int>{1, 2, 4}));
    ASSERT_TRUE(mesh.getMeshMaps().hasSomeHardEdges());
}

TEST_F(KRObjReaderTest, FlatShadingIsMaskZeroAndCreasesNothing) {
    const std::string quadStrip = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 3 1 0\n";
    const std::string faces[3] = {"f 1 2 6 5\n", "f 2 3 7 6\n", "f 3 4 8 7\n"};
    struct Case {
        const char* name;
        // Statements placed before each of the three faces; an empty text lets the state of the
        // face before go on.
        std::string lines[3];
        KRArray<unsigned int> masks;
    };
    const Case cases[] = {
        {"one flat run", {"s off\n", "", ""}, {0, 0, 0}},
        {"s 0 written per object (Blender)", {"o a\ns 0\n", "o b\ns 0\n", "o c\ns 0\n"}, {0, 0, 0}},
        {"off between smoothed faces", {"s 3\n", "s off\n", "s 3\n"}, {3, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import(quadStrip + c.lines[0] + faces[0] + c.lines[1] + faces[1] + c.lines[2] + faces[2]));
        const KRArray<unsigned int>* masks =
            mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
        ASSERT_NE(masks, nullptr);
        EXPECT_EQ(*masks, c.masks);
        // In the last case 3 & 0 is 0, just as between two unrelated groups, yet the edge must
        // stay soft: flat shading is no statement about creases.
        EXPECT_FALSE(mesh.getMeshMaps().hasSomeHardEdges());
    }
}

TEST_F(KRObjReaderTest, NormalsWithoutIndicesKeptWhenOnePerPosition) {
    ASSERT_TRUE(import(std::string(kThreeVertices) + "vn 0 0 1\nvn 0 0 1\nvn 0 1 0\nf 1 2 3\n"));
    // Three normals for three positions can be matched by order, which gives mode 1. The single
    // normal of the second file fits no such rule, so the normals are dropped and the mode is 0.
    EXPECT_EQ(mesh.getNormalsCache(false)->getNormalsMode(), 1);
    EXPECT_EQ(mesh.getNormalsCache(false)->getNormals()[2], KRVec3f(0, 1, 0));
    ASSERT_TRUE(import(std::string(kThreeVertices) + "vn 0 0 1\nf 1 2 3\n"));
    EXPECT_EQ(mesh.getNormalsCache(false)->getNormalsMode(), 0);
}

// The reader's tests under a locale whose decimal separator is a comma.
class KRObjReaderCommaLocaleTest : public KRObjReaderTest {
protected:
    void SetUp() override {
        KRObjReaderTest::SetUp();
        // The name is copied into a string because the library may overwrite its own buffer at the
        // next call. It is stored before the switch, so that TearDown has it even when the test is
        // skipped.
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        }
    }
    void TearDown() override {
        // The locale belongs to the whole process, so without this step later tests would run with
        // the comma.
        std::setlocale(LC_ALL, m_saved.c_str());
        KRObjReaderTest::TearDown();
    }

private:
    std::string m_saved;
};

// The material library is read along with the mesh, since its colours go through number parsing as
// well.
TEST_F(KRObjReaderCommaLocaleTest, NumbersReadWithAPointWhateverTheLocale) {
    writeTempFile("m.mtl", "newmtl a\nKd 0.5 0.25 1\n");
    ASSERT_TRUE(import("mtllib m.mtl\nusemtl a\nv 0.5 1.25 -2.5e-1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    EXPECT_EQ(mesh.getPositions()[0], KRVec3f(0.5f, 1.25f, -0.25f));
    ASSERT_EQ(datas.materials.size(), 1);
    // A parser that followed the locale would stop at the point and read 0.5 as 0. The values here
    // are 127.5 and 63.75, with the fraction cut off.
    EXPECT_EQ(datas.materials[0]->diffuseColor, KRColor4ub(127, 63, 255, 255));
}
