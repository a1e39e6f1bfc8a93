/*
 * Exports meshes and scenes to OBJ and MTL files in the test's folder, then checks them by exact
 * text, by reading them back through the importer, or by what a failed export leaves behind. The
 * fullest round trip uses decorate() to fill a mesh with maps, materials and UVs, and everything()
 * to switch on the matching export options. The writer groups faces by material id, so
 * facesByMaterial() works out the expected face order and inOrder() rearranges the source's
 * per-face arrays before they are compared. Some tests change process-wide state (a file size
 * limit, a signal handler, the locale) and put it back afterwards.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "KRStringTestSupport.h"
#include "KRTestFullDisk.h"
#include "framework3d/io/KRIOFormat_Obj.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRRootSO.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

class KRObjWriterTest : public KRSceneTestEnv {
protected:
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }
    // The names in the test's folder.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        DIR* dir = opendir(tempDir().c_str());
        for (dirent* entry = readdir(dir); entry; entry = readdir(dir)) {
            // Names that start with a dot are left out, which drops "." and ".." and hidden files
            // with them. The tests can then compare the size with the number of files they wrote.
            if (entry->d_name[0] != '.') {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
        return names;
    }
};

// Written raw, the object name would put "v 1 2 3" on a line of its own and the importer would
// read one vertex too many. The round trip expects the break to come back as a space: "Crate v 1 2
// 3".
KRObjExportOptions everything() {
    KRObjExportOptions options;
    options.writeNormals = true;
    options.writeVertexColors = true;
    options.writePolygroups = true;
    options.writeMaterialIds = true;
    options.writeMaterials = true;
    options.writeSmoothingGroups = true;
    // A line break in the name must not start records of its own.
    options.objectName = "Crate\nv 1 2 3";
    return options;
}

// Polygroups 1.. in face order, material ids 0.., smoothing groups (every
// third face flat), a colour per vertex, a UV per vertex and the smooth
// normals.
void decorate(KRMesh& mesh) {
    const int faces = mesh.getNumFaces();
    KRArray<int> groups(faces), ids(faces);
    KRArray<unsigned int> smoothing(faces);
    for (int f = 0; f < faces; ++f) {
        // Integer division puts two neighbouring faces in each polygroup: faces 0 to 5 get 1, 1,
        // 2, 2, 3, 3.
        groups[f] = 1 + f / 2;
        // The ids alternate on purpose, so the face order in the file differs from the order in
        // the mesh. With ids already sorted, a writer that did not group by material would pass as
        // well.
        ids[f] = f % 2;
        smoothing[f] = f % 3 == 0 ? 0u : 6u;
    }
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    maps.swapPolygroups(groups, false);
    maps.swapMaterialIds(ids, false);
    maps.swapSmoothingGroups(smoothing, false);
    KRArray<KRCountedPtr<KRMaterial>> materials;
    for (const char* name : {"skin", "cloth"}) {
        KRCountedPtr<KRBasicMaterial> material(new KRBasicMaterial());
        material->name = KRStringW(name);
        materials.push_back(KRCountedPtr<KRMaterial>(material.get()));
    }
    maps.setMeshMaterials(materials);
    KRArray<KRColor3ub> colors(mesh.getNumVertices());
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        // The cast wraps red modulo 256, so vertex 7 gets 259 - 256 = 3. Red and green both change
        // with the vertex, so colours given to the wrong vertex show up in the comparison.
        colors[v] = KRColor3ub(static_cast<unsigned char>(v * 37), static_cast<unsigned char>(255 - v), 127);
    }
    maps.easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors, KRMeshMapBase::kTargetVertex, nullptr);
    KRMeshUVsTestFixtures::installVertexUVs(mesh, 0);
}

// The mesh's faces ordered by material id, in face order within one id.
std::vector<int> facesByMaterial(const KRMesh& mesh) {
    // The map is dereferenced without a check, so the mesh must have material ids; decorate()
    // installs them.
    const KRArray<int>& ids = *mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    std::vector<int> order(static_cast<size_t>(mesh.getNumFaces()));
    std::iota(order.begin(), order.end(), 0);
    // The sort has to be stable, as std::sort could mix up faces that share an id. For the cube's
    // ids 0, 1, 0, 1, 0, 1 the result is 0, 2, 4, 1, 3, 5.
    std::stable_sort(order.begin(), order.end(), [&ids](int a, int b) { return ids[a] < ids[b]; });
    return order;
}

// Entry i of the result is values[order[i]]. With polygroups 1, 1, 2, 2, 3, 3 and the order 0, 2,
// 4, 1, 3, 5 it gives 1, 2, 3, 1, 2, 3.
template <typename T>
KRArray<T> inOrder(const KRArray<T>& values, const std::vector<int>& order) {
    KRArray<T> ordered;
    for (const int f : order) {
        ordered.push_back(values[f]);
    }
    return ordered;
}

}  // namespace

// Fixes the exact bytes of a plain export, so any change to the header, the number format or the
// record order fails here. Positions carry up to nine significant digits, enough to restore a
// float exactly, which is why 0.1f appears as 0.100000001. UVs have nine fixed decimals, and face
// references count from 1.
TEST_F(KRObjWriterTest, TriangleMeshWithUVsAndDefaultOptions) {
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0, 0, 0), KRVec3f(0.5f, 100, 0.1f), KRVec3f(1, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    KRMeshUVsTestFixtures::installUVs(mesh, 0, {0, 1, 2}, {KRVec2f(0, 0), KRVec2f(0.5f, 1), KRVec2f(1, 0.25f)});
    ASSERT_EQ(KRObjIO().exportMesh(path("t.obj"), mesh, nullptr), 1);
    EXPECT_EQ(readFileBytes(tempPath("t.obj")),
              "#Obj File exported by Norvale\n#Vertex Count 3\n#UV Vertex Count 3\n#Face Count 1\n"
              "v 0 0 0\nv 0.5 100 0.100000001\nv 1 1 0\n"
              "vt 0.000000000 0.000000000\nvt 0.500000000 1.000000000\nvt 1.000000000 0.250000000\n"
              "f 1/1 2/2 3/3\n");
    // A null options pointer must mean the same as default options, so both files have to match
    // byte for byte.
    const KRObjExportOptions defaults;
    ASSERT_EQ(KRObjIO().exportMesh(path("d.obj"), mesh, &defaults), 1);
    EXPECT_EQ(readFileBytes(tempPath("d.obj")), readFileBytes(tempPath("t.obj")));
}

TEST_F(KRObjWriterTest, RoundTripsByValue) {
    std::unique_ptr<KRMesh> meshes[] = {KRMeshTestFixtures::makeTriangulatedCube(), KRMeshTestFixtures::makeCube(),
                                        KRMeshTestFixtures::makeMixedNGons()};
    // Each pass overwrites the same r.obj, so a later mesh also tests the export over an existing
    // file.
    for (std::unique_ptr<KRMesh>& source : meshes) {
        decorate(*source);
        const KRObjExportOptions options = everything();
        ASSERT_EQ(KRObjIO().exportMesh(path("r.obj"), *source, &options), 1);
        KRMesh read;
        KRObjImportDatas datas;
        ASSERT_TRUE(KRObjIO().importMesh(path("r.obj"), read, KRObjImportOptions(), datas)) << datas.message;

        ASSERT_EQ(read.getNumVertices(), source->getNumVertices());
        // Vertices keep their order in the file, so positions are compared index by index and with
        // exact equality. Only the faces need the mapping through order.
        for (int v = 0; v < read.getNumVertices(); ++v) {
            EXPECT_EQ(read.getPositions()[v], source->getPositions()[v]);
        }
        ASSERT_EQ(read.getNumFaces(), source->getNumFaces());
        // The faces come back grouped by material, in the order of the ids.
        const std::vector<int> order = facesByMaterial(*source);
        for (int f = 0; f < read.getNumFaces(); ++f) {
            // Face f of the file is face s of the source. For the cube, face 1 of the file is
            // source face 2, the second face with material id 0.
            const int s = order[static_cast<size_t>(f)];
            ASSERT_EQ(read.getFaceSize(f), source->getFaceSize(s));
            for (int c = 0; c < read.getFaceSize(f); ++c) {
                const int readCorner = read.getFaceStart(f) + c;
                const int sourceCorner = source->getFaceStart(s) + c;
                EXPECT_EQ(read.getCornerIndices()[readCorner], source->getCornerIndices()[sourceCorner]);
                const KRMeshUVs& readUVs = *read.getCurrentUVs();
                const KRMeshUVs& sourceUVs = *source->getCurrentUVs();
                // UVs and normals are compared by value through each side's own index array,
                // because the importer may number them differently from the source.
                EXPECT_EQ(readUVs.getUVCoords()[readUVs.getCornerIndices()[readCorner]],
                          sourceUVs.getUVCoords()[sourceUVs.getCornerIndices()[sourceCorner]]);
                const KRMeshNormalsCache& readNormals = *read.getNormalsCache(true);
                const KRMeshNormalsCache& sourceNormals = *source->getNormalsCache(true);
                EXPECT_EQ(readNormals.getNormals()[readNormals.getNormalIndices()[readCorner]],
                          sourceNormals.getNormals()[sourceNormals.getNormalIndices()[sourceCorner]]);
            }
        }
        const KRMeshMaps& readMaps = read.getMeshMaps();
        const KRMeshMaps& sourceMaps = source->getMeshMaps();
        EXPECT_EQ(*readMaps.getMapArray<int>(KRMeshMaps::s_polygroupMapId),
                  inOrder(*sourceMaps.getMapArray<int>(KRMeshMaps::s_polygroupMapId), order));
        EXPECT_EQ(*readMaps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId),
                  inOrder(*sourceMaps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId), order));
        ASSERT_EQ(readMaps.getMeshMaterials().size(), 2);
        EXPECT_EQ(readMaps.getMeshMaterials()[1]->name, KRStringW("cloth"));
        // Colours belong to vertices, which are not regrouped, so this map is compared directly
        // while the per-face maps go through inOrder().
        EXPECT_EQ(*readMaps.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId),
                  *sourceMaps.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId));
        EXPECT_EQ(*readMaps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId),
                  inOrder(*sourceMaps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId), order));
        EXPECT_EQ(datas.objectNames, KRArray<KRStringC>{"Crate v 1 2 3"});
    }
}

// Faces of one material are written together after one "usemtl" line
// (readers make a mesh of each run), and a material's stated specular
// exponent, refraction index and emissive colour come back in its block
// and from it; a material that stated none gets none.
TEST_F(KRObjWriterTest, EachMaterialIsOneRunAndKeepsItsStatedValues) {
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    decorate(*cube);
    // The cast is to a reference, so a material of another type throws std::bad_cast here instead
    // of giving a null pointer. Index 1 is "cloth", the second name in decorate(); "skin" stays
    // without stated values for the contrast below.
    auto& cloth = dynamic_cast<KRBasicMaterial&>(*cube->getMeshMaps().getMeshMaterials()[1]);
    cloth.specularExponent = 96.5f;
    cloth.refractionIndex = 1.45f;
    cloth.emissiveColor = KRColor3f(0.1f, 0.0f, 0.25f);
    KRObjExportOptions options;
    options.writeMaterialIds = true;
    options.writeMaterials = true;
    ASSERT_EQ(KRObjIO().exportMesh(path("m.obj"), *cube, &options), 1);
    const std::string text = readFileBytes(tempPath("m.obj"));
    const size_t skin = text.find("usemtl skin\n");
    const size_t clothRun = text.find("usemtl cloth\n");
    ASSERT_NE(skin, std::string::npos) << text;
    ASSERT_NE(clothRun, std::string::npos) << text;
    // Searching from skin + 1 steps past the first match. The next "usemtl" must be the cloth line
    // and none may follow it, which proves one run per material, with skin first.
    EXPECT_EQ(text.find("usemtl", skin + 1), clothRun) << text;
    EXPECT_EQ(text.find("usemtl", clothRun + 1), std::string::npos) << text;
    const std::string mtl = readFileBytes(tempPath("m.mtl"));
    // The whole block is matched as one string, so the order of the lines counts too: Ns, Ni and
    // Ke stand between Ks and d. The skin block below must go straight from Ks to d.
    EXPECT_NE(mtl.find("newmtl cloth\nKd 1 1 1\nKa 0 0 0\nKs 1 1 1\nNs 96.5\nNi 1.45\nKe 0.1 0 0.25\nd 1\n"),
              std::string::npos)
        << mtl;
    EXPECT_NE(mtl.find("newmtl skin\nKd 1 1 1\nKa 0 0 0\nKs 1 1 1\nd 1\n"), std::string::npos) << mtl;

    KRMesh read;
    KRObjImportDatas datas;
    ASSERT_TRUE(KRObjIO().importMesh(path("m.obj"), read, KRObjImportOptions(), datas)) << datas.message;
    const KRArray<int>& ids = *read.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    // The skin faces come first in the file, so the ids read back must be ascending even though
    // decorate() alternated them.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    ASSERT_EQ(read.getMeshMaps().getMeshMaterials().size(), 2);
    const auto& readSkin = dynamic_cast<const KRBasicMaterial&>(*read.getMeshMaps().getMeshMaterials()[0]);
    const auto& readCloth = dynamic_cast<const KRBasicMaterial&>(*read.getMeshMaps().getMeshMaterials()[1]);
    // The values are optionals, so this tells "not stated" apart from a stated zero, which would
    // count as present.
    EXPECT_FALSE(readSkin.specularExponent || readSkin.refractionIndex || readSkin.emissiveColor);
    EXPECT_EQ(readCloth.specularExponent, std::optional<float>(96.5f));
    EXPECT_EQ(readCloth.refractionIndex, std::optional<float>(1.45f));
    ASSERT_TRUE(readCloth.emissiveColor);
    EXPECT_EQ(readCloth.emissiveColor->b, 0.25f);
}

// The second triangle has UV index -1 at its corners. Adding 1 as for a valid index would give
// "2/0", and OBJ has no reference 0, so its corners 1, 3, 2 must be written as plain "2 4 3". The
// first triangle in the same file keeps its UV references.
TEST_F(KRObjWriterTest, CornersWithoutUVAreNeverWrittenAsReferenceZero) {
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)},
                                {0, 3, 6}, {0, 1, 2, 1, 3, 2});
    KRMeshUVsTestFixtures::installUVs(mesh, 0, {0, 1, 2, -1, -1, -1}, {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)});
    ASSERT_EQ(KRObjIO().exportMesh(path("u.obj"), mesh, nullptr), 1);
    const std::string text = readFileBytes(tempPath("u.obj"));
    EXPECT_NE(text.find("f 1/1 2/2 3/3\nf 2 4 3\n"), std::string::npos) << text;
}

TEST_F(KRObjWriterTest, AFailedWriteIsAFailureAndKeepsTheUsersFile) {
    const std::string kept = writeTempFile("big.obj", "the user's file");
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeCube();
    // A file size limit makes the writes short.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again. The cube's text is longer than 64 bytes, so the export cannot complete.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const int written = KRObjIO().exportMesh(path("big.obj"), *mesh, nullptr);
    // The limit holds for the whole process, so it is lifted before the first expectation;
    // otherwise the test's own output to a file could be cut short too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(readFileBytes(kept), "the user's file");
    // Just big.obj may remain: a partial or temporary file left by the failed export would raise
    // the count.
    EXPECT_EQ(folderNames().size(), 1u);

    // /dev/full opens normally but refuses written data for lack of space. Because stdio buffers,
    // the error may not show until a flush, so the exporter has to notice it before it returns.
    // The stream stays with the caller, who closes it afterwards.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(KRObjIO().exportMesh(full, *mesh, nullptr), 0);
    std::fclose(full);
    // Three targets that cannot be written: a path in a folder that does not exist, a path taken
    // by a folder, and an empty path. Each must return 0.
    EXPECT_EQ(KRObjIO().exportMesh(path("missing/m.obj"), *mesh, nullptr), 0);
    mkdir(tempPath("folder.obj").c_str(), 0700);
    EXPECT_EQ(KRObjIO().exportMesh(path("folder.obj"), *mesh, nullptr), 0);
    EXPECT_EQ(KRObjIO().exportMesh(KRStringW(), *mesh, nullptr), 0);
}

// An OBJ file and its material file go together: when either cannot be
// written, an older pair stays whole, nothing new is left, and the error
// names the file that failed with the system's reason.
TEST_F(KRObjWriterTest, TheMaterialFileAndTheObjFileAreWrittenAsOne) {
    std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeCube();
    decorate(*mesh);
    KRObjExportOptions options = everything();
    // The disk is full for one of the two files per pass, so the pair must survive whichever half
    // fails. Both older files are written anew at the start of a pass.
    for (const char* full : {".obj", ".mtl"}) {
        writeTempFile("crate.obj", "an older obj");
        writeTempFile("crate.mtl", "an older mtl");
        // The writer is declared outside the inner braces so that its error message can be read
        // after the full disk is gone.
        KRObjIO writer;
        {
            KRTestFullDisk disk(full);
            EXPECT_EQ(writer.exportMesh(path("crate.obj"), *mesh, &options), 0) << full;
        }
        EXPECT_EQ(writer.getErrorMessage(),
                  "cannot write \"" + tempPath(std::string("crate") + full) + "\": No space left on device");
        EXPECT_EQ(readFileBytes(tempPath("crate.obj")), "an older obj") << full;
        EXPECT_EQ(readFileBytes(tempPath("crate.mtl")), "an older mtl") << full;
        EXPECT_EQ(folderNames().size(), 2u) << full;
    }
    // With the older pair removed, the next failed export starts from an empty folder and must
    // leave it empty, without a lone crate.mtl.
    std::remove(tempPath("crate.obj").c_str());
    std::remove(tempPath("crate.mtl").c_str());
    {
        KRTestFullDisk disk(".obj");
        EXPECT_EQ(KRObjIO().exportMesh(path("crate.obj"), *mesh, &options), 0);
    }
    EXPECT_TRUE(folderNames().empty());
    KRObjIO writer;
    EXPECT_EQ(writer.exportMesh(path("crate.obj"), *mesh, &options), 1);
    // A successful export leaves no error message.
    EXPECT_TRUE(writer.getErrorMessage().empty());
    EXPECT_NE(readFileBytes(tempPath("crate.mtl")).find("newmtl skin"), std::string::npos);
}

TEST_F(KRObjWriterTest, SceneObjectsInOneFile) {
    KRScene scene;
    KRCountedPtr<KRBasicMaterial> shared(new KRBasicMaterial());
    // Channels are written as fractions of 255, so 255, 0, 51 becomes "Kd 1 0 0.2".
    shared->diffuseColor = KRColor4ub(255, 0, 51, 255);
    const std::unique_ptr<KRMesh> parts[] = {KRMeshTestFixtures::makeCube(), KRMeshTestFixtures::makeQuad(),
                                             KRMeshTestFixtures::makeQuad(), KRMeshTestFixtures::makeQuad()};
    KRArray<KRSceneObject*> objects;
    for (const std::unique_ptr<KRMesh>& part : parts) {
        KR3DShapeSO* object = scene.addMesh(*part);
        object->material = shared.get();
        objects.push_back(object);
    }
    objects[0]->setUserName(KRStringW("box"));
    objects[1]->setVisibility(false);
    // A null entry in the list is skipped and does not make the export fail.
    objects.push_back(nullptr);
    KRObjExportOptions options;
    options.writeMaterials = true;
    ASSERT_EQ(KRObjIO().exportObjects(path("s.obj"), objects, &options), 1);
    const std::string text = readFileBytes(tempPath("s.obj"));
    // The cube gives 8 vertices and 6 faces, the three quads 4 vertices and 1 face each: 8 + 12 =
    // 20 and 6 + 3 = 9. The hidden quad is included, because exportObjects() writes the objects it
    // is handed whatever their visibility.
    EXPECT_NE(text.find("#Vertex Count 20\n#UV Vertex Count 0\n#Normal Count 0\n#Face Count 9\nmtllib s.mtl\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("o box\nusemtl Material1\nf 1 "), std::string::npos);
    // An object without a user name is called after its zero-based place in the list. Vertex
    // numbers run on through the whole file: 8 from the cube and 4 from each of two quads come
    // first, so the last quad starts at 17.
    EXPECT_NE(text.find("o Object3\nusemtl Material1\nf 17 18 19 20\n"), std::string::npos);
    // The four objects share one material, so the file must hold a single block for it. Comparing
    // the full text catches a duplicate.
    EXPECT_EQ(readFileBytes(tempPath("s.mtl")), "\nnewmtl Material1\nKd 1 0 0.2\nKa 0 0 0\nKs 1 1 1\nd 1\nillum 2\n");

    // The scene writer skips the hidden object.
    ASSERT_EQ(KRObjIO().exportScene(path("v.obj"), scene, nullptr), 1);
    // Leaving out the hidden quad takes 4 vertices off the 20.
    EXPECT_NE(readFileBytes(tempPath("v.obj")).find("#Vertex Count 16\n"), std::string::npos);
}

TEST_F(KRObjWriterTest, FormatObjectImportAndExport) {
    KRIOFormat_Obj format;
    EXPECT_EQ(format.identifier, KRStringC("objio"));
    EXPECT_TRUE(format.isEligibleForImport() && format.isEligibleForExport());
    writeTempFile("m.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
    writeTempFile("cube.obj", "mtllib m.mtl\no cube\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl b\nf 1 2 3\n");
    // This file has no "usemtl" and has a face before its first "o" line. The checks below expect
    // one object named after the file, "plain", with "a", the first material of the library.
    writeTempFile("plain.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no late\nf 1 2 3\n");
    KRScene scene;
    KRIOFormat::FileImportOptions importOptions;
    ASSERT_EQ(format.fileImport(path("cube.obj"), scene, importOptions), KRIOFormat::kSuccess);
    ASSERT_EQ(format.fileImport(path("plain.obj"), scene, importOptions), KRIOFormat::kSuccess);
    // Both imports go into the same scene and add one child each, in import order.
    ASSERT_EQ(scene.getRoot()->getNumChildren(), 2);
    const auto* cube = dynamic_cast<KR3DShapeSO*>(scene.getRoot()->getChild(0));
    const auto* plain = dynamic_cast<KR3DShapeSO*>(scene.getRoot()->getChild(1));
    EXPECT_EQ(cube->getUserName(), KRStringW("cube"));
    EXPECT_EQ(cube->material->name, KRStringW("b"));
    EXPECT_EQ(plain->getUserName(), KRStringW("plain"));
    EXPECT_EQ(plain->material->name, KRStringW("a"));
    // The object imported last is the selected one.
    EXPECT_EQ(scene.getSelectionMgr().getFirstSelectedObject(), plain);

    // The face refers to vertices 2 and 3, but the file has one vertex. The import must fail and
    // leave the scene's two children as they were.
    writeTempFile("bad.obj", "v 0 0 0\nf 1 2 3\n");
    EXPECT_EQ(format.fileImport(path("bad.obj"), scene, importOptions), KRIOFormat::kFailure);
    EXPECT_EQ(scene.getRoot()->getNumChildren(), 2);

    KRIOFormat::FileExportOptions exportOptions;
    ASSERT_EQ(format.fileExport(path("out.obj"), scene, exportOptions), KRIOFormat::kSuccess);
    const std::string text = readFileBytes(tempPath("out.obj"));
    EXPECT_NE(text.find("o cube\n"), std::string::npos);
    EXPECT_NE(text.find("o plain\n"), std::string::npos);
    // The parent folder does not exist, so the writer's failure has to reach the caller as
    // kFailure.
    EXPECT_EQ(format.fileExport(path("none/out.obj"), scene, exportOptions), KRIOFormat::kFailure);
}

// Runs its tests under a German locale, in which the C library prints a decimal comma. The locale
// belongs to the whole process, so it is saved and restored around each test.
class KRObjWriterCommaLocaleTest : public KRObjWriterTest {
protected:
    void SetUp() override {
        KRObjWriterTest::SetUp();
        // The name is copied into a string because a later setlocale() call may overwrite the
        // buffer behind the returned pointer. It is saved before the skip below, since TearDown()
        // runs for a skipped test too and needs it.
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        }
    }
    void TearDown() override {
        std::setlocale(LC_ALL, m_saved.c_str());
        KRObjWriterTest::TearDown();
    }

private:
    std::string m_saved;
};

// A writer that followed the locale would print "v 0,5 1,25 0", which OBJ readers cannot parse as
// three coordinates.
TEST_F(KRObjWriterCommaLocaleTest, NumbersPrintedWithAPoint) {
    KRMesh mesh;
    KRMeshTestFixtures::setMesh(mesh, {KRVec3f(0.5f, 1.25f, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 3}, {0, 1, 2},
                                kKRTriMeshType);
    ASSERT_EQ(KRObjIO().exportMesh(path("c.obj"), mesh, nullptr), 1);
    EXPECT_NE(readFileBytes(tempPath("c.obj")).find("v 0.5 1.25 0\n"), std::string::npos);
}
