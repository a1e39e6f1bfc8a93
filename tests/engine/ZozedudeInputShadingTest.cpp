#include "KRMeshFeatureFixtures.h"
#include "KRMeshTestFixtures.h"
#include "engine/ZozedudeInputShading.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

using Kind = ZozedudeInputShading::Kind;

void installMasks(KRMesh& mesh, KRArray<unsigned int> masks) {
    ASSERT_NE(mesh.getMeshMapsForModif().swapSmoothingGroups(masks, false), nullptr);
}

void installHardEdges(KRMesh& mesh, KRBoolArray hard) {
    hard.resize(mesh.getTopoCache(true)->numEdges, false);
    ASSERT_TRUE(mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge));
}

// The normals of a file: per face (each face its own, flat shading), or per
// vertex, pointing away from the point centre (smooth shading).
void installNormals(KRMesh& mesh, bool perFace, const KRVec3f& centre = KRVec3f(0.5f, 0.5f, 0.5f)) {
    KRArray<int> indices;
    KRArray<KRVec3f> normals;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            indices.push_back(perFace ? f : mesh.getCornerIndices()[c]);
        }
    }
    if (perFace) {
        for (int f = 0; f < mesh.getNumFaces(); ++f) {
            KRVec3f n = (mesh.getPositions()[mesh.getCornerIndices()[mesh.getFaceStart(f) + 1]] -
                         mesh.getPositions()[mesh.getCornerIndices()[mesh.getFaceStart(f)]])
                            .cross(mesh.getPositions()[mesh.getCornerIndices()[mesh.getFaceStart(f) + 2]] -
                                   mesh.getPositions()[mesh.getCornerIndices()[mesh.getFaceStart(f) + 1]]);
            n.normalize();
            normals.push_back(n);
        }
    } else {
        for (const KRVec3f& p : mesh.getPositions()) {
            normals.push_back((p - centre).normalized());
        }
    }
    ASSERT_TRUE(mesh.getNormalsCache(false)->swapIndexedNormalsAsData(indices, normals));
}

int hardEdgeCount(const KRMesh& mesh) {
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(false);
    return hard != nullptr ? static_cast<int>(hard->getNumberOfBitSet()) : 0;
}

// The edge two faces share, or -1.
int edgeBetween(const KRMesh& mesh, int f, int g) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (uses.size() == 2 &&
            ((faceOf[uses[0]] == f && faceOf[uses[1]] == g) || (faceOf[uses[0]] == g && faceOf[uses[1]] == f))) {
            return e;
        }
    }
    return -1;
}

const KRArray<unsigned int>* groupsOf(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
}

// The box whose twelve edges are flagged hard: smooth sides meeting at sharp
// edges, as the native file and FBX edge smoothing carry them.
std::unique_ptr<KRMesh> makeSharpBox(int divisions) {
    std::unique_ptr<KRMesh> box = KRMeshFeatureFixtures::makeTriangulatedBox(divisions, 1.0f);
    const KRMeshTopoCache& cache = *box->getTopoCache(true);
    KRBoolArray hard(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        // An edge along a box edge has its middle on two sides at once.
        const KRVec3f middle =
            (box->getPositions()[cache.edges[2 * e]] + box->getPositions()[cache.edges[2 * e + 1]]) * 0.5f;
        int sides = 0;
        for (int k = 0; k < 3; ++k) {
            sides += std::fabs(middle[k]) > 0.999f ? 1 : 0;
        }
        if (sides == 2) {
            hard.setBit(e);
        }
    }
    installHardEdges(*box, hard);
    return box;
}

// A cube shaded as asked, and its shading read.
std::unique_ptr<KRMesh> readShadedCube(const std::function<void(KRMesh&)>& shade, ZozedudeInputShading& shading) {
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    shade(*cube);
    shading.read(*cube);
    return cube;
}

}  // namespace

// What each source of shading says on a cube, alone: smoothing groups, hard
// edges, normals; the flat cube's normals, each face its own, tell no face
// smooth, so the cube is flat, as a flat Suzanne whose coplanar neighbours
// share one normal.
TEST(ZozedudeInputShadingTest, TheShadingIsReadFromGroupsHardEdgesAndNormals) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> shade;
        Kind kind;
        const char* described;
    };
    KRBoolArray oneEdge(1, true);
    const Case cases[] = {
        {"nothing", [](KRMesh&) {}, Kind::kNone, "none"},
        {"one group everywhere",
         [](KRMesh& m) {
             installMasks(m, {1, 1, 1, 1, 1, 1});
         },
         Kind::kSmooth, "smooth"},
        {"group 0 everywhere",
         [](KRMesh& m) {
             installMasks(m, {0, 0, 0, 0, 0, 0});
         },
         Kind::kFlat, "flat"},
        {"one face flat",
         [](KRMesh& m) {
             installMasks(m, {1, 1, 1, 1, 1, 0});
         },
         Kind::kMixed, "5 smooth and 1 flat faces, 0 sharp edges"},
        {"one face in a group of its own",
         [](KRMesh& m) {
             installMasks(m, {1, 1, 1, 1, 1, 2});
         },
         Kind::kMixed, "6 smooth and 0 flat faces, 4 sharp edges"},
        {"groups sharing a bit",
         [](KRMesh& m) {
             installMasks(m, {1, 3, 1, 3, 3, 3});
         },
         Kind::kSmooth, "smooth"},
        {"every edge hard", [](KRMesh& m) { installHardEdges(m, KRBoolArray(12, true)); }, Kind::kFlat, "flat"},
        {"one edge hard", [&](KRMesh& m) { installHardEdges(m, oneEdge); }, Kind::kMixed,
         "6 smooth and 0 flat faces, 1 sharp edges"},
        {"a normal per face", [](KRMesh& m) { installNormals(m, true); }, Kind::kFlat, "flat"},
        {"a normal per vertex", [](KRMesh& m) { installNormals(m, false); }, Kind::kSmooth, "smooth"},
        // An OBJ's "s 1" beside normals of each face: lit by its normals.
        {"a normal per face in one group",
         [](KRMesh& m) {
             installNormals(m, true);
             installMasks(m, {1, 1, 1, 1, 1, 1});
         },
         Kind::kFlat, "flat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZozedudeInputShading shading;
        const std::unique_ptr<KRMesh> cube = readShadedCube(c.shade, shading);
        EXPECT_EQ(shading.getKind(), c.kind);
        EXPECT_EQ(std::string(shading.describe().c_str()), c.described);
    }
    // Flat faces in a plane share their normal: still flat.
    std::unique_ptr<KRMesh> grid = KRMeshTestFixtures::makeGridWithBorder();
    installNormals(*grid, false, KRVec3f(0, 0, -1e9f));
    ZozedudeInputShading plane;
    plane.read(*grid);
    EXPECT_EQ(plane.getKind(), Kind::kFlat);
}

// Normals split along an edge (an auto-smooth mesh: smooth faces, each side
// of its crease its own normals) make that edge sharp; the groups add their
// breaks to the normals'.
TEST(ZozedudeInputShadingTest, NormalsThatDifferAcrossAnEdgeMakeItSharp) {
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    installNormals(*cube, false);
    // Face 1's corners get normals of their own, pointing the same way as
    // the shared ones would but for a small turn: a crease round face 1.
    KRMeshNormalsCache& cache = *cube->getNormalsCache(false);
    KRArray<int> indices = cache.normalIndices;
    KRArray<KRVec3f> normals = cache.normals;
    for (int c = cube->getFaceStart(1); c < cube->getFaceEnd(1); ++c) {
        indices[c] = static_cast<int>(normals.size());
        normals.push_back((normals[cube->getCornerIndices()[c]] + KRVec3f(0, 0, 0.5f)).normalized());
    }
    ASSERT_TRUE(cache.swapIndexedNormalsAsData(indices, normals));
    KRBoolArray smooth;
    KRBoolArray sharp;
    ASSERT_TRUE(ZozedudeInputShading::readFlags(*cube, smooth, sharp));
    EXPECT_EQ(smooth.getNumberOfBitSet(), 6);
    EXPECT_EQ(sharp.getNumberOfBitSet(), 4);

    installMasks(*cube, {1, 1, 1, 1, 1, 2});
    ASSERT_TRUE(ZozedudeInputShading::readFlags(*cube, smooth, sharp));
    EXPECT_EQ(sharp.getNumberOfBitSet(), 7) << "round face 1 and round face 5, which share one edge";
}

// The result of a smooth box whose edges are sharp, finer than the input:
// the result's edges along the box's edges become its sharp edges, and
// nothing else; its six sides get groups that differ across them.
TEST(ZozedudeInputShadingTest, TheResultsEdgesAlongSharpInputEdgesBecomeSharp) {
    const std::unique_ptr<KRMesh> input = makeSharpBox(2);
    ZozedudeInputShading shading;
    shading.read(*input);
    ASSERT_EQ(shading.getKind(), Kind::kMixed);
    std::unique_ptr<KRMesh> result = KRMeshFeatureFixtures::makeTriangulatedBox(3, 1.0f);
    shading.giveTo(*result, false);
    EXPECT_EQ(hardEdgeCount(*result), 12 * 3);
    const KRArray<unsigned int>* groups = groupsOf(*result);
    ASSERT_NE(groups, nullptr);
    const KRMeshTopoCache& cache = *result->getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    const KRBoolArray* hard = result->getMeshMaps().getHardEdges_AsEdge(false);
    for (int e = 0; e < cache.numEdges; ++e) {
        const unsigned int a = (*groups)[faceOf[cache.e2c.getBloc(e)[0]]];
        const unsigned int b = (*groups)[faceOf[cache.e2c.getBloc(e)[1]]];
        EXPECT_NE(a, 0u);
        EXPECT_EQ((a & b) == 0, hard->getBit(e)) << "edge " << e;
    }
}

// The remesher's own hard edges (the detected ones) become no sharp edge of
// a smooth input's result, nor of an input without shading, unless asked.
TEST(ZozedudeInputShadingTest, TheResultsOwnHardEdgesStayOnlyWhenAskedFor) {
    for (const bool smoothInput : {true, false}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (smoothInput ? "smooth input" : "input without shading") << (keep ? ", kept" : ""));
            std::unique_ptr<KRMesh> input = KRMeshTestFixtures::makeCube();
            if (smoothInput) {
                installMasks(*input, KRArray<unsigned int>(6, 1u));
            }
            ZozedudeInputShading shading;
            shading.read(*input);
            std::unique_ptr<KRMesh> result = KRMeshTestFixtures::makeCube();
            installHardEdges(*result, KRBoolArray(12, true));
            shading.giveTo(*result, keep);
            EXPECT_EQ(hardEdgeCount(*result), keep ? 12 : 0);
            const KRArray<unsigned int>* groups = groupsOf(*result);
            if (smoothInput) {
                ASSERT_NE(groups, nullptr);
                EXPECT_EQ((*groups)[0] & (*groups)[2], keep ? 0u : (*groups)[0]) << "two sides that meet";
            } else {
                EXPECT_EQ(groups, nullptr) << "no shading given, none made up";
            }
        }
    }
}

// A file that carries no shading is read as its format's readers show it,
// and its result is given that shading; kNone gives the result none.
TEST(ZozedudeInputShadingTest, AnInputWithoutShadingTakesTheLookItsReadersGiveIt) {
    struct Case {
        Kind unshaded;
        const char* described;
        unsigned int group;
    };
    const Case cases[] = {
        {Kind::kFlat, "flat (none given: readers show the file flat)", 0u},
        {Kind::kSmooth, "smooth (none given: readers show the file smooth)", 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.described);
        std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
        ZozedudeInputShading shading;
        shading.read(*cube, c.unshaded);
        EXPECT_EQ(shading.getKind(), c.unshaded);
        EXPECT_EQ(std::string(shading.describe().c_str()), c.described);
        EXPECT_EQ(shading.creaseInput(*cube, {}), 0);
        std::unique_ptr<KRMesh> result = KRMeshTestFixtures::makeCube();
        shading.giveTo(*result, false);
        ASSERT_NE(groupsOf(*result), nullptr);
        EXPECT_EQ(*groupsOf(*result), KRArray<unsigned int>(6, c.group));
    }
    std::unique_ptr<KRMesh> cube = KRMeshTestFixtures::makeCube();
    installMasks(*cube, {0, 0, 0, 0, 0, 0});
    ZozedudeInputShading shaded;
    shaded.read(*cube, Kind::kSmooth);
    EXPECT_EQ(std::string(shaded.describe().c_str()), "flat") << "the file's own shading wins";
}

// The remesher is given the edges where the shading breaks beside a smooth
// face, whatever they bend by: sharp edges and the borders of flat faces,
// added to the hard edges the input already has; never the edges between
// two flat faces, nor the border of a region smaller than asked unless it
// lies on a curve of such edges as long as asked and the region is no
// sliver (the cube's faces have area 1 and sides of length 1: one flat
// face's border is 4 long, that of two flat faces side by side, chained
// across both, 6).
TEST(ZozedudeInputShadingTest, TheShadingBreaksBesideSmoothFacesBecomeHardEdges) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> shade;
        ZozedudeInputShading::CreaseSizes sizes;
        int creases;
        int hardAfter;
    };
    const float never = std::numeric_limits<float>::infinity();
    const auto oneFlat = [](KRMesh& m) { installMasks(m, {1, 1, 1, 1, 1, 0}); };
    const auto twoFlat = [](KRMesh& m) { installMasks(m, {1, 0, 1, 1, 1, 0}); };
    const Case cases[] = {
        {"nothing", [](KRMesh&) {}, {}, 0, 0},
        {"one face flat", oneFlat, {0.0f, never, 0.0f}, 4, 4},
        {"one face flat, smaller than asked", oneFlat, {1.5f, never, 0.0f}, 0, 0},
        {"one face flat, smaller than asked, its border as long as asked", oneFlat, {1.5f, 4.0f, 0.0f}, 4, 4},
        {"one face flat, smaller than asked, its border shorter than asked", oneFlat, {1.5f, 4.5f, 0.0f}, 0, 0},
        {"one face flat, its border as long as asked, but a sliver", oneFlat, {1.5f, 4.0f, 1.01f}, 0, 0},
        {"one face in a group of its own",
         [](KRMesh& m) {
             installMasks(m, {1, 1, 1, 1, 1, 2});
         },
         {1.0f, never, 0.0f},
         4,
         4},
        {"two flat faces side by side, as large as asked", twoFlat, {1.0f, never, 0.0f}, 6, 6},
        {"two flat faces side by side, smaller than asked, their borders chained as long as asked",
         twoFlat,
         {1.5f, 6.0f, 0.0f},
         6,
         6},
        {"two flat faces side by side, smaller than asked, their borders chained shorter than asked",
         twoFlat,
         {1.5f, 6.5f, 0.0f},
         0,
         0},
        {"two flat faces side by side, hard where they meet",
         [&](KRMesh& m) {
             twoFlat(m);
             KRBoolArray hard;
             hard.assign(m.getTopoCache(true)->numEdges, false);
             hard.setBit(edgeBetween(m, 1, 5));
             installHardEdges(m, hard);
         },
         {0.0f, never, 0.0f},
         6,
         7},
        {"every face flat", [](KRMesh& m) { installNormals(m, true); }, {}, 0, 0},
        {"a normal per vertex", [](KRMesh& m) { installNormals(m, false); }, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZozedudeInputShading shading;
        const std::unique_ptr<KRMesh> cube = readShadedCube(c.shade, shading);
        EXPECT_EQ(shading.creaseInput(*cube, c.sizes), c.creases);
        EXPECT_EQ(hardEdgeCount(*cube), c.hardAfter);
        EXPECT_EQ(shading.creaseInput(*cube, c.sizes), 0) << "given once";
    }
}
