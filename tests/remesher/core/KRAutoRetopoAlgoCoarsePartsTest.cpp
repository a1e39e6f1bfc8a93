#include "KRAutoRetopoTestSupport.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>

using namespace KRAutoRetopoTestSupport;

namespace {

// A lone thin triangle, as the many-part files have them beside their large
// parts: the run's working mesh leaves it whole or splits its edges once,
// which keeps every vertex on the border.
std::unique_ptr<KRMesh> loneTriangle() {
    return triangleMesh({KRVec3f(0, 0, 0), KRVec3f(0.7f, 1.0f, -0.4f), KRVec3f(1.1f, 1.15f, -0.38f)}, {0, 1, 2});
}

// A cone's cap as the fan reduction leaves it: one apex of 128 triangles,
// each a needle from the apex to the rim.
std::unique_ptr<KRMesh> coneFan() {
    const int spokes = 128;
    KRArray<KRVec3f> positions{KRVec3f(0, 0, 1)};
    KRArray<int> corners;
    for (int i = 0; i < spokes; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / spokes;
        positions.push_back(KRVec3f(std::cos(a), std::sin(a), 0.0f));
        for (const int k : {0, i + 1, (i + 1) % spokes + 1}) {
            corners.push_back(k);
        }
    }
    return triangleMesh(positions, corners);
}

// Needles side by side, five cells long and seven tenths of a cell wide at
// a cell of length 1, as the decimation leaves a cone along its straight
// spokes.
std::unique_ptr<KRMesh> needleStrip(int columns) {
    std::unique_ptr<KRMesh> strip = triangleGrid(columns, 1, 0.7f, KRVec3f(0, 0, 0));
    for (KRVec3f& p : strip->getVerticesArrayForModif_internal()) {
        p.y *= 5.0f / 0.7f;
    }
    strip->refreshPositionsView();
    return strip;
}

long long triangleCount(const KRMesh& mesh) { return mesh.getCornerIndices().size() / 3; }

int interiorVertexCount(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    std::set<int> border;
    for (const int e : topo.borderEdges) {
        border.insert(topo.edges[2 * e]);
        border.insert(topo.edges[2 * e + 1]);
    }
    return mesh.getNumVertices() - static_cast<int>(border.size());
}

float longestEdge(const KRMesh& mesh) {
    const KRArray<float>& lengths = mesh.getCentersCache(true)->getEdgeLengths();
    return lengths.empty() ? 0.0f : *std::max_element(lengths.begin(), lengths.end());
}

struct CoarsePart : ::testing::Test {
    void give(std::unique_ptr<KRMesh> mesh, int target) {
        part.inputRefMesh = mesh.release();
        part.targetQuadCount = target;
        part.baseTEL = KRAutoRetopoAlgo::getQuadSizeFromNumQuad(target, part.inputRefMesh->getMeshArea());
    }
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part{&algo};
};

struct NeedleCase {
    const char* name;
    std::function<std::unique_ptr<KRMesh>()> mesh;
    int target;
};

// Failures name the case, not the bytes of its record.
void PrintTo(const NeedleCase& needles, std::ostream* out) { *out << needles.name; }

struct CoarseNeedles : CoarsePart, ::testing::WithParamInterface<NeedleCase> {};

}  // namespace

// With only border vertices the map has no place for the singularity a
// triangle needs inside: it came back folded flat, with no quad at all.
TEST_F(CoarsePart, ALoneTriangleIsSplitToAboutItsCellLengthWithVerticesInside) {
    algo.symmetryOn = false;
    give(loneTriangle(), 10);
    const float area = part.inputRefMesh->getMeshArea();
    ASSERT_EQ(interiorVertexCount(*part.inputRefMesh), 0);
    EXPECT_TRUE(algo.densifyCoarsePart(part));
    const KRMesh& mesh = *part.inputRefMesh;
    EXPECT_GT(interiorVertexCount(mesh), 0);
    EXPECT_LE(longestEdge(mesh), 2.0f * part.baseTEL);
    EXPECT_NEAR(mesh.getMeshArea(), area, 1e-5f * area);
    EXPECT_LE(mesh.getNumVertices(), 3 + 4 * part.targetQuadCount);
}

// Parts the working mesh already resolves keep their mesh, and so their
// result; frozen borders, curves and mirror symmetry hold vertices of their
// own, which a split would move off.
TEST_F(CoarsePart, PartsThatResolveTheirCellsOrHoldTheirOwnVerticesAreLeftAlone) {
    algo.symmetryOn = false;
    give(triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0)), 20);
    EXPECT_FALSE(algo.densifyCoarsePart(part));
    EXPECT_EQ(part.inputRefMesh->getNumVertices(), 25);

    ARA_SubMeshData frozen(&algo);
    frozen.inputRefMesh = loneTriangle().release();
    frozen.targetQuadCount = 10;
    frozen.baseTEL = 0.1f;
    const unsigned char flags[3] = {1, 1, 1};
    frozen.fbVtxFlags = flags;
    EXPECT_FALSE(algo.densifyCoarsePart(frozen));
    frozen.fbVtxFlags = nullptr;
    algo.symmetryOn = true;
    EXPECT_FALSE(algo.densifyCoarsePart(frozen));
    EXPECT_EQ(frozen.inputRefMesh->getNumVertices(), 3);
}

// Every later phase pays for the triangles the split makes: split down to
// the cell length, needles came to eight triangles a cell, where a
// well-shaped input of that quad count works on about five (a cone fan at
// 20,000 quads took twice the time and memory of such inputs).
TEST_P(CoarseNeedles, AreSplitToAboutTheirCellsAndNoFiner) {
    algo.symmetryOn = false;
    give(GetParam().mesh(), GetParam().target);
    EXPECT_TRUE(algo.densifyCoarsePart(part));
    const KRMesh& mesh = *part.inputRefMesh;
    EXPECT_LE(longestEdge(mesh), 2.0f * part.baseTEL);
    EXPECT_LE(triangleCount(mesh), 6LL * part.targetQuadCount);
}

INSTANTIATE_TEST_SUITE_P(FanAndStrip, CoarseNeedles,
                         ::testing::Values(NeedleCase{"ConeFan", coneFan, 200},
                                           NeedleCase{"Strip", [] { return needleStrip(24); }, 84}),
                         [](const ::testing::TestParamInfo<NeedleCase>& tested) { return tested.param.name; });
