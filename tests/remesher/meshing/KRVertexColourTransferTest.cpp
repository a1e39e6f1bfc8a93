#include "KRMeshingTestPart.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRMeshInterpolatingCoefs.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One part triangle (0, 0, 0) red, (1, 0, 0) blue, (0, 1, 0) green, and a
// result whose vertices are placed on it by hand.
class KRVertexColourTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        const KRVec3f p[3] = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
        const KRVec2f uv[3] = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)};
        test.addTriangle(p, uv);
        test.build();
        test.algo.extractionOptions.keepVertexColors = true;
    }

    template <typename C>
    void setPartColors(KRArray<C> colors) {
        test.mesh().getMeshMapsForModif().easySwapMap<C>(KRMeshMaps::s_polypaintMapId, colors,
                                                         KRMeshMapBase::kTargetVertex, nullptr);
    }

    // The part edge from vertex a to vertex b, with its direction.
    KRTopoItem edge(int a, int b, bool& forward) {
        const KRMeshTopoCache& topo = *test.mesh().getTopoCache(true);
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
        forward = topo.edges[2 * e] == a;
        return KRTopoItem{kKRTopoItemEdge, e};
    }

    // A result of the given vertices and their items, one face over the first
    // three plus any further triangles given.
    void setResult(KRArray<KRVec3f> positions, const KRArray<KRTopoItem>& items, KRArray<int> triangles) {
        test.result().clear();
        test.result().swapVertices(positions);
        test.result().swapTriangles(triangles);
        test.part.outVtxRefItems = items;
    }

    template <typename C>
    const KRArray<C>& resultColors() {
        const KRArray<C>* colors = test.result().getMeshMaps().getMapArray<C>(KRMeshMaps::s_polypaintMapId);
        EXPECT_NE(nullptr, colors);
        static const KRArray<C> none;
        return colors != nullptr ? *colors : none;
    }

    KRMeshingTestPart test;
};

}  // namespace

TEST_F(KRVertexColourTransferTest, WeightsFollowTheItemEachPointLiesOn) {
    bool forward = true;
    const KRTopoItem ab = edge(0, 1, forward);
    struct Case {
        KRVec3f position;
        KRTopoItem item;
        std::vector<float> weightsBySource;
    };
    // Weights of part vertices 0, 1 and 2.
    const std::vector<Case> cases = {
        {KRVec3f(1, 0, 0), KRTopoItem{kKRTopoItemVertex, 1}, {0, 1, 0}},
        {KRVec3f(0.5f, 0, 0), ab, {0.5f, 0.5f, 0}},
        {KRVec3f(1.2f, 0, 0), ab, {-0.2f, 1.2f, 0}},
        {KRVec3f(1.0f / 3, 1.0f / 3, 0), KRTopoItem{kKRTopoItemFace, 0}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {KRVec3f(0.5f, 0.5f, 0), KRTopoItem{kKRTopoItemUndefined, 0}, {0, 0, 0}},
        {KRVec3f(0.5f, 0.5f, 0), KRTopoItem{kKRTopoItemVertex, -1}, {0, 0, 0}},
    };
    KRArray<KRVec3f> positions;
    KRArray<KRTopoItem> items;
    for (const Case& c : cases) {
        positions.push_back(c.position);
        items.push_back(c.item);
    }
    KRArrayByBlocs<int> sources;
    KRArray<float> weights;
    ASSERT_TRUE(calcInterpolatingCoefsAtPositionsOnMesh(sources, weights, positions, items, test.mesh()));
    ASSERT_EQ(static_cast<long long>(cases.size()), sources.getNumBlocs());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<float> bySource(3, 0.0f);
        const KRStaticArray<const int> bloc = sources.getBloc(static_cast<long long>(i));
        for (long long k = 0; k < bloc.size(); ++k) {
            bySource[bloc[k]] += weights[sources.getBlocStart(static_cast<long long>(i)) + k];
        }
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(cases[i].weightsBySource[v], bySource[v], 1e-5f) << "source " << v;
        }
    }
}

TEST_F(KRVertexColourTransferTest, ColoursAreInterpolatedClampedAndTruncated) {
    setPartColors<KRColor3ub>({KRColor3ub(255, 0, 0), KRColor3ub(0, 0, 255), KRColor3ub(0, 255, 0)});
    bool forward = true;
    const KRTopoItem ab = edge(0, 1, forward);
    setResult({KRVec3f(0, 0, 0), KRVec3f(0.5f, 0, 0), KRVec3f(1.2f, 0, 0)}, {KRTopoItem{kKRTopoItemVertex, 0}, ab, ab},
              {0, 1, 2});
    test.algo.Meshing_transferMaps(test.part);
    const KRArray<KRColor3ub>& colors = resultColors<KRColor3ub>();
    ASSERT_EQ(3, colors.size());
    EXPECT_EQ(KRColor3ub(255, 0, 0), colors[0]);
    EXPECT_EQ(KRColor3ub(127, 0, 127), colors[1]);
    EXPECT_EQ(KRColor3ub(0, 0, 255), colors[2]);
}

TEST_F(KRVertexColourTransferTest, AlphaIsInterpolatedLikeTheOtherChannels) {
    setPartColors<KRColor4ub>({KRColor4ub(0, 0, 0, 0), KRColor4ub(0, 0, 0, 200), KRColor4ub(0, 0, 0, 100)});
    bool forward = true;
    setResult({KRVec3f(0.5f, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 0)},
              {edge(0, 1, forward), KRTopoItem{kKRTopoItemVertex, 2}, KRTopoItem{kKRTopoItemVertex, 0}}, {0, 1, 2});
    test.algo.Meshing_transferMaps(test.part);
    const KRArray<KRColor4ub>& colors = resultColors<KRColor4ub>();
    ASSERT_EQ(3, colors.size());
    EXPECT_EQ(100, colors[0].a);
    EXPECT_EQ(100, colors[1].a);
    EXPECT_EQ(0, colors[2].a);
}

// The n-gon conversion adds vertices that lie on no part item: they must not
// come out black, but take the colours around them.
TEST_F(KRVertexColourTransferTest, VerticesOnNoPartItemTakeTheirNeighboursColours) {
    setPartColors<KRColor3ub>({KRColor3ub(200, 100, 50), KRColor3ub(100, 100, 50), KRColor3ub(150, 100, 50)});
    // A fan of three triangles around vertex 3, which knows no part item.
    setResult({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0.3f, 0.3f, 0)},
              {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemVertex, 1}, KRTopoItem{kKRTopoItemVertex, 2},
               KRTopoItem{kKRTopoItemUndefined, 0}},
              {0, 1, 3, 1, 2, 3, 2, 0, 3});
    test.algo.Meshing_transferMaps(test.part);
    const KRArray<KRColor3ub>& colors = resultColors<KRColor3ub>();
    ASSERT_EQ(4, colors.size());
    EXPECT_EQ(KRColor3ub(150, 100, 50), colors[3]);
}

TEST_F(KRVertexColourTransferTest, NothingIsTransferredWithoutTheSettingOrAColourMap) {
    setResult({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)},
              {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemVertex, 1}, KRTopoItem{kKRTopoItemVertex, 2}},
              {0, 1, 2});
    test.algo.Meshing_transferMaps(test.part);
    EXPECT_EQ(nullptr, test.result().getMeshMaps().findMap(KRMeshMaps::s_polypaintMapId));
    setPartColors<KRColor3ub>({KRColor3ub(1, 2, 3), KRColor3ub(1, 2, 3), KRColor3ub(1, 2, 3)});
    test.algo.extractionOptions.keepVertexColors = false;
    test.algo.Meshing_transferMaps(test.part);
    EXPECT_EQ(nullptr, test.result().getMeshMaps().findMap(KRMeshMaps::s_polypaintMapId));
}
