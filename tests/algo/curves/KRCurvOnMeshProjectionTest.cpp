/*
 * Tests projecting polylines onto a mesh, together with two smaller helpers of the same curve
 * code. projectCurveOnMesh fills a KRCurvOnMesh whose points, items, faces and optional tags must
 * stay aligned when points are dropped. The options are passed as a variable because the call may
 * change them. The last tests cover the snap distance derived from the mesh's bounding box and the
 * check that a new curve segment touches the face it claims to cross.
 */
#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using KRMeshTopologyFixtures::edgeOf;

// The braces fill the fields by position, so the order here must follow the declaration of
// ProjectOptions. The distance is a squared one.
KRCurvOnMeshAlgo::ProjectOptions options(bool snap, float sqrSnapDist) {
    return KRCurvOnMeshAlgo::ProjectOptions{true, snap, sqrSnapDist, true};
}

// A 4 x 4 triangle grid over the unit square, z = 0.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 0.25f); }

    std::unique_ptr<KRMesh> grid;
};

TEST_F(ProjectionTest, ClosedPolylineEndsWhereItStarts) {
    // The first point is repeated at the end, which is what makes the polyline closed. The height
    // of 0.01 puts the points off the surface, so that projection has a visible effect on z.
    const KRArray<KRVec3f> square = {KRVec3f(0.1f, 0.1f, 0.01f), KRVec3f(0.9f, 0.1f, 0.01f), KRVec3f(0.9f, 0.9f, 0.01f),
                                     KRVec3f(0.1f, 0.9f, 0.01f), KRVec3f(0.1f, 0.1f, 0.01f)};
    KRCurvOnMesh out;
    KRCurvOnMeshAlgo::ProjectOptions opts = options(false, 0.0f);
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, square, KRArray<int>{1, 2, 3, 4, 5}, *grid, opts);
    ASSERT_EQ(out.points.size(), 5);
    EXPECT_EQ(out.points.back(), out.points.front());
    EXPECT_EQ(out.pointFaces.back(), out.pointFaces.front());
    EXPECT_EQ(out.items.back(), out.items.front());
    // The last point is a copy of the first, tag included, so the input tag 5 gives way to 1.
    EXPECT_EQ(out.pointTags, (KRArray<int>{1, 2, 3, 4, 1}));
    EXPECT_FLOAT_EQ(out.points[0].z, 0.0f) << "projected positions kept";
    EXPECT_EQ(out.items[0].type, kKRTopoItemFace);
}

TEST_F(ProjectionTest, FarAndNonFinitePointsAreDroppedWithTheirIndices) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The second point is 1.0 above the grid, too far to be projected; the third and fourth have a
    // coordinate that is not finite.
    const KRArray<KRVec3f> points = {KRVec3f(0.1f, 0.1f, 0), KRVec3f(0.5f, 0.5f, 1.0f), KRVec3f(nan, 0.5f, 0),
                                     KRVec3f(0.5f, inf, 0), KRVec3f(0.9f, 0.2f, 0)};
    KRCurvOnMesh out;
    KRCurvOnMeshAlgo::ProjectOptions opts = options(false, 0.0f);
    // With this off, the curve keeps the input positions, which is why the exact comparison with
    // (0.9, 0.2, 0) below holds.
    opts.keepProjectedPos = false;
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, points, KRArray<int>{10, 11, 12, 13, 14}, *grid, opts);
    ASSERT_EQ(out.points.size(), 2);
    EXPECT_EQ(out.pointTags, (KRArray<int>{10, 14}));
    EXPECT_EQ(out.points[1], KRVec3f(0.9f, 0.2f, 0));
    EXPECT_EQ(out.items.size(), 2);
    EXPECT_EQ(out.pointFaces.size(), 2);
}

TEST_F(ProjectionTest, VertexSnapOnTrianglesOnly) {
    KRCurvOnMesh onTriangles;
    // The limit is compared with a squared distance: the first point is 0.125 from both corners,
    // and 0.125 squared is 0.015625, below 0.1.
    KRCurvOnMeshAlgo::ProjectOptions opts = options(true, 0.1f);
    // Equally near to the corners 0 and 1 of its triangle: the first wins.
    KRCurvOnMeshAlgo::projectCurveOnMesh(
        onTriangles, KRArray<KRVec3f>{KRVec3f(0.125f, 0.0f, 0), KRVec3f(0.5f, 0.6f, 0)}, KRArray<int>(), *grid, opts);
    ASSERT_EQ(onTriangles.items.size(), 2);
    EXPECT_EQ(onTriangles.items[0], (KRTopoItem{kKRTopoItemVertex, 0}));
    EXPECT_EQ(onTriangles.points[0], KRVec3f(0, 0, 0));
    EXPECT_TRUE(opts.snapToFaceVertex);

    auto quads = KRMeshGeneratedSurfaces::makeQuadGrid(4, 4, 0.25f);
    KRCurvOnMesh onQuads;
    KRCurvOnMeshAlgo::projectCurveOnMesh(onQuads, KRArray<KRVec3f>{KRVec3f(0.01f, 0.01f, 0), KRVec3f(0.3f, 0.3f, 0)},
                                         KRArray<int>(), *quads, opts);
    // The call has switched snapping off in the caller's options because the mesh has quads.
    // Options used again for a triangle mesh afterwards must have it set anew.
    EXPECT_FALSE(opts.snapToFaceVertex);
    ASSERT_EQ(onQuads.items.size(), 2);
    // The point is only about 0.014 from vertex 0, well within the limit, and still stays on the
    // face.
    EXPECT_EQ(onQuads.items[0].type, kKRTopoItemFace);
    EXPECT_EQ(onQuads.items[1].type, kKRTopoItemFace);
}

TEST_F(ProjectionTest, IndicesOfAnotherCountAreIgnored) {
    KRCurvOnMesh out;
    KRCurvOnMeshAlgo::ProjectOptions opts = options(false, 0.0f);
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, KRArray<KRVec3f>{KRVec3f(0.2f, 0.2f, 0), KRVec3f(0.6f, 0.2f, 0)},
                                         KRArray<int>{5}, *grid, opts);
    EXPECT_EQ(out.points.size(), 2);
    // One tag cannot be matched to two points, so the tags are left out as a whole while the
    // points are kept.
    EXPECT_TRUE(out.pointTags.empty());
}

TEST_F(ProjectionTest, OnePointAndEmptyPolylinesGiveNothing) {
    KRCurvOnMesh out;
    KRCurvOnMeshAlgo::ProjectOptions opts = options(false, 0.0f);
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, KRArray<KRVec3f>{KRVec3f(0.2f, 0.2f, 0)}, KRArray<int>(), *grid, opts);
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, KRArray<KRVec3f>(), KRArray<int>(), *grid, opts);
    // The same output serves both calls, so this one check covers the single point and the empty
    // polyline. The mesh without faces follows with a polyline that would otherwise be long
    // enough.
    EXPECT_TRUE(out.points.empty());
    KRMesh empty;
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0)}, KRArray<int>(),
                                         empty, opts);
    EXPECT_TRUE(out.points.empty());
}

TEST_F(ProjectionTest, ManyCurvesTakeTheInputCount) {
    // The output starts out longer than the input, to show that surplus curves are removed.
    KRArray<KRCurvOnMesh> out(3);
    KRArray<KRCurvOnMesh> in(1);
    in[0].points = {KRVec3f(0.2f, 0.2f, 0), KRVec3f(0.7f, 0.2f, 0)};
    in[0].pointTags = {3, 4};
    KRCurvOnMeshAlgo::ProjectOptions opts = options(false, 0.0f);
    KRCurvOnMeshAlgo::projectCurvesOnMesh(out, in, *grid, opts);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].pointTags, (KRArray<int>{3, 4}));

    KRArrayByBlocs<KRVec3f> polylines;
    polylines.addBloc(KRArray<KRVec3f>{KRVec3f(0.1f, 0.1f, 0), KRVec3f(0.2f, 0.1f, 0)});
    polylines.addBloc(KRArray<KRVec3f>{KRVec3f(0.5f, 0.5f, 0), KRVec3f(0.6f, 0.5f, 0), KRVec3f(0.6f, 0.6f, 0)});
    KRCurvOnMeshAlgo::projectCurvesOnMesh(out, polylines, *grid, opts);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[1].points.size(), 3);
    // Polylines given as blocs carry no tags, so the curves made from them have none.
    EXPECT_TRUE(out[1].pointTags.empty());
}

TEST(CurvOnMeshSnapDistTest, FromTheBoundingBox) {
    KRCurvOnMeshAlgo algo;
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    EXPECT_FLOAT_EQ(algo.snapDist, 5e-6f) << "no mesh: unchanged";

    // Two cells of side sqrt(0.5) make a square of side sqrt(2), whose diagonal is 2. Times the
    // factor 1e-6, that gives the expected 2e-6.
    auto big = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, static_cast<float>(std::sqrt(0.5)));
    algo.setMesh(big.get());
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    EXPECT_NEAR(algo.snapDist, 2e-6f, 1e-12f);

    // The diagonal is about 0.00099, so the factor alone would give roughly 1e-9; the second
    // argument acts as the lower limit and 1e-8 results.
    auto tiny = KRMeshGeneratedSurfaces::makeQuadGrid(1, 1, 0.0007f);
    algo.setMesh(tiny.get());
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    EXPECT_FLOAT_EQ(algo.snapDist, 1e-8f);

    algo.useUVs = true;
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    // In UV mode the factor itself becomes the distance and the box plays no part: the same tiny
    // mesh gave 1e-8 just before.
    EXPECT_FLOAT_EQ(algo.snapDist, 1e-6f);
}

TEST(CurvOnMeshLastSegmentTest, EndsMustTouchTheSegmentFace) {
    auto grid = KRMeshGeneratedSurfaces::makeQuadGrid(2, 2, 1.0f);
    const int e01 = edgeOf(*grid, 0, 1);
    const int e14 = edgeOf(*grid, 1, 4);
    const int e58 = edgeOf(*grid, 5, 8);
    KRArray<KRVec3f> positions;
    // Faces belong to the segments between edges, so there is one fewer than there are edges. The
    // positions stay empty throughout, as these cases are decided by edges and faces.
    KRArray<int> edges = {e01};
    KRArray<float> params = {0.5f};
    KRArray<int> faces;
    EXPECT_TRUE(checkLastItemIntegrity(edges, params, positions, faces, grid.get())) << "no segment yet";
    edges.push_back(e14);
    params.push_back(0.5f);
    // Face 0 has the corners 0, 1, 4 and 3, so edges 0-1 and 1-4 are both sides of it.
    faces.push_back(0);
    EXPECT_TRUE(checkLastItemIntegrity(edges, params, positions, faces, grid.get()));
    edges.push_back(e58);
    params.push_back(0.5f);
    faces.push_back(1);
    EXPECT_FALSE(checkLastItemIntegrity(edges, params, positions, faces, grid.get())) << "1-4 is on face 1, 5-8 not";
    faces.back() = -1;
    EXPECT_TRUE(checkLastItemIntegrity(edges, params, positions, faces, grid.get())) << "along an edge: accepted";
    // The reverse of the case with face 1: edge 5-8 is a side of face 3, but 1-4 is not. Both ends
    // of the segment have to touch the face.
    faces.back() = 3;
    EXPECT_FALSE(checkLastItemIntegrity(edges, params, positions, faces, grid.get()));
    faces.back() = 40;
    EXPECT_FALSE(checkLastItemIntegrity(edges, params, positions, faces, grid.get())) << "no such face";
}

}  // namespace
