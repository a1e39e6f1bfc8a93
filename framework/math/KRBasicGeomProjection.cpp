// Projections on planes and lines, the camera projection of points and the
// transform of point arrays.
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRMatrix4f.h"
#include "framework/math/KRMatrixCode.h"

namespace {

constexpr float kPlaneEps = 1e-5f;

bool inWindow(float x, float eps) { return x > -eps && x < eps; }

// Moves p along the unit vector u onto the plane, given w = normal . u.
int projectAlong(KRVec3f& out, const KRVec3f& p, const KRPlane& plane, const KRVec3f& u, float w) {
    const float v = plane.value(p);
    if (inWindow(w, kPlaneEps)) {
        return inWindow(v, kPlaneEps) ? KRBasicGeom::kInPlane : KRBasicGeom::kParallel;
    }
    out = p - u * (v / w);
    return KRBasicGeom::kComputed;
}

}  // namespace

int KRBasicGeom::projection(KRVec3f& out, const KRVec3f& p, const KRPlane& plane, const KRVec3f& dir) {
    const KRVec3f u = unitZeroRule(dir);
    return projectAlong(out, p, plane, u, plane.m_normal.dot(u));
}

int KRBasicGeom::projectionOrtho(KRVec3f& out, const KRVec3f& p, const KRPlane& plane) {
    const KRVec3f n = unitZeroRule(plane.m_normal);
    return projectAlong(out, p, plane, n, n.dot(plane.m_normal));
}

int KRBasicGeom::projectionOrtho(KRVec3f& out, float& t, const KRVec3f& p, const KRLine& line) {
    t = line.m_dir.dot(p - line.m_point);
    out = line.m_point + line.m_dir * t;
    return kComputed;
}

void KRBasicGeom::cameraProjPoint(KRVec3f& out, const KRVec3f& p, const KRMatrix4f& m, float zLimit) {
    const float in[3] = {p.x, p.y, p.z};
    float projected[3];
    KRMatrixCode::multMatrixVec3f(projected, m.m, in);
    out.set(projected[0], projected[1], projected[2]);
    // Points behind the eye come out mirrored through the centre of
    // projection; flipping x and y puts them back on the side they lie on.
    if (out.z > zLimit) {
        out.x = -out.x;
        out.y = -out.y;
    }
}

void KRBasicGeom::cameraProjPoint(KRVec2f& out, const KRVec3f& p, const KRMatrix4f& m, float zLimit) {
    KRVec3f projected;
    cameraProjPoint(projected, p, m, zLimit);
    out.set(projected.x, projected.y);
}

void KRBasicGeom::transformPoints(KRArray<KRVec3f>& points, const KRMatrix4f& m) {
    const bool affine = m.getMatrixType() <= 4;
    for (KRVec3f& p : points) {
        const float in[3] = {p.x, p.y, p.z};
        float out[3];
        if (affine) {
            KRMatrixCode::multAffineMatrixVec3f(out, m.m, in);
        } else {
            KRMatrixCode::multMatrixVec3f(out, m.m, in);
        }
        p.set(out[0], out[1], out[2]);
    }
}
