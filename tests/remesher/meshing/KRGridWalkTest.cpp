#include "KRMeshingTestPart.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRGridWalk.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One walk of goToNextInteger and what it answered.
struct Step {
    int code = -1;
    VertexNode* node = nullptr;
    int dir = -1;
    int triangle = -1;
    KRVec2f uv;
    bool sameValue = false;
};

Step walk(KRMeshingTestPart& test, VertexNode* from, int dir, int triangle, const KRVec2f& uv) {
    Step step;
    step.triangle = triangle;
    step.uv = uv;
    step.code = test.algo.goToNextInteger(test.part, step.node, step.dir, from, dir, step.triangle, step.uv, false,
                                          step.sameValue);
    return step;
}

// The triangle of the part mesh whose UV triangle holds uv strictly inside
// or on its border, the first one found; -1.
int triangleHolding(KRMeshingTestPart& test, const KRVec2f& uv) {
    const KRMesh& mesh = test.mesh();
    const KRMeshUVs& uvs = *mesh.getCurrentUVs();
    for (int t = 0; t < mesh.getNumFaces(); ++t) {
        const KRVec2f a = uvs.getUVCoords()[uvs.getCornerIndices()[3 * t]];
        const KRVec2f b = uvs.getUVCoords()[uvs.getCornerIndices()[3 * t + 1]];
        const KRVec2f c = uvs.getUVCoords()[uvs.getCornerIndices()[3 * t + 2]];
        const float d1 = (b - a).cross(uv - a);
        const float d2 = (c - b).cross(uv - b);
        const float d3 = (a - c).cross(uv - c);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) {
            return t;
        }
    }
    return -1;
}

VertexNode* nodeAt(KRMeshingTestPart& test, int triangle, const KRVec2f& uv, const KRVec3f& position) {
    return KRVertexNodeServer::pushNewVertexNode(test.part, triangle, position, uv);
}

int nodeCount(const KRMeshingTestPart& test) {
    int count = 0;
    for (const VertexNode* head : test.part.triNodeChains->chains) {
        for (const VertexNode* node = head; node != nullptr; node = node->next) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST(KRGridWalk, LeavesAnEdgeItStartsOnIntoTheNeighbour) {
    // Two triangles (0, 0) (2, 0) (2, 2) and (0, 0) (2, 2) (0, 2) in UV; the
    // node (1, 1) lies on their diagonal.
    KRMeshingTestPart test;
    test.addGrid(
        1, [](int i, int j) { return KRVec3f(float(i), float(j), 0.0f); },
        [](int i, int j) { return KRVec2f(2.0f * i, 2.0f * j); });
    test.build();
    ASSERT_TRUE(test.beginRun());
    VertexNode* centre = nodeAt(test, 0, KRVec2f(1, 1), KRVec3f(0.5f, 0.5f, 0));

    const Step up = walk(test, centre, KRGridDir::kPlusV, 0, KRVec2f(1, 1));
    ASSERT_EQ(KRGridWalk::kArrived, up.code);
    EXPECT_EQ(KRVec2f(1, 2), up.uv);
    EXPECT_EQ(1, up.triangle);
    EXPECT_EQ(KRGridDir::kPlusV, up.dir);
    EXPECT_FALSE(up.sameValue);
    EXPECT_EQ(KRVec3f(0.5f, 1.0f, 0.0f), up.node->position);
    EXPECT_EQ(kKRTopoItemEdge, up.node->refItem.type);
    EXPECT_TRUE(up.node->hasFlag(VertexNode::kOnPartBorder));

    const Step down = walk(test, centre, KRGridDir::kMinusV, 0, KRVec2f(1, 1));
    ASSERT_EQ(KRGridWalk::kArrived, down.code);
    EXPECT_EQ(KRVec2f(1, 0), down.uv);
    EXPECT_EQ(0, down.triangle);
    EXPECT_EQ(KRGridDir::kMinusV, down.dir);
}

TEST(KRGridWalk, PassesThroughAVertexOnTheLine) {
    // A 2 x 2 grid whose middle row of vertices has v = 0.8, 1 and 1.2: the
    // line v = 1 goes through the centre vertex (u = 1.5) across triangles.
    KRMeshingTestPart test;
    test.addGrid(
        2, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
        [](int i, int j) { return KRVec2f(1.5f * i, j == 1 ? 0.8f + 0.2f * i : float(j)); });
    test.build();
    ASSERT_TRUE(test.beginRun());
    const int start = triangleHolding(test, KRVec2f(1, 1));
    ASSERT_GE(start, 0);
    VertexNode* from = nodeAt(test, start, KRVec2f(1, 1), KRVec3f(0.3f, 0.5f, 0));
    const Step step = walk(test, from, KRGridDir::kPlusU, start, KRVec2f(1, 1));
    ASSERT_EQ(KRGridWalk::kArrived, step.code);
    EXPECT_EQ(KRVec2f(2, 1), step.uv);
    EXPECT_EQ(KRGridDir::kPlusU, step.dir);

    // Along the line through the vertex the other way, and from the vertex's
    // own grid line (u = 1.5 is not one) nothing is lost either.
    const Step back = walk(test, step.node, KRGridDir::kMinusU, step.triangle, step.uv);
    ASSERT_EQ(KRGridWalk::kArrived, back.code);
    EXPECT_EQ(from, back.node);
}

TEST(KRGridWalk, CrossesASeamWithAQuarterTurn) {
    // A tube whose second half of the columns has its chart turned a quarter
    // (u, v) -> (7 - v, u - 2): a walk along +U across that seam arrives
    // moving along +V of the turned chart, one unit on.
    KRMeshingTestPart test;
    const int around = 7;
    const double pi = std::acos(-1.0);
    auto position = [&](int i, int j) {
        const double angle = 2.0 * pi * (i % around) / around;
        return KRVec3f(float(std::cos(angle)), float(std::sin(angle)), float(j));
    };
    for (int i = 0; i < around; ++i) {
        auto uv = [&](int a, int b) {
            const KRVec2f plain(8.0f * a / around, 2.0f * b);
            return 2 * i >= around ? KRVec2f(7.0f - plain.y, plain.x - 2.0f) : plain;
        };
        const KRVec3f p[4] = {position(i, 0), position(i + 1, 0), position(i + 1, 1), position(i, 1)};
        const KRVec2f t[4] = {uv(i, 0), uv(i + 1, 0), uv(i + 1, 1), uv(i, 1)};
        test.addQuad(p, t);
    }
    test.build();
    ASSERT_TRUE(test.beginRun());
    const int start = triangleHolding(test, KRVec2f(4, 1));
    ASSERT_GE(start, 0);
    VertexNode* from = nodeAt(test, start, KRVec2f(4, 1), KRVec3f());
    const Step step = walk(test, from, KRGridDir::kPlusU, start, KRVec2f(4, 1));
    ASSERT_EQ(KRGridWalk::kArrived, step.code);
    EXPECT_EQ(KRVec2f(7.0f - 1.0f, 5.0f - 2.0f), step.uv);
    EXPECT_EQ(KRGridDir::kPlusV, step.dir);
    EXPECT_GE(2 * (step.triangle / 2), around);
}

TEST(KRGridWalk, StopsAtTheBorderAndMarksTheStart) {
    KRMeshingTestPart test;
    test.addGrid(
        2, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
        [](int i, int j) { return KRVec2f(1.25f * i, 1.25f * j); });
    test.build();
    ASSERT_TRUE(test.beginRun());
    // The UVs end at 2.5: from (1, 2) the next v is beyond the border.
    const int start = triangleHolding(test, KRVec2f(1, 2));
    VertexNode* from = nodeAt(test, start, KRVec2f(1, 2), KRVec3f());
    EXPECT_EQ(KRGridWalk::kArrived, walk(test, from, KRGridDir::kPlusU, start, KRVec2f(1, 2)).code);
    EXPECT_FALSE(from->hasFlag(VertexNode::kWalkBlocked));
    EXPECT_EQ(KRGridWalk::kUncrossableEdge, walk(test, from, KRGridDir::kPlusV, start, KRVec2f(1, 2)).code);
    EXPECT_TRUE(from->hasFlag(VertexNode::kWalkBlocked));
}

TEST(KRGridWalk, TheWayBackAlongAGridEdgeIsALookup) {
    KRMeshingTestPart test;
    test.addGrid(
        3, [](int i, int j) { return KRVec3f(float(i), float(j), 0.0f); },
        [](int i, int j) { return KRVec2f(1.3f * i, 1.3f * j); });
    test.build();
    ASSERT_TRUE(test.beginRun());
    const int start = triangleHolding(test, KRVec2f(1, 1));
    VertexNode* from = nodeAt(test, start, KRVec2f(1, 1), KRVec3f());
    const Step there = walk(test, from, KRGridDir::kPlusU, start, KRVec2f(1, 1));
    ASSERT_EQ(KRGridWalk::kArrived, there.code);
    const int nodes = nodeCount(test);
    const Step back = walk(test, there.node, KRGridDir::kMinusU, there.triangle, there.uv);
    EXPECT_EQ(from, back.node);
    EXPECT_EQ(KRGridDir::kMinusU, back.dir);
    EXPECT_EQ(start, back.triangle);
    EXPECT_EQ(KRVec2f(1, 1), back.uv);
    EXPECT_EQ(nodes, nodeCount(test));
    EXPECT_EQ(there.node, from->links.target[KRGridDir::kPlusU]);
}

TEST(KRGridWalk, EndlessWalksAreCut) {
    // A strip of cells whose u never reaches 1: the line v = 1 runs through
    // every triangle. Without seams the walk is cut at 5001 triangles; with
    // every other column's chart moved by one in v (a seam at each column
    // edge) at 1001.
    const int cells = 2600;
    for (const bool seams : {false, true}) {
        SCOPED_TRACE(seams ? "seams" : "no seam");
        KRMeshingTestPart test;
        for (int i = 0; i < cells; ++i) {
            const float shift = seams ? float(i % 2) : 0.0f;
            auto uv = [&](int a, int b) { return KRVec2f(0.99f * a / cells, 0.5f + b + shift); };
            const KRVec3f p[4] = {KRVec3f(float(i), 0, 0), KRVec3f(float(i + 1), 0, 0), KRVec3f(float(i + 1), 1, 0),
                                  KRVec3f(float(i), 1, 0)};
            const KRVec2f t[4] = {uv(i, 0), uv(i + 1, 0), uv(i + 1, 1), uv(i, 1)};
            test.addQuad(p, t);
        }
        test.build();
        ASSERT_TRUE(test.beginRun());
        VertexNode* from = nodeAt(test, 1, KRVec2f(0, 1), KRVec3f(0, 0.5f, 0));
        EXPECT_EQ(KRGridWalk::kLooping, walk(test, from, KRGridDir::kPlusU, 1, KRVec2f(0, 1)).code);
    }
}
