#include "KRMeshTestFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(KRSubSelAlgoSelectionsTest, SelectionsReadAsVertices) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    struct Case {
        const char* name;
        KRTopoItemType type;
        KRArray<int> items;
        KRArray<int> expectedVertices;
    };
    const Case cases[] = {
        {"vertices", kKRTopoItemVertex, {4, 2}, {2, 4}},
        {"face", kKRTopoItemFace, {0}, {0, 1, 3, 4}},
        {"edge (0, 1), the first edge of vertex 0", kKRTopoItemEdge, {0}, {0, 1}},
    };
    for (const Case& c : cases) {
        KRSelection selection;
        selection.setTarget(grid.get());
        selection.setMainChannel(c.type, false);
        for (int item : c.items) {
            ASSERT_TRUE(selection.selectItem(KRTopoItem{c.type, item}, false)) << c.name;
        }
        KRSubSelAlgo::KRGetSelectionAsData data;
        const KRArray<int>* indices = nullptr;
        const KRBoolArray* flags = nullptr;
        KRSubSelAlgo::getSelectionAsVertexSelection(&indices, &flags, selection, data);
        ASSERT_NE(nullptr, indices) << c.name;
        ASSERT_NE(nullptr, flags) << c.name;
        KRArray<int> sorted(*indices);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(c.expectedVertices, sorted) << c.name;
        EXPECT_EQ(sorted.size(), flags->getNumberOfBitSet()) << c.name;
    }
}

TEST(KRSubSelAlgoSelectionsTest, SelectionWithoutAMeshGivesNoVertices) {
    KRSelection selection;
    selection.setMainChannel(kKRTopoItemFace, false);
    KRSubSelAlgo::KRGetSelectionAsData data;
    const KRArray<int>* indices = nullptr;
    KRSubSelAlgo::getSelectionAsVertexSelection(&indices, nullptr, selection, data);
    ASSERT_NE(nullptr, indices);
    EXPECT_TRUE(indices->empty());
}
