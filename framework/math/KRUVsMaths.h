#pragma once

#include "framework/math/KRMatrix2d.h"
#include "framework/math/KRMatrix2f.h"
#include "framework/math/KRUVsMathsMesh.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

// How a UV map stretches a triangle mesh, triangle by triangle: areas in 3D
// and in UV, the 3D gradients of u and v, the Jacobian of the map from the
// triangle's plane to UV and its inverse, the metric tensor and its singular
// values. Called per triangle in the parametrization's inner loops: nothing
// is allocated and nothing is cached.
//
// In every 2x2 result the row is the differentiated function and the column
// the variable (column-major storage: m[0] = d(row 0)/d(col 0), m[1] =
// d(row 1)/d(col 0), m[2] = d(row 0)/d(col 1), m[3] = d(row 1)/d(col 1)), in
// an orthonormal frame (X, Y) of the triangle's plane.
//
// Triangle indices are not checked; degenerate triangles give non-finite
// gradients and Jacobians.
class KRUVsMaths {
public:
    KRUVsMaths() = delete;

    // ---- Areas, computed in double on the widened coordinates ----
    static float calculateTriangleArea3D(const KRUVsMathsMesh& mesh, int t);
    static float calculateTriangleAreaUV(const KRUVsMathsMesh& mesh, int t);
    static float calculateTriangleTwiceArea3D(const KRUVsMathsMesh& mesh, int t);
    static float calculateTriangleTwiceAreaUV(const KRUVsMathsMesh& mesh, int t);
    static void calculateTriangleTwiceArea3D(float& out, const KRUVsMathsMesh& mesh, int t);
    static void calculateTriangleTwiceArea3D(double& out, const KRUVsMathsMesh& mesh, int t);
    static void calculateTriangleTwiceAreaUV(float& out, const KRUVsMathsMesh& mesh, int t);
    static void calculateTriangleTwiceAreaUV(double& out, const KRUVsMathsMesh& mesh, int t);

    // ---- Derivatives ----
    // The 3D gradients of u and v over the triangle (single precision, frame
    // from the face normal).
    static void calculateGradients(KRVec3f& gradU, KRVec3f& gradV, const KRUVsMathsMesh& mesh, int t);
    // J = d(u, v)/d(x, y) in the frame (X, Y) that is returned: in single
    // precision from the face normal, in double from the triangle's edges.
    static void calculateJacobian(KRMatrix2f& J, const KRUVsMathsMesh& mesh, int t, KRVec3f& X, KRVec3f& Y);
    static void calculateJacobian(KRMatrix2d& J, const KRUVsMathsMesh& mesh, int t, KRVec3d& X, KRVec3d& Y);
    // The inverse Jacobian d(x, y)/d(u, v) in the double frame.
    static void calculateJacobianPrim(KRMatrix2d& Jp, const KRUVsMathsMesh& mesh, int t, KRVec3d& X, KRVec3d& Y);
    // The Jacobian dq/dp of the affine map sending p0, p1, p2 to q0, q1, q2,
    // whatever the orientation of the p triangle; false (J untouched) when the
    // p triangle has zero area.
    static bool calculateTriangleJacobian(KRMatrix2f& J, const KRVec2f& p0, const KRVec2f& p1, const KRVec2f& p2,
                                          const KRVec2f& q0, const KRVec2f& q1, const KRVec2f& q2);
    // The same with the differences in single precision and the rest in
    // double.
    static bool calculateTriangleJacobian(KRMatrix2d& J, const KRVec2f& p0, const KRVec2f& p1, const KRVec2f& p2,
                                          const KRVec2f& q0, const KRVec2f& q1, const KRVec2f& q2);
    // M = J^T J of the triangle's Jacobian of the same precision.
    static void calculateMetricTensor(KRMatrix2f& M, const KRUVsMathsMesh& mesh, int t);
    static void calculateMetricTensor(KRMatrix2d& M, const KRUVsMathsMesh& mesh, int t);
    // The singular values s1 >= s2 of J read from its metric tensor.
    static void calculateSingularValues_UsingMetricTensor(float& s1, float& s2, const KRMatrix2f& M);
    static void calculateSingularValues_UsingMetricTensor(double& s1, double& s2, const KRMatrix2d& M);
};
