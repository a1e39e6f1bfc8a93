#include "KRMeshConnectivityValidator.h"
#include "algo/editing/KRBorderOverhangAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The plate [0, 3] x [0, 2] triangulated in cells of a quarter, the cells
// whose centre kept(x, y) refuses left out, each vertex at height z(x, y).
std::unique_ptr<KRMesh> plate(const std::function<bool(float, float)>& kept,
                              const std::function<float(float, float)>& z) {
    constexpr int kPerUnit = 4;
    constexpr int kColumns = 3 * kPerUnit + 1;
    constexpr int kRows = 2 * kPerUnit + 1;
    constexpr float kStep = 1.0f / kPerUnit;
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions;
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            positions.push_back(KRVec3f(i * kStep, j * kStep, z(i * kStep, j * kStep)));
        }
    }
    KRArray<int> corners;
    for (int j = 0; j + 1 < kRows; ++j) {
        for (int i = 0; i + 1 < kColumns; ++i) {
            if (!kept((i + 0.5f) * kStep, (j + 0.5f) * kStep)) {
                continue;
            }
            const int a = j * kColumns + i;
            for (const int v : {a, a + 1, a + kColumns + 1, a, a + kColumns + 1, a + kColumns}) {
                corners.push_back(v);
            }
        }
    }
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(corners);
    return mesh;
}

bool inNotch(float x, float y, float depth) { return x > 1.0f && x < 2.0f && y < depth; }

// Three by two unit quads over the plate, flat; the middle one of the first
// row (face 1) has one border side, (1, 0) to (2, 0).
std::unique_ptr<KRMesh> coarseQuads() {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 3; ++i) {
            positions.push_back(KRVec3f(static_cast<float>(i), static_cast<float>(j), 0.0f));
        }
    }
    KRArray<int> corners;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i;
            for (const int v : {a, a + 1, a + 5, a + 4}) {
                corners.push_back(v);
            }
        }
    }
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapQuads(corners);
    return mesh;
}

struct PlateCase {
    const char* what;
    std::function<bool(float, float)> kept;
    std::function<float(float, float)> z;
    int dropped;
};

float flat(float, float) { return 0.0f; }

}  // namespace

// The reference's border runs into a notch under the middle quad of the
// first row: that quad lies over nothing and goes. A notch shallower than
// the bound, a plate with none, and a pit under the quad (the reference is
// there, below it: without the quad the pit's floor would lie farther out)
// keep it.
TEST(KRBorderOverhangAlgoTest, ABorderQuadOverANotchGoesAndNothingElse) {
    const PlateCase cases[] = {
        {"a notch as deep as the quad: it goes", [](float x, float y) { return !inNotch(x, y, 1.0f); }, flat, 1},
        {"a notch a quarter deep: stays", [](float x, float y) { return !inNotch(x, y, 0.25f); }, flat, 0},
        {"no notch: stays", [](float, float) { return true; }, flat, 0},
        {"a pit under the quad: stays", [](float, float) { return true; },
         [](float x, float y) { return x > 1.0f && x < 2.0f && y < 1.0f ? -0.6f : 0.0f; }, 0},
    };
    for (const PlateCase& c : cases) {
        auto reference = plate(c.kept, c.z);
        auto mesh = coarseQuads();
        KRBorderOverhangAlgo overhangs;
        overhangs.refMesh = reference.get();

        EXPECT_EQ(c.dropped, overhangs.dropFaces(*mesh)) << c.what;
        EXPECT_EQ(6 - c.dropped, mesh->getNumFaces()) << c.what;
        EXPECT_EQ(12, mesh->getNumVertices()) << c.what;
        EXPECT_TRUE(validateConnectivity(*mesh)) << c.what;
    }
}

// The kept faces keep their corners and their UV corners, in order; the
// border now runs up the notch's sides.
TEST(KRBorderOverhangAlgoTest, TheKeptFacesKeepTheirCornersAndUVCorners) {
    auto reference = plate([](float x, float y) { return !inNotch(x, y, 1.0f); }, flat);
    auto mesh = coarseQuads();
    const KRArray<int> before = mesh->getCornerIndices();
    KRMeshUVs* uvs = mesh->getUVs(0, true);
    KRArray<int> uvCorners;
    for (int c = 0; c < 24; ++c) {
        uvCorners.push_back(100 + c);
    }
    *uvs->getCornerIndicesForModif_internal() = uvCorners;
    uvs->getUVCoordsForModif_internal().resize(124);
    KRBorderOverhangAlgo overhangs;
    overhangs.refMesh = reference.get();

    ASSERT_EQ(1, overhangs.dropFaces(*mesh));
    KRArray<int> expected;
    KRArray<int> expectedUVs;
    for (int c = 0; c < 24; ++c) {
        if (c / 4 != 1) {
            expected.push_back(before[c]);
            expectedUVs.push_back(100 + c);
        }
    }
    EXPECT_EQ(expected, mesh->getCornerIndices());
    EXPECT_EQ(expectedUVs, mesh->getUVs(0, false)->getCornerIndices());
    EXPECT_TRUE(validateConnectivity(*mesh));
}

// The notch under the row's last quad: its border sides meet in a corner it
// alone holds, and the quad stays, or that vertex would be left without a
// face.
TEST(KRBorderOverhangAlgoTest, AFaceWhoseCornerHasNoOtherFaceStays) {
    auto reference = plate([](float x, float y) { return !(x > 2.0f && y < 1.0f); }, flat);
    auto mesh = coarseQuads();
    KRBorderOverhangAlgo overhangs;
    overhangs.refMesh = reference.get();

    EXPECT_EQ(0, overhangs.dropFaces(*mesh));
    EXPECT_EQ(6, mesh->getNumFaces());
}
