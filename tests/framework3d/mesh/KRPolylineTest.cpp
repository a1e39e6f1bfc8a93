/*
 * Checks that a KRPolyline can be opened, copied, swapped, cleared and created by class name. Its
 * points and closed flag travel with copies and swaps, while the scene object and mesh channel
 * stay with the object they were set on. The scene objects used are just distinct addresses to
 * compare.
 */
#include "framework3d/mesh/KRPolyline.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A scene object pointer the polyline never dereferences.
KR3DShapeSOBase* fakeSceneObject(int& tag) { return reinterpret_cast<KR3DShapeSOBase*>(&tag); }

KRPolyline closedTriangle() {
    KRPolyline polyline;
    polyline.points = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)};
    polyline.closed = true;
    return polyline;
}

}  // namespace

TEST(KRPolylineTest, OpeningAClosedPolylineRepeatsItsFirstPoint) {
    KRPolyline polyline = closedTriangle();
    EXPECT_TRUE(polyline.makeWithoutClosureFlag());
    EXPECT_FALSE(polyline.closed);
    ASSERT_EQ(4, polyline.points.size());
    EXPECT_EQ(KRVec3f(0, 0, 0), polyline.points[3]);
    // The result tells whether there was a flag to remove. A second call finds none, returns false
    // and must not append the first point again.
    EXPECT_FALSE(polyline.makeWithoutClosureFlag());
    EXPECT_EQ(4, polyline.points.size());

    // Without points there is none to repeat, but the flag is still cleared and reported.
    KRPolyline empty;
    empty.closed = true;
    EXPECT_TRUE(empty.makeWithoutClosureFlag());
    EXPECT_FALSE(empty.closed);
    EXPECT_TRUE(empty.points.empty());
}

TEST(KRPolylineTest, CopiesAndSwapsLeaveTheSceneLinks) {
    int tagA = 0;
    int tagB = 0;
    KRPolyline a = closedTriangle();
    a.setSceneObject(fakeSceneObject(tagA));
    a.setMeshChannel(3);

    KRPolyline copied(a);
    EXPECT_EQ(a.points, copied.points);
    EXPECT_TRUE(copied.closed);
    EXPECT_EQ(nullptr, copied.getSceneObject());
    EXPECT_EQ(-1, copied.getMeshChannel());

    std::unique_ptr<KRTyped> clone(a.copyClone());
    auto* cloned = dynamic_cast<KRPolyline*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(a.points, cloned->points);
    EXPECT_EQ(nullptr, cloned->getSceneObject());

    KRPolyline b;
    b.points = {KRVec3f(5, 5, 5)};
    b.setSceneObject(fakeSceneObject(tagB));
    a.swap(b);
    EXPECT_EQ(1, a.points.size());
    EXPECT_FALSE(a.closed);
    EXPECT_EQ(3, b.points.size());
    EXPECT_TRUE(b.closed);
    EXPECT_EQ(fakeSceneObject(tagA), a.getSceneObject());
    EXPECT_EQ(fakeSceneObject(tagB), b.getSceneObject());
    EXPECT_EQ(3, a.getMeshChannel());

    a.copy(b);
    EXPECT_EQ(b.points, a.points);
    EXPECT_TRUE(a.closed);
    EXPECT_EQ(fakeSceneObject(tagA), a.getSceneObject());
    // Copying onto itself must not clear the points before reading them.
    a.copy(a);
    EXPECT_EQ(3, a.points.size());
}

TEST(KRPolylineTest, ClearAndRegistration) {
    KRPolyline polyline = closedTriangle();
    const long long capacity = polyline.points.capacity();
    polyline.clear();
    EXPECT_TRUE(polyline.points.empty());
    EXPECT_FALSE(polyline.closed);
    // Clearing keeps the storage, so refilling up to the old size needs no new allocation.
    EXPECT_EQ(capacity, polyline.points.capacity());

    std::unique_ptr<KRPolyline> made(KRTyped::createInstanceByName<KRPolyline>("KRPolyline"));
    ASSERT_NE(nullptr, made);
    // The same name must also work when the caller asks for the base type.
    std::unique_ptr<KR3DShape> asShape(KRTyped::createInstanceByName<KR3DShape>("KRPolyline"));
    EXPECT_NE(nullptr, asShape);
    std::unique_ptr<KRTyped> empty(polyline.emptyClone());
    EXPECT_NE(nullptr, dynamic_cast<KRPolyline*>(empty.get()));
}
