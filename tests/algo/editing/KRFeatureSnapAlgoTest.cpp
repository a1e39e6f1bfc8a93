#include "KRMeshGeneratedSurfaces.h"
#include "algo/editing/KRFeatureSnapAlgo.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

// The fine reference: the square [0, 8] x [0, 8] in triangles of 0.5, one
// vertex (c, r) of its lattice lifted by height into a needle.
std::unique_ptr<KRMesh> referenceWithNeedle(int c, int r, float height) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(16, 16, 0.5f);
    KRArray<KRVec3f> positions(reference->getPositions().begin(), reference->getPositions().end());
    positions[r * 17 + c].z = height;
    reference->setVertices(positions);
    return reference;
}

// Vertex (c, r) of the coarse mesh, a 4 x 4 grid of quads of 2 over the
// same square.
int at(int c, int r) { return r * 5 + c; }

struct NeedleCase {
    const char* what;
    int column;
    int row;
    float height;
    bool lockCorner;
    int movedCorner;
};

}  // namespace

TEST(KRFeatureSnapAlgoTest, TheCornerNearestANeedleNarrowerThanAFaceGoesOntoItsTip) {
    const NeedleCase cases[] = {
        {"a needle half a face high beside an inner corner", 5, 5, 1.0f, false, at(1, 1)},
        {"a pit as deep", 5, 5, -1.0f, false, at(1, 1)},
        {"a bump below the gap that counts", 5, 5, 0.5f, false, -1},
        {"the nearest corner is locked: the next one of the face goes", 5, 5, 1.0f, true, at(2, 1)},
        {"beside a border corner, the needle inside the reference", 1, 1, 1.0f, false, -1},
        {"a needle nearly a face high", 5, 5, 1.9f, false, at(1, 1)},
        {"a spire beyond reach: something the mesh does not cover", 5, 5, 5.0f, false, -1},
    };
    for (const NeedleCase& c : cases) {
        auto reference = referenceWithNeedle(c.column, c.row, c.height);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRBoolArray locked(mesh->getNumVertices(), false);
        locked.setBit(at(1, 1));
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        snap.lockedVertices = c.lockCorner ? &locked : nullptr;

        EXPECT_EQ(c.movedCorner >= 0 ? 1 : 0, snap.snapVertices(*mesh)) << c.what;
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        for (int v = 0; v < mesh->getNumVertices(); ++v) {
            const KRVec3f expected = v == c.movedCorner ? KRVec3f(0.5f * c.column, 0.5f * c.row, c.height) : before[v];
            EXPECT_LT(expected.distance(p[v]), 1e-6f) << c.what << ": vertex " << v;
        }
    }
}

// A needle standing so steeply over the face that the move of the nearest
// corner onto its tip would turn the corner's faces too far at once: no
// corner goes onto it, but the nearest takes a step up its flank, and the
// other corners stay.
TEST(KRFeatureSnapAlgoTest, TheCornerNearestANeedleTooSteepForOneMoveStepsUpItsFlank) {
    auto reference = referenceWithNeedle(5, 5, 3.9f);
    auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
    const KRVec3f tip(2.5f, 2.5f, 3.9f);
    KRFeatureSnapAlgo snap;
    snap.refMesh = reference.get();

    EXPECT_EQ(1, snap.snapVertices(*mesh));
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    EXPECT_GT(p[at(1, 1)].z, 1.0f);
    EXPECT_LT(p[at(1, 1)].distance(tip), before[at(1, 1)].distance(tip) - 1.0f);
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        if (v != at(1, 1)) {
            EXPECT_EQ(before[v], p[v]) << "vertex " << v;
        }
    }
}

TEST(KRFeatureSnapAlgoTest, NoReferenceNoFacesOrNoGapRatioMovesNothing) {
    auto reference = referenceWithNeedle(5, 5, 1.0f);
    auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
    KRFeatureSnapAlgo snap;
    EXPECT_EQ(0, snap.snapVertices(*mesh)) << "no reference";
    KRMesh empty;
    snap.refMesh = &empty;
    EXPECT_EQ(0, snap.snapVertices(*mesh)) << "a reference without faces";
    snap.refMesh = reference.get();
    EXPECT_EQ(0, snap.snapVertices(empty)) << "a mesh without faces";
    snap.minGapRatio = 0.0f;
    EXPECT_EQ(0, snap.snapVertices(*mesh));
    for (const KRVec3f& q : mesh->getPositions()) {
        EXPECT_EQ(0.0f, q.z);
    }
}

// The distance queries run on the thread team: the moves must not depend on
// how many threads share them. The reference is fine enough (4,225
// vertices) to be shared out, with needles beside several inner corners.
TEST(KRFeatureSnapAlgoTest, TheMovesAreTheSameOnAnyNumberOfThreads) {
    auto reference = KRMeshGeneratedSurfaces::makeTriangleGrid(64, 64, 0.125f);
    KRArray<KRVec3f> needles(reference->getPositions().begin(), reference->getPositions().end());
    for (const int column : {20, 36, 52}) {
        needles[20 * 65 + column].z = 1.0f;
        needles[44 * 65 + column].z = -1.0f;
    }
    reference->setVertices(needles);
    const int saved = KRParallelServer::getMaxThreadCount();
    KRArray<KRArray<KRVec3f>> results;
    for (const int threads : {1, 2, 8}) {
        KRParallelServer::setMaxThreadCount(threads);
        auto mesh = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 2.0f);
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        EXPECT_GT(snap.snapVertices(*mesh), 0) << threads << " threads";
        results.push_back(KRArray<KRVec3f>(mesh->getPositions().begin(), mesh->getPositions().end()));
    }
    KRParallelServer::setMaxThreadCount(saved);
    for (long long k = 1; k < results.size(); ++k) {
        ASSERT_EQ(results[0].size(), results[k].size());
        for (long long v = 0; v < results[0].size(); ++v) {
            EXPECT_EQ(results[0][v], results[k][v]) << "vertex " << v << ", run " << k;
        }
    }
}

namespace {

// The points (xs[k], ys[k], z) for each z in turn.
KRArray<KRVec3f> stackedRings(const float* xs, const float* ys, int count, std::initializer_list<float> zs) {
    KRArray<KRVec3f> positions;
    for (const float z : zs) {
        for (int k = 0; k < count; ++k) {
            positions.push_back(KRVec3f(xs[k], ys[k], z));
        }
    }
    return positions;
}

std::unique_ptr<KRMesh> meshOf(KRArray<KRVec3f>& positions, KRArray<int>& corners, bool quads) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    if (quads) {
        mesh->swapQuads(corners);
    } else {
        mesh->swapTriangles(corners);
    }
    return mesh;
}

// A horn flatter than it is wide: a tube of half-widths 1 by 0.25 and
// height 1 ending in a wedge whose tip stands 1.2 above the tube's top.
// Only its sides and wedge are surface; the bottom is open.
std::unique_ptr<KRMesh> hornReference() {
    const float xs[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float ys[4] = {-0.25f, -0.25f, 0.25f, 0.25f};
    KRArray<KRVec3f> positions = stackedRings(xs, ys, 4, {0.0f, 1.0f});
    positions.push_back(KRVec3f(0.0f, 0.0f, 2.2f));
    KRArray<int> corners;
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        for (const int c : {k, next, 4 + next, k, 4 + next, 4 + k, 4 + k, 4 + next, 8}) {
            corners.push_back(c);
        }
    }
    return meshOf(positions, corners, false);
}

// The coarse mesh of the same tube, capped flat at its top by four quads
// around the vertex kCapCentre, each as wide as the tube is thin; inside out
// when asked.
constexpr int kCapCentre = 16;

std::unique_ptr<KRMesh> cappedTube(bool insideOut) {
    const float xs[8] = {-1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f};
    const float ys[8] = {-0.25f, -0.25f, -0.25f, 0.0f, 0.25f, 0.25f, 0.25f, 0.0f};
    KRArray<KRVec3f> positions = stackedRings(xs, ys, 8, {1.0f, 0.0f});
    positions.push_back(KRVec3f(0.0f, 0.0f, 1.0f));
    KRArray<int> corners;
    const auto quad = [&](int a, int b, int c, int d) {
        const int order[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k) {
            corners.push_back(order[insideOut ? 3 - k : k]);
        }
    };
    for (int i = 0; i < 4; ++i) {
        quad(kCapCentre, (2 * i + 1) % 8, (2 * i + 2) % 8, (2 * i + 3) % 8);
    }
    for (int j = 0; j < 8; ++j) {
        const int next = (j + 1) % 8;
        quad(8 + j, 8 + next, next, j);
    }
    return meshOf(positions, corners, true);
}

}  // namespace

// Put on the tip of a horn narrower than they are, the cap's faces turn by
// more than minNormalCos allows at once, but onto the horn's sides: the move
// is made in one pass and nothing else moves. A cap turned inside out faces
// away from the horn and stays off its tip.
TEST(KRFeatureSnapAlgoTest, TheCapOfAHornNarrowerThanItsFacesGoesOntoTheTipInOneMove) {
    auto reference = hornReference();
    const KRVec3f tip(0.0f, 0.0f, 2.2f);
    for (const bool insideOut : {false, true}) {
        auto mesh = cappedTube(insideOut);
        const KRArray<KRVec3f> before(mesh->getPositions().begin(), mesh->getPositions().end());
        KRFeatureSnapAlgo snap;
        snap.refMesh = reference.get();
        snap.maxPasses = 1;

        snap.snapVertices(*mesh);
        const KRStaticArray<KRVec3f>& p = mesh->getPositions();
        if (insideOut) {
            EXPECT_GT(p[kCapCentre].distance(tip), 0.5f) << "inside out";
            continue;
        }
        EXPECT_LT(p[kCapCentre].distance(tip), 1e-6f);
        for (int v = 0; v < kCapCentre; ++v) {
            EXPECT_EQ(before[v], p[v]) << "vertex " << v;
        }
    }
}
