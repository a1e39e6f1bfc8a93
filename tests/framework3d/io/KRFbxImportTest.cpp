/*
 * Tests the FBX reading path, from raw bytes through document, scene and mesh up to the finished
 * import into a KRScene. Input comes from fixture files or from HandMadeFile, which builds a small
 * scene in memory that a test changes and then either parses directly or writes to a temporary
 * file and imports. Parser tests run under several thread bounds and expect the same result or
 * message each time. Import tests share one format object per test, so options must be set before
 * the import call, and messages and kept data are read from that object afterwards.
 */
#include "KRSceneTestEnv.h"
#include "KRThreadBound.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxManager.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRPolyline.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRBasicMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace {

std::string fixture(const char* name) { return std::string(LOFTAN_FBX_DATA_DIR) + "/" + name; }

// The pointers handed back hold no reference: the counted ones in held go away on return. Use the
// result only while the scene still keeps its objects.
KRArray<KRSceneObject*> allObjects(const KRScene& scene) {
    KRSceneObjectArray held;
    scene.getAllObjects(held, false);
    KRArray<KRSceneObject*> objects;
    for (const KRCountedPtr<KRSceneObject>& object : held) {
        objects.push_back(object.get());
    }
    return objects;
}

// Gives the first object with this name, or nullptr if there is none, so a test can also use it to
// check that a node was left out.
KRSceneObject* findNamed(const KRScene& scene, const char* name) {
    for (KRSceneObject* object : allObjects(scene)) {
        if (object->getUserName() == KRStringW(name)) {
            return object;
        }
    }
    return nullptr;
}

// A null object is allowed, because dynamic_cast of a null pointer is null. meshOf(findNamed(...))
// therefore yields nullptr both for a missing name and for an object that is no shape.
KRMesh* meshOf(KRSceneObject* object) {
    KR3DShapeSO* shape = dynamic_cast<KR3DShapeSO*>(object);
    return shape ? shape->getBaseMesh(-1) : nullptr;
}

// A scene with one mesh node holding a quad over four control points, for
// the cases Blender does not write; extra layers are added by the tests.
struct HandMadeFile {
    // Declared before node and mesh, which are only pointers to objects obtained from this scene
    // and must not be used after the struct is gone.
    KRFbxScene scene{"hand"};
    KRFbxNode* node = nullptr;
    KRFbxMesh* mesh = nullptr;

    HandMadeFile() {
        node = scene.createNode("Plane", "Mesh", nullptr);
        // Property 0 of an object's element is its id, which is how the element is turned into the
        // mesh object below. The tests use the same step to connect or attach the objects they
        // create.
        KRFbxElement* geometry = scene.createObjectElement("Geometry", "mesh", "Mesh");
        mesh = dynamic_cast<KRFbxMesh*>(scene.getObject(geometry->prop(0).asInt64()));
        // Five points as flat x, y, z triples. The fifth, (2, 0, 0), is used by the triangle
        // alone.
        mesh->setControlPoints(KRArray<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0});
        // The starts array has one closing entry: polygon p owns corners starts[p] up to starts[p
        // + 1] - 1. So {0, 4, 7} gives the quad (0, 1, 2, 3) and the triangle (1, 4, 2), which
        // share the edge between vertices 1 and 2. Many expected values in the tests below depend
        // on this exact layout.
        mesh->setPolygons(KRArray<int>{0, 4, 7}, KRArray<int>{0, 1, 2, 3, 1, 4, 2});
        mesh->writeEdges();
        node->setNodeAttribute(*mesh);
    }
    // Writes the scene as it stands at the call, so every layer, object or connection has to be
    // added before it. A failed write is recorded with EXPECT, since ASSERT cannot be used in a
    // function that returns a value; the path is still returned and the test goes on.
    std::string write(const std::string& path) {
        std::string message;
        EXPECT_TRUE(KRFbxDocumentFile::write(KRStringW(path.c_str()), scene.getDocument(), message)) << message;
        return path;
    }
};

}  // namespace

// An object id at INT64_MAX (the ASCII reader's value for a larger one)
// must not make the next fresh id overflow.
TEST(KRFbxSceneIdsTest, AnIdAtTheLargestValueLeavesFreshIdsPositiveAndDistinct) {
    // The id in this text is above 9223372036854775807, the largest 64-bit signed value, so the
    // lookup further down asks for the object under that limit instead.
    const std::string text = "FBXHeaderExtension:{FBXVersion:7400}Objects:{l:10007777777777777777,\"\"}Connections:";
    KRFbxDocument document;
    std::string message;
    ASSERT_TRUE(KRFbxDocumentFile::readBytes(text.data(), text.size(), document, message)) << message;
    KRFbxScene scene("ids");
    ASSERT_TRUE(scene.setDocument(document, message)) << message;
    ASSERT_NE(scene.getObject(std::numeric_limits<long long>::max()), nullptr);
    // Two ids are drawn in a row, because a generator stuck at one value would pass every check on
    // the first id alone.
    const long long first = scene.createObjectElement("Model", "a", "Mesh")->prop(0).asInt64();
    const long long second = scene.createObjectElement("Model", "b", "Mesh")->prop(0).asInt64();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    // A fresh id equal to the loaded one would make two objects share an id, and lookups and
    // connections go by id.
    EXPECT_NE(first, std::numeric_limits<long long>::max());
    EXPECT_NE(second, std::numeric_limits<long long>::max());
}

// Polygons of 3 to 6 corners over several of the chunks the mesh's checks
// and decoding are cut into, so that polygons straddle chunks.
struct ManyChunkPolygons {
    static constexpr int kPoints = 50000;
    KRArray<double> points;
    // Starts with 0 and gains one entry per polygon, so it is always one longer than the number of
    // polygons and its last entry is the corner count.
    KRArray<int> starts{0};
    KRArray<int> corners;

    ManyChunkPolygons() {
        for (int i = 0; i < kPoints; ++i) {
            points.push_back(KRArray<double>{static_cast<double>(i), static_cast<double>(i % 7), 0.0});
        }
        // The size is tested before each polygon, so the last one is always complete. Four
        // polygons take 3 + 4 + 5 + 6 = 18 corners; 16666 such rounds give 299988, and three more
        // polygons (3, 4 and 5 corners) reach exactly 300000, in 66667 polygons.
        for (int p = 0; corners.size() < 300000; ++p) {
            for (int k = 0; k < 3 + p % 4; ++k) {
                // The remainder keeps every index inside the control points. Within a polygon the
                // corners differ by multiples of 13, at most 65, so no vertex repeats in it.
                corners.push_back((p * 7 + k * 13) % kPoints);
            }
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    // The file's form, each polygon's last corner as -(index + 1).
    KRArray<int> encoded() const {
        // Works on a copy, so corners stays in plain form for comparison. The first polygon (0,
        // 13, 26) becomes 0, 13, -27. Adding 1 before negating is what lets vertex 0 end a polygon
        // too, as -0 would not be negative.
        KRArray<int> values = corners;
        for (long long p = 1; p < starts.size(); ++p) {
            values[starts[p] - 1] = -(values[starts[p] - 1] + 1);
        }
        return values;
    }
};

TEST(KRFbxMeshTest, PolygonsOverManyChunksDecodeTheSameOnAnyThreadCount) {
    const ManyChunkPolygons polygons;
    for (const int threads : {1, 3, 8}) {
        // Lives until the end of this pass, so the bound covers the parse and the reads after it.
        const KRThreadBound bound(threads);
        HandMadeFile file;
        file.mesh->setControlPoints(polygons.points);
        file.mesh->setPolygons(polygons.starts, polygons.corners);
        std::string message;
        // Parsing has to give back exactly the starts and corners that were set, which shows that
        // a polygon cut by a chunk border is neither split nor lost.
        ASSERT_TRUE(file.mesh->parse(message)) << message;
        EXPECT_EQ(file.mesh->getPolygonStarts(), polygons.starts) << threads << " threads";
        KRArray<int> corners;
        file.mesh->getCornerVertices(corners);
        EXPECT_EQ(corners, polygons.corners) << threads << " threads";
    }
}

// Two bad values in different chunks: the one reported is the first in the
// file, as a reader going through the array in order would report it.
TEST(KRFbxMeshTest, TheFirstBadCornerOrEdgeIsTheOneReportedOnAnyThreadCount) {
    const ManyChunkPolygons polygons;
    // Positions and values of the two bad entries. The two values of a case always differ, so the
    // number in the message tells which of them was reported.
    struct Case {
        const char* array;
        long long first;
        int firstValue;
        long long second;
        int secondValue;
        std::string expected;
    };
    // Converted once here because the int fields of the cases are filled from it inside braces,
    // where a narrowing conversion is not allowed. As an edge value this count is itself the first
    // one out of range, since corners run from 0 to corners - 1.
    const int corners = static_cast<int>(polygons.corners.size());
    // Both arrays are tried with values that are too large, and Edges also with negative ones. In
    // the second case the later value is far larger than the first, so reporting the largest
    // instead of the earliest would fail.
    const Case cases[] = {
        {"PolygonVertexIndex", 70001, 60000, 250001, 70000, "names control point 60000 of 50000"},
        {"PolygonVertexIndex", 200001, 90000, 290001, 2000000000, "names control point 90000 of 50000"},
        {"Edges", 100001, -3, 280001, corners, "names corner -3 of"},
        {"Edges", 140001, corners + 5, 150001, -1, "names corner " + std::to_string(corners + 5) + " of"},
    };
    for (const Case& c : cases) {
        // Starts from valid data, so the two entries stored below are the only bad ones.
        KRArray<int> values = polygons.encoded();
        if (std::string(c.array) == "Edges") {
            // Every corner starts an edge of the file.
            for (int i = 0; i < corners; ++i) {
                values[i] = i;
            }
        }
        // Stored after the fill above, which would otherwise overwrite them in the Edges cases.
        values[c.first] = c.firstValue;
        values[c.second] = c.secondValue;
        for (const int threads : {1, 8}) {
            const KRThreadBound bound(threads);
            HandMadeFile file;
            file.mesh->setControlPoints(polygons.points);
            file.mesh->setPolygons(polygons.starts, polygons.corners);
            // Replaces the stored array directly and leaves the rest of the mesh valid. For Edges
            // the polygons set just above remain intact, so the parse gets as far as the edge
            // check.
            file.mesh->getElement()->findChild(c.array)->getPropertyForModif(0) = KRFbxProperty::makeIntArray(values);
            std::string message;
            EXPECT_FALSE(file.mesh->parse(message));
            EXPECT_NE(message.find(c.expected), std::string::npos) << message << ", " << threads << " threads";
        }
    }
}

// The test framework builds a new fixture object for each test, so format, creaseMode and opaque
// start from their defaults every time. Inside one test they persist from one import to the next.
class KRFbxImportTest : public KRSceneTestEnv {
protected:
    // The defaults are filled in first and the two fields under test set over them; the other
    // order would lose the test's choice. The result is 0 on success and 1 for a refused file,
    // with the reason in format.getLastMessage().
    int import(const std::string& path, KRScene& scene) {
        KRIOFormat::FileImportOptions options;
        format.getDefaultImportOptions(options);
        options.edgeCreaseMode = creaseMode;
        options.vtxColorsOpaque = opaque;
        return format.fileImport(KRStringW(path.c_str()), scene, options);
    }

    KRIOFormat_Fbx format;
    int creaseMode = 3;
    bool opaque = false;
};

// An edge ends at the next corner of its polygon, or at the polygon's first
// corner for its last one, whatever order the file lists the edges in.
TEST(KRFbxMeshTest, EdgesInAnyOrderEndAtTheNextCornerOfTheirPolygon) {
    // Corners 0-3 are the quad (0, 1, 2, 3), corners 4-6 the triangle
    // (1, 4, 2); the vertex pair each corner's edge joins:
    const int ends[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 2}, {2, 1}};
    // Forward, backward, and two partial lists. The partial ones contain corners 3 and 6, the last
    // of their polygons, where the edge must wrap: corner 6 joins vertex 2 back to vertex 1, not
    // to whatever follows in the array.
    const KRArray<int> orders[] = {{0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {3, 6, 0, 5}, {6, 3}};
    for (const KRArray<int>& order : orders) {
        HandMadeFile file;
        KRFbxElement* edges = file.mesh->getElement()->findChild("Edges");
        edges->getPropertyForModif(0) = KRFbxProperty::makeIntArray(order);
        std::string message;
        ASSERT_TRUE(file.mesh->parse(message)) << message;
        // Read from the file's array first, then from the arrays built of it.
        for (const bool built : {false, true}) {
            if (built) {
                // Runs only in the second pass, so the same expectations are checked on both ways
                // of answering.
                file.mesh->buildMeshEdgeArray();
            }
            ASSERT_EQ(file.mesh->getMeshEdgeCount(), order.size());
            for (int e = 0; e < order.size(); ++e) {
                // -1 is no vertex, so an output left unset fails the comparison.
                int a = -1;
                int b = -1;
                file.mesh->getMeshEdgeVertices(e, a, b);
                EXPECT_EQ(a, ends[order[e]][0]) << "edge " << e << " at corner " << order[e] << " built " << built;
                EXPECT_EQ(b, ends[order[e]][1]) << "edge " << e << " at corner " << order[e] << " built " << built;
            }
        }
    }
}

// Relies on the exact contents of the fixture file: a visible cube carrying all the layers, and a
// second, hidden one.
TEST_F(KRFbxImportTest, BlenderCubeBringsItsLayersMaterialsAndVisibility) {
    KRScene scene;
    ASSERT_EQ(import(fixture("blender_cube_74.fbx"), scene), 0) << format.getLastMessage();
    KRMesh* cube = meshOf(findNamed(scene, "FeaturedCube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getNumVertices(), 8);
    EXPECT_EQ(cube->getNumFaces(), 6);
    EXPECT_EQ(format.fileVersionMajor, 7);
    EXPECT_EQ(format.fileVersionMinor, 4);
    // UVs by polygon vertex, indexed.
    ASSERT_GE(cube->getNumUVSets(), 1);
    EXPECT_EQ(cube->getUVs(0, false)->getUVSetName(), KRStringW("UVMap"));
    // Six faces of four corners each. The indices are per corner, so there are 24 of them although
    // the mesh has only 8 vertices.
    EXPECT_EQ(cube->getUVs(0, false)->getCornerIndices().size(), 24);
    // Normals stored per corner are welded into indexed normals.
    EXPECT_EQ(cube->getNormalsCache(false)->getNormalsMode(), KRMeshNormalsCache::kGivenNormals);
    // Smoothing by edge: the sharp edge is hard.
    EXPECT_TRUE(cube->getMeshMaps().hasSomeHardEdges());
    // Two materials, ids 0 for the first three faces and 1 after.
    const KRArray<int>* ids = cube->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    ASSERT_NE(ids, nullptr);
    // Checks the first and the last face, one from each material's range.
    EXPECT_EQ((*ids)[0], 0);
    EXPECT_EQ((*ids)[5], 1);
    ASSERT_EQ(cube->getMeshMaps().getMeshMaterials().size(), 2);
    const KRBasicMaterial* red = dynamic_cast<const KRBasicMaterial*>(cube->getMeshMaps().getMeshMaterials()[0].get());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, KRStringW("Material0"));
    EXPECT_GT(red->diffuseColor.r, red->diffuseColor.b);
    // Vertex colours per corner: each vertex takes its last corner's colour.
    const KRArray<KRColor4ub>* colors = cube->getMeshMaps().getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(colors, nullptr);
    // One colour per vertex, not one for each of the 24 corners.
    EXPECT_EQ(colors->size(), 8);
    // The hidden cube keeps its hidden state; positions are in world space,
    // with the node's scaling of 100 (Blender writes centimetres) applied.
    KRSceneObject* hidden = findNamed(scene, "HiddenCube");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    KRVec3f p;
    meshOf(hidden)->getVertexPos(p, 0);
    // The absolute value is used because only the distance from the centre matters here, not on
    // which side vertex 0 lies.
    EXPECT_NEAR(std::fabs(p.x), 100.0f, 1e-3f);
}

TEST_F(KRFbxImportTest, CreaseModesDecideBetweenHardEdgesAndSubdivisionCreases) {
    // Edge creases 0.5 and 0.51 on the first two edges; with mode 3 the
    // creases become hard edges only without any smoothing information.
    for (const bool withSmoothing : {false, true}) {
        HandMadeFile file;
        // Comes before the crease array is made, because that array is sized by the edge count and
        // needs one value per edge.
        file.mesh->buildMeshEdgeArray();
        KRArray<double> creases(file.mesh->getMeshEdgeCount(), 0.0);
        creases[0] = 0.5;
        creases[1] = 0.51;
        file.mesh->addLayerElement("LayerElementEdgeCrease", 0, "", KRFbxLayerElement::kByEdge,
                                   KRFbxLayerElement::kDirect, "EdgeCrease", KRFbxProperty::makeDoubleArray(creases),
                                   "", KRFbxProperty());
        if (withSmoothing) {
            // The quad and the triangle get different values, 1 and 2. Mode 3 only looks at
            // whether smoothing exists, so this layer is what switches it from hard edges to
            // subdivision creases.
            file.mesh->addLayerElement("LayerElementSmoothing", 0, "", KRFbxLayerElement::kByPolygon,
                                       KRFbxLayerElement::kDirect, "Smoothing",
                                       KRFbxProperty::makeIntArray(KRArray<int>{1, 2}), "", KRFbxProperty());
        }
        // Written once and imported under all three modes, so only the mode can cause a difference
        // between the results.
        const std::string path = file.write(tempPath("creases.fbx"));
        for (const int mode : {1, 2, 3}) {
            KRScene scene;
            creaseMode = mode;
            ASSERT_EQ(import(path, scene), 0) << format.getLastMessage();
            const KRMeshMaps& maps = meshOf(findNamed(scene, "Plane"))->getMeshMaps();
            const KRBoolArray* hard = maps.getHardEdges_AsEdge(false);
            const KRArray<float>* subd = maps.getMapArray<float>(KRMeshMaps::s_subdEdgeCreasingMapId);
            // Mode 1 always keeps subdivision creases and mode 2 always makes hard edges; mode 3
            // behaves as mode 2 without smoothing and as mode 1 with it.
            const bool asHardEdges = mode == 2 || (mode == 3 && !withSmoothing);
            if (asHardEdges) {
                ASSERT_NE(hard, nullptr) << mode;
                // Of the two creases only 0.51 becomes a hard edge, so 0.5 itself is not enough.
                EXPECT_EQ(hard->getNumberOfBitSet(), 1) << mode;
                EXPECT_EQ(subd, nullptr);
            } else {
                ASSERT_NE(subd, nullptr) << mode;
                int creased = 0;
                for (const float value : *subd) {
                    creased += value != 0.0f ? 1 : 0;
                }
                // Kept as subdivision values, both creases survive, including the 0.5 that is too
                // weak for a hard edge.
                EXPECT_EQ(creased, 2);
            }
        }
    }
}

// Smoothing values are doubles in the file: those no 32-bit integer holds
// (NaN, 1e30) are no group instead of an undefined conversion.
TEST_F(KRFbxImportTest, SmoothingValuesOutsideTheIntegersAreNoGroup) {
    struct Case {
        KRArray<double> values;
        KRArray<unsigned int> expected;
    };
    // Each case holds one value for the quad and one for the triangle. -1 wraps to 0xFFFFFFFF, the
    // same bits as 4294967295, the largest value accepted; 4294967296 is one past it and gives 0.
    const Case cases[] = {
        {{std::nan(""), 1e30}, {0u, 0u}},
        {{-1e30, -1.0}, {0u, 0xFFFFFFFFu}},
        {{6.0, 4294967295.0}, {6u, 0xFFFFFFFFu}},
        {{1e10, 4294967296.0}, {0u, 0u}},
    };
    for (const Case& c : cases) {
        HandMadeFile file;
        file.mesh->addLayerElement("LayerElementSmoothing", 0, "", KRFbxLayerElement::kByPolygon,
                                   KRFbxLayerElement::kDirect, "Smoothing", KRFbxProperty::makeDoubleArray(c.values),
                                   "", KRFbxProperty());
        KRScene scene;
        ASSERT_EQ(import(file.write(tempPath("smoothing.fbx")), scene), 0) << format.getLastMessage();
        const KRArray<unsigned int>* groups = meshOf(findNamed(scene, "Plane"))
                                                  ->getMeshMaps()
                                                  .getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
        // The map has to exist even when both groups are 0, as in the first case.
        ASSERT_NE(groups, nullptr) << c.values[0];
        EXPECT_EQ(*groups, c.expected) << c.values[0];
    }
}

TEST_F(KRFbxImportTest, UnreadableFilesFailAndLeaveTheSceneAsItWas) {
    KRScene scene;
    // A large file of zeros (sparse, so it costs no disk) is refused from
    // its first bytes, as is a file whose start is no text.
    const std::string zeros = tempPath("zeros.fbx");
    // Creates the file first, because resize_file can only grow one that exists. The size is 1
    // GiB, so reading it whole before refusing it would be costly.
    writeTempFile("zeros.fbx", "");
    std::filesystem::resize_file(zeros, 1ull << 30);
    struct Case {
        std::string path;
        const char* message;
    };
    // Strings with NUL bytes are given an explicit length, since construction from a plain literal
    // would stop at the first NUL. In the image case the first eight bytes hold no NUL, hence the
    // reported byte 8. The late case has its NUL after 5000 spaces, past the start of the file,
    // and gets a different message.
    const Case cases[] = {
        {writeTempFile("garbage.fbx", std::string("Kaydara FBX Binary  \0\x1a\0garbage", 30)), "binary FBX"},
        {writeTempFile("damaged.fbx", "Kaydara FBX Binary  \x1a garbage"), "damaged"},
        {tempPath("missing.fbx"), "cannot be opened"},
        {writeTempFile("text.fbx", "this is no FBX file\n"), "ASCII FBX"},
        {writeTempFile("empty.fbx", ""), "refused: the file is empty"},
        {zeros, "byte 0 is a NUL byte"},
        {writeTempFile("late.fbx", std::string(5000, ' ') + std::string(1, '\0')), "holds NUL bytes"},
        {writeTempFile("image.fbx", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "byte 8 is a NUL byte"},
    };
    for (const Case& c : cases) {
        // The same scene is used for every case, so a leftover from any failed import would show
        // up in the object count.
        EXPECT_EQ(import(c.path, scene), 1) << c.path;
        EXPECT_NE(format.getLastMessage().find(c.message), std::string::npos) << format.getLastMessage();
        EXPECT_EQ(scene.getNumObjects(false), 0);
    }
    // A mesh naming a control point it does not have fails the whole file.
    HandMadeFile file;
    KRFbxElement* corners = file.mesh->getElement()->findChild("PolygonVertexIndex");
    // -10 ends the polygon with index 9, by -(9 + 1), while the mesh has only control points 0 to
    // 4.
    corners->getPropertyForModif(0) = KRFbxProperty::makeIntArray(KRArray<int>{0, 1, 2, -10});
    EXPECT_EQ(import(file.write(tempPath("bad.fbx")), scene), 1);
    EXPECT_NE(format.getLastMessage().find("control point"), std::string::npos);
    EXPECT_EQ(scene.getNumObjects(false), 0);
    // A failed import must not leave a manager behind in the format's internal data.
    EXPECT_EQ(format.getInternalData().sdkManager, nullptr);
}

// Four doubles per control point, so entry i of the colour map belongs to point i. A channel is
// scaled by 255 and loses its fraction: 0.5 gives 127.5 and is stored as 127, while 0.2, 0.4 and
// 0.6 give 51, 102 and 153.
TEST_F(KRFbxImportTest, ColoursAreClampedIntoBytes) {
    HandMadeFile file;
    // Five control points: above 1, below 0, NaN, in range, half alpha.
    file.mesh->addLayerElement(
        "LayerElementColor", 0, "", KRFbxLayerElement::kByControlPoint, KRFbxLayerElement::kDirect, "Colors",
        KRFbxProperty::makeDoubleArray(
            KRArray<double>{1.2, 300, 0.5, 1, -0.5, -1e30, 0, 0.5, 0.0 / 0.0, 0, 0, 1, 0.2, 0.4, 0.6, 1, 1, 1, 1, 0.5}),
        "", KRFbxProperty());
    for (const bool forceOpaque : {false, true}) {
        KRScene scene;
        // With this set, alpha becomes 255 whatever the file says, while red, green and blue stay
        // the same in both passes.
        opaque = forceOpaque;
        ASSERT_EQ(import(file.write(tempPath("colors.fbx")), scene), 0) << format.getLastMessage();
        const KRArray<KRColor4ub>* colors =
            meshOf(findNamed(scene, "Plane"))->getMeshMaps().getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId);
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ((*colors)[0], KRColor4ub(255, 255, 127, 255));
        EXPECT_EQ((*colors)[1], KRColor4ub(0, 0, 0, forceOpaque ? 255 : 127));
        // Red is NaN in the file and must come out as 0.
        EXPECT_EQ((*colors)[2].r, 0);
        EXPECT_EQ((*colors)[3], KRColor4ub(51, 102, 153, 255));
        EXPECT_EQ((*colors)[4].a, forceOpaque ? 255 : 127);
    }
}

TEST_F(KRFbxImportTest, PolygonGroupsCurvesAndSelectionSetsOfHandMadeFiles) {
    HandMadeFile file;
    // This layer has no direct values: the group numbers are stored in the index array itself, so
    // the direct name and property are passed empty.
    file.mesh->addLayerElement("LayerElementPolygonGroup", 0, "", KRFbxLayerElement::kByPolygon,
                               KRFbxLayerElement::kIndex, "", KRFbxProperty(), "PolygonGroup",
                               KRFbxProperty::makeIntArray(KRArray<int>{7, 9}));
    // A NURBS curve of order 3 through four control points on its own node.
    KRFbxNode* curveNode = file.scene.createNode("Curve", "NurbsCurve", nullptr);
    KRFbxElement* curve = file.scene.createObjectElement("Geometry", "curve", "NurbsCurve");
    curve->addValue("Order", KRFbxProperty::makeInt32(3));
    curve->addValue("Points",
                    KRFbxProperty::makeDoubleArray(KRArray<double>{0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1, 3, 1, 0, 1}));
    // Four control points of order 3 need 4 + 3 = 7 knots. The three equal knots at each end make
    // the curve start at the first point and finish at the last, and the distinct values 0, 1 and
    // 2 leave two spans.
    curve->addValue("KnotVector", KRFbxProperty::makeDoubleArray(KRArray<double>{0, 0, 0, 1, 2, 2, 2}));
    curveNode->setNodeAttribute(*file.scene.getObject(curve->prop(0).asInt64()));
    // A selection set of vertices 1 and 2, edge 0 and face 1 of the plane.
    KRFbxElement* set = file.scene.createObjectElement("CollectionExclusive", "Picked", "SelectionSet");
    KRFbxElement* selection = file.scene.createObjectElement("SelectionNode", "", "");
    selection->addValue("VertexIndexArray", KRFbxProperty::makeIntArray(KRArray<int>{1, 2}));
    selection->addValue("EdgeIndexArray", KRFbxProperty::makeIntArray(KRArray<int>{0}));
    selection->addValue("PolygonIndexArray", KRFbxProperty::makeIntArray(KRArray<int>{1}));
    // The first id is connected under the second: the node hangs below the selection node, which
    // in turn hangs below the set. The selection node thus ties the index lists to the mesh they
    // refer to.
    file.scene.connect(file.node->getUniqueID(), selection->prop(0).asInt64(), nullptr);
    file.scene.connect(selection->prop(0).asInt64(), set->prop(0).asInt64(), nullptr);
    KRScene scene;
    ASSERT_EQ(import(file.write(tempPath("hand.fbx")), scene), 0) << format.getLastMessage();
    KRMesh* plane = meshOf(findNamed(scene, "Plane"));
    ASSERT_NE(plane, nullptr);
    const KRArray<int>* groups = plane->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(*groups, (KRArray<int>{7, 9}));
    ASSERT_EQ(plane->getMeshSelections().getNumSelections(), 1);
    const KRSelection* picked = plane->getMeshSelections().getSelection(0);
    EXPECT_EQ(picked->getId(), KRStringC("Picked"));
    EXPECT_EQ(picked->getSelectedItemsIndices(kKRTopoItemVertex).size(), 2);
    EXPECT_EQ(picked->getSelectedItemsIndices(kKRTopoItemEdge).size(), 1);
    EXPECT_EQ(picked->getSelectedItemsIndices(kKRTopoItemFace).size(), 1);
    KR3DShapeSO* line = dynamic_cast<KR3DShapeSO*>(findNamed(scene, "Curve"));
    ASSERT_NE(line, nullptr);
    // A curve arrives as a shape object holding a polyline, not a mesh, so meshOf is no use here.
    const KRPolyline* polyline = dynamic_cast<const KRPolyline*>(line->get3DShape(-1));
    ASSERT_NE(polyline, nullptr);
    // Two spans of 16 steps and the end point; the ends are the end points.
    EXPECT_EQ(polyline->points.size(), 33);
    EXPECT_NEAR(polyline->points.back().x, 3.0f, 1e-5f);
}

// A polygon-group array shorter than the polygons groups the polygons it
// names; the others are in group 0, and no group at all makes no map.
TEST_F(KRFbxImportTest, AShortPolygonGroupArrayLeavesTheOtherPolygonsInGroupZero) {
    struct Case {
        KRArray<int> stored;
        KRArray<int> groups;
    };
    // {5} puts the quad in group 5 and leaves the triangle, which has no entry, in group 0. A
    // stored -1 names no group, so it gives the same result as an empty array.
    const Case cases[] = {{{5}, {5, 0}}, {{-1}, {}}, {{}, {}}};
    for (const Case& c : cases) {
        HandMadeFile file;
        file.mesh->addLayerElement("LayerElementPolygonGroup", 0, "", KRFbxLayerElement::kByPolygon,
                                   KRFbxLayerElement::kIndex, "", KRFbxProperty(), "PolygonGroup",
                                   KRFbxProperty::makeIntArray(c.stored));
        KRScene scene;
        ASSERT_EQ(import(file.write(tempPath("groups.fbx")), scene), 0) << format.getLastMessage();
        KRMesh* plane = meshOf(findNamed(scene, "Plane"));
        ASSERT_NE(plane, nullptr);
        const KRArray<int>* groups = plane->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        // A missing map is compared as an empty array, which is how the cases with no groups are
        // written.
        EXPECT_EQ(groups ? *groups : KRArray<int>(), c.groups) << "stored " << c.stored.size() << " groups";
    }
}

// A selection set naming a vertex or a face the mesh lacks refuses the
// file, before any bit array is sized by the index.
TEST_F(KRFbxImportTest, SelectionSetsNamingMissingItemsRefuseTheFile) {
    struct Case {
        const char* name;
        KRArray<int> vertices;
        KRArray<int> faces;
    };
    // The mesh has vertices 0 to 4 and faces 0 and 1, so face 2 is the first one missing. Two
    // cases put a valid index before the bad one, so a check of the first entry alone would not be
    // enough.
    const Case cases[] = {
        {"vertex far past the mesh", {1, 1 << 30}, {}},
        {"negative vertex", {-1}, {}},
        {"face past the mesh", {}, {0, 2}},
    };
    for (const Case& c : cases) {
        HandMadeFile file;
        KRFbxElement* set = file.scene.createObjectElement("CollectionExclusive", "Picked", "SelectionSet");
        KRFbxElement* selection = file.scene.createObjectElement("SelectionNode", "", "");
        selection->addValue("VertexIndexArray", KRFbxProperty::makeIntArray(c.vertices));
        selection->addValue("PolygonIndexArray", KRFbxProperty::makeIntArray(c.faces));
        file.scene.connect(file.node->getUniqueID(), selection->prop(0).asInt64(), nullptr);
        file.scene.connect(selection->prop(0).asInt64(), set->prop(0).asInt64(), nullptr);
        KRScene scene;
        EXPECT_EQ(import(file.write(tempPath("selection.fbx")), scene), 1) << c.name;
        EXPECT_NE(format.getLastMessage().find("selection set \"Picked\""), std::string::npos)
            << c.name << ": " << format.getLastMessage();
        EXPECT_EQ(scene.getNumObjects(false), 0) << c.name;
    }
}

TEST_F(KRFbxImportTest, ACycleOfNodesIsLeftOutAndLocalSpaceKeepsTheTransform) {
    HandMadeFile file;
    // Vertex 1 is (1, 0, 0). Scaling by 2 gives (2, 0, 0), the 90 degree turn about z gives (0, 2,
    // 0) and the translation gives (5, 2, 0), the world position expected below. Another order of
    // these steps would give another point.
    file.node->setLocalTransform(KRVec3d(5, 0, 0), KRVec3d(0, 0, 90), KRVec3d(2, 2, 2), 0);
    KRFbxNode* a = file.scene.createNode("A", "Null", nullptr);
    KRFbxNode* b = file.scene.createNode("B", "Null", a);
    // A and B point at each other, and away from the root.
    file.scene.disconnect(a->getUniqueID(), 0);
    // B was created under A and A now goes under B, while the link from A to id 0, the root, is
    // cut. Neither can be reached from the root any more, and the import must still finish and
    // bring in the plane.
    file.scene.connect(a->getUniqueID(), b->getUniqueID(), nullptr);
    const std::string path = file.write(tempPath("cycle.fbx"));
    KRScene world;
    ASSERT_EQ(import(path, world), 0) << format.getLastMessage();
    EXPECT_EQ(findNamed(world, "A"), nullptr);
    KRVec3f p;
    meshOf(findNamed(world, "Plane"))->getVertexPos(p, 1);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    format.localSpace = true;
    KRScene local;
    ASSERT_EQ(import(path, local), 0);
    KRSceneObject* plane = findNamed(local, "Plane");
    meshOf(plane)->getVertexPos(p, 1);
    // Compared exactly, because in local space the stored coordinate must arrive without any
    // transform applied. The translation is found in element 12 of the object's placement matrix
    // instead.
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_NEAR(plane->getPlacementMatrix().m[12], 5.0, 1e-12);
}

TEST_F(KRFbxImportTest, KeptScenesAreReplacedAndTheirListsGoWithThem) {
    format.keepFbxScene = true;
    KRScene first;
    ASSERT_EQ(import(fixture("blender_cube_74.fbx"), first), 0);
    // This reference is taken after the first import and read again after the second, so it shows
    // the lists being replaced in the same internal data.
    KRFbxIO_InternalData& data = format.getInternalData();
    ASSERT_NE(data.keptScene, nullptr);
    EXPECT_EQ(data.createdObjects.size(), 2);
    KRScene second;
    ASSERT_EQ(import(fixture("blender_cube_faces.fbx"), second), 0);
    // Only the second import's objects and materials are listed.
    EXPECT_EQ(data.createdObjects.size(), 1);
    EXPECT_EQ(data.materials.size(), 2);
    // A node left from the first import would belong to a scene that has since been replaced.
    for (KRFbxNode* node : data.createdNodes) {
        EXPECT_EQ(&node->getScene(), data.keptScene);
    }
    EXPECT_TRUE(format.setSingleObjectMesh(KRMesh()));
    // With true a scene that is to be kept stays; with false it is dropped. The second call with
    // false checks that releasing with nothing left is allowed.
    format.releaseFbxScene(true);
    EXPECT_NE(data.keptScene, nullptr);
    format.releaseFbxScene(false);
    format.releaseFbxScene(false);
    // Succeeded above while a scene was kept, and must now report failure since there is none to
    // put the mesh into.
    EXPECT_FALSE(format.setSingleObjectMesh(KRMesh()));
}

TEST_F(KRFbxImportTest, CopiesStartWithTheirOwnManager) {
    // The count covers the whole process, so the test compares with the value at its start and not
    // with a fixed number.
    const int before = KRFbxManager::getLiveCount();
    {
        format.keepFbxScene = true;
        KRScene scene;
        ASSERT_EQ(import(fixture("blender_cube_74.fbx"), scene), 0);
        // The copy takes over settings such as keepFbxScene but not the manager. If both formats
        // pointed to the same one, each would release it.
        KRIOFormat_Fbx copy(format);
        EXPECT_TRUE(copy.keepFbxScene);
        EXPECT_EQ(copy.getInternalData().sdkManager, nullptr);
        // The caller owns the clone. It is deleted at once, and the count below shows that this
        // leaves the original's manager alive.
        KRTyped* clone = format.copyClone();
        delete clone;
        EXPECT_EQ(KRFbxManager::getLiveCount(), before + 1);
    }
    // The format outlives the block and still keeps its scene, so it has to be released explicitly
    // before the count can return to its starting value.
    format.releaseFbxScene(false);
    EXPECT_EQ(KRFbxManager::getLiveCount(), before);
}
