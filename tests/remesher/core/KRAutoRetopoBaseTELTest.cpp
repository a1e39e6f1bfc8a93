#include "KRAutoRetopoTestSupport.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRAutoRetopoTestSupport;

namespace {

std::unique_ptr<KRMesh> tetrahedron() {
    return triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
                        {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
}

// The part takes the mesh; frozen, when given, becomes its "FB_vtxFlags".
void setPartMesh(ARA_SubMeshData& part, std::unique_ptr<KRMesh> mesh, const KRArray<unsigned char>* frozen) {
    if (frozen != nullptr) {
        KRArray<unsigned char> values(*frozen);
        mesh->getMeshMapsForModif().easySwapMap<unsigned char>(KRAutoRetopoAlgo::s_fbVtxFlagsMapId, values, 2, nullptr);
        part.fbVtxFlags = mesh->getMeshMaps().getMapArray<unsigned char>(KRAutoRetopoAlgo::s_fbVtxFlagsMapId)->data();
    }
    part.inputRefMesh = mesh.release();
}

}  // namespace

TEST(RemesherBaseTEL, SmallPartTargetsAreRaisedBeforeTheAreaRule) {
    const struct {
        bool closed;
        int runTarget;
        int partTarget;
        int quads;
    } cases[] = {
        {false, 5000, 12, 20},  // a large run raises every small part to 20
        {true, 300, 3, 6},      // the only part of a small run: closed
        {false, 300, 3, 4},     // ... or with a border
        {false, 300, 0, 4},     // a target of 0 never divides by zero
        {false, 300, 50, 50},
    };
    for (const auto& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.splitOptions.targetQuadCount = c.runTarget;
        ARA_SubMeshData part(&algo);
        setPartMesh(part, c.closed ? tetrahedron() : triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0)), nullptr);
        part.targetQuadCount = c.partTarget;
        const float area = part.inputRefMesh->getMeshArea();
        algo.calcBaseTEL(part);
        EXPECT_FLOAT_EQ(std::sqrt(area / static_cast<float>(c.quads)), part.baseTEL) << c.partTarget;
        EXPECT_EQ(part.baseTEL, part.baseTELU);
        EXPECT_EQ(part.baseTEL, part.baseTELV);
    }
}

TEST(RemesherBaseTEL, FrozenBordersGiveTheirSpacingAndAnUnmeasurableSpacingFallsBackOnTheArea) {
    // The 4 x 4 grid has 16 border vertices; every second one frozen is a
    // spacing of 2.
    auto grid = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
    const int n = grid->getNumVertices();
    KRArray<unsigned char> frozen(n, 0);
    for (int v = 0; v < n; ++v) {
        const KRVec3f& p = grid->getPositions()[v];
        const bool border = p.x == 0.0f || p.y == 0.0f || p.x == 4.0f || p.y == 4.0f;
        const int corner = static_cast<int>(p.x + p.y);
        frozen[v] = border && corner % 2 == 0 ? 1 : 0;
    }
    KRAutoRetopoAlgo algo;
    algo.splitOptions.targetQuadCount = 1000;
    ARA_SubMeshData part(&algo);
    setPartMesh(part, std::move(grid), &frozen);
    part.targetQuadCount = 64;
    algo.calcBaseTEL(part);
    EXPECT_FLOAT_EQ(2.0f, part.baseTEL);

    // No frozen vertex on the loop: the measure answers -1, the area rule
    // decides.
    KRArray<unsigned char> none(n, 0);
    ARA_SubMeshData unfrozen(&algo);
    setPartMesh(unfrozen, triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0)), &none);
    unfrozen.targetQuadCount = 64;
    EXPECT_EQ(-1.0f, KRAutoRetopoAlgo::calcBaseTELFromBorders(unfrozen.inputRefMesh, 1.0f, nullptr, &none));
    algo.calcBaseTEL(unfrozen);
    EXPECT_FLOAT_EQ(std::sqrt(16.0f / 64.0f), unfrozen.baseTEL);
}

TEST(RemesherBaseTEL, ThePlainBorderMeasureAndTheQuadSizeHelpers) {
    auto grid = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, KRAutoRetopoAlgo::calcBaseTELFromBorders(grid.get(), 1.0f, nullptr, nullptr));
    EXPECT_FLOAT_EQ(2.0f, KRAutoRetopoAlgo::calcBaseTELFromBorders(grid.get(), 0.5f, nullptr, nullptr));
    auto closed = tetrahedron();
    EXPECT_EQ(0.0f, KRAutoRetopoAlgo::calcBaseTELFromBorders(closed.get(), 1.0f, nullptr, nullptr));
    EXPECT_EQ(0.0f, KRAutoRetopoAlgo::calcBaseTELFromBorders(nullptr, 1.0f, nullptr, nullptr));
    EXPECT_EQ(40, KRAutoRetopoAlgo::getNumQuadFromQuadSize(0.5f, 10.0f));
    EXPECT_FLOAT_EQ(0.5f, KRAutoRetopoAlgo::getQuadSizeFromNumQuad(40, 10.0f));
}
