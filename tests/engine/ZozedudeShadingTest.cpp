#include "EngineJobTestEnv.h"
#include "EngineResultChecks.h"
#include "KRMeshTestFixtures.h"
#include "engine/ZozedudeFileRun.h"
#include "engine/ZozedudeInputShading.h"
#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeShading.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
        const KRVec3f away =
            (cube->getPositions()[cube->getCornerIndices()[c]] - KRVec3f(0.5f, 0.5f, 0.5f)).normalized();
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
    int runJob(const std::string& input, const std::string& output, const std::string& extra = "", int quads = 300) {
        ::mkdir(tempPath("job").c_str(), 0700);
        const std::string settings =
            writeTempFile("job/settings.txt",
                          "FileIn=" + input + "\nFileOut=./" + output +
                              "\nProgressFile=./progress.txt\nTargetQuadCount=" + std::to_string(quads) + "\n" + extra);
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
    EXPECT_TRUE(
        userLogHas("Input mesh: 288 vertices, 288 faces (288 quads, 0 triangles, 0 n-gons), 1 parts, 0 borders"));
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

namespace {

// What an output file's own shading says, read back as the job reads an
// input (an FBX output in world space): per face smooth, per edge sharp.
struct ReadBack {
    std::unique_ptr<KRMesh> mesh = std::make_unique<KRMesh>();
    KRBoolArray smooth;
    KRBoolArray sharp;
    bool shaded = false;

    // The edges where the shading breaks (sharp edges, and edges between a
    // smooth and a flat face), by their ends.
    std::vector<std::pair<KRVec3f, KRVec3f>> breaks;

    explicit ReadBack(const std::string& path) {
        Zozedude_RemeshingData handle;
        handle.fileInPath = KRStringW(path.c_str());
        handle.fileOutPath = KRStringW("read-back.obj");
        if (ZozedudeFileRun::readInput(handle, *mesh) == KRRunOutcome::kDone) {
            ZozedudeFileRun::scalePositions(*mesh, s_staticDatas.inputUnitInMetres);
            shaded = ZozedudeInputShading::readFlags(*mesh, smooth, sharp);
            findBreaks();
        }
    }
    long long faces() const { return mesh->getNumFaces(); }
    void findBreaks() {
        const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
        KRArray<int> scratch;
        const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
        for (int e = 0; e < cache.numEdges && shaded; ++e) {
            const bool between = cache.e2c.getBlocSize(e) == 2 && smooth.getBit(faceOf[cache.e2c.getBloc(e)[0]]) !=
                                                                      smooth.getBit(faceOf[cache.e2c.getBloc(e)[1]]);
            if (sharp.getBit(e) || between) {
                breaks.emplace_back(mesh->getPositions()[cache.edges[2 * e]],
                                    mesh->getPositions()[cache.edges[2 * e + 1]]);
            }
        }
    }
    long long smoothFaces() const { return smooth.getNumberOfBitSet(); }
    // The length of the edges where the shading breaks (sharp edges, and
    // edges between a smooth and a flat face), and the share of it whose
    // middles satisfy on.
    std::pair<float, float> breakLength(const std::function<bool(const KRVec3f&)>& on) const {
        float all = 0.0f;
        float along = 0.0f;
        for (const auto& [a, b] : breaks) {
            all += a.distance(b);
            along += on((a + b) * 0.5f) ? a.distance(b) : 0.0f;
        }
        return {all, all > 0.0f ? along / all : 0.0f};
    }
    // The point lies within reach of one of the breaks.
    bool nearBreak(const KRVec3f& p, float reach) const {
        for (const auto& [a, b] : breaks) {
            const KRVec3f ab = b - a;
            const float t = std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / std::max(ab.squaredLength(), 1e-30f)));
            if ((a + ab * t).distance(p) <= reach) {
                return true;
            }
        }
        return false;
    }
};

// The ring's axis: the direction of its box's smallest side.
int smallestSide(const KRMesh& mesh) {
    const KRBBox3f box = mesh.getBBox();
    const KRVec3f size = box.m_max - box.m_min;
    return size.x <= size.y && size.x <= size.z ? 0 : (size.y <= size.z ? 1 : 2);
}

}  // namespace

// Blender's usual hard-surface mesh (smooth, auto smooth at 30 degrees, its
// rims marked sharp), whether its file carries the creases as normals only
// (OBJ, FBX "Normals Only") or as edge smoothing: the result's sides are
// smooth and its shading breaks along the rims, nowhere else, in both
// formats. (Each planar cap within its sharp rim reads as flat, the OBJ's
// "s 1" notwithstanding: it looks the same.)
TEST_F(ZozedudeShadingJobTest, AnAutoSmoothRingComesBackSmoothWithItsSharpRims) {
    const std::pair<const char*, const char*> inputs[] = {
        {"ring_autosmooth.obj", "48 smooth and 2 flat faces, 0 sharp edges"},
        {"ring_autosmooth_off.fbx", "48 smooth and 2 flat faces, 0 sharp edges"},
        {"ring_autosmooth_edge.fbx", "48 smooth and 2 flat faces, 0 sharp edges"},
    };
    for (const auto& [input, shading] : inputs) {
        for (const char* output : {"out.obj", "out.fbx"}) {
            SCOPED_TRACE(testing::Message() << input << " to " << output);
            ASSERT_EQ(runJob(blenderScene(input), output), Zozedude::kRunDone) << userLog();
            EXPECT_TRUE(userLogHas(std::string("Input shading: ") + shading)) << userLog();
            const ReadBack result(jobPath(output));
            ASSERT_TRUE(result.shaded);
            const int axis = smallestSide(*result.mesh);
            const float half = result.mesh->getBBox().m_max[axis];
            int flatSides = 0;
            for (int f = 0; f < result.mesh->getNumFaces(); ++f) {
                KRVec3f n = ZozedudeShading::faceAreaVector(*result.mesh, f);
                n.normalize();
                flatSides += std::fabs(n[axis]) < 0.5f && !result.smooth.getBit(f) ? 1 : 0;
            }
            EXPECT_EQ(flatSides, 0);
            const auto onRim = [&](const KRVec3f& p) {
                const float radial = std::sqrt(p.squaredLength() - p[axis] * p[axis]);
                return std::fabs(std::fabs(p[axis]) - half) < 0.05f * half && std::fabs(radial - 1.0f) < 0.05f;
            };
            const auto [length, share] = result.breakLength(onRim);
            EXPECT_GT(length, 0.8f * 4.0f * 3.14159f) << "the two rims";
            EXPECT_GT(share, 0.99f);
        }
    }
}

// The flat Suzanne (coplanar neighbours sharing their normal) comes back
// flat; the smooth squashed torus comes back smooth without a sharp edge,
// however far its faces bend, and so does its result fed back in.
TEST_F(ZozedudeShadingJobTest, FlatStaysFlatAndSmoothGainsNoSharpEdge) {
    for (const char* output : {"out.obj", "out.fbx"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(runJob(blenderScene("suzanne_flat_off.fbx"), output), Zozedude::kRunDone) << userLog();
        const ReadBack suzanne(jobPath(output));
        ASSERT_TRUE(suzanne.shaded);
        EXPECT_EQ(suzanne.smoothFaces(), 0);

        ASSERT_EQ(runJob(blenderScene("torus_squashed_smooth_off.fbx"), output), Zozedude::kRunDone) << userLog();
        const ReadBack torus(jobPath(output));
        ASSERT_TRUE(torus.shaded);
        EXPECT_EQ(torus.smoothFaces(), torus.faces());
        EXPECT_EQ(torus.sharp.getNumberOfBitSet(), 0);

        const std::string again = std::string("again.") + (output[4] == 'o' ? "obj" : "fbx");
        ASSERT_EQ(runJob(jobPath(output), again), Zozedude::kRunDone) << userLog();
        const ReadBack twice(jobPath(again));
        EXPECT_EQ(twice.smoothFaces(), twice.faces());
        EXPECT_EQ(twice.sharp.getNumberOfBitSet(), 0);
    }
}

// Flat and smooth together: a flat box beside a smooth ball (two objects of
// one OBJ file), a ball smooth above its equator and flat below (its groups
// per face in FBX, or its normals only): each result face takes the shading
// of where it lies.
TEST_F(ZozedudeShadingJobTest, FlatAndSmoothFacesKeepTheirShadingWhereTheyLie) {
    struct Case {
        const char* input;
        std::function<bool(const KRVec3f&)> smoothAt;
    };
    const Case cases[] = {
        {"flat_box_smooth_ball.obj", [](const KRVec3f& p) { return p.x > 0.0f; }},
        {"half_smooth_ball_face.fbx", [](const KRVec3f& p) { return p.y > 0.0f; }},
        {"half_smooth_ball_off.fbx", [](const KRVec3f& p) { return p.y > 0.0f; }},
    };
    for (const Case& c : cases) {
        for (const char* output : {"out.obj", "out.fbx"}) {
            SCOPED_TRACE(testing::Message() << c.input << " to " << output);
            ASSERT_EQ(runJob(blenderScene(c.input), output), Zozedude::kRunDone) << userLog();
            const ReadBack result(jobPath(output));
            ASSERT_TRUE(result.shaded);
            int wrong = 0;
            for (int f = 0; f < result.mesh->getNumFaces(); ++f) {
                const KRVec3f centre = EngineResultChecks::faceCentre(*result.mesh, f);
                // Faces on the equator may go either way.
                if (std::fabs(centre.y) > 0.1f || c.smoothAt(KRVec3f(1, 0, 0))) {
                    wrong += result.smooth.getBit(f) != c.smoothAt(centre) ? 1 : 0;
                }
            }
            EXPECT_GT(result.smoothFaces(), 0);
            EXPECT_LT(result.smoothFaces(), result.faces());
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A smooth bevelled cube whose sharp edges are marked where its flat faces
// meet the bevel, 11 degrees there (Blender's OBJ, and its FBX with the
// normals alone): both files read alike, and the result's shading breaks
// there, all along them and nowhere else, its flat faces on the flat
// squares, in both output formats.
TEST_F(ZozedudeShadingJobTest, ABevelledCubeBreaksItsShadingWhereTheInputsNormalsSplit) {
    // The lines where the flat squares (|x| = 1, the others within 0.75:
    // the cube of side 2 bevelled by 0.25) meet the bevel: 6 squares of 4
    // sides 1.5 long.
    constexpr float kSquareHalf = 0.75f;
    const auto onSquare = [](const KRVec3f& p, float slack) {
        int atSide = 0;
        int inside = 0;
        for (int k = 0; k < 3; ++k) {
            atSide += std::fabs(std::fabs(p[k]) - 1.0f) < slack ? 1 : 0;
            inside += std::fabs(p[k]) < kSquareHalf + slack ? 1 : 0;
        }
        return atSide == 1 && inside == 2;
    };
    const auto onLine = [](const KRVec3f& p) {
        int atSide = 0;
        int atBevel = 0;
        for (int k = 0; k < 3; ++k) {
            atSide += std::fabs(std::fabs(p[k]) - 1.0f) < 0.005f ? 1 : 0;
            atBevel += std::fabs(std::fabs(p[k]) - kSquareHalf) < 0.005f ? 1 : 0;
        }
        return atSide == 1 && atBevel >= 1;
    };
    const float lines = 6 * 4 * 2 * kSquareHalf;
    for (const char* input : {"bevelled_cube.obj", "bevelled_cube_off.fbx"}) {
        for (const char* output : {"out.obj", "out.fbx"}) {
            SCOPED_TRACE(testing::Message() << input << " to " << output);
            ASSERT_EQ(runJob(blenderScene(input), output), Zozedude::kRunDone) << userLog();
            EXPECT_TRUE(userLogHas("Input shading: 480 smooth and 6 flat faces, 0 sharp edges")) << userLog();
            const ReadBack result(jobPath(output));
            ASSERT_TRUE(result.shaded);
            const auto [length, share] = result.breakLength(onLine);
            // A quad may cut a square's corner, where its border turns by 90
            // degrees.
            EXPECT_NEAR(length, lines, 0.03f * lines);
            EXPECT_GT(share, 0.98f);
            int wrong = 0;
            for (int f = 0; f < result.mesh->getNumFaces(); ++f) {
                const KRVec3f centre = EngineResultChecks::faceCentre(*result.mesh, f);
                wrong += result.smooth.getBit(f) == onSquare(centre, 1e-3f) ? 1 : 0;
            }
            EXPECT_LE(wrong, 2);
        }
    }
}

// Blender's Suzanne, smooth with auto smooth at 30 degrees: her OBJ (with
// "s 1") and her FBX (normals alone) read as the same shading, and at the
// quad size of 400 quads, where most of her 90 flat faces are smaller than
// a quad, the remesher is still given every edge where her shading breaks
// beside a smooth face (466; 245 when only the borders of regions a quad
// fits in were followed): they chain into creases many quads long.
TEST_F(ZozedudeShadingJobTest, AnAutoSmoothSuzanneReadsAlikeFromBothFormatsAndEveryCreaseIsFollowed) {
    for (const char* input : {"suzanne_autosmooth.obj", "suzanne_autosmooth_off.fbx"}) {
        SCOPED_TRACE(input);
        ReadBack source(blenderScene(input));
        ASSERT_TRUE(source.shaded);
        EXPECT_EQ(source.faces(), 500);
        EXPECT_EQ(source.smoothFaces(), 410);
        EXPECT_EQ(source.sharp.getNumberOfBitSet(), 284);
        ZozedudeInputShading shading;
        shading.read(*source.mesh);
        const float quadArea = source.mesh->getMeshArea() / 400.0f;
        EXPECT_EQ(shading.creaseInput(*source.mesh, {quadArea, 4.0f * std::sqrt(quadArea), 0.05f * quadArea}), 466);
    }
}

// Her creases come back along the input's through a whole run (one format
// pair here; scripts/interop-fbx runs all four in Blender).
TEST_F(ZozedudeShadingJobTest, AnAutoSmoothSuzanneKeepsItsCreases) {
    const ReadBack source(blenderScene("suzanne_autosmooth.obj"));
    ASSERT_TRUE(source.shaded);
    const float inputLength = source.breakLength([](const KRVec3f&) { return true; }).first;
    const float reach = 0.01f * source.mesh->getBBox().getDiameter();
    ASSERT_EQ(runJob(blenderScene("suzanne_autosmooth.obj"), "out.fbx", "", 1000), Zozedude::kRunDone) << userLog();
    EXPECT_TRUE(userLogHas("Input shading: 410 smooth and 90 flat faces, 284 sharp edges")) << userLog();
    const ReadBack result(jobPath("out.fbx"));
    ASSERT_TRUE(result.shaded);
    const auto [length, along] = result.breakLength([&](const KRVec3f& p) { return source.nearBreak(p, reach); });
    EXPECT_GT(length, 0.8f * inputLength);
    EXPECT_GT(along, 0.85f) << "few creases where the input has none";
}

// A file without shading comes back looking as its readers showed it: an
// OBJ box without "s" lines or normals (Blender shows it flat) is flat in
// its FBX output.
TEST_F(ZozedudeShadingJobTest, AnObjWithoutShadingComesBackFlat) {
    const std::string box = writeTempFile("box.obj",
                                          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    for (const char* output : {"out.fbx", "out.obj"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(runJob(box, output), Zozedude::kRunDone) << userLog();
        EXPECT_TRUE(userLogHas("Input shading: flat (none given")) << userLog();
        const ReadBack result(jobPath(output));
        ASSERT_TRUE(result.shaded) << "the output carries its shading";
        EXPECT_EQ(result.smoothFaces(), 0);
    }
}
