/*
 * Checks validateConnectivity() from both sides: it has to reject broken face storage and caches
 * that no longer match the faces, and accept sound meshes. KRMeshTestTopology takes raw arrays,
 * which lets the tests build storage that is wrong on purpose. Failures are mostly matched by
 * their message, so that a case cannot pass for another reason.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTestTopology.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// A success gives an empty string, in which no expected message is found, so a broken case that is
// wrongly accepted makes the test fail.
std::string failureOf(const KRMeshTopology& topology) {
    const ::testing::AssertionResult result = validateConnectivity(topology);
    return result ? std::string() : std::string(result.message());
}

}  // namespace

TEST(KRMeshConnectivityValidatorTest, BrokenFaceStorageFails) {
    struct Case {
        const char* name;
        int vertices;
        KRArray<int> starts;
        KRArray<int> corners;
        _KRMeshType type;
        const char* message;
    };
    const Case cases[] = {
        {"vertex index at the vertex count", 3, {0, 3}, {0, 1, 3}, kKRNGonMeshType, "holds vertex 3"},
        {"negative vertex index", 3, {0, 3}, {0, -1, 2}, kKRNGonMeshType, "holds vertex -1"},
        {"face of two corners", 4, {0, 2, 5}, {0, 1, 1, 2, 3}, kKRNGonMeshType, "face 0 has 2 corners"},
        {"starts short of the corners", 4, {0, 3}, {0, 1, 2, 3}, kKRNGonMeshType, "corner count"},
        {"partial quad", 5, {}, {0, 1, 2, 3, 4}, kKRQuadMeshType, "whole faces"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        KRMeshTestTopology topology(test.vertices, test.starts, test.corners, test.type);
        EXPECT_NE(std::string::npos, failureOf(topology).find(test.message)) << failureOf(topology);
    }
}

TEST(KRMeshConnectivityValidatorTest, CacheLeftStaleOrDamagedFails) {
    KRMeshTestTopology topology(4, {}, {0, 1, 2, 0, 2, 3}, kKRTriMeshType);
    ASSERT_TRUE(topology.getTopoCache(true)->isValid());
    EXPECT_TRUE(validateConnectivity(topology));
    // A bare face storage does not clear its cache when its faces change.
    KRArray<int> flipped{0, 2, 1, 0, 3, 2};
    // Both triangles are turned over while the cache still describes the old corner order.
    topology.swapFaceIndices(flipped);
    EXPECT_NE(std::string::npos, failureOf(topology).find("differs"));
    topology.clearCaches();
    EXPECT_TRUE(validateConnectivity(topology));

    KRMeshTopoCache& cache = *topology.getTopoCache(true);
    // Only the order of two entries changes, not the set of values, so the validator has to
    // compare order too.
    std::swap(cache.v2e.items[0], cache.v2e.items[1]);
    EXPECT_FALSE(validateConnectivity(topology));
    cache.clearCache();
    cache.build();
    cache.numEdges += 1;
    EXPECT_FALSE(validateConnectivity(topology));
    cache.clearCache();
    cache.build();
    // The border list is filled by this call, which gives pop_back() below an entry to remove.
    cache.updateBorderVertices();
    EXPECT_TRUE(validateConnectivity(topology));
    cache.borderVertices.pop_back();
    EXPECT_NE(std::string::npos, failureOf(topology).find("border vertex list"));
}

TEST(KRMeshConnectivityValidatorTest, MeshesOfEveryTypePass) {
    EXPECT_TRUE(validateConnectivity(KRMeshTestTopology()));
    EXPECT_TRUE(validateConnectivity(KRMeshTestTopology(2, {}, {}, kKRQuadMeshType)));
    EXPECT_TRUE(validateConnectivity(*KRMeshTestFixtures::makeMixedNGons()));
    auto cube = KRMeshTestFixtures::makeCube();
    cube->getTopoCache(true);
    // The cache was built before the conversion, so what it holds afterwards must still match the
    // faces.
    cube->convertToNGonMeshType();
    EXPECT_TRUE(validateConnectivity(*cube));
}
