#include "EngineJobTestEnv.h"
#include "EngineResultChecks.h"
#include "KRFbxDocument.h"
#include "KRFbxDocumentFile.h"
#include "KRFbxElement.h"
#include "KRMeshMapBase.h"
#include "KRMeshMaps.h"
#include "KRMeshNormalsCache.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopoCache.h"
#include "KRObjIO.h"
#include "ZozedudePipeline.h"
#include "ZozedudeShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

std::string blenderScene(const char* name) { return std::string(LOFTAN_BLENDER_DATA_DIR) + "/" + name; }

KRBoolArray allEdges(const KRMesh& mesh) { return KRBoolArray(mesh.getTopoCache(true)->numEdges, true); }

void flagAllEdgesHard(KRMesh& mesh) {
    KRBoolArray hard = allEdges(mesh);
    ASSERT_TRUE(mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge));
}

void installMasks(KRMesh& mesh, KRArray<unsigned int> masks) {
    ASSERT_NE(mesh.getMeshMapsForModif().swapSmoothingGroups(masks, false), nullptr);
}

int hardEdgeCount(const KRMesh& mesh) {
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(false);
    return hard != nullptr ? static_cast<int>(hard->getNumberOfBitSet()) : 0;
}

}  // namespace

// Hard flags on faces whose every edge is hard repeat flat shading: they are
// dropped where the surface does not bend, kept where it does.
TEST(ZozedudeShadingTest, FlatShadingHardEdgesStandOnlyWhereTheSurfaceBends) {
    const float angle = 30.0f * 3.14159265f / 180.0f;
    std::unique_ptr<KRMesh> grid = KRMeshTestFixtures::makeGridWithBorder();
    flagAllEdgesHard(*grid);
    EXPECT_EQ(ZozedudeShading::dropFlatShadingHardEdges(*grid, angle), 4) << "the four inner edges of a plane";
    EXPECT_EQ(hardEdgeCount(*grid), 8) << "border edges keep their flags";

    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    flagAllEdgesHard(*cube);
    EXPECT_EQ(ZozedudeShading::dropFlatShadingHardEdges(*cube, angle), 0) << "a cube bends by 90 degrees";
    EXPECT_EQ(hardEdgeCount(*cube), 12);

    // One inner edge hard, among smooth ones: a crease the user drew.
    std::unique_ptr<KRMesh> drawn = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray one(drawn->getTopoCache(true)->numEdges, false);
    const KRMeshTopoCache& cache = *drawn->getTopoCache(true);
    for (int e = 0; e < cache.numEdges; ++e) {
        if (cache.e2c.getBlocSize(e) == 2) {
            one.setBit(e);
            break;
        }
    }
    drawn->getMeshMapsForModif().swapHardEdges(one, KRMeshMapBase::kTargetEdge);
    EXPECT_EQ(ZozedudeShading::dropFlatShadingHardEdges(*drawn, angle), 0);
    EXPECT_EQ(hardEdgeCount(*drawn), 1);
}

// The normals the writers give: one per run of corners around a vertex
// whose faces share a smoothing group across edges that are not hard.
TEST(ZozedudeShadingTest, NormalsAreSplitAlongHardEdgesAndAroundFlatFaces) {
    struct Case {
        const char* name;
        KRArray<unsigned int> groups;
        bool allHard;
        long long normals;
    };
    const Case cases[] = {
        {"smooth", KRArray<unsigned int>(6, 1u), false, 8},
        {"smooth, every edge sharp", KRArray<unsigned int>(6, 1u), true, 24},
        {"flat", KRArray<unsigned int>(6, 0u), false, 24},
        {"one face flat", {1, 1, 1, 1, 1, 0}, false, 12},
        {"one face in a group of its own", {1, 1, 1, 1, 1, 2}, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        installMasks(*cube, c.groups);
        if (c.allHard) {
            flagAllEdgesHard(*cube);
        }
        ASSERT_TRUE(ZozedudeShading::installNormals(*cube));
        const KRMeshNormalsCache& cache = *cube->getNormalsCache(false);
        EXPECT_EQ(cache.getNormalsMode(), KRMeshNormalsCache::kGivenNormals);
        EXPECT_EQ(cache.normals.size(), c.normals);
    }
    // A smooth corner's normal is its vertex's, away from the centre.
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    installMasks(*cube, KRArray<unsigned int>(6, 1u));
    ASSERT_TRUE(ZozedudeShading::installNormals(*cube));
    const KRMeshNormalsCache& cache = *cube->getNormalsCache(false);
    for (int c = 0; c < cube->getNumCorners(); ++c) {
        const KRVec3f away = (cube->getPositions()[cube->getCornerIndices()[c]] - KRVec3f(0.5f, 0.5f, 0.5f)).normalized();
        EXPECT_GT(cache.normals[cache.normalIndices[c]].dot(away), 0.9999f) << "corner " << c;
    }
    std::unique_ptr<KRMesh> bare = KRMeshTestFixtures::makeCube();
    EXPECT_FALSE(ZozedudeShading::installNormals(*bare)) << "no smoothing groups, no shading to give";
}

// Whole jobs on Blender's files: flat shading never cuts a mesh into
// pieces (three flat tori come back as three remeshed tori, whether the run
// follows smoothing groups or not), and the output carries the shading, the
// object's name and, with UseMaterialIds, the materials of the input.
class ZozedudeShadingJobTest : public EngineJobTestEnv {
protected:
    int runJob(const std::string& input, const std::string& output, const std::string& extra = "") {
        ::mkdir(tempPath("job").c_str(), 0700);
        const std::string settings =
            writeTempFile("job/settings.txt", "FileIn=" + input + "\nFileOut=./" + output +
                                                  "\nProgressFile=./progress.txt\nTargetQuadCount=300\n" + extra);
        return job({"-s", settings});
    }
    std::string outputText(const std::string& output) const { return readFileBytes(jobPath(output)); }
};

TEST_F(ZozedudeShadingJobTest, FlatToriStayWholeAndComeBackFlat) {
    // The flat shading as smoothing groups, as per-face normals, and as every
    // edge hard (an FBX file whose smoothing is stored per edge).
    struct Case {
        const char* input;
        const char* extra;
        int parts;
    };
    const Case cases[] = {{"three_tori_flat.obj", "", 3},
                          {"three_tori_flat.obj", "UseSmoothingGroups=TRUE\n", 3},
                          {"three_tori_flat.obj", "UseIndexedNormals=TRUE\n", 3},
                          {"torus_flat_edge.fbx", "UseHardEdgeFlags=TRUE\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.extra);
        ASSERT_EQ(runJob(blenderScene(c.input), "out.obj", c.extra), Zozedude::kRunDone) << userLog();
        KRMesh result;
        ASSERT_TRUE(KRObjIO().importMesh(KRStringW(jobPath("out.obj").c_str()), result));
        EXPECT_TRUE(EngineResultChecks::allQuads(result));
        EXPECT_TRUE(EngineResultChecks::quadCountNear(result, 300));
        EXPECT_EQ(EngineResultChecks::partCount(result), c.parts);
        const std::string text = outputText("out.obj");
        EXPECT_NE(text.find("\ns off\n"), std::string::npos);
        EXPECT_EQ(text.find("\ns 1\n"), std::string::npos);
    }
    EXPECT_TRUE(userLogHas("hard edges between flat-shaded faces"));
    EXPECT_NE(outputText("out.obj").find("\no Retopo_Torus\n"), std::string::npos);
    EXPECT_TRUE(userLogHas("Input mesh: 288 vertices, 288 faces (288 quads, 0 triangles, 0 n-gons), 1 parts, 0 borders"));
    EXPECT_TRUE(userLogHas("Result mesh: "));
    EXPECT_TRUE(userLogHas("Phase remesh: "));
}

// A flat FBX comes back flat: every edge sharp when the smoothing is
// written per edge (readers then shade every face smooth but for its sharp
// edges), or smoothing group 0 on every face. A smooth OBJ comes back
// smooth.
TEST_F(ZozedudeShadingJobTest, ShadingComesBackInBothFormats) {
    ASSERT_EQ(runJob(blenderScene("torus_flat_face.fbx"), "out.fbx"), Zozedude::kRunDone) << userLog();
    KRFbxDocument document;
    std::string message;
    ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(jobPath("out.fbx").c_str()), document, message)) << message;
    const KRFbxElement* smoothing = nullptr;
    for (const KRFbxElement* object : document.getRoot().findChild("Objects")->findChildren("Geometry")) {
        smoothing = object->findChild("LayerElementSmoothing") ? object->findChild("LayerElementSmoothing") : smoothing;
    }
    ASSERT_NE(smoothing, nullptr);
    KRArray<int> values;
    smoothing->childValue("Smoothing").getInts(values);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values, KRArray<int>(values.size(), 0)) << smoothing->childValue("MappingInformationType").asString();

    ASSERT_EQ(runJob(blenderScene("torus_smooth.obj"), "out.obj"), Zozedude::kRunDone) << userLog();
    const std::string text = outputText("out.obj");
    EXPECT_NE(text.find("\ns 1\n"), std::string::npos);
    EXPECT_EQ(text.find("\ns off\n"), std::string::npos);
}

TEST_F(ZozedudeShadingJobTest, MaterialsAndTheirNamesReachBothOutputs) {
    ASSERT_EQ(runJob(blenderScene("crate.obj"), "out.obj", "UseMaterialIds=TRUE\n"), Zozedude::kRunDone) << userLog();
    const std::string text = outputText("out.obj");
    EXPECT_NE(text.find("mtllib out.mtl\n"), std::string::npos);
    EXPECT_NE(text.find("\no Retopo_Crate\n"), std::string::npos);
    for (const char* name : {"Red", "Green", "Blue"}) {
        EXPECT_NE(text.find(std::string("usemtl ") + name + "\n"), std::string::npos) << name;
        EXPECT_NE(outputText("out.mtl").find(std::string("newmtl ") + name + "\n"), std::string::npos) << name;
    }

    ASSERT_EQ(runJob(blenderScene("crate.obj"), "out.fbx", "UseMaterialIds=TRUE\n"), Zozedude::kRunDone) << userLog();
    KRFbxDocument document;
    std::string message;
    ASSERT_TRUE(KRFbxDocumentFile::read(KRStringW(jobPath("out.fbx").c_str()), document, message)) << message;
    std::string names;
    for (const KRFbxElement* object : document.getRoot().findChild("Objects")->findChildren("Material")) {
        names += KRFbxDocument::objectNamePart(object->prop(1).asString()) + " ";
    }
    EXPECT_EQ(names, "Blue Green Red ") << "in the order of the material file";
}
