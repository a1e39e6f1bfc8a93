/*
 * Checks scene export and import through FBX files: what is written must come back by value,
 * assimp must be able to read it, and a scene kept from an import must be written again with its
 * mesh replaced. Tests build a scene, export it to a temporary file, then look at the file's
 * element tree, import it into a fresh scene, or both. A test's format object carries settings and
 * the kept scene from one call to the next, so flags have to be set before the call they steer.
 * The last group writes files for Blender to paths taken from environment variables.
 */
#include "KRFbxTestChecks.h"
#include "KRMeshTestFixtures.h"
#include "KRSceneTestEnv.h"
#include "KRThreadBound.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxExporter.h"
#include "framework3d/io/fbx/KRFbxIO.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRLightSO.h"
#include "framework3d/scene/KRRootSO.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace KRMeshTestFixtures;

namespace {

// The folder comes from a macro that the build has to define as a string literal.
std::string fixture(const char* name) { return std::string(LOFTAN_FBX_DATA_DIR) + "/" + name; }

// A cube of six quads with two UV sets, material ids, polygon groups,
// per-vertex colours, one hidden face and one hard edge.
std::unique_ptr<KRMesh> featuredCube() {
    std::unique_ptr<KRMesh> mesh = makeCube();
    KRMeshMaps& maps = mesh->getMeshMapsForModif();
    // One id per face. Ids 0 to 3 occur without a gap, which is why the round trip expects four
    // materials.
    KRArray<int> ids{0, 0, 1, 1, 2, 3};
    maps.swapMaterialIds(ids, false);
    KRArray<int> groups{5, 5, 6, 6, 7, 7};
    maps.swapPolygroups(groups, false);
    KRArray<KRColor4ub> colors;
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        // 30 * v fits in an unsigned char up to v = 8, which gives 240, so the corners of the cube
        // get distinct reds that do not wrap around.
        colors.push_back(KRColor4ub(static_cast<unsigned char>(30 * v), 17, 255, 255));
    }
    maps.easySwapMap<KRColor4ub>(KRMeshMaps::s_polypaintMapId, colors, KRMeshMapBase::kTargetVertex, nullptr);
    KRBoolArray visible;
    visible.resize(6, true);
    // A set bit means visible, so this hides face 4.
    visible.clearBit(4);
    maps.swapVisibility(visible);
    KRBoolArray hard;
    // The map has one bit per edge, and the edge count comes from the topology cache, so the faces
    // have to exist before it can be sized. Bit 3 is the edge the round trip looks for again.
    hard.resize(mesh->getTopoCache(true)->numEdges, false);
    hard.setBit(3);
    maps.swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    for (int set = 0; set < 2; ++set) {
        KRArray<KRVec2f> uvs;
        KRArray<int> corners;
        for (int c = 0; c < mesh->getNumCorners(); ++c) {
            // All six quads share the same four UV points, so there are 24 corner indices for 4
            // coordinates. An export that wrote a separate UV for each corner would not compare
            // equal after reading back.
            corners.push_back(c % 4);
        }
        for (int k = 0; k < 4; ++k) {
            // The set number shifts u by one: 0 to 0.75 in the first set and 1 to 1.75 in the
            // second. If the two sets were mixed up on the way, their coordinates would tell.
            uvs.push_back(KRVec2f(0.25f * k + set, 0.5f));
        }
        KRMeshUVs* layer = mesh->getUVsForModif(set, true);
        layer->commitUVs_swap(corners, uvs);
        layer->setUVSetName(KRStringW(set == 0 ? "first" : "second"));
    }
    return mesh;
}

// A grid of cells, each a quad or two triangles, over many of the chunks
// the import's loops are cut into, so that polygons straddle chunks; a UV
// per vertex, named through the corners.
std::unique_ptr<KRMesh> mixedGrid(int side) {
    // Makes (side + 1) squared vertices, row by row. Side 200 gives 40401 vertices and 40000
    // cells. Of these 13333 stay quads and 26667 are split, so there are 13333 * 4 + 26667 * 6 =
    // 213334 corners.
    KRArray<KRVec3f> positions;
    KRArray<KRVec2f> uvs;
    for (int row = 0; row <= side; ++row) {
        for (int column = 0; column <= side; ++column) {
            // The height varies from 0 to 0.1 in steps of 0.01, so the faces do not lie in one
            // plane and their normals differ. With a flat grid a mix-up of normals would go
            // unseen.
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row),
                                        0.01f * static_cast<float>((row * 7 + column * 3) % 11)));
            uvs.push_back(KRVec2f(static_cast<float>(column) / side, static_cast<float>(row) / side));
        }
    }
    // Starts with 0 and gets the running corner count after each polygon. Face f covers the
    // corners from starts[f] up to, but not including, starts[f + 1], and the array has one entry
    // more than there are faces.
    KRArray<int> starts{0};
    KRArray<int> corners;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // a and b are neighbours in this row, d and c the vertices above them in the next.
            // With side 200 the first cell has a = 0, b = 1, c = 202 and d = 201, which goes round
            // the cell in one direction.
            const int a = row * (side + 1) + column;
            const int b = a + 1;
            const int c = a + side + 2;
            const int d = a + side + 1;
            // The first entry is one quad and an empty place, the second two triangles that share
            // the diagonal from a to c. Cells where row + column is divisible by three stay quads.
            // The empty place is skipped below, as it would add a face without corners.
            const KRArray<int> polygons[2][2] = {{{a, b, c, d}, {}}, {{a, b, c}, {a, c, d}}};
            for (const KRArray<int>& polygon : polygons[(row + column) % 3 == 0 ? 0 : 1]) {
                if (!polygon.empty()) {
                    corners.push_back(polygon);
                    starts.push_back(static_cast<int>(corners.size()));
                }
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->swapVertices(positions);
    // Copied before swapFaces, which takes the corner array over and may leave corners with other
    // content.
    KRArray<int> uvCorners = corners;
    mesh->swapFaces(starts, corners);
    mesh->getUVsForModif(0, true)->commitUVs_swap(uvCorners, uvs);
    return mesh;
}

// Whether the meshes have as many vertices, each exactly where the other's
// is.
bool samePositions(const KRMesh& mesh, const KRMesh& other) {
    // Comparing the counts first keeps v in range for both meshes. The coordinates are compared
    // without a tolerance, since a float stored as a double loses nothing.
    if (mesh.getNumVertices() != other.getNumVertices()) {
        return false;
    }
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        KRVec3f a;
        KRVec3f b;
        mesh.getVertexPos(a, v);
        other.getVertexPos(b, v);
        if (!(a == b)) {
            return false;
        }
    }
    return true;
}

// Gives the mesh of the first object that has one, or null when none has. The mesh stays with the
// scene, so the pointer is good only as long as that scene lives.
KRMesh* firstMesh(const KRScene& scene) {
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        if (KRMesh* mesh = scene.getMeshFromSO(object.get(), 1, -1)) {
            return mesh;
        }
    }
    return nullptr;
}

}  // namespace

class KRFbxExportTest : public KRSceneTestEnv {
protected:
    // Passes on the format's result code: 0 means written, and 1 is what the tests expect of a
    // failed write. Normals are switched on here, whatever the default says.
    int exportScene(KRScene& scene, const std::string& path, bool binary) {
        KRIOFormat::FileExportOptions options;
        format.getDefaultExportOptions(options);
        options.exportBinary = binary;
        options.exportNormals = true;
        return format.fileExport(KRStringW(path.c_str()), scene, options);
    }
    int importScene(const std::string& path, KRScene& scene) {
        KRIOFormat::FileImportOptions options;
        format.getDefaultImportOptions(options);
        return format.fileImport(KRStringW(path.c_str()), scene, options);
    }

    // gtest makes a new fixture object for each test, so settings and a kept scene last through
    // one test and do not reach the next.
    KRIOFormat_Fbx format;
};

TEST_F(KRFbxExportTest, EveryWrittenLayerComesBackByValueInEveryVersionAndForm) {
    const std::unique_ptr<KRMesh> source = featuredCube();
    for (const bool binary : {true, false}) {
        // With both forms this makes fourteen files, each written and read on its own. The year
        // becomes a file version through a text such as "FBX201400", and the check on the document
        // makes sure that the setting reached the file.
        for (const int year : {2011, 2012, 2013, 2014, 2016, 2019, 2020}) {
            KRScene scene;
            // A second cube goes into the scene, so that source stays whole for the comparisons,
            // whatever the scene does with its argument.
            KR3DShapeSO* object = scene.addMesh(*featuredCube());
            object->setUserName(KRStringW("Cube"));
            format.exportVersionYear = year;
            const std::string path = tempPath("cube.fbx");
            ASSERT_EQ(exportScene(scene, path, binary), 0);
            KRFbxDocument document;
            std::string message;
            // The document is read on its own first, because version and form are facts of the
            // file that the mesh comparisons below do not cover.
            ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(path.c_str()), document, message)) << message;
            EXPECT_EQ(document.getVersion(), KRFbxExporter::fileVersionFromText(KRStringC::SPrintf("FBX%d00", year)));
            EXPECT_EQ(document.isBinary(), binary);
            KRScene back;
            ASSERT_EQ(importScene(path, back), 0) << format.getLastMessage();
            const KRMesh* mesh = firstMesh(back);
            ASSERT_NE(mesh, nullptr);
            EXPECT_TRUE(samePositions(*mesh, *source));
            EXPECT_EQ(mesh->getCornerIndices(), source->getCornerIndices());
            const KRMeshMaps& maps = mesh->getMeshMaps();
            const KRMeshMaps& expected = source->getMeshMaps();
            EXPECT_EQ(*maps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId),
                      *expected.getMapArray<int>(KRMeshMaps::s_materialIdsMapId));
            EXPECT_EQ(*maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId),
                      *expected.getMapArray<int>(KRMeshMaps::s_polygroupMapId));
            EXPECT_EQ(*maps.getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId),
                      *expected.getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId));
            ASSERT_NE(maps.getVisibility(), nullptr);
            // Face 4 was hidden and face 3 was not. Checking both catches a map that comes back
            // inverted as well as one that lost its hidden face.
            EXPECT_FALSE(maps.getVisibility()->getBit(4));
            EXPECT_TRUE(maps.getVisibility()->getBit(3));
            ASSERT_NE(maps.getHardEdges_AsEdge(false), nullptr);
            // One bit in all, and the right one. For bit 3 to mean the same edge, the imported
            // mesh has to number its edges as the source does, which rests on the corner indices
            // having come back in the same order.
            EXPECT_EQ(maps.getHardEdges_AsEdge(false)->getNumberOfBitSet(), 1);
            EXPECT_TRUE(maps.getHardEdges_AsEdge(false)->getBit(3));
            ASSERT_EQ(mesh->getNumUVSets(), 2);
            EXPECT_EQ(mesh->getUVs(1, false)->getUVSetName(), KRStringW("second"));
            EXPECT_EQ(mesh->getUVs(1, false)->getUVCoords(), source->getUVs(1, false)->getUVCoords());
            EXPECT_EQ(mesh->getUVs(1, false)->getCornerIndices(), source->getUVs(1, false)->getCornerIndices());
            EXPECT_EQ(mesh->getMeshMaps().getMeshMaterials().size(), 4);
        }
    }
}

// The import's loops run on chunks of the arrays: a mesh of many chunks
// reads back as written, and the same on one thread and on many.
TEST_F(KRFbxExportTest, AMeshOfManyChunksComesBackTheSameOnAnyThreadCount) {
    const std::unique_ptr<KRMesh> source = mixedGrid(200);
    // A guard on the size of the grid, which has 213334 corners against the 196608 asked for. A
    // small mesh would not be spread over many chunks, and the test would pass without trying what
    // it is for.
    ASSERT_GT(source->getNumCorners(), 3 * 65536);
    KRScene scene;
    scene.addMesh(*mixedGrid(200));
    const std::string path = tempPath("grid.fbx");
    ASSERT_EQ(exportScene(scene, path, true), 0);
    // Both scenes stay alive to the end of the test, since the mesh pointers below lead into them
    // and the two imports are compared with each other.
    KRScene backs[2];
    const int threads[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        // The bound covers the import alone; the file was written once before the loop, so both
        // passes read the same bytes.
        const KRThreadBound bound(threads[i]);
        ASSERT_EQ(importScene(path, backs[i]), 0) << format.getLastMessage();
    }
    const KRMesh* one = firstMesh(backs[0]);
    const KRMesh* many = firstMesh(backs[1]);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(many, nullptr);
    for (const KRMesh* mesh : {one, many}) {
        EXPECT_TRUE(samePositions(*mesh, *source));
        EXPECT_EQ(mesh->getFaceStarts(), source->getFaceStarts());
        EXPECT_EQ(mesh->getCornerIndices(), source->getCornerIndices());
        ASSERT_EQ(mesh->getNumUVSets(), 1);
        EXPECT_EQ(mesh->getUVs(0, false)->getUVCoords(), source->getUVs(0, false)->getUVCoords());
        EXPECT_EQ(mesh->getUVs(0, false)->getCornerIndices(), source->getUVs(0, false)->getCornerIndices());
    }
    // The normals are not compared with source but between the two imports, after a check that
    // there is one normal index per corner. A difference here would mean that the way the work was
    // split changed the result.
    const KRMeshNormalsCache* oneNormals = one->getNormalsCache(false);
    const KRMeshNormalsCache* manyNormals = many->getNormalsCache(false);
    ASSERT_EQ(oneNormals->getNormalIndices().size(), source->getNumCorners());
    EXPECT_EQ(oneNormals->getNormalIndices(), manyNormals->getNormalIndices());
    EXPECT_EQ(oneNormals->getNormals(), manyNormals->getNormals());
}

TEST_F(KRFbxExportTest, AssimpReadsWhatTheWriterWrites) {
    KRScene scene;
    scene.addMesh(*featuredCube());
    KRMesh second(*makeTriangulatedCube());
    scene.addMesh(second);
    for (const bool binary : {true, false}) {
        const std::string path = tempPath(binary ? "binary.fbx" : "ascii.fbx");
        ASSERT_EQ(exportScene(scene, path, binary), 0);
        // The importer owns the scene that ReadFile returns, so it has to live as long as read is
        // used. The flags of 0 ask for no post-processing; triangulating, for one, would turn the
        // six quads into twelve faces and upset the counts below.
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFile(path, 0);
        ASSERT_NE(read, nullptr) << importer.GetErrorString();
        unsigned int vertices = 0;
        unsigned int faces = 0;
        for (unsigned int m = 0; m < read->mNumMeshes; ++m) {
            faces += read->mMeshes[m]->mNumFaces;
            vertices += read->mMeshes[m]->mNumVertices;
        }
        // assimp splits meshes by material and unrolls corners into vertices.
        EXPECT_EQ(faces, 6u + 12u);
        // Six quads have 24 corners and twelve triangles have 36.
        EXPECT_EQ(vertices, 24u + 36u);
        // Four generated materials, and assimp's default one for the mesh
        // without material ids.
        EXPECT_EQ(read->mNumMaterials, 5u);
    }
}

// The content goes from the engine to assimp and back: assimp reads the engine's file and writes
// it with its own exporter, "fbx" for the binary form and "fbxa" for text. The faces are counted
// and not the vertices, because assimp gives each corner a vertex of its own.
TEST_F(KRFbxExportTest, TheEngineReadsWhatAssimpWrites) {
    KRScene scene;
    KRMesh cube(*makeCube());
    scene.addMesh(cube);
    const std::string ours = tempPath("ours.fbx");
    ASSERT_EQ(exportScene(scene, ours, true), 0);
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(ours, 0);
    ASSERT_NE(read, nullptr);
    Assimp::Exporter exporter;
    for (const char* form : {"fbx", "fbxa"}) {
        const std::string theirs = tempPath(std::string("assimp_") + form + ".fbx");
        ASSERT_EQ(exporter.Export(read, form, theirs), AI_SUCCESS) << exporter.GetErrorString();
        KRScene back;
        ASSERT_EQ(importScene(theirs, back), 0) << format.getLastMessage();
        KRMesh* mesh = firstMesh(back);
        ASSERT_NE(mesh, nullptr) << form;
        EXPECT_EQ(mesh->getNumFaces(), 6);
    }
}

// The import before the loop leaves a kept scene in the format, and the first export leaves the
// one it wrote. Neither may show up in the next build, so the node count has to be the same on
// both passes.
TEST_F(KRFbxExportTest, BuildModeStartsFromAnEmptySceneEachTime) {
    KRScene scene;
    KRMesh cube(*makeCube());
    scene.addMesh(cube);
    KRCountedPtr<KRLightSO> light(new KRLightSO());
    light->light.kind = 1;
    scene.getRoot()->addChild(light.get());
    KRCountedPtr<KRCameraSO> camera(new KRCameraSO());
    scene.getRoot()->addChild(camera.get());
    add(scene.getRoot());
    format.keepFbxScene = true;
    KRScene imported;
    ASSERT_EQ(importScene(fixture("blender_cube_74.fbx"), imported), 0);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(exportScene(scene, tempPath("build.fbx"), true), 0);
        // Fetched again on each pass, since an export may put another scene in the place of the
        // one before.
        KRFbxScene& written = *format.getInternalData().keptScene;
        // Root, mesh, light, camera and group: nothing of the import, nothing twice.
        EXPECT_EQ(written.getNodeCount(), 5);
        // None of these objects was given a user name here, so names are made from the kind and a
        // number that starts at 0 for each kind. The nodes keep the order in which the objects
        // were added.
        EXPECT_EQ(written.getRootNode()->getChild(0)->getName(), "Mesh0");
        EXPECT_EQ(written.getRootNode()->getChild(1)->getName(), "Light0");
        EXPECT_EQ(written.getRootNode()->getChild(2)->getName(), "Camera0");
        EXPECT_EQ(written.getRootNode()->getChild(3)->getName(), "Group0");
    }
}

// A material for each id up to 2000000000 would use up the memory. Such ids are numbered anew in
// ascending order instead: 0 stays 0, 7 becomes 1 and 2000000000 becomes 2, which makes three
// materials in all.
TEST_F(KRFbxExportTest, AHostileMaterialIdMakesNoFlood) {
    KRScene scene;
    KRMesh cube(*makeCube());
    KRArray<int> ids{0, 0, 2000000000, 0, 7, 0};
    cube.getMeshMapsForModif().swapMaterialIds(ids, false);
    scene.addMesh(cube);
    const std::string path = tempPath("hostile.fbx");
    ASSERT_EQ(exportScene(scene, path, true), 0);
    KRScene back;
    ASSERT_EQ(importScene(path, back), 0);
    const KRMesh* mesh = firstMesh(back);
    EXPECT_EQ(mesh->getMeshMaps().getMeshMaterials().size(), 3);
    EXPECT_EQ(*mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId), (KRArray<int>{0, 0, 2, 0, 1, 0}));
}

// The largest id written as it is gives the node a material for every id
// below it; reading them back takes one pass over the node's connections
// per node, not one per material.
TEST_F(KRFbxExportTest, TheLargestPlainMaterialIdReadsBackWithEveryMaterial) {
    KRScene scene;
    KRMesh cube(*makeCube());
    const KRArray<int> ids{0, 0, kMaxWrittenMaterialId, 0, 7, 0};
    // swapMaterialIds takes its array over, so it gets a copy and ids stays as it was for the
    // comparison at the end.
    KRArray<int> given(ids);
    cube.getMeshMapsForModif().swapMaterialIds(given, false);
    scene.addMesh(cube);
    const std::string path = tempPath("many_materials.fbx");
    ASSERT_EQ(exportScene(scene, path, true), 0);
    KRScene back;
    ASSERT_EQ(importScene(path, back), 0) << format.getLastMessage();
    const KRMesh* mesh = firstMesh(back);
    ASSERT_NE(mesh, nullptr);
    // One more than the largest id, since ids count from 0. The comparison after it shows that 7
    // stays 7, so up to this limit the ids are not numbered anew as they are in the test above.
    EXPECT_EQ(mesh->getMeshMaps().getMeshMaterials().size(), kMaxWrittenMaterialId + 1);
    EXPECT_EQ(*mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId), ids);
}

// A node scaled to nothing on one axis has no rotation of that axis to
// write: the transform written is still finite, so the file reads back.
TEST_F(KRFbxExportTest, ANodeScaledFlatOnOneAxisReadsBack) {
    KRScene scene;
    KRMesh cube(*makeCube());
    KR3DShapeSO* object = scene.addMesh(cube);
    // Scaling y by 0 leaves the matrix with an axis of length zero. Finding the rotation by
    // dividing by that length would give values that are not finite. The entry m[12] set below is
    // the shift along x.
    KRMatrix4d placement = KRMatrix4d::scale(KRVec3d(2, 0, 1));
    placement.m[12] = 5;
    object->setPlacementMatrix(placement);
    for (const bool binary : {true, false}) {
        const std::string path = tempPath(binary ? "flat.fbx" : "flat_ascii.fbx");
        ASSERT_EQ(exportScene(scene, path, binary), 0);
        KRScene back;
        ASSERT_EQ(importScene(path, back), 0) << format.getLastMessage();
        const KRMesh* mesh = firstMesh(back);
        ASSERT_NE(mesh, nullptr);
        for (const KRVec3f& p : mesh->getVerticesArray()) {
            EXPECT_EQ(p.y, 0.0f) << binary;
            // A corner at x = -0.5 lands at 2 * -0.5 + 5 = 4, the lowest value allowed. Without
            // the shift the corners would lie around zero, so the bound shows that the placement
            // went through the file.
            EXPECT_GE(p.x, 4.0f) << binary;
        }
    }
}

// A built scene states the unit it is given, and its materials are the
// mesh's own (names and diffuse colours) where its table has them.
TEST_F(KRFbxExportTest, BuiltScenesStateTheirUnitAndNameTheMeshMaterials) {
    KRScene scene;
    KRMesh cube(*makeCube());
    // The faces use three ids while the table below has two materials, so id 2 is the one without
    // an entry.
    KRArray<int> ids{0, 0, 1, 1, 2, 2};
    cube.getMeshMapsForModif().swapMaterialIds(ids, false);
    KRArray<KRCountedPtr<KRMaterial>> table;
    for (const char* name : {"Red", "Green"}) {
        KRCountedPtr<KRBasicMaterial> material(new KRBasicMaterial());
        material->name = KRStringW(name);
        // The first letter picks the channel: "Red" gives 255, 0, 0 and "Green" gives 0, 255, 0.
        // Their colours differ, so swapped materials would be noticed.
        material->diffuseColor = KRColor4ub(name[0] == 'R' ? 255 : 0, name[0] == 'G' ? 255 : 0, 0, 255);
        table.push_back(KRCountedPtr<KRMaterial>(material.get()));
    }
    cube.getMeshMapsForModif().setMeshMaterials(table);
    scene.addMesh(cube);
    // The factor counts centimetres per unit, so 100 states metres.
    format.exportUnitScaleFactor = 100.0;
    const std::string path = tempPath("metres.fbx");
    ASSERT_EQ(exportScene(scene, path, true), 0);

    // A format object of its own, so the unit it reports comes from the file and not from what the
    // exporting one was set to.
    KRIOFormat_Fbx reader;
    KRIOFormat::FileImportOptions options;
    reader.getDefaultImportOptions(options);
    KRScene back;
    ASSERT_EQ(reader.fileImport(KRStringW(path.c_str()), back, options), 0);
    EXPECT_EQ(reader.fileUnitScaleFactor, 100.0);
    const KRArray<KRCountedPtr<KRMaterial>>& materials = firstMesh(back)->getMeshMaps().getMeshMaterials();
    ASSERT_EQ(materials.size(), 3);
    EXPECT_EQ(materials[0]->name, KRStringW("Red"));
    EXPECT_EQ(materials[1]->name, KRStringW("Green"));
    EXPECT_EQ(materials[2]->name, KRStringW("Mat2")) << "an id the table lacks gets a generated material";
    const auto* green = dynamic_cast<const KRBasicMaterial*>(materials[1].get());
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->diffuseColor.g, 255);
    EXPECT_EQ(green->diffuseColor.r, 0);

    // Assimp reads the unit too.
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(path, 0);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    // Get succeeds only when the type asked for is the type stored, so this has to be a float.
    float unit = 0.0f;
    EXPECT_TRUE(read->mMetaData->Get("UnitScaleFactor", unit));
    EXPECT_EQ(unit, 100.0f);

    // Blender states centimetres (its nodes scale metres by 100).
    KRScene blender;
    // The same reader is used again, so this also shows that the 100 left by the file before is
    // replaced.
    ASSERT_EQ(reader.fileImport(KRStringW(fixture("blender_cube_74.fbx").c_str()), blender, options), 0);
    EXPECT_EQ(reader.fileUnitScaleFactor, 1.0);
}

TEST_F(KRFbxExportTest, TheKeptSceneComesBackWithOnlyItsMeshReplaced) {
    // keepFbxScene has to be set before the import, because the export further down writes the
    // scene that the import leaves behind. resetKeptMeshes empties the geometries of that kept
    // scene, which is why the hidden cube is among the changed objects later.
    format.keepFbxScene = true;
    format.resetKeptMeshes = true;
    format.localSpace = true;
    KRScene input;
    ASSERT_EQ(importScene(fixture("blender_cube_74.fbx"), input), 0);
    // The reference is read straight from the fixture file, so the flags above have no influence
    // on it.
    KRFbxDocument before;
    std::string message;
    ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(fixture("blender_cube_74.fbx").c_str()), before, message));
    // The result: a triangulated cube, selected and named.
    KRScene result;
    KRMesh mesh(*makeTriangulatedCube());
    KR3DShapeSO* object = result.addMesh(mesh);
    // The model in the written file takes this name, and the import at the end uses it to find the
    // replaced mesh again.
    object->setUserName(KRStringW("Retopo_FeaturedCube"));
    KRArray<KRSceneObject*> selection;
    selection.push_back(object);
    result.getSelectionMgr().setSelectedObjects(selection);
    format.reuseKeptScene = true;
    // Makes the export use the version of the imported file, which is why 7400 is expected below.
    format.useImportedVersion = true;
    const std::string path = tempPath("kept.fbx");
    ASSERT_EQ(exportScene(result, path, true), 0);
    EXPECT_TRUE(format.reuseKeptScene);
    KRFbxDocument after;
    ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(path.c_str()), after, message)) << message;
    EXPECT_EQ(after.getVersion(), 7400);
    // Every object is as read but the replaced geometry, the renamed model
    // and the hidden cube's geometry, emptied when the scene was kept.
    const KRFbxElement* beforeObjects = before.getRoot().findChild("Objects");
    const KRFbxElement* afterObjects = after.getRoot().findChild("Objects");
    int unchanged = 0;
    // Objects are matched by their first property, the unique id, so their order in the file does
    // not matter. An object whose id is gone afterwards adds nothing and so counts as changed,
    // just like one with different content.
    for (int i = 0; i < beforeObjects->getNumChildren(); ++i) {
        const KRFbxElement* old = beforeObjects->getChild(i);
        for (int j = 0; j < afterObjects->getNumChildren(); ++j) {
            if (afterObjects->getChild(j)->prop(0).asInt64() == old->prop(0).asInt64()) {
                unchanged += afterObjects->getChild(j)->equals(*old) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(unchanged, beforeObjects->getNumChildren() - 3);
    EXPECT_TRUE(after.getRoot().findChild("GlobalSettings")->equals(*before.getRoot().findChild("GlobalSettings")));
    KRScene back;
    // Both are switched off so that the last import is a plain one, which neither keeps the scene
    // nor empties anything.
    format.keepFbxScene = false;
    format.resetKeptMeshes = false;
    ASSERT_EQ(importScene(path, back), 0) << format.getLastMessage();
    KRSceneObjectArray objects;
    back.getAllObjects(objects, false);
    int meshes = 0;
    for (const KRCountedPtr<KRSceneObject>& o : objects) {
        if (const KRMesh* read = back.getMeshFromSO(o.get(), 1, -1)) {
            ++meshes;
            if (o->getUserName() == KRStringW("Retopo_FeaturedCube")) {
                EXPECT_EQ(read->getNumFaces(), 12);
            }
        }
    }
    // The hidden cube of the input was emptied on import and stays so.
    EXPECT_EQ(meshes, 2);
}

namespace {

// A rigged mesh as DCC tools write one: the node "Body" with its geometry
// "BodyShape", a skin of two clusters bound to the bones "Hip" and "Knee",
// shape keys (a blend shape, its channel "Smile" and the target shape)
// whose channel is animated in a take of its own, an animated bone in
// another take, and a bind pose naming the node, a bone and (as some
// writers do) a cluster.
struct RiggedFile {
    KRFbxScene scene{"rig"};
    // The unique ids are noted while the file is built, so that a test can ask later which of
    // these objects are still in a document written from it. An id goes through the file
    // unchanged, which a pointer into this scene could not do.
    long long body = 0, geometry = 0, skin = 0, blendShape = 0, channel = 0, shape = 0, smileNode = 0, smileCurve = 0,
              smileLayer = 0, smileStack = 0, boneNode = 0, boneLayer = 0, boneStack = 0, pose = 0;
    long long bones[2] = {0, 0};
    long long clusters[2] = {0, 0};

    long long object(const char* kind, const char* name, const char* sub) {
        // The first property of an object element is its unique id, and connections refer to
        // objects by that id.
        return scene.createObjectElement(kind, name, sub)->prop(0).asInt64();
    }
    void connect(long long child, long long parent, const char* property = nullptr) {
        // Without a property name the child is linked to the parent as a whole, with one to that
        // property of it. The text is a local variable because its address is passed on and it has
        // to live until the call returns.
        const std::string text = property ? property : "";
        scene.connect(child, parent, property ? &text : nullptr);
    }
    // A take of the stack's name, one layer, one curve node animating the
    // property of the target, with one curve.
    void animate(long long target, const char* property, const char* take, long long& node, long long& layer,
                 long long& stack, long long* curve) {
        stack = object("AnimationStack", take, "");
        layer = object("AnimationLayer", "BaseLayer", "");
        node = object("AnimationCurveNode", property, "");
        const long long keys = object("AnimationCurve", "", "");
        // Links run from child to parent: the layer to its stack, the curve node to its layer and
        // also to the property it drives, and the curve to the x component of the curve node. The
        // curve node thus has two parents, and once it is removed its layer and its stack have
        // nothing left in them.
        connect(layer, stack);
        connect(node, layer);
        connect(node, target, property);
        connect(keys, node, "d|X");
        // The caller passes null when it has no use for the curve's id.
        if (curve) {
            *curve = keys;
        }
        // The take entry carries the name of its stack and no connection to it. Whoever removes
        // the stack has to find the entry by that name, or it is left behind.
        KRFbxElement* entry = scene.getDocument().getRoot().findChild("Takes")->addChild("Take");
        entry->addProperty(KRFbxProperty::makeString(take));
        entry->addValue("FileName", KRFbxProperty::makeString(std::string(take) + ".tak"));
    }

    RiggedFile() {
        KRFbxNode* node = scene.createNode("Body", "Mesh", nullptr);
        body = node->getUniqueID();
        KRFbxMesh* mesh = createFbxMesh(scene, "BodyShape");
        // A unit square: four points as x, y, z triples, and one polygon that covers the corners
        // from 0 up to 4.
        mesh->setControlPoints(KRArray<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        mesh->setPolygons(KRArray<int>{0, 4}, KRArray<int>{0, 1, 2, 3});
        mesh->writeEdges();
        node->setNodeAttribute(*mesh);
        geometry = mesh->getUniqueID();
        skin = object("Deformer", "Rig", "Skin");
        connect(skin, geometry);
        const char* boneNames[2] = {"Hip", "Knee"};
        for (int i = 0; i < 2; ++i) {
            // The knee becomes a child of the hip, so the second pass needs the id that the first
            // has stored.
            bones[i] = scene.createNode(boneNames[i], "LimbNode", i == 0 ? nullptr : scene.findNodeById(bones[0]))
                           ->getUniqueID();
            clusters[i] = object("Deformer", boneNames[i], "Cluster");
            connect(clusters[i], skin);
            // Here the bone is the child and the cluster the parent, although the bone is also a
            // node of the scene. A removal that simply took everything linked below the geometry
            // would take the skeleton with it.
            connect(bones[i], clusters[i]);
        }
        blendShape = object("Deformer", "Face", "BlendShape");
        connect(blendShape, geometry);
        channel = object("Deformer", "Smile", "BlendShapeChannel");
        connect(channel, blendShape);
        shape = object("Geometry", "Smile", "Shape");
        connect(shape, channel);
        // This take drives a part of the geometry's shape keys, the next one a bone. When the
        // geometry is replaced, the first has lost its target and the second has not.
        animate(channel, "DeformPercent", "SmileTake", smileNode, smileLayer, smileStack, &smileCurve);
        animate(bones[1], "Lcl Rotation", "WalkTake", boneNode, boneLayer, boneStack, nullptr);
        KRFbxElement* bindPose = scene.createObjectElement("Pose", "BodyPose", "BindPose");
        pose = bindPose->prop(0).asInt64();
        bindPose->addValue("Type", KRFbxProperty::makeString("BindPose"));
        // Has to agree with the number of entries added below. Of the three named there, the body
        // and the hip outlast a replacement and the cluster does not, so two entries remain.
        bindPose->addValue("NbPoseNodes", KRFbxProperty::makeInt32(3));
        for (const long long named : {body, bones[0], clusters[1]}) {
            KRFbxElement* entry = bindPose->addChild("PoseNode");
            entry->addValue("Node", KRFbxProperty::makeInt64(named));
        }
        // Comes last, when all objects exist, as the definitions describe the objects of the
        // document.
        scene.refreshDefinitions();
    }
    std::string write(const std::string& path) {
        std::string message;
        EXPECT_TRUE(KRFbxDocumentFile::write(KRStringW(path.c_str()), scene.getDocument(), message)) << message;
        return path;
    }
};

}  // namespace

// Replacing a rigged geometry takes the skin, its clusters, the shape keys
// and the animation that drove only them along, with the take and the pose
// entry that would be left naming nothing; the bones stay with their own
// animation. What goes is told by name. A geometry another node still uses
// stays, deformers and all.
TEST_F(KRFbxExportTest, ReplacingARiggedGeometryTakesAlongWhatWasBoundToIt) {
    // Both cases run on the same format object. The first drops things and fills the list of what
    // was dropped, so the empty list expected in the second also shows that the list starts afresh
    // with each export.
    for (const bool instanced : {false, true}) {
        RiggedFile file;
        if (instanced) {
            KRFbxNode* twin = file.scene.createNode("Twin", "Mesh", nullptr);
            // Links the one geometry to a second node as well, so it is still in use after "Body"
            // has got its new mesh.
            file.connect(file.geometry, twin->getUniqueID());
        }
        const std::string input = file.write(tempPath("rig.fbx"));
        format.keepFbxScene = true;
        format.localSpace = true;
        KRScene imported;
        ASSERT_EQ(importScene(input, imported), 0) << format.getLastMessage();
        KRScene result;
        KRMesh mesh(*makeTriangulatedCube());
        KR3DShapeSO* object = result.addMesh(mesh);
        object->setUserName(KRStringW("Retopo_Body"));
        result.getSelectionMgr().selectObject_Internal(object);
        format.reuseKeptScene = true;
        const std::string output = tempPath("rig_out.fbx");
        ASSERT_EQ(exportScene(result, output, true), 0);

        KRFbxDocument written;
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(output.c_str()), written, message)) << message;
        // A connection to an id that no object has would be the trace of a removal that took the
        // object and forgot its links.
        EXPECT_EQ(KRFbxTestChecks::danglingConnections(written), 0) << instanced;
        const std::set<long long> ids = KRFbxTestChecks::objectIds(written);
        // These stay in both cases. The pose is among them: it may lose an entry but is not
        // dropped itself, since it still names other nodes.
        const long long kept[] = {file.bones[0],  file.bones[1],  file.boneNode,
                                  file.boneLayer, file.boneStack, file.pose};
        for (const long long id : kept) {
            EXPECT_EQ(ids.count(id), 1u) << id;
        }
        const long long bound[] = {file.geometry,   file.skin,       file.clusters[0], file.clusters[1],
                                   file.blendShape, file.channel,    file.shape,       file.smileNode,
                                   file.smileCurve, file.smileLayer, file.smileStack};
        for (const long long id : bound) {
            // With a second user everything bound to the geometry stays, and without one all of it
            // goes. A part left over would be an object with nothing to act on.
            EXPECT_EQ(ids.count(id), instanced ? 1u : 0u) << id << " " << instanced;
        }
        std::vector<std::string> takes;
        for (const KRFbxElement* take : written.getRoot().findChild("Takes")->findChildren("Take")) {
            takes.push_back(take->prop(0).asString());
        }
        const KRFbxElement* pose = nullptr;
        const KRFbxElement* objects = written.getRoot().findChild("Objects");
        std::string geometryName;
        for (int i = 0; i < objects->getNumChildren(); ++i) {
            const KRFbxElement* element = objects->getChild(i);
            pose = element->getName() == "Pose" ? element : pose;
            // Looked up only when the old geometry is gone. The target shape is a "Geometry"
            // element too, but by then it has been removed with the rest, so the name found is
            // that of the new mesh.
            if (element->getName() == "Geometry" && ids.count(file.geometry) == 0) {
                geometryName = KRFbxDocument::objectNamePart(element->prop(1).asString());
            }
        }
        ASSERT_NE(pose, nullptr);
        const KRArray<KRStringC>& dropped = format.getDroppedWithGeometry();
        if (instanced) {
            EXPECT_EQ(takes, (std::vector<std::string>{"SmileTake", "WalkTake"}));
            EXPECT_EQ(pose->childValue("NbPoseNodes").asInt(), 3);
            EXPECT_TRUE(dropped.empty());
            // The checks below are about what was removed, and for a shared geometry nothing was.
            continue;
        }
        EXPECT_EQ(takes, (std::vector<std::string>{"WalkTake"}));
        EXPECT_EQ(pose->findChildren("PoseNode").size(), 2u);
        EXPECT_EQ(pose->childValue("NbPoseNodes").asInt(), 2);
        EXPECT_EQ(geometryName, "BodyShape") << "the new geometry keeps the name of the one it replaces";
        // Names and numbers follow from RiggedFile: two clusters named after their bones, one
        // shape and one curve node. The bone's animation is missing from the list because it stays
        // in the file.
        EXPECT_EQ(dropped, (KRArray<KRStringC>{KRStringC("the skin \"Rig\" (2 clusters: \"Hip\", \"Knee\")"),
                                               KRStringC("the shape keys \"Face\" (1 shape: \"Smile\")"),
                                               KRStringC("the animation curves that drove them (1 curve node)"),
                                               KRStringC("the animation stack \"SmileTake\", left empty")}));
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFile(output, 0);
        ASSERT_NE(read, nullptr) << importer.GetErrorString();
        EXPECT_EQ(read->mNumMeshes, 1u);
    }
}

TEST_F(KRFbxExportTest, FailedWritesLeaveNoFileAndMissingFoldersAreMade) {
    KRScene scene;
    KRMesh cube(*makeCube());
    scene.addMesh(cube);
    const std::string nested = tempPath("made/out.fbx");
    // The folder "made" does not exist yet, and the default options do not create it. The same
    // path succeeds below once createMissingFolder is set, so the folder was the only obstacle.
    EXPECT_EQ(exportScene(scene, nested, true), 1);
    KRIOFormat::FileExportOptions options;
    format.getDefaultExportOptions(options);
    options.createMissingFolder = true;
    EXPECT_EQ(format.fileExport(KRStringW(nested.c_str()), scene, options), 0);
    EXPECT_FALSE(readFileBytes(nested).empty());
    // This path is itself a folder, so no file can be written there.
    EXPECT_EQ(exportScene(scene, tempDir(), true), 1);
    KRScene empty;
    // A scene without objects is not an error.
    EXPECT_EQ(exportScene(empty, tempPath("empty.fbx"), true), 0);
}

// Writes the files scripts/interop-fbx has Blender read, each at the path
// its variable names; without it the test only checks that the file is
// written.
class KRFbxInterop : public KRSceneTestEnv {
protected:
    // With dropNormals the writer writes no normals; otherwise its defaults.
    std::string writeCube(const char* variable, KRMesh& cube, const char* name, bool dropNormals) {
        const char* out = std::getenv(variable);
        const std::string path = out ? std::string(out) : tempPath("interop.fbx");
        KRScene scene;
        scene.addMesh(cube)->setUserName(KRStringW(name));
        KRIOFormat_Fbx format;
        KRIOFormat::FileExportOptions options;
        format.getDefaultExportOptions(options);
        // The argument can switch normals off but not on, so the writer's default still decides
        // when it is false.
        options.exportNormals = options.exportNormals && !dropNormals;
        EXPECT_EQ(format.fileExport(KRStringW(path.c_str()), scene, options), 0);
        // The bytes are handed back so that a test can search them for element names.
        return readFileBytes(path);
    }
};

// The featured cube, with the writer's default options.
TEST_F(KRFbxInterop, WriteForBlender) { writeCube("LOFTAN_FBX_INTEROP_OUT", *featuredCube(), "EngineCube", false); }

// A box with neither normals nor smoothing, as some tools leave an FBX file.
TEST_F(KRFbxInterop, WriteUnshadedBox) {
    // Element names stand as plain text in the binary form too, outside the compressed arrays, so
    // a search through the bytes finds a layer if one was written.
    const std::string written = writeCube("LOFTAN_FBX_INTEROP_UNSHADED_OUT", *makeCube(), "Box", true);
    EXPECT_EQ(written.find("LayerElementNormal"), std::string::npos);
    EXPECT_EQ(written.find("LayerElementSmoothing"), std::string::npos);
}
