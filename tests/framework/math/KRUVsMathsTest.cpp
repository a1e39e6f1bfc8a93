/*
 * Checks the measures that compare a triangle in space with its image in UV space: areas,
 * gradients, Jacobians, the metric tensor and singular values. Most tests build a one-triangle
 * mesh, take a view of it and ask for face 0, while the last two feed plain points or matrices.
 * The stretched triangle has derivatives that can be worked out by hand, and the tilted one checks
 * that two results agree with each other. Float and double overloads are run side by side, because
 * the type of the output argument selects the precision.
 */
#include "framework/core/KRArray.h"
#include "framework/math/KRUVsMaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One triangle with its UVs; positions, UVs and corners are held here and
// viewed by the measures.
struct OneTriangle {
    // The mesh returned by view() refers to these arrays, so the triangle must outlive every view
    // taken of it.
    KRArray<KRVec3f> positions;
    KRArray<KRVec2f> uvs;
    KRArray<int> corners = {0, 1, 2};
    KRArray<int> uvCorners = {0, 1, 2};
    KRArray<KRVec3f> normals;

    OneTriangle(KRArray<KRVec3f> p, KRArray<KRVec2f> uv) : positions(p), uvs(uv) {
        // The face normal follows the corner order: for the stretched triangle (2, 0, 0) x (0, 1,
        // 0) = (0, 0, 2), which normalizes to (0, 0, 1).
        KRVec3f n = (positions[1] - positions[0]).cross(positions[2] - positions[0]);
        n.normalize();
        normals.push_back(n);
    }
    KRUVsMathsMesh view() const {
        KRUVsMathsMesh mesh;
        mesh.positions = positions;
        mesh.corners = corners;
        mesh.uvCorners = uvCorners;
        mesh.uvCoords = uvs;
        mesh.faceNormals = normals;
        return mesh;
    }
};

// (0, 0, 0), (2, 0, 0), (0, 1, 0) with UVs (0, 0), (1, 0), (0, 1): u = x / 2,
// v = y.
OneTriangle stretched() {
    return OneTriangle({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0)},
                       {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)});
}

// Expected entries are passed column by column, matching the storage: m[0] and m[1] form the first
// column, m[2] and m[3] the second.
template <typename Matrix>
void expectMatrix(const Matrix& m, double a00, double a10, double a01, double a11, const char* what) {
    EXPECT_NEAR(a00, m.m[0], 1e-6) << what;
    EXPECT_NEAR(a10, m.m[1], 1e-6) << what;
    EXPECT_NEAR(a01, m.m[2], 1e-6) << what;
    EXPECT_NEAR(a11, m.m[3], 1e-6) << what;
}

void expectVec(const KRVec3f& expected, const KRVec3f& got, const char* what) {
    EXPECT_NEAR(expected.x, got.x, 1e-6f) << what;
    EXPECT_NEAR(expected.y, got.y, 1e-6f) << what;
    EXPECT_NEAR(expected.z, got.z, 1e-6f) << what;
}

}  // namespace

TEST(KRUVsMathsTest, AreasOfAStretchedTriangle) {
    const OneTriangle tri = stretched();
    const KRUVsMathsMesh mesh = tri.view();
    // The legs are 2 and 1, so the area is 1 and twice the area is 2. In UV space both legs are 1,
    // which gives 0.5 and 1.
    EXPECT_FLOAT_EQ(1.0f, KRUVsMaths::calculateTriangleArea3D(mesh, 0));
    EXPECT_FLOAT_EQ(2.0f, KRUVsMaths::calculateTriangleTwiceArea3D(mesh, 0));
    EXPECT_FLOAT_EQ(0.5f, KRUVsMaths::calculateTriangleAreaUV(mesh, 0));
    EXPECT_FLOAT_EQ(1.0f, KRUVsMaths::calculateTriangleTwiceAreaUV(mesh, 0));
    float f = 0;
    double d = 0;
    KRUVsMaths::calculateTriangleTwiceArea3D(f, mesh, 0);
    KRUVsMaths::calculateTriangleTwiceArea3D(d, mesh, 0);
    EXPECT_FLOAT_EQ(2.0f, f);
    EXPECT_DOUBLE_EQ(2.0, d);
    KRUVsMaths::calculateTriangleTwiceAreaUV(f, mesh, 0);
    KRUVsMaths::calculateTriangleTwiceAreaUV(d, mesh, 0);
    EXPECT_FLOAT_EQ(1.0f, f);
    EXPECT_DOUBLE_EQ(1.0, d);
}

TEST(KRUVsMathsTest, AreasAreKeptInDouble) {
    // A sliver whose twice area is not a float: the double output keeps it.
    OneTriangle tri({KRVec3f(0, 0, 0), KRVec3f(3, 0, 0), KRVec3f(0, 1e-7f, 0)},
                    {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(0, 1)});
    double d = 0;
    KRUVsMaths::calculateTriangleTwiceArea3D(d, tri.view(), 0);
    // The expected value widens 1e-7f first and multiplies afterwards, so it holds the exact
    // rounding of the stored coordinate. A result that passed through float on its way would miss
    // it.
    EXPECT_DOUBLE_EQ(3.0 * static_cast<double>(1e-7f), d);
}

TEST(KRUVsMathsTest, CollapsedUVsHaveNoArea) {
    OneTriangle tri({KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(0, 1, 0)},
                    {KRVec2f(0.5f, 0.5f), KRVec2f(0.5f, 0.5f), KRVec2f(0.5f, 0.5f)});
    // Exact comparison works because equal UVs give edge differences of exactly 0.
    EXPECT_EQ(0.0f, KRUVsMaths::calculateTriangleAreaUV(tri.view(), 0));
    EXPECT_EQ(0.0f, KRUVsMaths::calculateTriangleTwiceAreaUV(tri.view(), 0));
}

TEST(KRUVsMathsTest, DerivativesOfAStretchedTriangle) {
    const OneTriangle tri = stretched();
    const KRUVsMathsMesh mesh = tri.view();
    KRVec3f gradU, gradV;
    // With u = x / 2 and v = y, u grows by 0.5 per unit of x and v by 1 per unit of y. The
    // remaining expectations of this test follow from these two gradients.
    KRUVsMaths::calculateGradients(gradU, gradV, mesh, 0);
    expectVec(KRVec3f(0.5f, 0, 0), gradU, "grad u");
    expectVec(KRVec3f(0, 1, 0), gradV, "grad v");

    KRMatrix2f Jf;
    KRVec3f Xf, Yf;
    KRUVsMaths::calculateJacobian(Jf, mesh, 0, Xf, Yf);
    // X and Y are the axes of the triangle's own plane. In them the map from plane to UV is
    // diag(0.5, 1).
    expectMatrix(Jf, 0.5, 0, 0, 1, "float Jacobian");
    expectVec(KRVec3f(1, 0, 0), Xf, "float X");
    expectVec(KRVec3f(0, 1, 0), Yf, "float Y");

    KRMatrix2d Jd;
    KRVec3d Xd, Yd;
    KRUVsMaths::calculateJacobian(Jd, mesh, 0, Xd, Yd);
    expectMatrix(Jd, 0.5, 0, 0, 1, "double Jacobian");

    KRMatrix2d Jp;
    // The Prim form goes the other way, from UV to the plane, so the stretch of 2 along x shows up
    // directly.
    KRUVsMaths::calculateJacobianPrim(Jp, mesh, 0, Xd, Yd);
    expectMatrix(Jp, 2, 0, 0, 1, "inverse Jacobian");

    KRMatrix2f Mf;
    KRMatrix2d Md;
    // The metric holds the products of the Jacobian with its own transpose, so its diagonal is 0.5
    // * 0.5 = 0.25 and 1.
    KRUVsMaths::calculateMetricTensor(Mf, mesh, 0);
    KRUVsMaths::calculateMetricTensor(Md, mesh, 0);
    expectMatrix(Mf, 0.25, 0, 0, 1, "float metric");
    expectMatrix(Md, 0.25, 0, 0, 1, "double metric");

    float s1 = 0, s2 = 0;
    // Singular values are the square roots of the metric's eigenvalues, the larger one first:
    // sqrt(1) = 1 and sqrt(0.25) = 0.5. The metric must therefore be computed before this call.
    KRUVsMaths::calculateSingularValues_UsingMetricTensor(s1, s2, Mf);
    EXPECT_FLOAT_EQ(1.0f, s1);
    EXPECT_FLOAT_EQ(0.5f, s2);
}

TEST(KRUVsMathsTest, TiltedTriangleJacobianIsAnInverseOfItsPrim) {
    // A rotated, sheared triangle out of the axis planes: J and Jp are
    // inverse to each other in the double frame.
    OneTriangle tri({KRVec3f(0.3f, -1, 2), KRVec3f(1.7f, 0.4f, 2.5f), KRVec3f(-0.2f, 0.9f, 3.1f)},
                    {KRVec2f(0.1f, 0.2f), KRVec2f(0.8f, 0.3f), KRVec2f(0.4f, 0.9f)});
    KRMatrix2d J, Jp;
    KRVec3d X, Y;
    KRUVsMaths::calculateJacobian(J, tri.view(), 0, X, Y);
    KRUVsMaths::calculateJacobianPrim(Jp, tri.view(), 0, X, Y);
    // The product check below only has meaning if both matrices use the same frame, so the frame's
    // axes are tested for being perpendicular first.
    EXPECT_NEAR(0.0, X.dot(Y), 1e-12);
    EXPECT_NEAR(1.0, Y.length(), 1e-12);
    // (J Jp) in column-major storage.
    EXPECT_NEAR(1.0, J.m[0] * Jp.m[0] + J.m[2] * Jp.m[1], 1e-6);
    // Row 1 of J times column 0 of Jp: with columns stored first, row 1 is m[1] and m[3].
    EXPECT_NEAR(0.0, J.m[1] * Jp.m[0] + J.m[3] * Jp.m[1], 1e-6);
    EXPECT_NEAR(0.0, J.m[0] * Jp.m[2] + J.m[2] * Jp.m[3], 1e-6);
    EXPECT_NEAR(1.0, J.m[1] * Jp.m[2] + J.m[3] * Jp.m[3], 1e-6);
    // The float form agrees with the double one.
    KRMatrix2f Jf;
    KRVec3f Xf, Yf;
    KRUVsMaths::calculateJacobian(Jf, tri.view(), 0, Xf, Yf);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(J.m[i], Jf.m[i], 1e-5) << i;
    }
}

TEST(KRUVsMathsTest, TriangleJacobianOfAnAffineMap) {
    struct Case {
        const char* what;
        KRVec2f p0, p1, p2, q0, q1, q2;
        bool ok;
        double a00, a11;
    };
    // In the first row p1 - p0 = (1, 0) goes to (2, 0) and p2 - p0 = (0, 1) goes to (0, 3), hence
    // diag(2, 3). The mirror has determinant -6 and still succeeds, so a flip is not a failure.
    // The collinear source spans no area and defines no map.
    const Case cases[] = {
        {"counter-clockwise", {0, 0}, {1, 0}, {0, 1}, {0, 0}, {2, 0}, {0, 3}, true, 2, 3},
        // The same map listed the other way round: the map, hence its
        // Jacobian, does not depend on the listing.
        {"clockwise", {0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 3}, {2, 0}, true, 2, 3},
        {"mirror", {0, 0}, {1, 0}, {0, 1}, {0, 0}, {-2, 0}, {0, 3}, true, -2, 3},
        {"collinear source", {0, 0}, {1, 1}, {2, 2}, {0, 0}, {1, 0}, {0, 1}, false, 9, 9},
    };
    for (const Case& c : cases) {
        // The 9s mark untouched output: when the call returns false, all four entries must still
        // be 9.
        KRMatrix2f Jf(9, 9, 9, 9);
        KRMatrix2d Jd(9, 9, 9, 9);
        EXPECT_EQ(c.ok, KRUVsMaths::calculateTriangleJacobian(Jf, c.p0, c.p1, c.p2, c.q0, c.q1, c.q2)) << c.what;
        EXPECT_EQ(c.ok, KRUVsMaths::calculateTriangleJacobian(Jd, c.p0, c.p1, c.p2, c.q0, c.q1, c.q2)) << c.what;
        const double off = c.ok ? 0 : 9;
        expectMatrix(Jf, c.a00, off, off, c.a11, c.what);
        expectMatrix(Jd, c.a00, off, off, c.a11, c.what);
    }
}

TEST(KRUVsMathsTest, SingularValuesFromMetricTensors) {
    struct Case {
        KRMatrix2d M;
        double s1, s2;
    };
    // For diag(4, 9) the roots come out as 3, 2, larger first, although 9 is stored last. In the
    // last row the trace is 3 and the determinant 1, so the eigenvalues are (3 + sqrt(5)) / 2 and
    // (3 - sqrt(5)) / 2, about 2.618 and 0.382, with roots 1.618 and 0.618.
    const Case cases[] = {
        {KRMatrix2d(4, 0, 0, 9), 3, 2},
        {KRMatrix2d(0, 0, 0, 0), 0, 0},
        // J = [[1, 1], [0, 1]]: M = [[1, 1], [1, 2]], singular values of J
        // are the golden ratio and its inverse.
        {KRMatrix2d(1, 1, 1, 2), (1 + std::sqrt(5.0)) / 2, (std::sqrt(5.0) - 1) / 2},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the zero matrix really writes zeros.
        double s1 = -1, s2 = -1;
        KRUVsMaths::calculateSingularValues_UsingMetricTensor(s1, s2, c.M);
        EXPECT_NEAR(c.s1, s1, 1e-12);
        EXPECT_NEAR(c.s2, s2, 1e-12);
        float f1 = -1, f2 = -1;
        KRMatrix2f Mf(static_cast<float>(c.M.m[0]), static_cast<float>(c.M.m[1]), static_cast<float>(c.M.m[2]),
                      static_cast<float>(c.M.m[3]));
        KRUVsMaths::calculateSingularValues_UsingMetricTensor(f1, f2, Mf);
        EXPECT_NEAR(c.s1, f1, 1e-6);
        EXPECT_NEAR(c.s2, f2, 1e-3) << "the float difference a + c - d loses digits";
    }
}
