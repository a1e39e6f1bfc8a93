#include "KRAutoRetopoTestSupport.h"
#include "framework/app/KRProgressBar.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

using namespace KRAutoRetopoTestSupport;

namespace {

// The remesher's working mesh set to the meshes joined, then split.
void splitJoined(KRAutoRetopoAlgo& algo, std::initializer_list<const KRMesh*> meshes) {
    algo.refMesh.copy(*joined(meshes), false);
    ASSERT_TRUE(algo.splitRefMesh());
}

TEST(RemesherSplit, QuadTargetsFollowTheAreasAndTheTargetEdgeLength) {
    struct Case {
        int columns[2];
        int rows[2];
        float targetEdgeLength;
        int builderTarget;
        int expected[2];
    };
    const Case cases[] = {
        {{4, 6}, {5, 10}, 0.5f, 0, {80, 240}},      // area 80: 320 quads in all
        {{1, 2}, {2, 3}, 0.5f, 0, {10, 24}},        // area 8: the share 8 is raised to 10
        {{4, 2}, {4, 2}, -1.0f, 1000, {800, 200}},  // the builder's target shared by area
        {{10, 1}, {10, 1}, -1.0f, 100, {90, 10}},   // a sliver gets 10, out of the other part's share
    };
    for (const Case& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.splitOptions.targetEdgeLength = c.targetEdgeLength;
        algo.splitOptions.targetQuadCount = c.builderTarget;
        auto a = triangleGrid(c.columns[0], c.rows[0], 1.0f, KRVec3f(0, 0, 0));
        auto b = triangleGrid(c.columns[1], c.rows[1], c.columns[1] == 1 && c.builderTarget == 100 ? 0.1f : 1.0f,
                              KRVec3f(100, 0, 0));
        splitJoined(algo, {a.get(), b.get()});
        ASSERT_EQ(algo.subMeshes.size(), 2);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(algo.openPart(p).targetQuadCount, c.expected[p]) << c.expected[0] << " part " << p;
            EXPECT_EQ(algo.openPart(p).targetEdgeLength, c.targetEdgeLength);
            EXPECT_EQ(algo.openPart(p).partIndex, p);
            // No step copy while the steps are not saved.
            EXPECT_EQ(algo.openPart(p).getRefMeshForAlgoStep(0), nullptr);
        }
    }
}

// A file of one large piece and small ones: the small pieces are raised to
// the least count and the large one gives up what they take, so that the
// total stays the asked count, but never more than half its own share.
TEST(RemesherSplit, PartsRaisedToTheLeastCountTakeTheirQuadsOutOfTheOthers) {
    struct Case {
        int builderTarget;
        int expectedLarge;
        int expectedMiddle;
        int expectedSmall;
    };
    const Case cases[] = {
        {300, 242, 17, 10},  // shares 272, 19 and 1.9: the small ones' 40 come out of the others by area
        {150, 100, 10, 10},  // the middle piece falls under 10 once the small ones are raised
        {40, 18, 10, 10},    // the least counts alone pass the target: the large piece keeps half its share
    };
    for (const Case& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.splitOptions.targetQuadCount = c.builderTarget;
        auto large = triangleGrid(14, 10, 1.0f, KRVec3f(0, 0, 0));
        auto middle = triangleGrid(5, 2, 1.0f, KRVec3f(100, 0, 0));
        KRArray<std::unique_ptr<KRMesh>> small;
        for (int k = 0; k < 4; ++k) {
            small.push_back(triangleGrid(1, 1, 1.0f, KRVec3f(200.0f + 10.0f * k, 0, 0)));
        }
        splitJoined(algo, {large.get(), middle.get(), small[0].get(), small[1].get(), small[2].get(), small[3].get()});
        ASSERT_EQ(algo.subMeshes.size(), 6);
        EXPECT_EQ(algo.openPart(0).targetQuadCount, c.expectedLarge) << c.builderTarget;
        EXPECT_EQ(algo.openPart(1).targetQuadCount, c.expectedMiddle) << c.builderTarget;
        for (int p = 2; p < 6; ++p) {
            EXPECT_EQ(algo.openPart(p).targetQuadCount, c.expectedSmall) << c.builderTarget << " part " << p;
        }
    }
}

// With two or three mirror axes the working mesh is one corner of the
// space: the split shares out the target over 2^axes; one axis keeps the
// mesh whole.
TEST(RemesherSplit, WithSeveralMirrorAxesThePartsShareTheCornersTarget) {
    struct Case {
        const char* mode;
        int expected;
    };
    const Case cases[] = {{"", 1000}, {"X", 1000}, {"HXY", 1000}, {"XY", 250}, {"XYZ", 125}};
    for (const Case& c : cases) {
        KRAutoRetopoAlgo algo;
        algo.splitOptions.targetQuadCount = 1000;
        algo.setSymmetryMode(c.mode);
        auto grid = triangleGrid(4, 4, 1.0f, KRVec3f(0, 0, 0));
        splitJoined(algo, {grid.get()});
        ASSERT_EQ(algo.subMeshes.size(), 1) << c.mode;
        EXPECT_EQ(algo.openPart(0).targetQuadCount, c.expected) << c.mode;
    }
}

// Every triangle of this mesh is flat: its area is 0.
TEST(RemesherSplit, AWorkingMeshWithoutAreaGivesTheLeastTargetsAndSkipsItsSmallParts) {
    KRArray<KRVec3f> line;
    KRArray<int> corners;
    for (int i = 0; i < 30; ++i) {
        line.push_back(KRVec3f(static_cast<float>(i), 0, 0));
    }
    for (int i = 0; i + 2 < 25; ++i) {
        corners.push_back(i);
        corners.push_back(i + 1);
        corners.push_back(i + 2);
    }
    for (const int v : {26, 27, 28}) {
        corners.push_back(v);
    }
    KRAutoRetopoAlgo algo;
    algo.splitOptions.targetEdgeLength = 0.5f;
    algo.refMesh.copy(*triangleMesh(line, corners), false);
    ASSERT_TRUE(algo.splitRefMesh());
    ASSERT_EQ(algo.subMeshes.size(), 2);
    for (long long p = 0; p < algo.subMeshes.size(); ++p) {
        EXPECT_EQ(algo.openPart(p).targetQuadCount, 10);
    }
    EXPECT_FALSE(algo.skipBadMesh(algo.openPart(0)));
    EXPECT_TRUE(algo.skipBadMesh(algo.openPart(1)));
}

TEST(RemesherSplit, AVertexSharedByTwoChartsRefusesTheSplit) {
    // Two triangles touching at vertex 0 only.
    auto bowtie =
        triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(-1, 0, 0), KRVec3f(0, -1, 0)},
                     {0, 1, 2, 0, 3, 4});
    KRAutoRetopoAlgo algo;
    algo.refMesh.copy(*bowtie, false);
    EXPECT_FALSE(algo.splitRefMesh());
    EXPECT_TRUE(algo.subMeshes.empty());
}

TEST(RemesherSplit, AStoppedSplitMakesNoPartAndIsNoRefusal) {
    auto first = triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0));
    auto second = triangleGrid(1, 1, 1.0f, KRVec3f(5, 0, 0));
    KRAutoRetopoAlgo algo;
    KRProgressBar bar;
    algo.progressBar = &bar;
    algo.refMesh.copy(*joined({first.get(), second.get()}), false);
    bar.askAbort();
    EXPECT_TRUE(algo.splitRefMesh());
    EXPECT_TRUE(algo.subMeshes.empty());
}

// skipBadMesh on the second part of a working mesh made of a 200 x 200
// square and that part.
bool skipsBesideLargeSquare(const KRMesh& part) {
    KRAutoRetopoAlgo algo;
    auto square = triangleGrid(1, 1, 200.0f, KRVec3f(-1000, 0, 0));
    algo.refMesh.copy(*joined({square.get(), &part}), false);
    EXPECT_TRUE(algo.splitRefMesh());
    EXPECT_EQ(algo.subMeshes.size(), 2);
    return algo.skipBadMesh(algo.openPart(1));
}

std::unique_ptr<KRMesh> tetrahedron(float height) {
    return triangleMesh(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 0.8660254f, 0), KRVec3f(0.5f, 0.2886751f, height)},
        {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3});
}

TEST(RemesherSkipBadMesh, SkipsTinyAndDegenerateParts) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> part;
        bool skipped;
    };
    Case cases[] = {
        {"the same triangle twice",
         triangleMesh({KRVec3f(0, 0, 0), KRVec3f(50, 0, 0), KRVec3f(0, 50, 0)}, {0, 1, 2, 0, 1, 2}), true},
        // Ten vertices at area ratios of 5e-10 and 5e-9.
        {"10 vertices, ratio 5e-10", triangleGrid(4, 1, 0.002236068f, KRVec3f(0, 0, 0)), true},
        {"10 vertices, ratio 5e-9", triangleGrid(4, 1, 0.007071068f, KRVec3f(0, 0, 0)), false},
        {"25 vertices, ratio 4e-12", triangleGrid(4, 4, 1e-4f, KRVec3f(0, 0, 0)), false},
        {"a regular tetrahedron, six sharp edges", tetrahedron(0.8164966f), true},
        {"a flat tetrahedron, three sharp edges", tetrahedron(0.01f), false},
        {"a large single triangle", triangleMesh({KRVec3f(0, 0, 0), KRVec3f(50, 0, 0), KRVec3f(0, 50, 0)}, {0, 1, 2}),
         false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(skipsBesideLargeSquare(*c.part), c.skipped) << c.name;
    }
}

// Three unit squares side by side, 10 apart: the vertices of square k are
// 9k + (0 .. 8) in the working mesh.
class RemesherCurvePieces : public ::testing::Test {
protected:
    void SetUp() override {
        auto a = triangleGrid(2, 2, 0.5f, KRVec3f(0, 0, 0));
        auto b = triangleGrid(2, 2, 0.5f, KRVec3f(10, 0, 0));
        auto c = triangleGrid(2, 2, 0.5f, KRVec3f(20, 0, 0));
        algo.refMesh.copy(*joined({a.get(), b.get(), c.get()}), false);
    }

    // A curve through the listed working-mesh vertices.
    KRCountedPtr<KRAutoRetopoCurv> curveThrough(std::initializer_list<int> vertices, int index) {
        KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
        curve->curveIndex = index;
        curve->curve.type = 0;
        for (const int v : vertices) {
            curve->curve.points.push_back(algo.refMesh.getPositions()[v]);
            curve->curve.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
        }
        curve->curve.validateMeshItemsStats();
        return curve;
    }

    KRAutoRetopoAlgo algo;
};

TEST_F(RemesherCurvePieces, ACurveIsCutIntoOnePiecePerPartItCrosses) {
    algo.curves.push_back(curveThrough({0, 4, 13, 18, 22, 26}, 3));
    ASSERT_TRUE(algo.splitRefMesh());
    ASSERT_EQ(algo.subMeshes.size(), 3);
    ASSERT_EQ(algo.openPart(0).curves.size(), 1);
    EXPECT_TRUE(algo.openPart(1).curves.empty());
    ASSERT_EQ(algo.openPart(2).curves.size(), 1);
    const KRAutoRetopoCurv& last = *algo.openPart(2).curves[0];
    EXPECT_EQ(last.curveIndex, 3);
    EXPECT_EQ(last.curve.type, 0);
    EXPECT_TRUE(last.inputMeshCache.curveOnInputMeshValid);
    const KRCurvOnMesh& form = last.inputMeshCache.curveOnInputMesh;
    ASSERT_EQ(form.points.size(), 3);
    ASSERT_EQ(form.items.size(), 3);
    ASSERT_EQ(form.pointFaces.size(), 3);
    const KRMesh& partMesh = *algo.openPart(2).inputRefMesh;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(form.items[k].type, kKRTopoItemVertex);
        EXPECT_EQ(partMesh.getPositions()[form.items[k].index], form.points[k]);
        EXPECT_GE(form.pointFaces[k], 0);
        EXPECT_LT(form.pointFaces[k], partMesh.getNumFaces());
    }
}

TEST_F(RemesherCurvePieces, ExtractedAndDisabledCurvesAndStrayPoints) {
    KRCountedPtr<KRAutoRetopoCurv> extracted = curveThrough({9, 10, 11}, KRAutoRetopoCurv::kExtractedCurveIndex);
    // A point on no face is dropped.
    extracted->curve.points.insert(extracted->curve.points.begin() + 1, KRVec3f(10.25f, 0, 0));
    extracted->curve.items.insert(extracted->curve.items.begin() + 1, KRTopoItem{kKRTopoItemFace, -1});
    extracted->curve.invalidateMeshItemsStats();
    extracted->curve.validateMeshItemsStats();
    KRCountedPtr<KRAutoRetopoCurv> disabled = curveThrough({0, 1, 2}, 0);
    disabled->curve.enabled = false;
    algo.curves.push_back(extracted);
    algo.curves.push_back(disabled);
    ASSERT_TRUE(algo.splitRefMesh());
    EXPECT_TRUE(algo.openPart(0).curves.empty());
    ASSERT_EQ(algo.openPart(1).curves.size(), 1);
    EXPECT_EQ(algo.openPart(1).curves[0]->curveIndex, -1);
    EXPECT_EQ(algo.openPart(1).curves[0]->inputMeshCache.curveOnInputMesh.points.size(), 3);
}

}  // namespace
