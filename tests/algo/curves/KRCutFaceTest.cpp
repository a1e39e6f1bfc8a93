/*
 * Cuts single faces along segments and checks the pieces that replace them. A segment end is given
 * by a vertex and a parameter on the face's boundary, where the whole part is the side and the
 * fraction the place along it, or by -1 when it lies inside the face. Vertex numbers run through
 * the mesh positions first and then through the added ones, so both arrays are needed to find a
 * position. CleanFlatCut drops or reduces segments that run along a side, CutFaceRec splits a face
 * from boundary to boundary, and the Delaunay functions take segments that end inside.
 */
#include "algo/curves/KRCutFaceConstrainedDelaunay.h"
#include "algo/curves/KRCutFaceRec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Parameter 2.5, for example, is the middle of the side from corner 2 to corner 3.
_CuttingSegment segment(double p0, double p1, int v0, int v1) {
    _CuttingSegment s;
    s.param0 = p0;
    s.param1 = p1;
    s.vertex0 = v0;
    s.vertex1 = v1;
    return s;
}

// Copies the pieces into nested arrays, so that a whole result can be compared with one literal,
// including the order of the pieces and the corner each one starts at.
KRArray<KRArray<int>> blocks(const KRArrayByBlocs<int>& pieces) {
    KRArray<KRArray<int>> out;
    for (long long b = 0; b < pieces.getNumBlocs(); ++b) {
        const KRStaticArray<const int> bloc = pieces.getBloc(b);
        out.push_back(KRArray<int>(bloc.begin(), bloc.end()));
    }
    return out;
}

// The cutting functions replace the contents of the array they are given, so a face goes in as a
// single bloc and comes back as one or more.
KRArrayByBlocs<int> polygon(std::initializer_list<int> corners) {
    KRArrayByBlocs<int> out;
    out.addBloc(KRStaticArray<const int>(corners.begin(), corners.end()));
    return out;
}

// The unit square 0 1 2 3 (counter-clockwise in z = 0) and the new vertices
// 4 and 5 in the middles of sides 0 and 2; further new vertices go after.
struct UnitSquare {
    KRArray<KRVec3f> mesh{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    KRArray<KRVec3f> added{{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}};
    KRStaticArray<KRVec3f> positions() { return KRStaticArray<KRVec3f>(mesh.data(), mesh.data() + mesh.size()); }
    // The offset of 4 is the number of mesh vertices: vertex 6 is added[2].
    KRVec3f position(int v) const { return v < 4 ? mesh[v] : added[v - 4]; }
};

// Half the sum of the cross products of neighbouring corners. It is positive for a
// counter-clockwise piece and negative for a flipped one, which is why the sign is kept.
double signedArea(const KRArray<int>& piece, const UnitSquare& square) {
    double area = 0.0;
    for (long long i = 0; i < piece.size(); ++i) {
        const KRVec3f a = square.position(piece[i]);
        const KRVec3f b = square.position(piece[(i + 1) % piece.size()]);
        area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
    }
    return area;
}

TEST(CleanFlatCut, RemovesOrReducesSegmentsAlongTheSidesOfAQuad) {
    struct Case {
        _CuttingSegment in;
        KRArray<_CuttingSegment> out;
    };
    // A segment between two corners of one side is already an edge and goes. One with ends inside
    // a side becomes a point segment for each such end, so that the new vertices still reach the
    // boundary. In the fourth row the end at 0.0 closes side 3, since parameter 4 wraps to 0 on a
    // quad. Equal parameters are dropped when the vertices differ, and kept when a single vertex
    // is to be inserted.
    const Case cases[] = {
        {segment(0.0, 1.0, 0, 1), {}},
        {segment(0.25, 0.75, 7, 8), {segment(0.25, 0.25, 7, 7), segment(0.75, 0.75, 8, 8)}},
        {segment(1.0, 1.5, 1, 9), {segment(1.5, 1.5, 9, 9)}},
        {segment(3.5, 0.0, 9, 0), {segment(3.5, 3.5, 9, 9)}},
        {segment(0.5, 2.5, 4, 5), {segment(0.5, 2.5, 4, 5)}},
        {segment(0.5, 0.5, 4, 5), {}},
        {segment(0.5, 0.5, 4, 4), {segment(0.5, 0.5, 4, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.param0 << " " << c.in.param1);
        KRArray<_CuttingSegment> segments{c.in};
        // The second argument is the corner count, needed to tell which parameter follows the last
        // side.
        CleanFlatCut(segments, 4);
        ASSERT_EQ(segments.size(), c.out.size());
        for (long long i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].param0, c.out[i].param0);
            EXPECT_EQ(segments[i].param1, c.out[i].param1);
            EXPECT_EQ(segments[i].vertex0, c.out[i].vertex0);
            EXPECT_EQ(segments[i].vertex1, c.out[i].vertex1);
        }
    }
}

TEST(CutFaceRec, QuadCutAcrossGivesTwoQuads) {
    UnitSquare square;
    KRArrayByBlocs<int> pieces = polygon({0, 1, 2, 3});
    KRArray<_CuttingSegment> segments{segment(0.5, 2.5, 4, 5)};
    CutFaceRec(pieces, square.added, square.positions(), segments, false);
    // The cut is walked from 4 to 5 in one piece and from 5 to 4 in the other, so both keep the
    // orientation of the square.
    EXPECT_EQ(blocks(pieces), (KRArray<KRArray<int>>{{0, 4, 5, 3}, {4, 1, 2, 5}}));
    EXPECT_EQ(square.added.size(), 2);
}

TEST(CutFaceRec, PointInsideASideOfATriangleSplitsIt) {
    UnitSquare square;
    KRArrayByBlocs<int> pieces = polygon({0, 1, 2});
    KRArray<_CuttingSegment> segments{segment(0.5, 0.5, 4, 4)};
    // With the last argument true the results are triangles: vertex 4 is joined to the opposite
    // corner 2. The n-gon test below passes false and gets one face with an extra corner instead.
    CutFaceRec(pieces, square.added, square.positions(), segments, true);
    EXPECT_EQ(blocks(pieces), (KRArray<KRArray<int>>{{0, 4, 2}, {4, 1, 2}}));
}

TEST(CutFaceRec, PointInsideASideOfAnNGonIsInsertedIntoItsBoundary) {
    UnitSquare square;
    square.added.push_back(KRVec3f(1.0f, 0.5f, 0.0f));
    KRArrayByBlocs<int> pieces = polygon({0, 1, 2, 3});
    KRArray<_CuttingSegment> segments{segment(1.5, 1.5, 6, 6)};
    CutFaceRec(pieces, square.added, square.positions(), segments, false);
    EXPECT_EQ(blocks(pieces), (KRArray<KRArray<int>>{{0, 1, 6, 2, 3}}));
}

TEST(CutFaceRec, CrossingSegmentsShareOneVertexAtOneFraction) {
    UnitSquare square;
    // 6 and 7 in the middles of sides 1 and 3; 8 and 9 on sides 1 and 3 so
    // that 8-9 crosses 4-5 at its middle too.
    square.added.push_back(KRVec3f(1.0f, 0.5f, 0.0f));
    // Vertex numbers follow the order of these calls: 6 to 9 are added[2] to added[5].
    square.added.push_back(KRVec3f(0.0f, 0.5f, 0.0f));
    square.added.push_back(KRVec3f(1.0f, 0.75f, 0.0f));
    square.added.push_back(KRVec3f(0.0f, 0.25f, 0.0f));
    KRArrayByBlocs<int> pieces = polygon({0, 1, 2, 3});
    // The three lines pass through (0.5, 0.5), halfway along each segment, and the last segment
    // repeats the first. A crossing vertex made per pair, or a second cut along the same line,
    // would show in the counts below.
    KRArray<_CuttingSegment> segments{segment(0.5, 2.5, 4, 5), segment(1.5, 3.5, 6, 7), segment(1.75, 3.75, 8, 9),
                                      segment(0.5, 2.5, 4, 5)};
    CutFaceRec(pieces, square.added, square.positions(), segments, false);
    // Six vertices were there before the cut, so the shared crossing is the only new one, at
    // added[6]. Three lines through one point part the square into 6 pieces.
    ASSERT_EQ(square.added.size(), 7);
    EXPECT_NEAR(square.added[6].x, 0.5f, 1e-6f);
    EXPECT_NEAR(square.added[6].y, 0.5f, 1e-6f);
    const KRArray<KRArray<int>> out = blocks(pieces);
    EXPECT_EQ(out.size(), 6);
    double area = 0.0;
    for (const KRArray<int>& piece : out) {
        EXPECT_GE(piece.size(), 3);
        EXPECT_GT(signedArea(piece, square), 0.0);
        area += signedArea(piece, square);
        for (long long i = 0; i < piece.size(); ++i) {
            // A repeated neighbour would be a side of no length, which the area check cannot
            // notice.
            EXPECT_NE(piece[i], piece[(i + 1) % piece.size()]);
        }
    }
    EXPECT_NEAR(area, 1.0, 1e-6);
}

TEST(CutFaceConstrainedDelaunay, CurveEndingInsideATriangleGivesFourTriangles) {
    KRArray<KRVec3f> mesh{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    KRArray<KRVec3f> added{{0.5f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.0f}};
    KRArrayByBlocs<int> face = polygon({0, 1, 2});
    // The curve enters at the middle of side 0 and stops at (0.3, 0.3), which has no boundary
    // parameter, hence -1.
    const KRArray<_CuttingSegment> segments{segment(0.5, -1.0, 3, 4)};
    EXPECT_TRUE(CutFace_ConstrainedDelaunay_Tri(
        face, added, KRStaticArray<KRVec3f>(mesh.data(), mesh.data() + 3),
        KRStaticArray<const _CuttingSegment>(segments.data(), segments.data() + segments.size())));
    const KRArray<KRArray<int>> out = blocks(face);
    // With 4 vertices on the boundary and 1 inside, a triangulation has 2 * 1 + 4 - 2 = 4
    // triangles.
    ASSERT_EQ(out.size(), 4);
    bool joined = false;
    for (const KRArray<int>& triangle : out) {
        ASSERT_EQ(triangle.size(), 3);
        joined = joined || (triangle.find(3) >= 0 && triangle.find(4) >= 0);
        // Oriented like the face (counter-clockwise about +z).
        const auto at = [&](int v) { return v < 3 ? mesh[v] : added[v - 3]; };
        const KRVec3f n = (at(triangle[1]) - at(triangle[0])).cross(at(triangle[2]) - at(triangle[0]));
        EXPECT_GT(n.z, 0.0f);
    }
    // The segment 3-4 must survive as an edge, so some triangle has to contain both of its ends.
    EXPECT_TRUE(joined);
    EXPECT_EQ(added.size(), 2);
}

TEST(CutFaceConstrainedDelaunay, CurveStartingAndEndingInsideAQuadKeepsItsCorners) {
    KRArray<KRVec3f> mesh{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    KRArray<KRVec3f> added{{0.2f, 0.4f, 0.0f}, {0.5f, 0.6f, 0.0f}, {0.8f, 0.5f, 0.0f}};
    KRArrayByBlocs<int> face = polygon({0, 1, 2, 3});
    const KRArray<_CuttingSegment> segments{segment(-1.0, -1.0, 4, 5), segment(-1.0, -1.0, 5, 6)};
    EXPECT_TRUE(CutFace_ConstrainedDelaunay_NGon(
        face, added, KRStaticArray<KRVec3f>(mesh.data(), mesh.data() + 4),
        KRStaticArray<const _CuttingSegment>(segments.data(), segments.data() + segments.size())));
    const KRArray<KRArray<int>> out = blocks(face);
    double area = 0.0;
    KRArray<int> used;
    for (const KRArray<int>& triangle : out) {
        ASSERT_EQ(triangle.size(), 3);
        const auto at = [&](int v) { return v < 4 ? mesh[v] : added[v - 4]; };
        area += 0.5 * (at(triangle[1]) - at(triangle[0])).cross(at(triangle[2]) - at(triangle[0])).z;
        used.insert(used.end(), triangle.begin(), triangle.end());
    }
    EXPECT_NEAR(area, 1.0, 1e-5);
    // The four corners and the three curve points each have to be used, and the largest index
    // shows that no further vertex was referred to.
    for (int v = 0; v < 7; ++v) {
        EXPECT_GE(used.find(v), 0) << v;
    }
    EXPECT_LE(*std::max_element(used.begin(), used.end()), 6);
}

TEST(CutFaceConstrainedDelaunay, CrossingOfTwoSegmentsBecomesANewVertex) {
    // In the unit right triangle: a curve from the middle of side 0 up to an
    // inner end, crossed by a chord from side 1 to side 2.
    KRArray<KRVec3f> mesh{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    KRArray<KRVec3f> added{{0.4f, 0.0f, 0.0f}, {0.4f, 0.4f, 0.0f}, {0.7f, 0.3f, 0.0f}, {0.0f, 0.2f, 0.0f}};
    KRArrayByBlocs<int> face = polygon({0, 1, 2});
    // Parameter 1.3 lies 0.3 of the way from (1, 0) to (0, 1), at (0.7, 0.3); 2.8 lies 0.8 of the
    // way from (0, 1) to (0, 0), at (0, 0.2). These agree with the positions of vertices 5 and 6.
    const KRArray<_CuttingSegment> segments{segment(0.4, -1.0, 3, 4), segment(1.3, 2.8, 5, 6)};
    CutFace_ConstrainedDelaunay_Tri(face, added, KRStaticArray<KRVec3f>(mesh.data(), mesh.data() + 3),
                                    KRStaticArray<const _CuttingSegment>(segments.data(), segments.data() + 2));
    ASSERT_EQ(added.size(), 5);
    // The chord y = 0.2 + x / 7 meets x = 0.4 at y = 0.2571.
    EXPECT_NEAR(added[4].x, 0.4f, 1e-5f);
    EXPECT_NEAR(added[4].y, 0.2f + 0.4f / 7.0f, 1e-5f);
    double area = 0.0;
    for (const KRArray<int>& triangle : blocks(face)) {
        const auto at = [&](int v) { return v < 3 ? mesh[v] : added[v - 3]; };
        const float z = (at(triangle[1]) - at(triangle[0])).cross(at(triangle[2]) - at(triangle[0])).z;
        EXPECT_GT(z, 0.0f);
        area += 0.5 * z;
    }
    EXPECT_NEAR(area, 0.5, 1e-6);
}

TEST(CutFaceConstrainedDelaunay, FaceOfTwoCornersIsLeftAlone) {
    KRArray<KRVec3f> mesh{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    KRArray<KRVec3f> added;
    KRArrayByBlocs<int> face = polygon({0, 1});
    // Two corners enclose no area to triangulate; false comes back and the bloc is unchanged.
    EXPECT_FALSE(CutFace_ConstrainedDelaunay_NGon(face, added, KRStaticArray<KRVec3f>(mesh.data(), mesh.data() + 2),
                                                  KRStaticArray<const _CuttingSegment>()));
    EXPECT_EQ(blocks(face), (KRArray<KRArray<int>>{{0, 1}}));
}

TEST(ClipPointInTriangle, PointsInsideStayAndPointsOutsideComeJustInside) {
    const KRArray<KRVec2d> triangle{{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    KRVec2d inside(0.25, 0.25);
    clipPointInTriangle(inside, triangle);
    // Compared exactly, since a point already inside must not be moved at all, not even by
    // rounding.
    EXPECT_EQ(inside.x, 0.25);
    EXPECT_EQ(inside.y, 0.25);
    KRVec2d below(0.5, -0.1);
    clipPointInTriangle(below, triangle);
    // Foot (0.5, 0), then 0.001 of the way to the corner (0, 1).
    EXPECT_NEAR(below.x, 0.4995, 1e-12);
    EXPECT_NEAR(below.y, 0.001, 1e-12);
}

}  // namespace
