#include "EngineJobTestEnv.h"
#include "KRFbxTestChecks.h"
#include "KRMeshSphereFixture.h"
#include "KRTestFullDisk.h"
#include "engine/ZozedudeFbxFileRun.h"
#include "engine/ZozedudePipeline.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/io/fbx/KRFbxArrayView.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxIO.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/mesh/KRMesh.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Behaviour = KRTestRemesher::Behaviour;

// The unit cube's corners and its six quads.
const KRArray<double> kCubePoints{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
const KRArray<int> kCubeStarts{0, 4, 8, 12, 16, 20, 24};
const KRArray<int> kCubeCorners{0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
constexpr double kBodyOffset = 10.0;

// An FBX file built with the project's own object layer, as a DCC tool
// would leave it: a scene with whatever the test adds.
struct FbxFixture {
    KRFbxScene scene{"fixture"};

    KRFbxNode* addMesh(const std::string& name, const KRArray<double>& points, const KRArray<int>& starts,
                       const KRArray<int>& corners) {
        KRFbxNode* node = scene.createNode(name, "Mesh", nullptr);
        KRFbxMesh* mesh = createFbxMesh(scene, name);
        mesh->setControlPoints(points);
        mesh->setPolygons(starts, corners);
        mesh->writeEdges();
        node->setNodeAttribute(*mesh);
        return node;
    }
    void addAttributeNode(const std::string& name, const std::string& subClass) {
        KRFbxNode* node = scene.createNode(name, subClass, nullptr);
        KRFbxElement* attribute = scene.createObjectElement("NodeAttribute", name, subClass);
        attribute->addChild("Properties70");
        attribute->addValue("TypeFlags", KRFbxProperty::makeString(subClass));
        node->setNodeAttribute(*scene.getObject(attribute->prop(0).asInt64()));
    }
    void write(const std::string& path) {
        scene.refreshDefinitions();
        std::string message;
        ASSERT_TRUE(KRFbxDocumentFile::write(KRStringW(path.c_str()), scene.getDocument(), message)) << message;
    }
};

// The cube "Body" moved along x, two materials on it; a second mesh
// "Prop" carrying a custom property; a light and a camera.
void writeRichScene(const std::string& path) {
    FbxFixture file;
    KRFbxNode* body = file.addMesh("Body", kCubePoints, kCubeStarts, kCubeCorners);
    body->setLocalTransform(KRVec3d(kBodyOffset, 0.0, 0.0), KRVec3d(0.0, 0.0, 0.0), KRVec3d(1.0, 1.0, 1.0), 0);
    _AddMaterials_toNode(0, 2, file.scene, *body);
    KRFbxNode* prop =
        file.addMesh("Prop", KRArray<double>{5, 5, 5, 6, 5, 5, 6, 6, 5}, KRArray<int>{0, 3}, KRArray<int>{0, 1, 2});
    prop->setInt("StudioTag", 42, "int", "Integer", "U");
    file.addAttributeNode("Lamp", "Light");
    file.addAttributeNode("Eye", "Camera");
    file.write(path);
}

struct ReadFbx {
    KRFbxDocument document;
    std::unique_ptr<KRFbxScene> scene = std::make_unique<KRFbxScene>("read");

    explicit ReadFbx(const std::string& path) {
        std::string message;
        EXPECT_TRUE(KRFbxDocumentFile::read(KRStringW(path.c_str()), document, message)) << message;
        KRFbxDocument indexed;
        EXPECT_TRUE(KRFbxDocumentFile::read(KRStringW(path.c_str()), indexed, message)) << message;
        EXPECT_TRUE(scene->setDocument(indexed, message)) << message;
    }
    KRFbxNode* node(const std::string& name) const {
        for (int i = 0; i < scene->getNodeCount(); ++i) {
            if (scene->getNode(i)->getName() == name) {
                return scene->getNode(i);
            }
        }
        return nullptr;
    }
    // The node's mesh, decoded; null when the node has none or it is malformed.
    KRFbxMesh* mesh(const std::string& name) const {
        KRFbxNode* found = node(name);
        KRFbxMesh* mesh = found != nullptr ? found->getMesh() : nullptr;
        std::string message;
        return mesh != nullptr && mesh->parse(message) ? mesh : nullptr;
    }
    std::vector<std::string> nodeNames() const {
        std::vector<std::string> names;
        for (int i = 1; i < scene->getNodeCount(); ++i) {
            names.push_back(scene->getNode(i)->getName());
        }
        return names;
    }
    const KRFbxElement& objects() const { return *document.getRoot().findChild("Objects"); }
};

// The smallest and largest x of the mesh's vertices.
std::pair<float, float> xRange(const KRMesh& mesh) {
    float lo = std::numeric_limits<float>::max();
    float hi = std::numeric_limits<float>::lowest();
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        KRVec3f p;
        mesh.getVertexPos(p, v);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    return {lo, hi};
}

class ZozedudeFbxFileRunTest : public EngineJobTestEnv {
protected:
    static const KRFbxIO_InternalData& fbxState() { return ZozedudeFbxFileRun::format().getInternalData(); }
};

// Without an FBX output the input's scene is not kept; its mesh is read in
// world space for OBJ and in its node's own coordinates for the native file.
// The scene states no unit but the format's default, centimetres: the OBJ
// output counts in metres, as the programs that read OBJ files take it; the
// native output keeps the numbers the run read.
TEST_F(ZozedudeFbxFileRunTest, AnFbxInputWritesObjInWorldSpaceAndNativeInLocalSpace) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    struct Case {
        const char* output;
        float lowestX;
    };
    const Case cases[] = {{"out.obj", static_cast<float>(kBodyOffset / 100.0)}, {"out.zmh", 0.0f}};
    for (const Case& c : cases) {
        const std::string settings = writeJob("fbx", c.output);
        writeRichScene(jobPath("in.fbx"));
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << c.output;
        EXPECT_TRUE(userLogHas("FBX input: the other meshes (\"Prop\") are left out of the output")) << c.output;
        EXPECT_EQ(progress(), "2\n\n");
        EXPECT_EQ(KRTestRemesher::received().input.getNumFaces(), 6) << c.output;
        EXPECT_EQ(fbxState().keptScene, nullptr) << c.output;
        KRMesh written;
        const KRStringW path(jobPath(c.output).c_str());
        KRZemMeshImportOptions options;
        ASSERT_TRUE(c.output == std::string("out.obj") ? KRObjIO().importMesh(path, written)
                                                       : KRZemMeshIO().importMesh(path, written, options));
        EXPECT_EQ(written.getNumFaces(), 12) << c.output;
        EXPECT_FLOAT_EQ(xRange(written).first, c.lowestX) << c.output;
    }
}

// FBX to FBX: the output is the input file with the remeshed mesh in place
// of the one the run took, its node renamed; every other object (the second
// mesh, the light, the camera, the materials, the custom property) comes
// back byte for byte. A second run of the process does the same, nothing
// written twice.
TEST_F(ZozedudeFbxFileRunTest, AnFbxOutputOfAnFbxInputKeepsEverythingTheRunDidNotTouch) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string settings = writeJob("fbx", "out.fbx");
    writeRichScene(jobPath("in.fbx"));
    const ReadFbx input(jobPath("in.fbx"));
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << pass;
        EXPECT_TRUE(userLogHas("FBX input: 2 meshes; remeshing the first, depth first: \"Body\" (6 faces)"));
        EXPECT_TRUE(userLogHas("FBX input: the other meshes (\"Prop\") come back unchanged in the FBX output"));
        const ReadFbx output(jobPath("out.fbx"));
        EXPECT_EQ(output.nodeNames(), (std::vector<std::string>{"Retopo_Body", "Prop", "Lamp", "Eye"}));
        KRFbxNode* body = output.node("Retopo_Body");
        KRFbxMesh* bodyMesh = output.mesh("Retopo_Body");
        ASSERT_NE(bodyMesh, nullptr);
        EXPECT_EQ(bodyMesh->getPolygonCount(), 12);
        EXPECT_EQ(bodyMesh->getName(), "Body") << "the new geometry keeps the name of the one it replaces";
        // The mesh stays in its node's coordinates, under the node's transform.
        const KRFbxArrayView<double>& points = bodyMesh->getControlPoints();
        ASSERT_FALSE(points.empty());
        double largest = points[0];
        for (long long i = 1; i < points.size(); ++i) {
            largest = std::max(largest, points[i]);
        }
        EXPECT_LE(largest, 1.0);
        EXPECT_EQ(body->getVector("Lcl Translation", KRVec3d(0, 0, 0)).x, kBodyOffset);
        EXPECT_EQ(body->getMaterialCount(), 2);
        ASSERT_NE(output.mesh("Prop"), nullptr);
        EXPECT_EQ(output.mesh("Prop")->getControlPointsCount(), 3);
        EXPECT_EQ(output.node("Prop")->getInt("StudioTag", 0), 42);

        // All objects are as read but the Body model (renamed) and its
        // geometry (replaced, under a new id).
        int unchanged = 0;
        for (int i = 0; i < input.objects().getNumChildren(); ++i) {
            const KRFbxElement* read = input.objects().getChild(i);
            for (int j = 0; j < output.objects().getNumChildren(); ++j) {
                const KRFbxElement* written = output.objects().getChild(j);
                unchanged += written->prop(0).asInt64() == read->prop(0).asInt64() && written->equals(*read);
            }
        }
        EXPECT_EQ(unchanged, input.objects().getNumChildren() - 2);
        EXPECT_EQ(output.objects().getNumChildren(), input.objects().getNumChildren());
    }
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.fbx", "out.fbx", "progress.txt", "settings.txt"}));
}

TEST_F(ZozedudeFbxFileRunTest, TheOutputNodeIsNamedAfterTheInputMesh) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    struct Case {
        const char* inputName;
        const char* settings;
        const char* expected;
    };
    const Case cases[] = {{"Body", "", "Retopo_Body"},
                          {"", "", "Retopo_in"},
                          {"Retopo_Body", "", "Retopo_Body"},
                          {"Body", "RetopoNodeName=Mine\n", "Mine"},
                          {"Body", "HostApp=3dsMax\n", nullptr}};
    for (const Case& c : cases) {
        const std::string settings = writeJob("fbx", "out.fbx", c.settings);
        FbxFixture file;
        file.addMesh(c.inputName, kCubePoints, kCubeStarts, kCubeCorners);
        file.write(jobPath("in.fbx"));
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << c.settings;
        EXPECT_TRUE(userLogHas(std::string("FBX input: remeshing its mesh ") +
                               (*c.inputName ? "\"" + std::string(c.inputName) + "\"" : "(unnamed)") + " (6 faces)"))
            << userLog();
        const std::vector<std::string> names = ReadFbx(jobPath("out.fbx")).nodeNames();
        ASSERT_EQ(names.size(), 1u) << c.settings;
        if (c.expected != nullptr) {
            EXPECT_EQ(names[0], c.expected) << c.settings;
        } else {
            EXPECT_EQ(names[0].size(), 10u);
            EXPECT_EQ(names[0].substr(0, 4), "Body");
        }
    }
}

// An OBJ input gives a new FBX scene holding only the result, also after an
// FBX-to-FBX run left its scene in the format object.
TEST_F(ZozedudeFbxFileRunTest, AnObjInputWritesANewFbxScene) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string fbxToFbx = writeJob("fbx", "kept.fbx");
    writeRichScene(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", fbxToFbx}), Zozedude::kRunDone);

    const std::string settings = writeJob("obj", "out.fbx");
    writeTempFile("job/in.obj", kQuadObj);
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    EXPECT_EQ(progress(), "2\n\n");
    const ReadFbx output(jobPath("out.fbx"));
    EXPECT_EQ(output.nodeNames(), (std::vector<std::string>{"Retopo_in"})) << "named after the OBJ file";
    KRFbxMesh* mesh = output.mesh("Retopo_in");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), "Retopo_in") << "a built geometry is named after its node";
    EXPECT_EQ(mesh->getPolygonCount(), 2);
    EXPECT_EQ(mesh->getControlPointsCount(), 4);
    EXPECT_EQ(output.scene->getUnitScaleFactor(), 100.0) << "the OBJ's numbers are metres";
}

// An FBX mesh that carries no normals and no smoothing, which Blender shades
// smooth, comes back smooth in an OBJ output: "s 1" and one normal per
// vertex, as readers of OBJ would otherwise show it flat.
TEST_F(ZozedudeFbxFileRunTest, AnFbxMeshWithoutShadingComesBackSmooth) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string settings = writeJob("fbx", "out.obj");
    FbxFixture file;
    file.addMesh("Box", kCubePoints, kCubeStarts, kCubeCorners);
    file.write(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << userLog();
    EXPECT_TRUE(userLogHas("Input shading: smooth (none given")) << userLog();
    const std::string text = readFileBytes(jobPath("out.obj"));
    EXPECT_NE(text.find("\ns 1\n"), std::string::npos);
    EXPECT_EQ(text.find("\ns off\n"), std::string::npos);
    int normals = 0;
    for (size_t at = text.find("\nvn "); at != std::string::npos; at = text.find("\nvn ", at + 1)) {
        ++normals;
    }
    EXPECT_EQ(normals, 8) << "one normal per corner of the box";
}

// An input that cannot be read, or that has no mesh to remesh, ends the run
// before the remesher, with no output written.
TEST_F(ZozedudeFbxFileRunTest, AnFbxInputWithoutAReadableMeshIsBadInput) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    writeRichScene(tempPath("good.fbx"));
    const std::string good = readFileBytes(tempPath("good.fbx"));
    FbxFixture lightOnly;
    lightOnly.addAttributeNode("Lamp", "Light");
    lightOnly.write(tempPath("light.fbx"));
    FbxFixture noFace;
    noFace.addMesh("Dots", KRArray<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, KRArray<int>{0}, KRArray<int>{});
    noFace.write(tempPath("dots.fbx"));
    struct Case {
        const char* what;
        std::string content;
        const char* logged;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "refused"},
        {"not FBX", "Kaydara? no, a text file", "refused"},
        {"empty", "", "Warning : cannot load input file ("},
        {"a light only", readFileBytes(tempPath("light.fbx")), "the FBX file holds no mesh"},
        {"a mesh without face", readFileBytes(tempPath("dots.fbx")), "no face"},
    };
    for (const char* output : {"out.fbx", "out.obj"}) {
        for (const Case& c : cases) {
            const std::string settings = writeJob("fbx", output);
            writeTempFile("job/in.fbx", c.content);
            EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << c.what;
            EXPECT_EQ(progress(), "-1\nError: Remeshing failed. (BadInput)\n") << c.what;
            EXPECT_TRUE(userLogHas(c.logged)) << c.what;
            EXPECT_TRUE(userLogHas("Warning : cannot load input file (")) << c.what;
            EXPECT_EQ(KRTestRemesher::received().runs, 0) << c.what;
            EXPECT_FALSE(std::filesystem::exists(jobPath(output))) << c.what;
        }
    }
}

// Rigged and shape-keyed meshes of Blender and of assimp's test models: the
// FBX output keeps the skeleton and its animation but not the skin, the
// shape keys and the animation that drove only them, which name the input's
// vertices; nothing is left naming what went, the log says what went by
// name, and assimp reads the file with the skeleton's animation.
TEST_F(ZozedudeFbxFileRunTest, RiggedInputsComeBackWithoutWhatWasBoundToTheirVertices) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string blender = LOFTAN_BLENDER_DATA_DIR;
    const std::string assimp = LOFTAN_ASSIMP_MODELS_DIR;
    struct Case {
        std::string path;
        const char* logged;
        unsigned int animations;
    };
    const Case cases[] = {
        {blender + "/rigged_face.fbx", "FBX output: dropped the skin \"Skeleton\" (2 clusters: \"Lower\", \"Upper\")",
         1},
        {blender + "/shape_keys_face.fbx", "FBX output: dropped the shape keys \"Blob\" (1 shape: \"Swell\")", 0},
        {assimp + "/FBX/huesitos.fbx", "FBX output: dropped the skin \"Armature\" (9 clusters: \"Bone\"", 1},
        {assimp + "/FBX/animation_with_skeleton.fbx", "FBX output: dropped the skin \"Armature\" (14 clusters", 1},
    };
    const std::string settings = writeJob("fbx", "out.fbx");
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.path)) {
            continue;
        }
        writeTempFile("job/in.fbx", readFileBytes(c.path));
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << c.path;
        EXPECT_TRUE(userLogHas(c.logged)) << c.path << "\n" << userLog();
        EXPECT_TRUE(userLogHas("those were bound to the vertices of the input mesh")) << c.path;
        const ReadFbx output(jobPath("out.fbx"));
        EXPECT_EQ(KRFbxTestChecks::danglingConnections(output.document), 0) << c.path;
        EXPECT_EQ(KRFbxTestChecks::countObjects(output.document, "Deformer"), 0) << c.path;
        EXPECT_EQ(KRFbxTestChecks::countObjects(output.document, "Geometry", "Shape"), 0) << c.path;
        EXPECT_EQ(KRFbxTestChecks::countObjects(output.document, "Geometry", "Mesh"), 1) << c.path;
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFile(jobPath("out.fbx"), 0);
        ASSERT_NE(read, nullptr) << c.path << ": " << importer.GetErrorString();
        EXPECT_EQ(read->mNumMeshes, 1u) << c.path;
        EXPECT_EQ(read->mNumAnimations, c.animations) << c.path;
    }
}

// Every kind of thing the input holds that the output does not carry is
// named on one user-log line, in every pair of formats; an FBX output
// written into its FBX input keeps the scene's rig, cameras and lights and
// says nothing of them, and KeepVertexColors keeps the colours.
TEST_F(ZozedudeFbxFileRunTest, EveryKindTheOutputDropsIsNamed) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string blender = LOFTAN_BLENDER_DATA_DIR;
    const auto writeLayeredScene = [this] {
        FbxFixture file;
        KRFbxNode* body = file.addMesh("Body", kCubePoints, kCubeStarts, kCubeCorners);
        KRFbxMesh& mesh = *body->getMesh();
        mesh.addLayerElement("LayerElementUV", 0, "UVMap", KRFbxLayerElement::kByControlPoint,
                             KRFbxLayerElement::kDirect, "UV", KRFbxProperty::makeDoubleArray(KRArray<double>(16, 0.5)),
                             "", KRFbxProperty());
        mesh.addLayerElement("LayerElementColor", 0, "Paint", KRFbxLayerElement::kByControlPoint,
                             KRFbxLayerElement::kDirect, "Colors",
                             KRFbxProperty::makeDoubleArray(KRArray<double>(32, 1.0)), "", KRFbxProperty());
        file.addAttributeNode("Lamp", "Light");
        file.addAttributeNode("Eye", "Camera");
        file.write(jobPath("in.fbx"));
    };
    const std::string objWithExtras =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\n";
    struct Case {
        std::string name;
        std::string input;
        std::string output;
        std::string extra;
        std::function<void()> write;
        std::vector<std::string> logged;
        std::vector<std::string> unsaid;
    };
    const Case cases[] = {
        {"layered FBX to OBJ",
         "fbx",
         "out.obj",
         "",
         writeLayeredScene,
         {"OBJ output: dropped the input's cameras: \"Eye\"", "OBJ output: dropped the input's lights: \"Lamp\"",
          "OBJ output: dropped the input's UV sets (the job writes no UVs): \"UVMap\"",
          "OBJ output: dropped the input's vertex colours: \"Paint\" (KeepVertexColors keeps them)"},
         {"normal directions"}},
        {"layered FBX into itself",
         "fbx",
         "out.fbx",
         "KeepVertexColors=TRUE\n",
         writeLayeredScene,
         {"FBX output: dropped the input's UV sets (the job writes no UVs): \"UVMap\""},
         {"cameras", "lights", "vertex colours"}},
        {"rigged FBX to native",
         "fbx",
         "out.zmh",
         "",
         [&] { writeTempFile("job/in.fbx", readFileBytes(blender + "/rigged_face.fbx")); },
         {"native output: dropped the input's skins and their weights: \"Skeleton\"",
          "native output: dropped the input's armature bones: \"",
          "native output: dropped the input's animation stacks: \""},
         {}},
        {"rigged FBX into itself",
         "fbx",
         "out.fbx",
         "",
         [&] { writeTempFile("job/in.fbx", readFileBytes(blender + "/rigged_face.fbx")); },
         {"FBX output: dropped the skin \"Skeleton\""},
         {"armature bones", "animation stacks", "skins and their weights"}},
        {"shape keys FBX to OBJ",
         "fbx",
         "out.obj",
         "",
         [&] { writeTempFile("job/in.fbx", readFileBytes(blender + "/shape_keys_face.fbx")); },
         {"OBJ output: dropped the input's shape keys: \"Swell\""},
         {}},
        {"OBJ with UVs and normals to FBX",
         "obj",
         "out.fbx",
         "",
         [&] { writeTempFile("job/in.obj", objWithExtras); },
         {"FBX output: dropped the input's UV sets (the job writes no UVs): 1 coordinate",
          "FBX output: dropped the input's normal directions (the output's normals are computed on the remeshed "
          "surface): 1 normal"},
         {"vertex colours"}},
    };
    for (const Case& c : cases) {
        const std::string settings = writeJob(c.input, c.output, c.extra);
        c.write();
        writeTempFile("_UserLog_Remesher.txt", "");
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << c.name;
        const std::string log = userLog();
        for (const std::string& line : c.logged) {
            EXPECT_NE(log.find(line), std::string::npos) << c.name << ": " << line << "\n" << log;
        }
        for (const std::string& kind : c.unsaid) {
            EXPECT_EQ(log.find("dropped the input's " + kind), std::string::npos) << c.name << ": " << kind << "\n"
                                                                                  << log;
        }
    }
}

// Without UseMaterialIds the remesher follows no material border, but an
// FBX output written into its input keeps the node's material slots: each
// face takes the material of the input face it lies on (Blender's crate of
// three materials, triangulated), and a mesh whose node has materials but
// whose faces name none puts every face on the first, as readers expect a
// material element to say.
TEST_F(ZozedudeFbxFileRunTest, WithoutUseMaterialIdsTheFacesKeepTheMaterialTheyLieOn) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string settings = writeJob("fbx", "out.fbx");
    writeTempFile("job/in.fbx", readFileBytes(std::string(LOFTAN_BLENDER_DATA_DIR) + "/crate_face.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    EXPECT_TRUE(userLogHas("FBX output: each face takes the material of the input face nearest to it"));
    KRArray<int> input;
    ReadFbx(jobPath("in.fbx")).mesh("Crate")->getMaterialIndices(input);
    KRArray<int> expected;
    for (const int id : input) {
        expected.push_back(id);
        expected.push_back(id);
    }
    KRArray<int> output;
    const ReadFbx written(jobPath("out.fbx"));
    ASSERT_NE(written.mesh("Retopo_Crate"), nullptr);
    written.mesh("Retopo_Crate")->getMaterialIndices(output);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(written.node("Retopo_Crate")->getMaterialCount(), 3);

    writeRichScene(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    const ReadFbx rich(jobPath("out.fbx"));
    const KRFbxLayerElement materials = rich.mesh("Retopo_Body")->getLayerElement("LayerElementMaterial", 0);
    EXPECT_EQ(materials.getMappingMode(), KRFbxLayerElement::kAllSame);
    KRArray<int> all;
    rich.mesh("Retopo_Body")->getMaterialIndices(all);
    EXPECT_EQ(all, (KRArray<int>{0}));

    // Every face on the second material stays there.
    FbxFixture second;
    KRFbxNode* body = second.addMesh("Body", kCubePoints, kCubeStarts, kCubeCorners);
    _AddMaterials_toNode(0, 2, second.scene, *body);
    body->getMesh()->addLayerElement("LayerElementMaterial", 0, "", KRFbxLayerElement::kByPolygon,
                                     KRFbxLayerElement::kIndexToDirect, "", KRFbxProperty(), "Materials",
                                     KRFbxProperty::makeIntArray(KRArray<int>(6, 1)));
    second.write(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    KRArray<int> onSecond;
    ReadFbx(jobPath("out.fbx")).mesh("Retopo_Body")->getMaterialIndices(onSecond);
    EXPECT_EQ(onSecond, KRArray<int>(12, 1));
}

// A mesh whose one material is stated for all its polygons at once keeps it
// in an OBJ output with UseMaterialIds: the material file, its "mtllib" and
// a "usemtl" line for every face.
TEST_F(ZozedudeFbxFileRunTest, OneMaterialForAllPolygonsReachesTheObjOutput) {
    const std::string settings = writeJob("fbx", "out.obj", "UseMaterialIds=TRUE\nTargetQuadCount=100\n");
    FbxFixture file;
    KRFbxNode* body = file.addMesh("Body", kCubePoints, kCubeStarts, kCubeCorners);
    _AddMaterials_toNode(0, 1, file.scene, *body);
    writeFirstMaterialForAll(*body->getMesh());
    file.write(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    const std::string obj = readFileBytes(jobPath("out.obj"));
    EXPECT_NE(obj.find("mtllib out.mtl\n"), std::string::npos);
    const size_t use = obj.find("usemtl Mat0\n");
    ASSERT_NE(use, std::string::npos) << obj.substr(0, 400);
    EXPECT_EQ(obj.find("usemtl", use + 1), std::string::npos);
    EXPECT_LT(use, obj.find("\nf "));
    EXPECT_NE(readFileBytes(jobPath("out.mtl")).find("newmtl Mat0\n"), std::string::npos);
}

// A sphere painted from red at its top to blue at its bottom, in both input
// formats: OBJ's "v x y z r g b" lines and an FBX colour layer.
struct PaintedSphere {
    KRMesh mesh;
    PaintedSphere() { KRMeshSphereFixture::fillSphere(mesh, 6, 10, 1.0f); }
    static float redAt(float z) { return 0.5f * (z + 1.0f); }

    std::string objText() const {
        std::string text;
        for (const KRVec3f& p : mesh.getPositions()) {
            text += KRStringC::SPrintf("v %g %g %g %g 0.2 %g\n", p.x, p.y, p.z, redAt(p.z), 1.0f - redAt(p.z));
        }
        const KRArray<int>& corners = mesh.getCornerIndices();
        for (long long c = 0; c + 2 < corners.size(); c += 3) {
            text += KRStringC::SPrintf("f %d %d %d\n", corners[c] + 1, corners[c + 1] + 1, corners[c + 2] + 1);
        }
        return text;
    }
    void writeFbx(const std::string& path) const {
        KRArray<double> points;
        KRArray<double> colors;
        for (const KRVec3f& p : mesh.getPositions()) {
            for (const double value : {double(p.x), double(p.y), double(p.z)}) {
                points.push_back(value);
            }
            for (const double value : {double(redAt(p.z)), 0.2, 1.0 - redAt(p.z), 1.0}) {
                colors.push_back(value);
            }
        }
        KRArray<int> starts;
        for (int f = 0; f <= mesh.getNumFaces(); ++f) {
            starts.push_back(3 * f);
        }
        FbxFixture file;
        KRFbxNode* node = file.addMesh("Ball", points, starts, mesh.getCornerIndices());
        node->getMesh()->addLayerElement("LayerElementColor", 0, "", KRFbxLayerElement::kByControlPoint,
                                         KRFbxLayerElement::kDirect, "Colors", KRFbxProperty::makeDoubleArray(colors),
                                         "", KRFbxProperty());
        file.write(path);
    }
};

// With KeepVertexColors the colours come back in both output formats, as
// an independent reader sees them: each vertex of the result has the colour
// painted where it lies.
TEST_F(ZozedudeFbxFileRunTest, KeptVertexColoursReachEveryOutputFormat) {
    const PaintedSphere sphere;
    // Each format read once and written once.
    const std::pair<std::string, std::string> runs[] = {{"obj", "out.fbx"}, {"fbx", "out.obj"}};
    for (const auto& [input, output] : runs) {
        const std::string settings = writeJob(input, output, "KeepVertexColors=TRUE\nTargetQuadCount=60\n");
        if (input == "obj") {
            writeTempFile("job/in.obj", sphere.objText());
        } else {
            sphere.writeFbx(jobPath("in.fbx"));
        }
        const std::string run = input + " to " + output;
        ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << run;
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFile(jobPath(output), 0);
        ASSERT_NE(read, nullptr) << importer.GetErrorString();
        ASSERT_EQ(read->mNumMeshes, 1u);
        const aiMesh& result = *read->mMeshes[0];
        ASSERT_NE(result.mColors[0], nullptr) << run;
        float top = 0.0f;
        for (unsigned v = 0; v < result.mNumVertices; ++v) {
            top = std::max(top, std::fabs(result.mVertices[v].z));
        }
        for (unsigned v = 0; v < result.mNumVertices; ++v) {
            const aiColor4D& color = result.mColors[0][v];
            const float red = PaintedSphere::redAt(result.mVertices[v].z / top);
            EXPECT_NEAR(color.r, red, 0.06f) << run << ": vertex " << v;
            EXPECT_NEAR(color.g, 0.2f, 0.01f) << run << ": vertex " << v;
            EXPECT_NEAR(color.b, 1.0f - red, 0.06f) << run << ": vertex " << v;
        }
    }
}

// Material colours keep their bits between the formats (a float through
// MTL, a double widened from it through FBX) and each stays apart: FBX's
// specular colour is the one its factor scales, Blender's base colour at a
// quarter, not the diffuse colour again. The material file also keeps the
// specular exponent, refraction index and emissive colour the input states,
// and the faces of each material are one run.
TEST_F(ZozedudeFbxFileRunTest, MaterialColoursKeepTheirBitsAndStayApart) {
    // The remesher itself: it carries the material table to the result.
    const std::string blender = LOFTAN_BLENDER_DATA_DIR;
    writeJob("fbx", "out.obj");
    writeTempFile("job/in.fbx", readFileBytes(blender + "/crate_face.fbx"));
    writeTempFile("job/in.obj", readFileBytes(blender + "/crate.obj"));
    writeTempFile("job/crate.mtl", readFileBytes(blender + "/crate.mtl"));
    struct Case {
        const char* input;
        const char* output;
        std::vector<std::string> lines;
    };
    const Case mtlCases[] = {
        {"fbx", "out.obj", {"newmtl Red\nKd 0.8 0.1 0.1\nKa 0 0 0\nKs 0.2 0.025 0.025\nNs 36\nKe 0 0 0\n"}},
        {"obj", "out.obj", {"newmtl Blue\nKd 0.1 0.2 0.8\nKa 1 1 1\nKs 0.5 0.5 0.5\nNs 360\nNi 1\nKe 0 0 0\n"}},
    };
    for (const Case& c : mtlCases) {
        ASSERT_EQ(job({"-s", writeJob(c.input, c.output, "UseMaterialIds=TRUE\nTargetQuadCount=100\n")}),
                  Zozedude::kRunDone)
            << c.input;
        const std::string mtl = readFileBytes(jobPath("out.mtl"));
        for (const std::string& line : c.lines) {
            EXPECT_NE(mtl.find(line), std::string::npos) << c.input << ":\n" << mtl;
        }
        // One run of faces for each of the three materials.
        const std::string obj = readFileBytes(jobPath("out.obj"));
        size_t runs = 0;
        for (size_t at = obj.find("usemtl "); at != std::string::npos; at = obj.find("usemtl ", at + 1)) {
            ++runs;
        }
        EXPECT_EQ(runs, 3u) << c.input;
    }
    ASSERT_EQ(job({"-s", writeJob("obj", "out.fbx", "UseMaterialIds=TRUE\nTargetQuadCount=100\n")}),
              Zozedude::kRunDone);
    const ReadFbx built(jobPath("out.fbx"));
    KRFbxNode* node = built.node("Retopo_Crate");
    ASSERT_NE(node, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < node->getMaterialCount(); ++i) {
        names.push_back(node->getMaterial(i)->getName());
        if (names.back() == "Blue") {
            const KRVec3d diffuse = node->getMaterial(i)->getColor("Diffuse", KRVec3d(0, 0, 0));
            EXPECT_EQ(diffuse.x, static_cast<double>(0.1f));
            EXPECT_EQ(diffuse.y, static_cast<double>(0.2f));
            EXPECT_EQ(diffuse.z, static_cast<double>(0.8f));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Blue", "Green", "Red"}));
}

// An ASCII input's embedded image (its base64 text over two strings) is
// written into the binary output as the one raw property of its bytes, which
// readers take as the image.
TEST_F(ZozedudeFbxFileRunTest, AsciiEmbeddedMediaAreWrittenAsTheirBytes) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    const std::string settings = writeJob("fbx", "out.fbx");
    writeTempFile("job/in.fbx", readFileBytes(std::string(LOFTAN_BLENDER_DATA_DIR) + "/ascii_media.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone);
    const ReadFbx output(jobPath("out.fbx"));
    EXPECT_TRUE(output.document.isBinary());
    const KRFbxElement* video = output.objects().findChild("Video");
    ASSERT_NE(video, nullptr);
    const KRFbxElement* content = video->findChild("Content");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->getNumProperties(), 1);
    EXPECT_EQ(content->prop(0).getType(), KRFbxProperty::kRaw);
    EXPECT_EQ(content->prop(0).asString().size(), 69u);
    EXPECT_EQ(content->prop(0).asString().substr(0, 4), "\x89PNG");
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(jobPath("out.fbx"), 0);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    ASSERT_EQ(read->mNumTextures, 1u);
    EXPECT_EQ(read->mTextures[0]->mWidth, 69u) << "an embedded file of its byte count";
}

// A polygon with a bridged hole in an FBX file (a 4 x 4 square round a
// 2 x 2 hole, over the bridge 0-4 there and back) is cut into the ring it
// describes, hole kept, and the user log names it: the run's triangles
// cover 12, not 16 + 4.
TEST_F(ZozedudeFbxFileRunTest, AnFbxPolygonWithABridgedHoleKeepsItsHole) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    FbxFixture ring;
    ring.addMesh("Ring", KRArray<double>{0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 1, 3, 0, 3, 3, 0, 3, 1, 0},
                 KRArray<int>{0, 10}, KRArray<int>{0, 1, 2, 3, 0, 4, 5, 6, 7, 4});
    const std::string settings = writeJob("fbx", "out.obj");
    ring.write(jobPath("in.fbx"));
    ASSERT_EQ(job({"-s", settings}), Zozedude::kRunDone) << userLog();
    EXPECT_TRUE(userLogHas("Input mesh: 1 polygon(s) with 1 hole(s) in all")) << userLog();
    KRMesh result;
    ASSERT_TRUE(KRObjIO().importMesh(KRStringW(jobPath("out.obj").c_str()), result));
    EXPECT_EQ(result.getNumFaces(), 8);
    EXPECT_FLOAT_EQ(result.getMeshArea(), 12.0f * 0.01f * 0.01f) << "the ring, in metres";
}

// A mesh whose vertices all lie on one point has no surface to remesh: bad
// input, said so, whatever the output.
TEST_F(ZozedudeFbxFileRunTest, AnFbxMeshOnOnePointIsBadInput) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    FbxFixture point;
    point.addMesh("Point", KRArray<double>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, KRArray<int>{0, 4},
                  KRArray<int>{0, 1, 2, 3});
    for (const char* output : {"out.fbx", "out.obj"}) {
        const std::string settings = writeJob("fbx", output);
        point.write(jobPath("in.fbx"));
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunBadInput) << output;
        EXPECT_EQ(progress(), "-1\nError: Remeshing failed. (BadInput)\n") << output;
        EXPECT_TRUE(userLogHas("every vertex of the input's faces lies on one point (2, 2, 2)")) << output;
        EXPECT_EQ(KRTestRemesher::received().runs, 0) << output;
        EXPECT_FALSE(std::filesystem::exists(jobPath(output))) << output;
    }
}

// An FBX output that cannot be written leaves no file, neither the output
// nor a temporary one, whether the run builds a new scene or writes into
// the kept one: a folder that cannot be made is found before any work, a
// full disk when the file is written.
TEST_F(ZozedudeFbxFileRunTest, AnFbxOutputThatCannotBeWrittenLeavesNoFile) {
    KRTestRemesherScope remesher(Behaviour::Triangulate);
    for (const char* input : {"obj", "fbx"}) {
        const std::string settings = writeJob(input, "blocker/out.fbx");
        writeTempFile("job/blocker", "a file where the output's folder should be");
        writeTempFile("job/in.obj", kQuadObj);
        writeRichScene(jobPath("in.fbx"));
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunNotDelivered) << input;
        const std::string said = "cannot write \"" + jobPath("blocker/out.fbx") + "\": Not a directory";
        EXPECT_EQ(progress(), "-1\nError: Remeshing Failed. (" + said + ")\n") << input;
        EXPECT_TRUE(userLogHas("ERROR: " + said)) << input;
        EXPECT_EQ(jobFiles(), (std::vector<std::string>{"blocker", "in.fbx", "in.obj", "progress.txt", "settings.txt"}))
            << input;
    }
    for (const char* input : {"obj", "fbx"}) {
        std::filesystem::remove(jobPath("blocker"));
        const std::string settings = writeJob(input, "out.fbx");
        KRTestFullDisk full(".fbx");
        EXPECT_EQ(job({"-s", settings}), Zozedude::kRunNotDelivered) << input;
        const std::string said = "cannot write \"" + jobPath("out.fbx") + "\": No space left on device";
        EXPECT_EQ(progress(), "-1\nError: Remeshing Failed. (" + said + ")\n") << input;
        EXPECT_TRUE(userLogHas("ERROR: " + said)) << input;
        EXPECT_EQ(jobFiles(), (std::vector<std::string>{"in.fbx", "in.obj", "progress.txt", "settings.txt"})) << input;
    }
}

}  // namespace
