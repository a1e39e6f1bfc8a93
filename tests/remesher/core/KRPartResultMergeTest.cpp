#include "KRAutoRetopoTestSupport.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "remesher/core/KRPartResultMerge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace KRAutoRetopoTestSupport;

namespace {

// Part k's result: a strip of triangles, or for every 500th part a quad, so
// that a later batch turns the output into n-gons; its faces in polygroup k.
std::unique_ptr<KRMesh> partResult(int k) {
    const KRVec3f origin(2.0f * static_cast<float>(k), 0, 0);
    std::unique_ptr<KRMesh> mesh;
    if (k % 500 == 499) {
        mesh = std::make_unique<KRMesh>();
        KRArray<KRVec3f> positions = {origin, origin + KRVec3f(1, 0, 0), origin + KRVec3f(1, 1, 0),
                                      origin + KRVec3f(0, 1, 0)};
        KRArray<int> corners = {0, 1, 2, 3};
        mesh->swapVertices(positions);
        mesh->swapQuads(corners);
    } else {
        mesh = triangleGrid(1 + k % 3, 1, 1.0f, origin);
    }
    KRArray<int> ids(mesh->getNumFaces(), k);
    mesh->getMeshMapsForModif().swapPolygroups(ids, false);
    return mesh;
}

// The merge of count results, with helpers threads appending the waiting
// batches meanwhile, against one append of them all.
void expectMergeOfOneAppend(int count, int helpers) {
    KRPartResultMerge merge;
    std::vector<std::unique_ptr<KRMesh>> copies;
    KRArray<const KRMesh*> all;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < helpers; ++t) {
        threads.emplace_back([&] {
            while (!done) {
                merge.appendWaitingBatch();
                std::this_thread::yield();
            }
        });
    }
    for (int k = 0; k < count; ++k) {
        copies.push_back(partResult(k));
        all.push_back(copies.back().get());
        merge.add(partResult(k));
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    KRMesh once;
    once.addMeshes(all);
    KRMesh batched;
    merge.mergeInto(batched);
    EXPECT_EQ(batched.getMeshType(), once.getMeshType());
    EXPECT_EQ(KRArray<KRVec3f>(batched.getPositions().begin(), batched.getPositions().end()),
              KRArray<KRVec3f>(once.getPositions().begin(), once.getPositions().end()));
    EXPECT_EQ(batched.getCornerIndices(), once.getCornerIndices());
    EXPECT_EQ(batched.getFaceStarts(), once.getFaceStarts());
    const KRArray<int>* batchedIds = batched.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    const KRArray<int>* onceIds = once.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(batchedIds, nullptr);
    ASSERT_NE(onceIds, nullptr);
    EXPECT_EQ(*batchedIds, *onceIds);
    EXPECT_EQ(merge.getDynMemoryUsed(), 0) << "nothing is kept once merged";
}

}  // namespace

// The results appended a batch at a time give the mesh one append of them
// all gives, past several batches, across a change of mesh type, whether
// the run's thread appends the batches (several waiting) or other threads
// do meanwhile.
TEST(KRPartResultMerge, BatchesGiveTheMeshOfOneAppend) {
    for (const int helpers : {0, 3}) {
        SCOPED_TRACE(helpers);
        expectMergeOfOneAppend(static_cast<int>(3 * KRPartResultMerge::kBatchParts + 3), helpers);
    }
}
