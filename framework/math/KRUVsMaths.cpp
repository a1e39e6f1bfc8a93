/*
 * Measures how the UV map distorts single triangles. The mesh-based methods first gather a
 * triangle's corners into a local copy, then compute areas or derivatives from it. Derivatives
 * build on each other: a frame in the triangle's plane gives the Jacobian, the Jacobian gives the
 * metric tensor, and the caller passes that tensor on to get the singular values. The
 * single-precision mesh derivatives take their frame from the stored face normals, which must
 * therefore be filled in beforehand; the double ones derive it from the corners.
 */
#include "framework/math/KRUVsMaths.h"

#include <cmath>

namespace {

// One triangle's data under local corner numbers 0 to 2. The mesh indexes positions and UVs
// through separate lists, so corners sharing a position may still differ in UV.
struct TrianglePoints {
    KRVec3f p[3];
    KRVec2f uv[3];
};

TrianglePoints trianglePoints(const KRUVsMathsMesh& mesh, int t) {
    TrianglePoints out;
    // The index is widened before the multiplication, so 3 * t cannot overflow int on a large
    // mesh.
    const int* corners = mesh.corners.data() + 3 * static_cast<long long>(t);
    const int* uvCorners = mesh.uvCorners.data() + 3 * static_cast<long long>(t);
    for (int i = 0; i < 3; ++i) {
        out.p[i] = mesh.positions[corners[i]];
        out.uv[i] = mesh.uvCoords[uvCorners[i]];
    }
    return out;
}

double twiceArea3D(const KRUVsMathsMesh& mesh, int t) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    const KRVec3d p0(tri.p[0]);
    // Coordinates are widened before the subtraction, so the edges are not rounded to single
    // precision. Corners (0,0,0), (2,0,0), (0,3,0) give 6, twice the area of 3.
    return (KRVec3d(tri.p[1]) - p0).cross(KRVec3d(tri.p[2]) - p0).length();
}

double twiceAreaUV(const KRUVsMathsMesh& mesh, int t) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    const double u0 = tri.uv[0].x, v0 = tri.uv[0].y;
    const double u1 = tri.uv[1].x, v1 = tri.uv[1].y;
    const double u2 = tri.uv[2].x, v2 = tri.uv[2].y;
    // The absolute value drops the orientation: a mirrored UV triangle counts with positive area.
    return std::fabs((u1 - u0) * (v2 - v0) - (u2 - u0) * (v1 - v0));
}

// d(u, v)/d(x, y) from the corner positions projected on the frame, A2 being
// twice the triangle's area; stored d u/dx, d v/dx, d u/dy, d v/dy.
template <typename Real, typename Vec>
void jacobianInFrame(Real* J, const Vec* p, const KRVec2f* uv, const Vec& X, const Vec& Y, Real A2) {
    // Whole positions can be projected instead of edges, because only differences of the x and y
    // values are used below.
    const Real x0 = X.dot(p[0]), x1 = X.dot(p[1]), x2 = X.dot(p[2]);
    const Real y0 = Y.dot(p[0]), y1 = Y.dot(p[1]), y2 = Y.dot(p[2]);
    const Real u0 = uv[0].x, u1 = uv[1].x, u2 = uv[2].x;
    const Real v0 = uv[0].y, v1 = uv[1].y, v2 = uv[2].y;
    // Each corner value is weighted by the edge opposite to it. For corners (0,0), (2,0), (0,1)
    // with u = 0, 1, 0 and A2 = 2, J[0] = 1 * (1 - 0) / 2 = 0.5. A2 is unsigned, so the corners
    // must run counter-clockwise in (X, Y).
    J[0] = (u0 * (y1 - y2) + u1 * (y2 - y0) + u2 * (y0 - y1)) / A2;
    J[1] = (v0 * (y1 - y2) + v1 * (y2 - y0) + v2 * (y0 - y1)) / A2;
    J[2] = (u0 * (x2 - x1) + u1 * (x0 - x2) + u2 * (x1 - x0)) / A2;
    J[3] = (v0 * (x2 - x1) + v1 * (x0 - x2) + v2 * (x1 - x0)) / A2;
}

// The double frame: X along the first edge, Y in the plane, orthonormal;
// twice the area comes with it.
double doubleFrame(const KRVec3d* p, KRVec3d& X, KRVec3d& Y) {
    const KRVec3d e1 = p[1] - p[0];
    // The normal follows the corner order, which puts the third corner on the positive Y side and
    // makes the triangle counter-clockwise, as jacobianInFrame needs.
    KRVec3d n = e1.cross(p[2] - p[0]);
    // Must be read before n is normalized, since the length is the area information.
    const double twiceArea = n.length();
    n.normalize();
    X = e1;
    X.normalize();
    Y = n.cross(X);
    Y.normalize();
    // Removes the part along X that rounding left in Y; this can change the length, hence the
    // second normalization.
    Y.makeOrthogonalTo(X);
    Y.normalize();
    return twiceArea;
}

void widen(const TrianglePoints& tri, KRVec3d* p) {
    for (int i = 0; i < 3; ++i) {
        p[i] = KRVec3d(tri.p[i]);
    }
}

// M = J^T J: the diagonal holds the squared lengths of J's columns, the other entries their dot
// product. A diagonal J of 2 and 3 gives 4, 0, 0, 9.
template <typename Matrix>
void metricOf(Matrix& M, const Matrix& J) {
    const auto a00 = J.m[0], a10 = J.m[1], a01 = J.m[2], a11 = J.m[3];
    M.m[0] = a00 * a00 + a10 * a10;
    M.m[1] = a00 * a01 + a10 * a11;
    M.m[2] = M.m[1];
    M.m[3] = a01 * a01 + a11 * a11;
}

// Square roots of the eigenvalues (a + c ± d) / 2 of the matrix [a b; b c]. For a = 4, b = 0, c =
// 9, d is 5, so s1 = 3 and s2 = 2.
template <typename Real>
void singularValuesOf(Real& s1, Real& s2, Real a, Real b, Real c) {
    const Real d = std::sqrt((a - c) * (a - c) + 4 * b * b);
    s1 = std::sqrt((a + c + d) / 2);
    // When the map collapses a direction, a + c and d nearly agree and rounding can leave d
    // larger; zero then replaces the root of a negative number.
    s2 = a + c >= d ? std::sqrt((a + c - d) / 2) : Real(0);
}

// dq/dp of the affine map of a triangle: the differences are taken in
// single precision, the rest in Real. The determinant keeps its sign: the map
// is the same whichever way the triangle is listed.
template <typename Real>
bool triangleJacobian(Real* J, const KRVec2f& p0, const KRVec2f& p1, const KRVec2f& p2, const KRVec2f& q0,
                      const KRVec2f& q1, const KRVec2f& q2) {
    const Real det = Real(p1.x - p0.x) * Real(p2.y - p0.y) - Real(p1.y - p0.y) * Real(p2.x - p0.x);
    // Only an exact zero is rejected; a thin sliver passes and yields a large r.
    if (det == 0) {
        return false;
    }
    const Real r = Real(1) / det;
    const Real dy12 = p1.y - p2.y, dy20 = p2.y - p0.y, dy01 = p0.y - p1.y;
    const Real dx21 = p2.x - p1.x, dx02 = p0.x - p2.x, dx10 = p1.x - p0.x;
    // Reversing the corner order flips both the sums and r. For p = (0,0), (0,1), (2,0) and q.x =
    // 0, 0, 1, det is -2 and J[0] = (1 * -1) * -0.5 = 0.5.
    J[0] = (q0.x * dy12 + q1.x * dy20 + q2.x * dy01) * r;
    J[1] = (q0.y * dy12 + q1.y * dy20 + q2.y * dy01) * r;
    J[2] = (q0.x * dx21 + q1.x * dx02 + q2.x * dx10) * r;
    J[3] = (q0.y * dx21 + q1.y * dx02 + q2.y * dx10) * r;
    return true;
}

}  // namespace

float KRUVsMaths::calculateTriangleArea3D(const KRUVsMathsMesh& mesh, int t) {
    return static_cast<float>(0.5 * twiceArea3D(mesh, t));
}

float KRUVsMaths::calculateTriangleAreaUV(const KRUVsMathsMesh& mesh, int t) {
    return static_cast<float>(0.5 * twiceAreaUV(mesh, t));
}

float KRUVsMaths::calculateTriangleTwiceArea3D(const KRUVsMathsMesh& mesh, int t) {
    return static_cast<float>(twiceArea3D(mesh, t));
}

float KRUVsMaths::calculateTriangleTwiceAreaUV(const KRUVsMathsMesh& mesh, int t) {
    return static_cast<float>(twiceAreaUV(mesh, t));
}

void KRUVsMaths::calculateTriangleTwiceArea3D(float& out, const KRUVsMathsMesh& mesh, int t) {
    out = static_cast<float>(twiceArea3D(mesh, t));
}

// Passes the double value on unrounded, unlike the float overload.
void KRUVsMaths::calculateTriangleTwiceArea3D(double& out, const KRUVsMathsMesh& mesh, int t) {
    out = twiceArea3D(mesh, t);
}

void KRUVsMaths::calculateTriangleTwiceAreaUV(float& out, const KRUVsMathsMesh& mesh, int t) {
    out = static_cast<float>(twiceAreaUV(mesh, t));
}

void KRUVsMaths::calculateTriangleTwiceAreaUV(double& out, const KRUVsMathsMesh& mesh, int t) {
    out = twiceAreaUV(mesh, t);
}

void KRUVsMaths::calculateGradients(KRVec3f& gradU, KRVec3f& gradV, const KRUVsMathsMesh& mesh, int t) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    const KRVec3f e1 = tri.p[1] - tri.p[0];
    const KRVec3f e2 = tri.p[2] - tri.p[0];
    KRVec3f X = e1;
    // L is the edge's length before normalization, so in the frame the corners lie at (0, 0), (L,
    // 0) and (x2, y2).
    const float L = X.normalize();
    KRVec3f Y = mesh.faceNormals[t].cross(e1);
    Y.normalize();
    const float x2 = X.dot(e2);
    const float y2 = Y.dot(e2);
    const auto gradient = [&](float f0, float f1, float f2) {
        const float dfdx = (f1 - f0) / L;
        // Takes out the change already explained by x. With L = 2, x2 = y2 = 1 and values 0, 2, 3,
        // dfdx = 1 and dfdy = 3 - 1 = 2, and indeed 1 * 1 + 1 * 2 = 3 at the last corner.
        const float dfdy = (f2 - f0) / y2 - (f1 - f0) * x2 / (L * y2);
        // The sign of Y cancels, because y2 and dfdy flip with it; the gradient does not depend on
        // which side the face normal points to.
        return X * dfdx + Y * dfdy;
    };
    gradU = gradient(tri.uv[0].x, tri.uv[1].x, tri.uv[2].x);
    gradV = gradient(tri.uv[0].y, tri.uv[1].y, tri.uv[2].y);
}

void KRUVsMaths::calculateJacobian(KRMatrix2f& J, const KRUVsMathsMesh& mesh, int t, KRVec3f& X, KRVec3f& Y) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    const KRVec3f e1 = tri.p[1] - tri.p[0];
    X = e1;
    X.normalize();
    // Here the side does matter: the face normal must agree with the corner order, since
    // jacobianInFrame divides by an unsigned area.
    Y = mesh.faceNormals[t].cross(e1);
    Y.normalize();
    const float twiceArea = e1.cross(tri.p[2] - tri.p[0]).length();
    jacobianInFrame(J.m, tri.p, tri.uv, X, Y, twiceArea);
}

void KRUVsMaths::calculateJacobian(KRMatrix2d& J, const KRUVsMathsMesh& mesh, int t, KRVec3d& X, KRVec3d& Y) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    KRVec3d p[3];
    widen(tri, p);
    const double twiceArea = doubleFrame(p, X, Y);
    jacobianInFrame(J.m, p, tri.uv, X, Y, twiceArea);
}

void KRUVsMaths::calculateJacobianPrim(KRMatrix2d& Jp, const KRUVsMathsMesh& mesh, int t, KRVec3d& X, KRVec3d& Y) {
    const TrianglePoints tri = trianglePoints(mesh, t);
    KRVec3d p[3];
    widen(tri, p);
    // The returned area is not needed, as the inverse map divides by the UV area instead.
    doubleFrame(p, X, Y);
    const double x0 = X.dot(p[0]), x1 = X.dot(p[1]), x2 = X.dot(p[2]);
    const double y0 = Y.dot(p[0]), y1 = Y.dot(p[1]), y2 = Y.dot(p[2]);
    const double u0 = tri.uv[0].x, u1 = tri.uv[1].x, u2 = tri.uv[2].x;
    const double v0 = tri.uv[0].y, v1 = tri.uv[1].y, v2 = tri.uv[2].y;
    // The signed twice area of the UV triangle.
    const double D = u0 * (v1 - v2) + u1 * (v2 - v0) + u2 * (v0 - v1);
    // The formula of jacobianInFrame with (x, y) and (u, v) exchanged. D keeps its sign, so
    // mirrored UVs still give the inverse of J; D = 0 gives non-finite entries.
    Jp.m[0] = (x0 * (v1 - v2) + x1 * (v2 - v0) + x2 * (v0 - v1)) / D;
    Jp.m[1] = (y0 * (v1 - v2) + y1 * (v2 - v0) + y2 * (v0 - v1)) / D;
    Jp.m[2] = (x0 * (u2 - u1) + x1 * (u0 - u2) + x2 * (u1 - u0)) / D;
    Jp.m[3] = (y0 * (u2 - u1) + y1 * (u0 - u2) + y2 * (u1 - u0)) / D;
}

bool KRUVsMaths::calculateTriangleJacobian(KRMatrix2f& J, const KRVec2f& p0, const KRVec2f& p1, const KRVec2f& p2,
                                           const KRVec2f& q0, const KRVec2f& q1, const KRVec2f& q2) {
    return triangleJacobian(J.m, p0, p1, p2, q0, q1, q2);
}

bool KRUVsMaths::calculateTriangleJacobian(KRMatrix2d& J, const KRVec2f& p0, const KRVec2f& p1, const KRVec2f& p2,
                                           const KRVec2f& q0, const KRVec2f& q1, const KRVec2f& q2) {
    return triangleJacobian(J.m, p0, p1, p2, q0, q1, q2);
}

void KRUVsMaths::calculateMetricTensor(KRMatrix2f& M, const KRUVsMathsMesh& mesh, int t) {
    KRMatrix2f J;
    // The frame is dropped afterwards: M's entries depend on it, but the singular values read from
    // M do not.
    KRVec3f X, Y;
    calculateJacobian(J, mesh, t, X, Y);
    metricOf(M, J);
}

void KRUVsMaths::calculateMetricTensor(KRMatrix2d& M, const KRUVsMathsMesh& mesh, int t) {
    KRMatrix2d J;
    KRVec3d X, Y;
    calculateJacobian(J, mesh, t, X, Y);
    metricOf(M, J);
}

void KRUVsMaths::calculateSingularValues_UsingMetricTensor(float& s1, float& s2, const KRMatrix2f& M) {
    // m[2] is not read, so M has to be symmetric, as calculateMetricTensor leaves it.
    singularValuesOf(s1, s2, M.m[0], M.m[1], M.m[3]);
}

// For a tensor from calculateMetricTensor, s1 * s2 is the ratio of the triangle's UV area to its
// 3D area, up to rounding.
void KRUVsMaths::calculateSingularValues_UsingMetricTensor(double& s1, double& s2, const KRMatrix2d& M) {
    singularValuesOf(s1, s2, M.m[0], M.m[1], M.m[3]);
}
