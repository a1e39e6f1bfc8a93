/*
 * Checks the bounding-box tree over a mesh's faces: where nodes are split, how boxes follow moved
 * vertices, and whether the tree survives swaps, copies and storage moves. Asking the mesh for its
 * tree cache with true builds the tree, after which tests walk it from rootNode. Nodes link to
 * each other by index, and a leaf reuses its two link fields as a range in treeFaceIndices, with
 * the begin in the second field and the exclusive end in the first. Helpers collect the faces
 * below a node and verify the rules that hold for every built tree.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshSphereFixture.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTreeCache.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using KRMeshCacheTestSupport::makeMesh;

namespace {

// Triangles (x, 0, 0) (x + 1, 0, 0) (x, 1, 0) at the given x, and, when far
// is set, an unused vertex at (far, 0, 0) that widens the mesh box.
std::unique_ptr<KRMesh> makeTriangleRow(const std::vector<float>& xs, float far = 0.0f) {
    KRArray<KRVec3f> positions;
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (const float x : xs) {
        // The index of the first of three new vertices, taken before they are added. Triangles
        // share no vertices, so the second one uses 3, 4 and 5.
        const int v = static_cast<int>(positions.size());
        positions.push_back(KRVec3f(x, 0, 0));
        positions.push_back(KRVec3f(x + 1, 0, 0));
        positions.push_back(KRVec3f(x, 1, 0));
        corners.push_back(v);
        corners.push_back(v + 1);
        corners.push_back(v + 2);
        starts.push_back(static_cast<int>(corners.size()));
    }
    if (far != 0.0f) {
        positions.push_back(KRVec3f(far, 0, 0));
    }
    return makeMesh(positions, starts, corners, kKRTriMeshType);
}

// Walks the subtree with an explicit stack instead of recursion. The result is a set, so a face
// listed in two leaves appears once and the visiting order does not matter.
std::set<int> facesBelow(const KRMeshTreeCache& tree, long long node) {
    std::set<int> faces;
    std::vector<long long> stack = {node};
    while (!stack.empty()) {
        const KRMeshTreeNode& n = tree.treeNodes[stack.back()];
        stack.pop_back();
        if (n.isLeaf()) {
            for (long long k = n.secondChildOrBegin; k < n.firstChildOrEnd; ++k) {
                faces.insert(tree.treeFaceIndices[k]);
            }
        } else {
            stack.push_back(n.firstChildOrEnd);
            stack.push_back(n.secondChildOrBegin);
        }
    }
    return faces;
}

// For axis-aligned boxes the two extreme corners are enough: if both lie inside, so does
// everything between them.
bool boxContains(const KRBBox3f& outer, const KRBBox3f& inner) {
    return outer.containsPoint(inner.m_min) && outer.containsPoint(inner.m_max);
}

// Every face once, non-empty leaf ranges, children after their parent, and
// every box holding the boxes and vertices below it.
void expectSoundTree(const KRMesh& mesh, const KRMeshTreeCache& tree) {
    // Stops the helper when there is no tree, since a root of -1 would be used as an index below.
    ASSERT_GE(tree.rootNode, 0);
    // A face missing from the leaves makes the set smaller than the face count.
    EXPECT_EQ(static_cast<size_t>(mesh.getNumFaces()), facesBelow(tree, tree.rootNode).size());
    for (long long i = 0; i < tree.treeNodes.size(); ++i) {
        const KRMeshTreeNode& node = tree.treeNodes[i];
        if (node.isLeaf()) {
            EXPECT_LT(node.secondChildOrBegin, node.firstChildOrEnd);
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                for (const int v : mesh.getFaceVertices(tree.treeFaceIndices[k])) {
                    EXPECT_TRUE(node.box.containsPoint(mesh.getPositions()[v])) << "node " << i;
                }
            }
            continue;
        }
        // With children stored after their parent, a pass from the last node to the first meets
        // both children before the node that encloses them.
        EXPECT_LT(i, node.firstChildOrEnd);
        EXPECT_LT(node.firstChildOrEnd, node.secondChildOrBegin);
        EXPECT_TRUE(boxContains(node.box, tree.treeNodes[node.firstChildOrEnd].box)) << "node " << i;
        EXPECT_TRUE(boxContains(node.box, tree.treeNodes[node.secondChildOrBegin].box)) << "node " << i;
    }
}

// Needs a built tree, since rootNode is -1 for an empty mesh.
const KRMeshTreeNode& root(const KRMeshTreeCache& tree) { return tree.treeNodes[tree.rootNode]; }

}  // namespace

TEST(KRMeshTreeCacheTest, FewFacesMakeOneLeaf) {
    struct Case {
        const char* name;
        std::vector<float> xs;
        float far;
    };
    // In the last case the far vertex puts the middle of the box at x = 50, so all eight faces
    // fall on one side. The plane separates nothing, and eight faces are still few enough for one
    // leaf.
    const Case cases[] = {{"one face", {0}, 0},
                          {"five faces", {0, 2, 4, 6, 8}, 0},
                          {"eight faces on one side of the middle", {0, 1, 2, 3, 4, 5, 6, 7}, 100}};
    for (const Case& test : cases) {
        auto row = makeTriangleRow(test.xs, test.far);
        const KRMeshTreeCache& tree = *row->getTreeCache(true);
        ASSERT_EQ(1, tree.treeNodes.size()) << test.name;
        EXPECT_TRUE(root(tree).isLeaf()) << test.name;
        // The single leaf covers the whole face index array, from 0 to the face count.
        EXPECT_EQ(0, root(tree).secondChildOrBegin) << test.name;
        EXPECT_EQ(static_cast<long long>(test.xs.size()), root(tree).firstChildOrEnd) << test.name;
        EXPECT_TRUE(boxContains(tree.rootBox, row->getBBox())) << test.name;
    }
}

TEST(KRMeshTreeCacheTest, ManyFacesOnOneSideAreCutInTheMiddleOfTheirOrder) {
    // The middle is x = 50 again, and all twelve faces lie to its left. That is too many for one
    // leaf, so the face order is halved into six and six.
    auto row = makeTriangleRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 100);
    const KRMeshTreeCache& tree = *row->getTreeCache(true);
    ASSERT_FALSE(root(tree).isLeaf());
    EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 5}), facesBelow(tree, root(tree).firstChildOrEnd));
    EXPECT_EQ((std::set<int>{6, 7, 8, 9, 10, 11}), facesBelow(tree, root(tree).secondChildOrBegin));
    expectSoundTree(*row, tree);
}

TEST(KRMeshTreeCacheTest, FacesOnTheMiddlePlaneGoRightAndEvenlyCrossingFacesGoLeft) {
    // Along x from 0 to 10 (middle 5): two faces on each side, face 4 crosses
    // the middle evenly and face 5 lies in the plane x = 5.
    auto mesh = makeMesh(
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 1, 0),
         KRVec3f(8, 0, 0), KRVec3f(9, 0, 0), KRVec3f(8, 1, 0), KRVec3f(9, 0, 0), KRVec3f(10, 0, 0), KRVec3f(9, 1, 0),
         KRVec3f(4, 0, 0), KRVec3f(6, 0, 0), KRVec3f(5, 1, 0), KRVec3f(5, 0, 0), KRVec3f(5, 1, 0), KRVec3f(5, 0, 1)},
        {0, 3, 6, 9, 12, 15, 18}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, kKRTriMeshType);
    const KRMeshTreeCache& tree = *mesh->getTreeCache(true);
    ASSERT_FALSE(root(tree).isLeaf());
    // Face 4 spans x from 4 to 6, one unit on each side of the plane, and joins faces 0 and 1.
    EXPECT_EQ((std::set<int>{0, 1, 4}), facesBelow(tree, root(tree).firstChildOrEnd));
    // All corners of face 5 have x = 5, so it has no extent on either side and joins faces 2 and
    // 3.
    EXPECT_EQ((std::set<int>{2, 3, 5}), facesBelow(tree, root(tree).secondChildOrBegin));
}

TEST(KRMeshTreeCacheTest, EqualXAndYExtentsSplitAlongY) {
    KRArray<KRVec3f> positions;
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column <= 4; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Rows hold five vertices, so the vertex above v is v + 5. Row 1, column 2 gives v = 7
            // and the quad 7, 8, 13, 12.
            const int v = 5 * row + column;
            for (const int c : {v, v + 1, v + 6, v + 5}) {
                corners.push_back(c);
            }
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    auto grid = makeMesh(positions, starts, corners, kKRQuadMeshType);
    const KRMeshTreeCache& tree = *grid->getTreeCache(true);
    ASSERT_FALSE(root(tree).isLeaf());
    // Faces are numbered row by row, four to a row, so those below 8 form rows 0 and 1. A split
    // along x would have put face 8, the first of row 2, on this side as well.
    for (const int f : facesBelow(tree, root(tree).firstChildOrEnd)) {
        EXPECT_LT(f, 8) << "the lower two rows";
    }
    expectSoundTree(*grid, tree);
}

TEST(KRMeshTreeCacheTest, SphereTreeIsSound) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 30, 40, 1.0f);
    const KRMeshTreeCache& tree = *sphere.getTreeCache(true);
    expectSoundTree(sphere, tree);
    EXPECT_EQ(tree.treeNodes.size(), tree.treeNodes.capacity()) << "trimmed to its node count";
    EXPECT_TRUE(tree.splitScratch.empty());
    // Zero capacity shows that the working memory of the build was released and not merely
    // emptied.
    EXPECT_EQ(0, tree.splitScratch.capacity());
}

TEST(KRMeshTreeCacheTest, VertexMovesRefitTheBoxesWhichNeverShrink) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 10, 12, 1.0f);
    const KRMeshTreeCache& tree = *sphere.getTreeCache(true);
    // Kept as a copy, because the mesh's own positions are replaced below and the original ones
    // are needed again later.
    const KRArray<KRVec3f> original = sphere.getVerticesArray();
    KRArray<KRVec3f> grown = original;
    for (KRVec3f& p : grown) {
        p *= 2.0f;
    }
    sphere.setVertices(KRStaticArray<KRVec3f>(grown));
    // The cache is not requested again after the move, so its valid state comes from updating the
    // boxes within setVertices.
    ASSERT_TRUE(tree.isValid());
    expectSoundTree(sphere, tree);
    EXPECT_FLOAT_EQ(2.0f, tree.rootBox.m_max.z) << "the root box follows the vertices";
    // Keeps the boxes of the doubled sphere for comparison after it shrinks back.
    const KRArray<KRMeshTreeNode> grownNodes = tree.treeNodes;
    KRArray<KRVec3f> back = original;
    sphere.setVertices(KRStaticArray<KRVec3f>(back));
    for (long long i = 0; i < tree.treeNodes.size(); ++i) {
        // Each node box must still hold its doubled size although the vertices are back at radius
        // 1. Such boxes are larger than needed but still enclose their faces.
        EXPECT_TRUE(boxContains(tree.treeNodes[i].box, grownNodes[i].box)) << "node " << i;
    }
    // The root box, unlike the node boxes, does shrink back with the vertices.
    EXPECT_FLOAT_EQ(1.0f, tree.rootBox.m_max.z);
    // Puts one vertex at z = 5, outside even the doubled boxes, so the leaves using it and all
    // nodes above them have to grow.
    KRMeshCacheTestSupport::moveVerticesLocally(sphere, {0}, {KRVec3f(0, 0, 5)});
    expectSoundTree(sphere, tree);
}

TEST(KRMeshTreeCacheTest, SwapCopyAndEditsKeepEachTreeWithItsRootBox) {
    auto big = makeTriangleRow({0, 2, 4, 6, 8, 10, 12});
    auto small = makeTriangleRow({0});
    KRMeshTreeCache* a = big->getTreeCache(true);
    KRMeshTreeCache* b = small->getTreeCache(true);
    // Copied by value, because the swap gives this cache the other root box.
    const KRBBox3f bigBox = a->rootBox;
    const long long bigNodes = a->treeNodes.size();
    a->swap(*b);
    EXPECT_EQ(bigNodes, b->treeNodes.size());
    EXPECT_EQ(bigBox.m_max.x, b->rootBox.m_max.x);
    EXPECT_EQ(1.0f, a->rootBox.m_max.x);
    // Swaps back so that each cache describes its own mesh again; the copy and the projection
    // below rely on that.
    a->swap(*b);

    KRMesh copy;
    copy.copy(*big, true);
    // Asked for with false, so that the valid tree found here is the copied one and not a new
    // build.
    const KRMeshTreeCache* copied = copy.getTreeCache(false);
    EXPECT_TRUE(copied->isValid());
    EXPECT_EQ(a->treeFaceIndices, copied->treeFaceIndices);
    int face = -1;
    int triangle = -1;
    KRVec3f position;
    float distance = 0;
    copied->projectPointOnMesh(face, triangle, position, distance, KRVec3f(12.2f, 0.2f, 0.1f), -1.0f);
    // The point lies above the last triangle, which spans x from 12 to 13: the offsets 0.2 and 0.2
    // add up to less than 1, so it projects into the inside of face 6.
    EXPECT_EQ(6, face);

    KRMeshTopoModifData edit;
    // Even an edit that changes nothing invalidates the tree; the next request with true builds it
    // again.
    a->onApplyMeshTopoModif(edit);
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(big->getTreeCache(true)->isValid());
}

TEST(KRMeshTreeCacheTest, NodeStorageMovesWithoutBreakingTheLinks) {
    KRMesh sphere;
    KRMeshSphereFixture::fillSphere(sphere, 12, 16, 1.0f);
    KRMeshTreeCache* tree = sphere.getTreeCache(true);
    const KRArray<KRMeshTreeNode> before = tree->treeNodes;
    // Each call may move the nodes to a larger block. Links held as indices stay correct after
    // that, where pointers into the array would not.
    for (int i = 0; i < 5; ++i) {
        tree->reserveMoreNodes();
    }
    EXPECT_GT(tree->treeNodes.capacity(), before.size());
    tree->minimizeNodesSpace();
    // The capacity returns to the earlier node count, so reserving added space but no nodes.
    EXPECT_EQ(before.size(), tree->treeNodes.capacity());
    expectSoundTree(sphere, *tree);
}

TEST(KRMeshTreeCacheTest, EmptyMeshGivesAValidCacheWithoutTree) {
    KRMesh empty;
    const KRMeshTreeCache& tree = *empty.getTreeCache(true);
    // Valid means up to date and not that a tree exists, so code that walks the nodes has to check
    // rootNode first.
    EXPECT_TRUE(tree.isValid());
    EXPECT_EQ(-1, tree.rootNode);
    // Starting from 7 shows that the projection itself writes -1 when there is nothing to hit.
    int face = 7;
    int triangle = 7;
    KRVec3f position;
    float distance = 0;
    tree.projectPointOnMesh(face, triangle, position, distance, KRVec3f(), 1.0f);
    EXPECT_EQ(-1, face);
    EXPECT_EQ(-1, triangle);
}
