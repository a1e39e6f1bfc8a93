#include "remesher/param/KRTMeshSidePairGraph.h"

#include <gtest/gtest.h>

namespace {

// Three plain faces in a row (arcs 0 to 3 their verticals, 4 to 9 their
// bottoms and tops) and a fourth face above the last: its bottom is the
// third face's top (arc 9), its top one arc glued to itself by a half turn
// (arc 10 twice), its sides arcs 11 and 12 on the border.
KRTMeshQuantizationProblem rowWithAFoldedFace() {
    KRTMeshQuantizationProblem problem;
    for (int a = 0; a < 13; ++a) {
        problem.arcs.push_back({1.0, 1.0, 0});
    }
    const int sides[4][4][2] = {
        {{4, -1}, {1, -1}, {5, -1}, {0, -1}},
        {{6, -1}, {2, -1}, {7, -1}, {1, -1}},
        {{8, -1}, {3, -1}, {9, -1}, {2, -1}},
        {{9, -1}, {11, -1}, {10, 10}, {12, -1}},
    };
    for (const auto& face : sides) {
        KRTMeshQuantizationFace& f = problem.faces.push_new();
        for (int s = 0; s < 4; ++s) {
            for (const int a : face[s]) {
                if (a >= 0) {
                    f.sides[s].push_back(a);
                }
            }
        }
    }
    return problem;
}

// Side pairs with one arc on each side vanish into single edges: the row's
// verticals are one length, each plain face's bottom and top one (the
// third face's top being the folded face's bottom), the folded face's two
// border sides one free length. The fold is a loop that adds to its pair
// twice: an odd cycle by itself, cut.
TEST(KRTMeshSidePairGraph, JoinsChainsAndCutsTheFold) {
    KRTMeshSidePairGraph arcs;
    KRStringC whyNot;
    ASSERT_TRUE(arcs.build(rowWithAFoldedFace(), whyNot)) << whyNot;
    KRArray<int> edgeOfArc;
    const KRTMeshSidePairGraph joined = arcs.joinedChains(edgeOfArc);
    ASSERT_EQ(edgeOfArc.size(), 13);
    // Verticals, three widths, the fold, the free sides.
    EXPECT_EQ(joined.edges.size(), 6);
    EXPECT_EQ(edgeOfArc[0], edgeOfArc[3]);
    EXPECT_EQ(edgeOfArc[4], edgeOfArc[5]);
    EXPECT_EQ(edgeOfArc[8], edgeOfArc[9]);
    EXPECT_EQ(edgeOfArc[11], edgeOfArc[12]);
    EXPECT_NE(edgeOfArc[4], edgeOfArc[6]);
    EXPECT_TRUE(joined.edges[edgeOfArc[11]].isFree());
    const KRTMeshSidePairGraph::Edge& fold = joined.edges[edgeOfArc[10]];
    EXPECT_TRUE(fold.isLoop());
    EXPECT_FALSE(fold.isFree());
    KRArray<int> order;
    for (int e = 0; e < joined.edges.size(); ++e) {
        order.push_back(e);
    }
    const KRTMeshSidePairGraph::Labelling labelling = joined.label(order);
    EXPECT_TRUE(labelling.cut[edgeOfArc[10]]);
    EXPECT_FALSE(labelling.cut[edgeOfArc[0]]);
    EXPECT_EQ(labelling.coefficient(fold.ends[0]), labelling.coefficient(fold.ends[1]));
}

}  // namespace
