#include "KRMeshingTestPart.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 2 grid of squares of side 0.5 (triangles (i, j) (i+1, j) (i+1, j+1)
// and (i, j) (i+1, j+1) (i, j+1)), UV = 2 x position, with a run open.
class KRVertexNodeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test.buildIndexGrid(2, 0.5f);
        ASSERT_TRUE(test.beginRun());
    }
    // The triangle whose corners are these grid points, -1.
    int triangleOf(KRVec3f a, KRVec3f b, KRVec3f c) {
        const int va = test.vertexAt(a);
        const int vb = test.vertexAt(b);
        const int vc = test.vertexAt(c);
        const KRArray<int>& corners = test.mesh().getCornerIndices();
        for (int t = 0; 3 * t < corners.size(); ++t) {
            if (corners[3 * t] == va && corners[3 * t + 1] == vb && corners[3 * t + 2] == vc) {
                return t;
            }
        }
        return -1;
    }
    VertexNode* push(int triangle, const KRVec3f& p) {
        return KRVertexNodeServer::pushNewVertexNode(test.part, triangle, p, KRVec2f());
    }

    KRMeshingTestPart test;
    KRArray<VertexNode*> stack;
};

}  // namespace

TEST_F(KRVertexNodeServerTest, NewNodesAreChainedAndStacked) {
    test.part.nodeStack = &stack;
    VertexNode* first = push(0, KRVec3f(0.1f, 0.05f, 0.0f));
    VertexNode* second = push(0, KRVec3f(0.2f, 0.05f, 0.0f));
    VertexNode* frozen =
        KRVertexNodeServer::pushNewVertexNode_ForFreezeBorder(test.part, 0, 1, KRVec3f(0.5f, 0, 0), KRVec2f(1, 0));
    EXPECT_EQ(frozen, test.part.triNodeChains->chains[0]);
    EXPECT_EQ(second, frozen->next);
    EXPECT_EQ(first, second->next);
    EXPECT_EQ((KRArray<VertexNode*>{first, second}), stack);
    EXPECT_EQ(kKRTopoItemUndefined, first->refItem.type);
    EXPECT_EQ(-1, first->id);
    EXPECT_EQ(-1, first->mergedId);
    EXPECT_EQ(0, first->flags);
    EXPECT_EQ(nullptr, first->links.target[2]);
    EXPECT_EQ(kKRTopoItemVertex, frozen->refItem.type);
    EXPECT_EQ(1, frozen->refItem.index);
    EXPECT_EQ(0x60, frozen->flags);

    KRVertexNodeServer::releaseAllVertexNodes(test.part);
    EXPECT_TRUE(test.part.triNodeChains->chains.empty());
    EXPECT_TRUE(stack.empty());
    test.part.nodeStack = nullptr;
}

TEST_F(KRVertexNodeServerTest, LookupMatchesWithinTheToleranceOnEachAxis) {
    const KRVec3f p(0.25f, 0.125f, 0.0f);
    VertexNode* node = push(0, p);
    const float tolerance = 0.0625f;
    EXPECT_EQ(node, KRVertexNodeServer::findExistingVertexNode(
                        test.part, 0, -1, p + KRVec3f(0.9f, 0.9f, 0.9f) * tolerance, false, tolerance));
    EXPECT_EQ(nullptr, KRVertexNodeServer::findExistingVertexNode(test.part, 0, -1, p + KRVec3f(tolerance, 0, 0), false,
                                                                  tolerance));
    EXPECT_EQ(nullptr, KRVertexNodeServer::findExistingVertexNode(test.part, 0, -1, p + KRVec3f(0, 0, -tolerance),
                                                                  false, tolerance));
}

TEST_F(KRVertexNodeServerTest, WideningReachesTheTrianglesAroundTheCorners) {
    // The upper triangle of the top right square shares only the centre
    // vertex with the lower triangle of the bottom left square.
    const int searched = triangleOf(KRVec3f(0, 0, 0), KRVec3f(0.5f, 0, 0), KRVec3f(0.5f, 0.5f, 0));
    const int far = triangleOf(KRVec3f(0.5f, 0.5f, 0), KRVec3f(1, 1, 0), KRVec3f(0.5f, 1, 0));
    ASSERT_GE(searched, 0);
    ASSERT_GE(far, 0);
    const KRVec3f p(0.55f, 0.6f, 0.0f);
    VertexNode* node = push(far, p);
    EXPECT_EQ(nullptr, KRVertexNodeServer::findExistingVertexNode(test.part, searched, -1, p, false, 1e-3f));
    EXPECT_EQ(node, KRVertexNodeServer::findExistingVertexNode(test.part, searched, -1, p, true, 1e-3f));
    // A filter passes over the nodes it refuses.
    EXPECT_EQ(nullptr, KRVertexNodeServer::findExistingVertexNode(test.part, searched, 1, p, true, 1e-3f,
                                                                  [](const VertexNode&) { return false; }));
}

TEST_F(KRVertexNodeServerTest, SnapsToTheNearestEdgeAndTheEarlierOnATie) {
    // The lower triangle (0, 0) (0.5, 0) (0.5, 0.5): edge 0 on y = 0, edge 1
    // on x = 0.5; twice its area is 0.25, so the limit is 2.5e-6.
    const int triangle = triangleOf(KRVec3f(0, 0, 0), KRVec3f(0.5f, 0, 0), KRVec3f(0.5f, 0.5f, 0));
    const KRArray<float>& areas = KRMeshingBlockServer::getCurrentTriangleAreas(test.part);
    const float d = 1.0f / 1024.0f;
    const int edge0 = test.part.partMeshTopoCache->fae[3 * triangle];
    const int edge1 = test.part.partMeshTopoCache->fae[3 * triangle + 1];
    struct Case {
        KRVec3f p;
        int edge;
    };
    for (const Case& c : {Case{KRVec3f(0.5f - d, d, 0), edge0}, Case{KRVec3f(0.5f - d, 2 * d, 0), edge1},
                          Case{KRVec3f(0.25f, 0.1f, 0), -1}}) {
        VertexNode* node = push(triangle, c.p);
        KRVertexNodeServer::snapVertexNodeOnTopoItems(test.part, node, areas);
        EXPECT_EQ(c.edge < 0 ? kKRTopoItemUndefined : kKRTopoItemEdge, node->refItem.type);
        EXPECT_EQ(c.edge, node->refItem.index);
        EXPECT_EQ(c.p, node->position);
    }
}

TEST_F(KRVertexNodeServerTest, PostTracingSnapMovesOntoTheNearestVertex) {
    const int triangle = triangleOf(KRVec3f(0, 0, 0), KRVec3f(0.5f, 0, 0), KRVec3f(0.5f, 0.5f, 0));
    VertexNode* near = push(triangle, KRVec3f(0.499f, 0.001f, 0));
    VertexNode* between = push(triangle, KRVec3f(0.25f, 0.0f, 0));
    VertexNode* seedLike = push(triangle, KRVec3f(0.001f, 0.0f, 0));
    seedLike->triangle = -1;
    for (VertexNode* node : {near, between, seedLike}) {
        KRVertexNodeServer::snapVertexNodeOnTopoItems_PostTricotage(test.part, node, 0.01 * 0.01);
    }
    EXPECT_EQ(KRVec3f(0.5f, 0, 0), near->position);
    EXPECT_EQ(kKRTopoItemVertex, near->refItem.type);
    EXPECT_EQ(test.vertexAt(KRVec3f(0.5f, 0, 0)), near->refItem.index);
    EXPECT_EQ(kKRTopoItemUndefined, between->refItem.type);
    EXPECT_EQ(KRVec3f(0.001f, 0.0f, 0), seedLike->position);
}

TEST(KRVertexNodeServer, UVOrientationIsCachedAndAFlatTriangleIsNotReversed) {
    KRMeshingTestPart test;
    const KRVec3f p[3] = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    const KRVec2f flat[3] = {KRVec2f(0, 0), KRVec2f(1, 1), KRVec2f(2, 2)};
    const KRVec3f q[3] = {KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)};
    const KRVec2f reversed[3] = {KRVec2f(1, 1), KRVec2f(1, 2), KRVec2f(2, 2)};
    test.addTriangle(p, flat);
    test.addTriangle(q, reversed);
    test.build();
    ASSERT_TRUE(test.beginRun());
    EXPECT_FALSE(KRVertexNodeServer::getTriIsReversed(test.part, 0));
    EXPECT_TRUE(KRVertexNodeServer::getTriIsReversed(test.part, 1));
    EXPECT_EQ((KRArray<unsigned char>{2, 1}), test.part.triUVReversed);
    // The cached answer is the one given.
    test.part.triUVReversed[0] = 1;
    EXPECT_TRUE(KRVertexNodeServer::getTriIsReversed(test.part, 0));
}
