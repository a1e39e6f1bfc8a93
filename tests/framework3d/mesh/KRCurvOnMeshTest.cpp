/*
 * Checks KRCurvOnMesh, a stroke made of points or of mesh items, together with its settings and
 * the values it caches. Length and item counts are computed on request and kept until invalidated,
 * so several tests edit the data behind the cache to show when old values remain. Others pin down
 * what copy, swap, clear and release carry over or leave alone. In the copy and swap tests the
 * mesh link, the segments and the item counts stay with their own curve, while points, items and
 * settings travel.
 */
#include "KRMeshTestFixtures.h"
#include "framework/core/KRClassType.h"
#include "framework/core/KRCountedPtr.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr KRTopoItem V(int index) { return KRTopoItem{kKRTopoItemVertex, index}; }
constexpr KRTopoItem E(int index) { return KRTopoItem{kKRTopoItemEdge, index}; }
constexpr KRTopoItem F(int index) { return KRTopoItem{kKRTopoItemFace, index}; }
constexpr KRTopoItem C(int index) { return KRTopoItem{kKRTopoItemCorner, index}; }

// A curve with every per-point array filled and every setting off its default.
void fillCurve(KRCurvOnMesh& curve) {
    curve.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)};
    curve.normals = {KRVec3f(0, 0, 1), KRVec3f(0, 0, 1)};
    // One vertex and one face: the later tests that expect a vertex item count of 1 rely on this
    // list.
    curve.items = {V(0), F(3)};
    curve.pointFaces = {3, 3};
    curve.pointTags = {7, 8};
    curve.type = 4;
    curve.enabled = false;
    curve.strength = 0.25f;
    curve.influenceRadius = 2.0f;
    curve.reservedValue = 9.0f;
    curve.flags = 0x12;
    curve.itemsInvalidated = true;
    curve.segments.push_back(KRCurvSegmentData{KRVec3f(1, 2, 3), KRVec3f(4, 5, 6), 5});
}

// Compares what copying and swapping carry across, including the cached length. Segments, the mesh
// pointer and the item counts are left out because they do not travel, so the tests check them
// separately.
void expectSameContent(const KRCurvOnMesh& expected, const KRCurvOnMesh& actual) {
    EXPECT_EQ(expected.points, actual.points);
    EXPECT_EQ(expected.normals, actual.normals);
    EXPECT_EQ(expected.items, actual.items);
    EXPECT_EQ(expected.pointFaces, actual.pointFaces);
    EXPECT_EQ(expected.pointTags, actual.pointTags);
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.enabled, actual.enabled);
    EXPECT_EQ(expected.strength, actual.strength);
    EXPECT_EQ(expected.influenceRadius, actual.influenceRadius);
    EXPECT_EQ(expected.reservedValue, actual.reservedValue);
    EXPECT_EQ(expected.flags, actual.flags);
    EXPECT_EQ(expected.itemsInvalidated, actual.itemsInvalidated);
    EXPECT_EQ(expected.cachedLength, actual.cachedLength);
}

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, which computed tangents and interpolated
// points need; expectSameContent can use exact equality because it compares copies.
void expectVec(const KRVec3f& expected, const KRVec3f& actual) {
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

// Vertices 0, 1, 2 one apart along x; a face over them.
std::unique_ptr<KRMesh> makeRowOfThree() {
    auto mesh = std::make_unique<KRMesh>();
    // The fourth vertex completes the single quad, so valid vertex indices are 0 to 3 and index 4
    // is the first one outside.
    KRMeshTestFixtures::setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 0), KRVec3f(1, 1, 0)}, {0, 4},
                                {0, 1, 2, 3});
    return mesh;
}

// fillCurve, on mesh, with its length and item counts computed.
void fillCurveOn(KRCurvOnMesh& curve, const KRMesh& mesh) {
    fillCurve(curve);
    // The curve holds a plain pointer, so the mesh has to outlive any use of it through the curve.
    curve.mesh = &mesh;
    // The result is dropped on purpose. The call fills the cached length, so comparisons of copies
    // cover a computed value and not just the -1 of a new curve.
    curve.getLength();
    curve.validateMeshItemsStats();
}

}  // namespace

TEST(KRCurvOnMeshTest, NewCurveDefaultsAndRegistration) {
    KRCurvOnMesh curve;
    EXPECT_EQ(1, curve.type);
    EXPECT_TRUE(curve.enabled);
    EXPECT_FLOAT_EQ(0.5f, curve.strength);
    EXPECT_FLOAT_EQ(-1.0f, curve.influenceRadius);
    EXPECT_FLOAT_EQ(-1.0f, curve.reservedValue);
    // Here -1 means not counted yet, which differs from a count of zero.
    EXPECT_EQ(-1, curve.numVertexItems);
    EXPECT_EQ(nullptr, curve.mesh);
    EXPECT_EQ(0, curve.getRefCount());
    EXPECT_FLOAT_EQ(0.0f, curve.getLength());

    // The factory finds the class by its registered name and returns an object the caller must
    // delete, hence the unique_ptr.
    std::unique_ptr<KRCurvOnMesh> made(KRTyped::createInstanceByName<KRCurvOnMesh>("KRCurvOnMesh"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(curve.getClassType(), made->getClassType());
    EXPECT_EQ(nullptr, KRCurvOnMesh::classCaster(nullptr));
}

TEST(KRCurvOnMeshTest, LengthIsCachedUntilInvalidated) {
    KRCurvOnMesh curve;
    curve.points = {KRVec3f(0, 0, 0), KRVec3f(3, 0, 0), KRVec3f(3, 4, 0)};
    EXPECT_FLOAT_EQ(7.0f, curve.getLength());
    curve.points[2] = KRVec3f(3, 6, 0);
    EXPECT_FLOAT_EQ(7.0f, curve.getLength()) << "editing points directly keeps the cached length";
    curve.invalidateLength();
    // The last segment now runs from y = 0 to y = 6, so the length is 3 + 6 = 9. Before the
    // invalidation the old 3 + 4 = 7 was still returned.
    EXPECT_FLOAT_EQ(9.0f, curve.getLength());

    KRCurvOnMesh single;
    single.points = {KRVec3f(5, 5, 5)};
    EXPECT_FLOAT_EQ(0.0f, single.getLength());
    // The cache uses -1 for not computed, so a length of 0 is a valid entry and must not be taken
    // for a missing one.
    EXPECT_FLOAT_EQ(0.0f, single.cachedLength) << "a zero length is cached too";
}

TEST(KRCurvOnMeshTest, LengthOfVertexItemsStopsAtTheFirstItemThatIsNoVertexOfTheMesh) {
    auto mesh = makeRowOfThree();
    struct Case {
        const char* name;
        KRArray<KRTopoItem> items;
        bool withMesh;
        float length;
    };
    // These curves have no points, so the length is measured between the mesh vertices named by
    // the items. In the first case the step from V(0) to V(1) adds 1, then F(5) ends the walk and
    // V(2) adds nothing. Skipping the face item instead would give 2.
    const Case cases[] = {
        {"walk stops at the face item", {V(0), V(1), F(5), V(2)}, true, 1.0f},
        {"every step", {V(0), V(1), V(2)}, true, 2.0f},
        {"no mesh", {V(0), V(1), V(2)}, false, 0.0f},
        {"first item is a face", {F(0), V(1), V(2)}, true, 0.0f},
        {"a single item", {V(2)}, true, 0.0f},
        {"walk stops at a vertex past the mesh", {V(0), V(1), V(4), V(2)}, true, 1.0f},
        {"walk stops at a negative vertex", {V(0), V(-1), V(2)}, true, 0.0f},
        {"first vertex past the mesh", {V(1000000), V(1)}, true, 0.0f},
    };
    for (const Case& c : cases) {
        KRCurvOnMesh curve;
        curve.items = c.items;
        curve.mesh = c.withMesh ? mesh.get() : nullptr;
        EXPECT_FLOAT_EQ(c.length, curve.getLength()) << c.name;
    }
}

TEST(KRCurvOnMeshTest, VertexItemsOfAMeshEmptiedWithoutNoticeAreNotRead) {
    auto mesh = makeRowOfThree();
    KRCurvOnMesh curve;
    curve.items = {V(0), V(2)};
    curve.mesh = mesh.get();
    // The curve is not told that its mesh lost its vertices and still points at it. The item
    // indices therefore have to be checked against the vertex count at the time of use, not when
    // the items were set.
    EXPECT_TRUE(mesh->clearInternalOnly());
    EXPECT_FLOAT_EQ(0.0f, curve.getLength());
}

TEST(KRCurvOnMeshTest, ItemCountsAreComputedOnceUntilInvalidated) {
    KRCurvOnMesh curve;
    // The corner item falls into none of the three counts, so they add up to 4 for 5 items.
    curve.items = {V(1), V(2), F(3), E(4), C(5)};
    curve.validateMeshItemsStats();
    EXPECT_EQ(2, curve.numVertexItems);
    EXPECT_EQ(1, curve.numFaceItems);
    EXPECT_EQ(1, curve.numEdgeItems);
    curve.items.push_back(V(6));
    curve.validateMeshItemsStats();
    // The new vertex item is not seen yet, because counts that are already present are kept. After
    // the invalidation V(1), V(2) and V(6) make 3.
    EXPECT_EQ(2, curve.numVertexItems);
    curve.invalidateMeshItemsStats();
    curve.validateMeshItemsStats();
    EXPECT_EQ(3, curve.numVertexItems);
}

TEST(KRCurvOnMeshTest, Tangents) {
    KRCurvOnMesh curve;
    KRVec3f t;
    EXPECT_FALSE(curve.calcStrokeTangentAtPoint(t, 0));
    // The nines are markers that show a failed call leaves the start tangent untouched.
    KRVec3f start(9, 9, 9);
    KRVec3f end(9, 9, 9);
    curve.points = {KRVec3f(0, 0, 0)};
    EXPECT_FALSE(curve.calcStrokeStartEndTangents(start, end));
    expectVec(KRVec3f(9, 9, 9), start);

    curve.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0)};
    // Both segments have length 1 and meet at a right angle, so the tangent at the middle point is
    // (1, 1, 0) scaled to unit length, about 0.707 in x and y. End points have one neighbour and
    // take the direction of their single segment.
    const float h = 1.0f / std::sqrt(2.0f);
    ASSERT_TRUE(curve.calcStrokeTangentAtPoint(t, 1));
    expectVec(KRVec3f(h, h, 0), t);
    ASSERT_TRUE(curve.calcStrokeTangentAtPoint(t, 0));
    expectVec(KRVec3f(1, 0, 0), t);
    ASSERT_TRUE(curve.calcStrokeTangentAtPoint(t, 2));
    expectVec(KRVec3f(0, 1, 0), t);
    EXPECT_FALSE(curve.calcStrokeTangentAtPoint(t, 3));
    EXPECT_FALSE(curve.calcStrokeTangentAtPoint(t, -1));

    ASSERT_TRUE(curve.calcStrokeStartEndTangents(start, end));
    expectVec(KRVec3f(1, 0, 0), start);
    expectVec(KRVec3f(0, 1, 0), end);

    KRArray<KRVec3f> tangents;
    ASSERT_TRUE(curve.buildStrokeTangents(tangents, true));
    ASSERT_EQ(3, tangents.size());
    expectVec(KRVec3f(1, 0, 0), tangents[0]);
    expectVec(KRVec3f(h, h, 0), tangents[1]);
    expectVec(KRVec3f(0, 1, 0), tangents[2]);

    curve.points = {KRVec3f(2, 2, 2)};
    EXPECT_FALSE(curve.buildStrokeTangents(tangents, false));
    // The array shrinks from 3 entries to 1 although the call fails, so the return value has to be
    // checked before the tangents are used.
    EXPECT_EQ(1, tangents.size()) << "sized to the points even when it fails";
}

TEST(KRCurvOnMeshTest, PointAtAnArcLength) {
    const KRArray<KRVec3f> points = {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0)};
    struct Case {
        float abscissa;
        KRVec3f expected;
    };
    // The polyline has two segments of length 2. An abscissa of 3 uses up the first and goes 1
    // into the second, giving (2, 1, 0). The value 10 is past the total of 4 and is held at the
    // last point, while 2 falls exactly on the middle point.
    const Case cases[] = {{3.0f, KRVec3f(2, 1, 0)},
                          {10.0f, KRVec3f(2, 2, 0)},
                          {0.5f, KRVec3f(0.5f, 0, 0)},
                          {4.0f, KRVec3f(2, 2, 0)},
                          {2.0f, KRVec3f(2, 0, 0)}};
    for (const Case& c : cases) {
        KRVec3f out;
        EXPECT_TRUE(KRCurvOnMesh::calcPointAtAbcisse(out, points, c.abscissa)) << c.abscissa;
        expectVec(c.expected, out);
    }
    KRVec3f out(7, 7, 7);
    // With a single point there is no segment to walk, and that point is the answer whatever the
    // abscissa.
    EXPECT_TRUE(KRCurvOnMesh::calcPointAtAbcisse(out, KRArray<KRVec3f>{KRVec3f(1, 2, 3)}, 5.0f));
    expectVec(KRVec3f(1, 2, 3), out);
    EXPECT_FALSE(KRCurvOnMesh::calcPointAtAbcisseFromEnd(out, points, 1.0f));
    expectVec(KRVec3f(1, 2, 3), out);
    EXPECT_FLOAT_EQ(4.0f, KRCurvOnMesh::calcCurveLength(points));
    EXPECT_FLOAT_EQ(0.0f, KRCurvOnMesh::calcCurveLength(KRArray<KRVec3f>()));
}

TEST(KRCurvOnMeshTest, PointAtAnArcLengthNeverDividesByAZeroSegmentNorReadsAnEmptyList) {
    KRVec3f out(7, 7, 7);
    EXPECT_FALSE(KRCurvOnMesh::calcPointAtAbcisse(out, KRArray<KRVec3f>(), 1.0f));
    expectVec(KRVec3f(7, 7, 7), out);

    // The first two points coincide, so the first segment has length 0, and an abscissa of -1
    // stops the walk there. Interpolating by dividing by that length would give no finite point,
    // and the comparison below would fail.
    const KRArray<KRVec3f> repeated = {KRVec3f(1, 1, 1), KRVec3f(1, 1, 1), KRVec3f(3, 1, 1)};
    ASSERT_TRUE(KRCurvOnMesh::calcPointAtAbcisse(out, repeated, -1.0f));
    expectVec(KRVec3f(1, 1, 1), out);
}

TEST(KRCurvOnMeshTest, CopiesTakeSettingsAndPointsButNeitherSegmentsNorMesh) {
    auto mesh = makeRowOfThree();
    KRCurvOnMesh source;
    fillCurveOn(source, *mesh);

    KRCurvOnMesh constructed(source);
    expectSameContent(source, constructed);
    EXPECT_TRUE(constructed.segments.empty());
    EXPECT_EQ(nullptr, constructed.mesh);
    // The source had its items counted, but the copy starts at -1 and has to count its own.
    EXPECT_EQ(-1, constructed.numVertexItems);

    std::unique_ptr<KRTyped> clone(source.copyClone());
    auto* cloned = dynamic_cast<KRCurvOnMesh*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    expectSameContent(source, *cloned);
    EXPECT_TRUE(cloned->segments.empty());

    KRCurvOnMesh assigned;
    // The target gets a segment of its own first, to show that copy neither brings segments over
    // nor clears those already there.
    assigned.segments.push_back(KRCurvSegmentData());
    assigned.copy(source);
    expectSameContent(source, assigned);
    EXPECT_EQ(1, assigned.segments.size()) << "the target's segments stay";
    EXPECT_EQ(nullptr, assigned.mesh);
    // Copying onto itself must not empty the arrays before reading them.
    assigned.copy(assigned);
    expectSameContent(source, assigned);

    std::unique_ptr<KRTyped> empty(source.emptyClone());
    auto* emptied = dynamic_cast<KRCurvOnMesh*>(empty.get());
    ASSERT_NE(nullptr, emptied);
    EXPECT_TRUE(emptied->points.empty());
    // The source has type 4, so 1 shows that an empty clone starts from the defaults and takes
    // over the class but not the settings.
    EXPECT_EQ(1, emptied->type);
}

TEST(KRCurvOnMeshTest, SwapExchangesContentButNotMeshCountsOrSegments) {
    auto mesh = makeRowOfThree();
    KRCurvOnMesh a;
    fillCurveOn(a, *mesh);
    // Snapshots are taken before the swap. They rely on the copy constructor carrying each field
    // that expectSameContent compares.
    const KRCurvOnMesh expectedA(a);
    KRCurvOnMesh b;
    b.points = {KRVec3f(5, 0, 0)};
    const KRCurvOnMesh expectedB(b);

    a.swap(b);
    expectSameContent(expectedA, b);
    expectSameContent(expectedB, a);
    // Mesh, item counts and segments stay where they were, even though the items themselves have
    // changed places.
    EXPECT_EQ(mesh.get(), a.mesh);
    EXPECT_EQ(nullptr, b.mesh);
    EXPECT_EQ(1, a.numVertexItems);
    EXPECT_EQ(-1, b.numVertexItems);
    EXPECT_EQ(1, a.segments.size());
    EXPECT_TRUE(b.segments.empty());
}

TEST(KRCurvOnMeshTest, ClearAndReleaseMemory) {
    auto mesh = makeRowOfThree();
    KRCurvOnMesh curve;
    fillCurveOn(curve, *mesh);
    // Read before clearing, so the check below can tell emptied arrays from freed ones.
    const long long capacity = curve.points.capacity();

    curve.clear();
    EXPECT_TRUE(curve.points.empty());
    EXPECT_TRUE(curve.items.empty());
    EXPECT_TRUE(curve.pointTags.empty());
    EXPECT_EQ(capacity, curve.points.capacity()) << "clear keeps the storage";
    EXPECT_EQ(1, curve.type);
    EXPECT_TRUE(curve.enabled);
    EXPECT_FLOAT_EQ(0.5f, curve.strength);
    EXPECT_FALSE(curve.itemsInvalidated);
    EXPECT_EQ(0, curve.flags);
    EXPECT_EQ(-1, curve.numVertexItems);
    EXPECT_FLOAT_EQ(-1.0f, curve.cachedLength);
    EXPECT_EQ(1, curve.segments.size());
    EXPECT_EQ(mesh.get(), curve.mesh);

    // Clearing put the settings back to their defaults, so the curve is filled again to show the
    // contrast: releasing memory frees the arrays but keeps type 4 and the item counts. Both calls
    // reset the cached length to -1.
    fillCurveOn(curve, *mesh);
    EXPECT_GT(curve.getDynMemoryUsed(), 0);
    curve.releaseMemory();
    EXPECT_EQ(0, curve.getDynMemoryUsed());
    EXPECT_EQ(0, curve.points.capacity());
    EXPECT_FLOAT_EQ(-1.0f, curve.cachedLength);
    EXPECT_EQ(4, curve.type) << "settings stay";
    EXPECT_EQ(1, curve.numVertexItems) << "item counts stay";
}

TEST(KRCurvOnMeshTest, MemoryCountsTheCapacityOfThePerPointArrays) {
    KRCurvOnMesh curve;
    curve.points.reserve(3);
    curve.items.reserve(2);
    curve.pointTags.reserve(5);
    // Room for 10 segments is reserved but missing from the expected sum, because segments are not
    // part of the reported figure. The arrays are reserved and never filled, which shows that
    // capacity counts and not size.
    curve.segments.reserve(10);
    const long long expected = 3 * static_cast<long long>(sizeof(KRVec3f)) +
                               2 * static_cast<long long>(sizeof(KRTopoItem)) + 5 * static_cast<long long>(sizeof(int));
    EXPECT_EQ(expected, curve.getDynMemoryUsed());
}

TEST(KRCurvOnMeshTest, ItemsOfOnlyMinusOneAreFreed) {
    KRCurvOnMesh curve;
    // The kind does not matter: a default item and a face item both hold index -1, so the list
    // carries no information and its storage is freed.
    curve.items = {KRTopoItem(), F(-1)};
    curve.clearMeshItemsIfOnlyMinusOne();
    EXPECT_TRUE(curve.items.empty());
    EXPECT_EQ(0, curve.items.capacity());
    curve.clearMeshItemsIfOnlyMinusOne();
    EXPECT_TRUE(curve.items.empty());

    // One real index keeps the whole list, including the blank entry, because items are matched to
    // points by position.
    curve.items = {KRTopoItem(), V(0)};
    curve.clearMeshItemsIfOnlyMinusOne();
    EXPECT_EQ(2, curve.items.size());
}

TEST(KRCurvOnMeshTest, TheLastCountedHolderDeletesTheCurve) {
    KRCountedPtr<KRCurvOnMesh> first(new KRCurvOnMesh());
    KRCountedPtr<KRCurvOnMesh> second(first);
    EXPECT_EQ(2, first->getRefCount());
    // The count belongs to the object and not to its content, so it is not copied. This copy lives
    // on the stack and must not be handed to a counted pointer, which would delete it.
    KRCurvOnMesh copy(*first);
    EXPECT_EQ(0, copy.getRefCount()) << "a copy starts without holder";
    first = nullptr;
    EXPECT_EQ(1, second->getRefCount());
}

TEST(KRCurvOnMeshGrowthTest, AnArrayOfCurvesKeepsTheirLinksWhenItGrows) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRArray<KRCurvOnMesh> curves;
    // Nothing is reserved up front, so the array has to grow on the way to 9 curves. Plain copying
    // would lose the mesh pointer and the segments, as the copy test shows, so growth must carry
    // them over by other means.
    for (int i = 0; i < 9; ++i) {
        // The reference is fetched anew on each turn, since the next push_new may move the curves
        // to new storage.
        KRCurvOnMesh& curve = curves.push_new();
        curve.points = {KRVec3f(0, 0, 0), KRVec3f(static_cast<float>(i), 0, 0)};
        curve.mesh = quad.get();
        curve.segments.resize(1);
    }
    for (const KRCurvOnMesh& curve : curves) {
        EXPECT_EQ(quad.get(), curve.mesh);
        EXPECT_EQ(1, curve.segments.size());
        EXPECT_EQ(2, curve.points.size());
    }
}
