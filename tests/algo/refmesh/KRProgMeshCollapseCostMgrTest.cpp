#include "algo/refmesh/KRProgMeshCollapseCostMgr.h"
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// An engine of n vertices spread over a box of diagonal about 100 (so the
// top of the bucket scale is (0.01 x 100)^2 = 1), with the given costs
// (FLT_MAX for the others), and its queue initialised from them.
class KRProgMeshCollapseCostMgrTest : public ::testing::Test {
protected:
    void build(int n, const KRArray<float>& costs) {
        for (int i = 0; i < n; ++i) {
            const float x = n > 1 ? 100.0f * static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            engine.vertexPositions.push_back(KRVec3f(x, 0, 0));
        }
        engine.buildBBoxCache();
        engine.collapseData.resize(n);
        for (int i = 0; i < n; ++i) {
            engine.collapseData[i].target = i < costs.size() ? 0 : -1;
            engine.collapseData[i].cost = i < costs.size() ? costs[i] : FLT_MAX;
        }
        queue().initCostMgr(&engine);
    }
    KRProgMeshCollapseCostMgr& queue() { return engine.costMgr; }
    void insert(int v) { queue().insertVertex(v, queue().costToBucket(engine.collapseData[v].cost)); }
    KRArray<int> setOrder() const {
        KRArray<int> order;
        for (const KRPMVertexSetItem& item : engine.costMgr.costSet) {
            order.push_back(item.vertex);
        }
        return order;
    }

    __Algo_Main_Base__ engine;
};

}  // namespace

TEST_F(KRProgMeshCollapseCostMgrTest, WithoutVerticesTheDefaultScaleAndOneEmptyBucketRemain) {
    build(0, {});
    EXPECT_EQ(1.0, queue().bucketScale);
    EXPECT_EQ(1e-10, queue().bucketMinCost);
    EXPECT_EQ(10.0, queue().bucketMaxCost);
    EXPECT_EQ(0, queue().maxBucket);
    EXPECT_EQ(KRArray<int>({-1}), queue().bucketHeads);
}

TEST_F(KRProgMeshCollapseCostMgrTest, AMeshOfFewerThanTenVerticesHasOneBucketAndQueuesEverythingInTheSet) {
    build(8, {5.0f, 1e-20f, 3.0f, 3.0f});
    EXPECT_EQ(0, queue().maxBucket);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(0, queue().costToBucket(engine.collapseData[v].cost));
        insert(v);
    }
    // Equal costs keep the vertex-index order.
    EXPECT_EQ(KRArray<int>({1, 2, 3, 0}), setOrder());
}

TEST_F(KRProgMeshCollapseCostMgrTest, FewerThanSixteenFiniteCostsKeepTheDefaultLowerCostAndAScaleFromPowerMinus32) {
    build(100, {0.5f, 0.25f});
    EXPECT_EQ(1e-10, queue().bucketMinCost);
    EXPECT_EQ(10, queue().maxBucket);
    EXPECT_NEAR(1.0, queue().bucketMaxCost, 1e-6);
    EXPECT_NEAR(10.0 / (0.0 + 32.0) * 0.4342945, queue().bucketScale, 1e-6);
}

TEST_F(KRProgMeshCollapseCostMgrTest, TheLowerCostSitsAtTheDecadeOfTheSixteenthCheapestCostAndBucketsGrowWithTheCost) {
    KRArray<float> costs;
    for (int i = 0; i < 20; ++i) {
        costs.push_back(i < 3 ? 1e-30f : 1.5e-7f);
    }
    build(1000, costs);
    EXPECT_NEAR(1e-6, queue().bucketMinCost, 1e-12);
    EXPECT_EQ(0, queue().costToBucket(1e-7f));
    EXPECT_EQ(0, queue().costToBucket(-1.0f));
    EXPECT_EQ(queue().maxBucket, queue().costToBucket(1e3f));
    EXPECT_EQ(queue().maxBucket, queue().costToBucket(FLT_MAX));
    int previous = 0;
    for (float c = 1e-6f; c < 1.0f; c *= 3.0f) {
        const int bucket = queue().costToBucket(c);
        EXPECT_GE(bucket, previous) << c;
        previous = bucket;
    }
    // Half-way up the decades from 1e-6 to 1, half-way up the buckets.
    EXPECT_NEAR(queue().maxBucket / 2, queue().costToBucket(1e-3f), 2);
}

TEST_F(KRProgMeshCollapseCostMgrTest, RemovalsKeepTheListsAndTheSetHandlesConsistent) {
    KRArray<float> costs;
    for (int i = 0; i < 30; ++i) {
        costs.push_back(i < 20 ? 1e-3f : 1e-3f * static_cast<float>(i));
    }
    build(40, costs);
    queue().maxSetSlots = 2;
    // 20 .. 29 go to bucket lists above the current bucket 0.
    for (int v = 0; v < 30; ++v) {
        insert(v);
    }
    const int bucket = queue().costToBucket(costs[29]);
    ASSERT_GT(bucket, 0);
    KRArray<int> list;
    queue().DEBUG_extractHashListAtCost(list, bucket);
    ASSERT_FALSE(list.empty());
    const int head = list[0];
    queue().removeVertex(head);
    EXPECT_FALSE(queue().isQueued(head));
    queue().DEBUG_extractHashListAtCost(list, bucket);
    EXPECT_EQ(list.empty() ? -1 : list[0], queue().bucketHeads[bucket]);

    // Vertices 0 and 1 got the two handles, the others -3.
    EXPECT_EQ(0, queue().nextLinks[0]);
    EXPECT_EQ(1, queue().nextLinks[1]);
    EXPECT_EQ(-3, queue().nextLinks[2]);
    queue().removeVertex(0);
    EXPECT_EQ(0, queue().nextLinks[1]) << "the last handle moves into the freed slot";
    EXPECT_EQ(1, queue().setSlots.size());
    queue().removeVertex(2);
    EXPECT_EQ(-1, queue().nextLinks[2]);
    EXPECT_EQ(static_cast<size_t>(18), queue().costSet.size());
    queue().removeVertex(0);
    EXPECT_EQ(static_cast<size_t>(18), queue().costSet.size()) << "not queued: nothing happens";
}

TEST_F(KRProgMeshCollapseCostMgrTest, RefillingPoursTheNextNonEmptyBucketIntoTheSetAndPassesTheLastOne) {
    KRArray<float> costs = {1e-3f, 0.5f, 0.5f};
    for (int i = 0; i < 17; ++i) {
        costs.push_back(1e-3f);
    }
    build(200, costs);
    insert(1);
    insert(2);
    EXPECT_TRUE(queue().costSet.empty());
    queue().moveNextHashItemIntoSet();
    EXPECT_EQ(queue().costToBucket(0.5f), queue().currentBucket);
    EXPECT_EQ(KRArray<int>({1, 2}), setOrder());
    queue().moveNextHashItemIntoSet();
    EXPECT_EQ(queue().maxBucket + 1, queue().currentBucket);
    EXPECT_EQ(static_cast<size_t>(2), queue().costSet.size());
}

TEST_F(KRProgMeshCollapseCostMgrTest, TheHandleCapacityFollowsTheVertexCount) {
    const struct {
        int vertices;
        int slots;
    } cases[] = {{9999, 9999}, {10000, 10000}, {300000, 25000}, {300001, 25000}};
    for (const auto& c : cases) {
        __Algo_Main_Base__ sized;
        sized.vertexPositions.resize(c.vertices);
        sized.collapseData.resize(c.vertices);
        sized.costMgr.initCostMgr(&sized);
        EXPECT_EQ(c.slots, sized.costMgr.maxSetSlots) << c.vertices;
    }
}
