#include "KRMesh.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> toVector(const KRArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

}  // namespace

TEST(KRMeshTopoCacheTest, SingleQuadNumbering) {
    auto quad = KRMeshTestFixtures::makeQuad();
    const KRMeshTopoCache* cache = quad->getTopoCache(true);
    ASSERT_TRUE(cache->isValid());
    EXPECT_EQ(4, cache->numEdges);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 3, 1, 2, 2, 3}), toVector(cache->edges));
    EXPECT_EQ((std::vector<int>{0, 2, 3, 1}), toVector(cache->fae));
}
