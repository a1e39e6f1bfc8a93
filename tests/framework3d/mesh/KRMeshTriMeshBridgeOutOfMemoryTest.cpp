// Out of memory during the triangle-mesh conversion and the constrained
// Delaunay triangulation it calls for polygons: while a KRFailingAllocator
// is alive, the allocation it names (and, when persistent, every later one)
// throws std::bad_alloc.
#include "KRFailingAllocator.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRDelaunayTriAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTriMeshBridge.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Two quads meeting at vertex 1, which has two corners and two edges: the
// first quad holds it at corner s + 2, so the valence rule and the length
// rule split that quad differently.
std::unique_ptr<KRMesh> makeValenceTwoQuads() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, -1, 0}, {1, 0.5f, 1}}, {0, 4, 8},
                                {3, 0, 1, 2, 1, 0, 4, 2});
    return mesh;
}

// A quad and a pentagon with a vertex map, a face map and UVs.
std::unique_ptr<KRMesh> makeMappedPolygons() {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh,
                                {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2.5f, 0.5f, 0}, {2, 1, 0}},
                                {0, 4, 9}, {0, 1, 2, 3, 1, 4, 5, 6, 2});
    KRArray<float> weights = {0, 1, 2, 3, 4, 5, 6};
    KRArray<int> groups = {3, 4};
    mesh->getMeshMapsForModif().easySwapMap(KRStringC("weights"), weights, KRMeshMapBase::kTargetVertex, nullptr);
    mesh->getMeshMapsForModif().easySwapMap(KRStringC("groups"), groups, KRMeshMapBase::kTargetFace, nullptr);
    KRMeshUVsTestFixtures::installVertexUVs(*mesh, 0);
    return mesh;
}

KRArray<int> convertedCorners(const KRMesh& in, bool valenceRule) {
    KRMesh copy(in);
    KRMesh out;
    KRMeshTriMeshBridge::ConvertOptions options;
    options.splitQuadsAtValence2 = valenceRule;
    EXPECT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, copy, options));
    return out.getCornerIndices();
}

}  // namespace

// One allocation fails, in turn each one of the conversion: the retry drops
// the valence rule and gives the result without it, from an input that the
// failed attempt left whole.
TEST(KRMeshTriMeshBridgeOutOfMemoryTest, TheRetryDropsTheValenceRuleAndConvertsTheWholeInput) {
    const auto reference = makeValenceTwoQuads();
    const KRArray<int> withRule = convertedCorners(*reference, true);
    const KRArray<int> withoutRule = convertedCorners(*reference, false);
    ASSERT_NE(withRule, withoutRule);
    int retries = 0;
    for (long long index = 0;; ++index) {
        auto in = makeValenceTwoQuads();
        KRMesh out;
        KRMeshTriMeshBridge::ConvertOptions options;
        options.splitQuadsAtValence2 = true;
        options.retryOnOutOfMemory = true;
        options.shareVertices = true;
        options.consumeInput = true;
        bool converted = false;
        {
            KRFailingAllocator failure(KRFailingAllocator::at(index, false));
            converted = KRMeshTriMeshBridge::meshToTriMesh(out, *in, options);
            if (!KRFailingAllocator::reached()) {
                break;
            }
        }
        SCOPED_TRACE(testing::Message() << "allocation " << index);
        ASSERT_TRUE(converted);
        retries += options.splitQuadsAtValence2 ? 0 : 1;
        EXPECT_EQ(options.splitQuadsAtValence2 ? withRule : withoutRule, out.getCornerIndices());
        EXPECT_EQ(reference->getVerticesArray(), out.getVerticesArray());
        EXPECT_FALSE(out.isExternalVertices());
        EXPECT_TRUE(validateConnectivity(out));
        EXPECT_EQ(0, in->getNumVertices());
        EXPECT_EQ(0, in->getNumFaces());
    }
    EXPECT_GT(retries, 0);
}

// Every allocation fails in turn, once or for good, without retry: the
// failure reaches the caller, the output is empty and lets go of the input,
// and the input, its maps and the caller's arrays are as they were.
TEST(KRMeshTriMeshBridgeOutOfMemoryTest, AFailureLeavesNoPartialOutputAndTheInputWhole) {
    const auto reference = makeMappedPolygons();
    for (const bool persistent : {false, true}) {
        int failures = 0;
        for (long long index = 0;; ++index) {
            auto in = makeMappedPolygons();
            const KRArray<KRVec3f>* ownArray = &in->getVerticesArray();
            auto out = KRMeshTestFixtures::makeQuad();
            KRArray<int> triangleToFace = {-1};
            KRArray<int> sourceCorners = {-2};
            KRMeshTriMeshBridge::ConvertOptions options;
            options.splitQuadsByAngles = true;
            options.carryMapsA = true;
            options.moveVertexMaps = true;
            options.shareVertices = true;
            options.consumeInput = true;
            options.buildTriangulationEdges = true;
            options.triangleToFace = &triangleToFace;
            options.cornerToSourceCorner = &sourceCorners;
            bool threw = false;
            {
                KRFailingAllocator failure(KRFailingAllocator::at(index, persistent));
                try {
                    KRMeshTriMeshBridge::meshToTriMesh(*out, *in, options);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                if (!KRFailingAllocator::reached()) {
                    break;
                }
            }
            SCOPED_TRACE(testing::Message() << (persistent ? "for good from " : "only ") << "allocation " << index);
            if (!threw) {
                EXPECT_TRUE(validateConnectivity(*out));
                EXPECT_EQ(5, out->getNumFaces());
                EXPECT_EQ(15, out->getCurrentUVs()->getNumCorners());
                continue;
            }
            ++failures;
            EXPECT_EQ(0, out->getNumVertices());
            EXPECT_EQ(0, out->getNumFaces());
            EXPECT_EQ(0, out->getMeshMaps().getNumMaps());
            EXPECT_EQ(0, out->getCurrentUVs()->getNumCorners());
            EXPECT_NE(&in->getVerticesArray(), &out->getVerticesArray());
            EXPECT_EQ(ownArray, &in->getVerticesArray());
            EXPECT_FALSE(in->isExternalVertices());
            EXPECT_EQ(reference->getVerticesArray(), in->getVerticesArray());
            EXPECT_EQ(reference->getCornerIndices(), in->getCornerIndices());
            EXPECT_EQ(reference->getFaceStarts(), in->getFaceStarts());
            EXPECT_EQ(2, in->getMeshMaps().getNumMaps());
            EXPECT_EQ(reference->getCurrentUVs()->getCornerIndices(), in->getCurrentUVs()->getCornerIndices());
            EXPECT_NE(nullptr, in->getMeshMaps().findMap(KRStringC("weights"), KRMeshMapBase::kTargetVertex));
            EXPECT_EQ((KRArray<int>{-1}), triangleToFace);
            EXPECT_EQ((KRArray<int>{-2}), sourceCorners);
            EXPECT_TRUE(validateConnectivity(*in));
        }
        EXPECT_GT(failures, 0);
    }
}

namespace {

// CGAL does not free what it had allocated when an allocation fails inside
// it; the leak checker is kept away from the failing calls only.
class KRLeakCheckPause {
public:
#if defined(__SANITIZE_ADDRESS__)
    KRLeakCheckPause() { __lsan_disable(); }
    ~KRLeakCheckPause() { __lsan_enable(); }
#else
    KRLeakCheckPause() = default;
#endif
    KRLeakCheckPause(const KRLeakCheckPause&) = delete;
    KRLeakCheckPause& operator=(const KRLeakCheckPause&) = delete;
};

}  // namespace

// Every allocation of a triangulation with crossing segments fails in turn,
// once or for good: the call reports failure and appends nothing, and the
// next triangulation works.
TEST(KRMeshTriMeshBridgeOutOfMemoryTest, AFailedDelaunayTriangulationAppendsNothing) {
    const KRArray<KRVec2d> points = {{0, 0}, {3, 0}, {3, 1}, {0, 1}, {1, -1}, {2, 2}};
    const KRArray<int> segments = {0, 1, 1, 2, 2, 3, 3, 0, 0, 2, 1, 3, 4, 5};
    for (const bool persistent : {false, true}) {
        int failures = 0;
        for (long long index = 0;; ++index) {
            KRDelaunayTriAlgo algo;
            algo.outTriangles = {7};
            algo.outPoints = {{8, 8}};
            bool triangulated = false;
            {
                [[maybe_unused]] const KRLeakCheckPause pause;
                KRFailingAllocator failure(KRFailingAllocator::at(index, persistent));
                triangulated = algo.triangulatePointSetWithSegments(points, segments, false);
                if (!KRFailingAllocator::reached()) {
                    break;
                }
            }
            SCOPED_TRACE(testing::Message() << (persistent ? "for good from " : "only ") << "allocation " << index);
            if (triangulated) {
                continue;
            }
            ++failures;
            EXPECT_EQ((KRArray<int>{7}), algo.outTriangles);
            EXPECT_EQ((KRArray<KRVec2d>{{8, 8}}), algo.outPoints);
        }
        EXPECT_GT(failures, 0);
    }
    KRDelaunayTriAlgo algo;
    EXPECT_TRUE(algo.triangulatePointSetWithSegments(points, segments, false));
    EXPECT_EQ(9, algo.outPoints.size()) << "three crossings, one of them of three segments";
}
