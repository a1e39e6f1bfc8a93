/*
 * Holds a view's placement and projection and converts points between world space, the normalised
 * cube from -1 to 1 (NSC) and window pixels. Setters store a value and mark the derived data
 * stale; the matrix getters rebuild it on demand, which is why const methods write to members. The
 * path runs from the projection bounds to the projection matrix, then with the viewing matrix to
 * the combined matrix and its inverse, which the conversions use. Code that writes a field
 * directly must clear the matching flags itself, as read does through the modified methods.
 */
#include "framework3d/scene/KRCamera.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/math/KRBBoxAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRMatrixCode.h"
#include "framework/math/KRPlane.h"

#include <cfloat>
#include <cmath>
#include <cstring>

const KRBBox3f KRCamera::m_volumeNSC(KRVec3f(-1.0f, -1.0f, -1.0f), KRVec3f(1.0f, 1.0f, 1.0f));

namespace {

const KRVec3f kDefaultPosition(0.0f, 10.0f, 50.0f);

// 40 degrees as the stored bits give it (not the float nearest to 40 degrees).
float defaultFov() {
    const unsigned int bits = 0x3F32B769u;
    float fov = 0.0f;
    // Copying the bytes is the defined way to reinterpret bits in C++; the angle is in radians, as
    // std::tan expects it.
    std::memcpy(&fov, &bits, sizeof(fov));
    return fov;
}

// Toward zero; 0 for a value that is not a number, the int bounds beyond them.
int truncToInt(double v) {
    // A NaN is the one value that differs from itself. This test and the bounds below are needed
    // because casting a double outside the int range is undefined.
    if (!(v == v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return 2147483647;
    }
    if (v <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(v);
}

// Any difference, a NaN included, counts as a change.
bool differs(float a, float b) { return !(a == b); }
bool differs(const KRVec3f& a, const KRVec3f& b) { return !(a == b); }

}  // namespace

KRCamera::KRCamera() {
    resetPlacement();
    resetProjection();
}

KRCamera::~KRCamera() = default;

void KRCamera::resetPlacement() {
    m_position = kDefaultPosition;
    m_centralPoint = KRVec3f(0.0f, 0.0f, 0.0f);
    m_viewDirection = m_centralPoint - m_position;
    m_viewDirection.normalize();
    // The direction has to be normalised first for the up vector to have unit length. Here the
    // direction is about (0, -0.196, -0.981), and the cross product gives up as (0, 0.981,
    // -0.196), perpendicular to it.
    m_upVector = KRVec3f(1.0f, 0.0f, 0.0f).cross(m_viewDirection);
    viewingModified();
}

void KRCamera::resetProjection() {
    m_projMode = kPerspective;
    m_projInputType = 0;
    m_fov = defaultFov();
    m_orthoSize = 10.0f;
    m_ratio = 1.0f;
    // Indices 0 to 5 of m_projParams are left, right, bottom, top, near and far. The first four
    // need no reset, because input type 0 derives them from the field of view or the orthographic
    // size.
    m_projParams[4] = 0.005f;
    m_projParams[5] = 5000.0f;
    m_boundsValid = false;
    m_projectionValid = false;
    m_viewingValid = false;
    m_nscValid = false;
}

// ---- Placement ----

void KRCamera::setPosition(const KRVec3f& position) {
    if (differs(position, m_position)) {
        m_position = position;
        viewingModified();
    }
}

void KRCamera::setViewDirection(const KRVec3f& direction) {
    KRVec3f unit = direction;
    unit.normalize();
    // The comparison uses the normalised direction, so a vector that differs only in length
    // normally counts as no change and leaves the matrices valid.
    if (differs(unit, m_viewDirection)) {
        m_viewDirection = unit;
        viewingModified();
    }
}

void KRCamera::setUpVector(const KRVec3f& up) {
    if (differs(up, m_upVector)) {
        m_upVector = up;
        viewingModified();
    }
}

// Changes all three vectors with one invalidation. The direction should already have unit length:
// unlike setViewDirection, this stores it as given, and computeViewingMatrix passes it on as an
// axis.
void KRCamera::setCameraPlacement(const KRVec3f& position, const KRVec3f& direction, const KRVec3f& up) {
    m_position = position;
    m_viewDirection = direction;
    m_upVector = up;
    viewingModified();
}

// ---- Projection ----

void KRCamera::setProjectionMode(_ProjMode mode) {
    if (mode == m_projMode) {
        return;
    }
    m_projMode = mode;
    projectionModified();
    // Runs after the mode is set and the cached projection dropped, so it works with the new mode.
    autoSetNearFarPlanesFromLastSceneInfo();
}

void KRCamera::setProjectionInputLayer(_projInputType type) {
    if (type != m_projInputType) {
        m_projInputType = type;
        projectionModified();
    }
}

void KRCamera::setViewportSize(const KRPixSize& size) {
    if (size != m_viewportSize) {
        m_viewportSize = size;
        projectionModified();
    }
}

void KRCamera::setViewportPos(const KRVec2i& pos) {
    // The position takes no part in the matrices; it shifts the pixel side of pixel2NSC and
    // NSC2pixel.
    if (pos.x != m_viewportPos.x || pos.y != m_viewportPos.y) {
        m_viewportPos = pos;
        projectionModified();
    }
}

void KRCamera::setFov(float fov) {
    if (differs(fov, m_fov)) {
        m_fov = fov;
        projectionModified();
    }
}

void KRCamera::setOrthoViewSize(float size) {
    if (differs(size, m_orthoSize)) {
        m_orthoSize = size;
        projectionModified();
    }
}

void KRCamera::setRealRatio(float ratio) {
    if (differs(ratio, m_ratio)) {
        m_ratio = ratio;
        projectionModified();
    }
}

void KRCamera::setProjParam(float value, int index) {
    // An index outside 0 to 5 is ignored. With input type 0, a value set for index 0 to 3 lasts
    // only until the bounds are next derived.
    if (index < 0 || index > 5 || !differs(value, m_projParams[index])) {
        return;
    }
    m_projParams[index] = value;
    if (index >= 4) {
        nearFarModified();
    } else {
        projectionModified();
    }
}

float KRCamera::getProjParam(int index) const {
    if (index < 0 || index > 5) {
        return 0.0f;
    }
    // The stored bounds may be stale after a change of field of view, size or ratio, so they are
    // derived before being read.
    if (m_projInputType == 0 && !m_boundsValid) {
        computeTopBottomLeftRightFromFovRatio();
    }
    return m_projParams[index];
}

// The field of view spans the width in perspective; the orthographic size
// is half the height.
void KRCamera::computeTopBottomLeftRightFromFovRatio() const {
    // For an 800 by 400 viewport and ratio 1, a is 2. In perspective with near 1 and a field of
    // view of 90 degrees, h is 1, so the bounds are -1 to 1 across and -0.5 to 0.5 upward. In
    // orthographic mode with size 10 they are -20 to 20 and -10 to 10. The viewport height must
    // not be zero, as it is a divisor.
    const float a = static_cast<float>(m_viewportSize.width) / static_cast<float>(m_viewportSize.height) * m_ratio;
    const float n = m_projParams[4];
    if (m_projMode == kPerspective) {
        // A field of view of exactly 0 would give a view of no width and divisions by zero in the
        // projection matrix, so 1 stands in for the tangent.
        const float h = (m_fov == 0.0f ? 1.0f : std::tan(m_fov * 0.5f)) * n;
        m_projParams[0] = -h;
        m_projParams[1] = h;
        m_projParams[2] = -h / a;
        m_projParams[3] = h / a;
    } else {
        const float w = a * m_orthoSize;
        m_projParams[0] = -w;
        m_projParams[1] = w;
        m_projParams[2] = -m_orthoSize;
        m_projParams[3] = m_orthoSize;
    }
    m_boundsValid = true;
}

// ---- Changes and notifications ----

void KRCamera::viewingModified() {
    // The caches are marked stale at once, even inside an edition; only fireEvents waits for its
    // end. A getter called during an edition therefore still returns current matrices. The
    // projection matrix stays valid, since it does not depend on the placement.
    m_placementPending = true;
    m_viewingValid = false;
    m_nscValid = false;
    if (m_editionDepth == 0) {
        fireEvents();
    }
}

void KRCamera::projectionModified() {
    m_projectionPending = true;
    // With another input type the bounds are not derived from the values that changed, so they
    // stay valid here.
    if (m_projInputType == 0) {
        m_boundsValid = false;
    }
    m_projectionValid = false;
    m_nscValid = false;
    if (m_editionDepth == 0) {
        fireEvents();
    }
}

void KRCamera::nearFarModified() {
    m_nearFarPending = true;
    // The perspective bounds are measured on the near plane and scale with its distance, so a new
    // near value makes them stale too.
    m_boundsValid = false;
    m_projectionValid = false;
    m_nscValid = false;
    if (m_editionDepth == 0) {
        fireEvents();
    }
}

void KRCamera::fireEvents() {
    m_placementPending = false;
    m_projectionPending = false;
    m_nearFarPending = false;
}

void KRCamera::endEdition() {
    // Editions nest, and only the outermost end reaches fireEvents. Calls must balance: a depth
    // below zero would keep later changes from reaching it as well.
    --m_editionDepth;
    if (m_editionDepth == 0) {
        fireEvents();
    }
}

// ---- Matrices ----

const KRMatrix4f& KRCamera::getViewingMatrix() const {
    if (!m_viewingValid) {
        computeViewingMatrix();
    }
    return m_viewingMatrix;
}

const KRMatrix4f& KRCamera::getProjectionMatrix() const {
    if (!m_projectionValid) {
        computeProjectionMatrix();
    }
    return m_projectionMatrix;
}

const KRMatrix4f& KRCamera::getMatrix() const {
    // One flag covers both the combined matrix and its inverse, since they are always computed
    // together.
    if (!m_nscValid) {
        computeWorldToNSCMatrixAndInv();
    }
    return m_worldToNSC;
}

const KRMatrix4f& KRCamera::getInverseMatrix() const {
    if (!m_nscValid) {
        computeWorldToNSCMatrixAndInv();
    }
    return m_nscToWorld;
}

void KRCamera::computeViewingMatrix() const {
    // Direction and up must not be parallel, or their cross product gives no side axis. The up
    // vector is passed on without being made perpendicular. The negated direction becomes the z
    // axis, so the camera looks along -z as glFrustum assumes.
    KRVec3f side = m_viewDirection.cross(m_upVector);
    side.normalize();
    m_viewingMatrix.setRotationFromAxisToXYZ(side, m_upVector, -m_viewDirection, m_position);
    m_viewingMatrix.updateMatrixType();
    m_viewingValid = true;
}

// The glOrtho and glFrustum matrices.
void KRCamera::computeProjectionMatrix() const {
    if (!m_boundsValid) {
        computeTopBottomLeftRightFromFovRatio();
    }
    const float l = m_projParams[0];
    const float r = m_projParams[1];
    const float b = m_projParams[2];
    const float t = m_projParams[3];
    const float n = m_projParams[4];
    const float f = m_projParams[5];
    float* m = m_projectionMatrix.m;
    // The two modes fill different entries, so without this clearing a change of mode would leave
    // old values behind. Elements 12 to 14 hold the translation (column order). Left and right,
    // bottom and top, near and far must each differ, as their differences are divisors.
    std::fill(m, m + 16, 0.0f);
    if (m_projMode == kOrthographic) {
        m[0] = 2.0f / (r - l);
        m[5] = 2.0f / (t - b);
        m[10] = -2.0f / (f - n);
        m[12] = -(r + l) / (r - l);
        m[13] = -(t + b) / (t - b);
        m[14] = -(f + n) / (f - n);
        m[15] = 1.0f;
    } else {
        // The -1 in element 11 makes w equal to -z. With near 1 and far 3, elements 10 and 14 are
        // -2 and -3: z = -1 gives (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1, the two ends
        // of the cube.
        m[0] = 2.0f * n / (r - l);
        m[5] = 2.0f * n / (t - b);
        m[8] = (r + l) / (r - l);
        m[9] = (t + b) / (t - b);
        m[10] = -(f + n) / (f - n);
        m[11] = -1.0f;
        m[14] = -2.0f * f * n / (f - n);
    }
    m_projectionMatrix.updateMatrixType();
    m_projectionValid = true;
}

void KRCamera::computeWorldToNSCMatrixAndInv() const {
    const KRMatrix4f& viewing = getViewingMatrix();
    const KRMatrix4f& projection = getProjectionMatrix();
    // The viewing matrix is the right factor, so it applies to a point first.
    KRMatrixCode::multMatrices(m_worldToNSC.m, projection.m, viewing.m);
    m_worldToNSC.updateMatrixType();
    const int type = m_worldToNSC.getMatrixType();
    // The shorter inverse holds only for a rotation with a translation; other types need the
    // general one. The type must be updated before this test, because the entries were written
    // directly.
    if (type == 1 || type == 2) {
        KRMatrixCode::inverseRotateAndTr(m_nscToWorld.m, m_worldToNSC.m);
    } else {
        KRMatrixCode::inverseMatrix(m_nscToWorld.m, m_worldToNSC.m);
    }
    m_nscToWorld.updateMatrixType();
    m_nscValid = true;
}

KRVec3f KRCamera::transformPoint(const KRMatrix4f& m, const KRVec3f& p) {
    KRVec3f out;
    // The stored type chooses the product, so it must match the entries: a direct write to a
    // matrix has to be followed by updateMatrixType. A perspective matrix needs the general
    // product, as an affine one ignores the last row.
    if (m.getMatrixType() > 4) {
        KRMatrixCode::multMatrixVec3f(&out.x, m.m, &p.x);
    } else {
        KRMatrixCode::multAffineMatrixVec3f(&out.x, m.m, &p.x);
    }
    return out;
}

// ---- Conversions and measures ----

KRVec3f KRCamera::world2NSC(const KRVec3f& p) const { return transformPoint(getMatrix(), p); }

KRVec3f KRCamera::NSC2world(const KRVec3f& nsc) const { return transformPoint(getInverseMatrix(), nsc); }

KRVec2f KRCamera::pixel2NSC(const KRVec2i& pixel) const {
    const float w = static_cast<float>(m_viewportSize.width);
    const float h = static_cast<float>(m_viewportSize.height);
    // Pixel y grows downward and NSC y upward, hence the sign. In an 800 by 600 viewport at the
    // origin, pixel (400, 150) gives (0, 0.5).
    return KRVec2f(static_cast<float>(pixel.x - m_viewportPos.x) / w * 2.0f - 1.0f,
                   -(static_cast<float>(pixel.y - m_viewportPos.y) / h * 2.0f - 1.0f));
}

KRVec2i KRCamera::NSC2pixel(const KRVec2f& nsc) const {
    const float w = static_cast<float>(m_viewportSize.width);
    const float h = static_cast<float>(m_viewportSize.height);
    // Reverses pixel2NSC: (0, 0.5) in an 800 by 600 viewport gives (400, 150) again. Truncation
    // happens before the viewport position is added, so a point less than one pixel left of the
    // viewport, such as -0.4, lands on its first column.
    return KRVec2i(truncToInt(static_cast<double>(w * (1.0f + nsc.x)) * 0.5) + m_viewportPos.x,
                   truncToInt(static_cast<double>(h * (1.0f - nsc.y)) * 0.5) + m_viewportPos.y);
}

KRVec3f KRCamera::window2world(const KRVec2i& pixel, float z) const {
    const KRVec2f nsc = pixel2NSC(pixel);
    // The z is a depth in NSC, -1 on the near plane and 1 on the far plane, as world2window
    // returns it.
    return NSC2world(KRVec3f(nsc.x, nsc.y, z));
}

KRVec2i KRCamera::world2window(const KRVec3f& p) const {
    float z = 0.0f;
    return world2window(p, z);
}

KRVec2i KRCamera::world2window(const KRVec3f& p, float& z) const {
    const KRVec3f nsc = world2NSC(p);
    z = nsc.z;
    return NSC2pixel(KRVec2f(nsc.x, nsc.y));
}

KRVec2f KRCamera::world2normalized(const KRVec3f& p) const {
    const KRVec3f nsc = world2NSC(p);
    return KRVec2f(nsc.x, nsc.y);
}

void KRCamera::getLine3D(KRLine& line, const KRVec2f& nsc) const {
    // The line starts on the near plane and points toward the far plane, which works for both
    // projection modes.
    line.m_point = NSC2world(KRVec3f(nsc.x, nsc.y, -1.0f));
    line.m_dir = NSC2world(KRVec3f(nsc.x, nsc.y, 1.0f)) - line.m_point;
    line.m_dir.normalize();
}

void KRCamera::getLine3D(KRLine& line, const KRVec2i& pixel) const { getLine3D(line, pixel2NSC(pixel)); }

float KRCamera::getPixelSqrDist(const KRVec3f& p, const KRVec2i& q) const {
    const KRVec2i a = world2window(p);
    // The subtraction is done in 64 bits because world2window can return values near the int
    // bounds. Both points are whole pixels, so two points within the same pixel are at distance 0.
    const long long dx = static_cast<long long>(a.x) - q.x;
    const long long dy = static_cast<long long>(a.y) - q.y;
    return static_cast<float>(dx * dx + dy * dy);
}

float KRCamera::getPixelDist(const KRVec3f& p, const KRVec2i& q) const { return std::sqrt(getPixelSqrDist(p, q)); }

float KRCamera::getPixelSqrDistFromWorld(const KRVec3f& p, const KRVec3f& q) const {
    return getPixelSqrDist(p, world2window(q));
}

float KRCamera::getPixelDistFromWorld(const KRVec3f& p, const KRVec3f& q) const {
    return std::sqrt(getPixelSqrDistFromWorld(p, q));
}

float KRCamera::getWorldDiagLength(const KRVec3f& p) const {
    // Measures between opposite corners of the view at the depth of p, so in perspective the
    // length grows with that depth.
    const float z = world2NSC(p).z;
    return NSC2world(KRVec3f(1.0f, 1.0f, z)).distance(NSC2world(KRVec3f(-1.0f, -1.0f, z)));
}

float KRCamera::getWorldLengthFromNSCAtPoint(float length, const KRVec3f& p) const {
    return length * getWorldDiagLength(p) / 1.4142135f;
}

float KRCamera::getWorldLengthFromPixelAtPoint(float pixels, const KRVec3f& p) const {
    const float w = static_cast<float>(m_viewportSize.width);
    const float h = static_cast<float>(m_viewportSize.height);
    return getWorldLengthFromNSCAtPoint(pixels * 2.828427f / std::sqrt(w * w + h * h), p);
}

KRVec3f KRCamera::getWorldVecFromPixelAtPoint(const KRVec2i& d, const KRVec3f& p) const {
    const KRVec3f n = world2NSC(p);
    const float w = static_cast<float>(m_viewportSize.width);
    const float h = static_cast<float>(m_viewportSize.height);
    // The depth of p is kept while the pixel step is scaled to NSC: 80 pixels to the right in a
    // viewport 800 wide add 0.2 to x. The y step is subtracted because pixels count downward.
    return NSC2world(KRVec3f(n.x + 2.0f * static_cast<float>(d.x) / w, n.y - 2.0f * static_cast<float>(d.y) / h, n.z)) -
           p;
}

KRVec3f KRCamera::getWorldVecFromNSCAtPoint(const KRVec2f& d, const KRVec3f& p) const {
    const KRVec3f n = world2NSC(p);
    return NSC2world(KRVec3f(n.x + d.x, n.y + d.y, n.z)) - p;
}

KRVec3f KRCamera::getWorldPosFromPixelAtPoint(const KRVec2i& pixel, const KRVec3f& p) const {
    KRLine ray;
    getLine3D(ray, pixel);
    KRVec3f normal = m_viewDirection;
    // normalize returns the former length; for a zero direction the z axis replaces it so that the
    // plane still has a normal.
    if (normal.normalize() == 0.0f) {
        normal = KRVec3f(0.0f, 0.0f, 1.0f);
    }
    KRVec3f hit = p;
    float t = 0.0f;
    // Intersects the pixel's ray with the plane through p that faces the camera, the plane's
    // constant being chosen so that p lies on it.
    KRBasicGeom::interLinePlane(hit, t, ray, KRPlane(normal, -normal.dot(p)));
    return hit;
}

KRVec3f KRCamera::getWorldPosFromNSCAtPoint(const KRVec2f& nsc, const KRVec3f& p) const {
    return NSC2world(KRVec3f(nsc.x, nsc.y, world2NSC(p).z));
}

float KRCamera::depthRatio() const {
    const float n = m_projParams[4];
    const float f = m_projParams[5];
    return (f + n) / (f - n);
}

bool KRCamera::bboxIntersectViewingVolume(const KRBBox3f& box, const KRMatrix4f* m) const {
    KRMatrix4f through = getMatrix();
    if (m != nullptr) {
        // The optional matrix takes the box into world space, so it is applied before the camera.
        // The product goes into a local copy, which keeps the cached matrix intact.
        KRMatrixCode::multMatrices(through.m, getMatrix().m, m->m);
        through.updateMatrixType();
    }
    KRBBox3f projected;
    KRBBoxAlgo::cameraProjBBox(projected, box, through, depthRatio(), false);
    // Compares boxes rather than exact shapes, so true can also come back for a box that just
    // misses the volume.
    return !projected.isEmpty() && projected.intersectBBox(m_volumeNSC);
}

void KRCamera::clipLineInViewingVolume(float& t1, float& t2, const KRLine& line) const {
    const KRVec3f start = world2NSC(line.m_point);
    // A second point on the line gives its direction in NSC. A perspective projection keeps lines
    // straight but not their spacing, so distances found in the cube are not distances in the
    // world.
    KRVec3f along = world2NSC(line.m_point + line.m_dir * 100.0f) - start;
    along.normalize();
    float c = 0.0f;
    float d = 0.0f;
    KRBasicGeom::interLineBoundingBox(c, d, KRLine(start, along), m_volumeNSC);
    // An unbounded entry starts at the line's origin; an unbounded exit, or
    // no crossing at all, spans the whole cube.
    if (c <= -FLT_MAX || c == FLT_MIN) {
        c = 0.0f;
    }
    if (d >= FLT_MAX || (c == 0.0f && d == 0.0f)) {
        c = -2.0f;
        d = 2.0f;
    }
    // Takes each crossing back to world space and measures it along the line, which needs a unit
    // m_dir for the result to be a distance. The order can come out reversed, hence the min and
    // max.
    const float tc = (NSC2world(start + along * c) - line.m_point).dot(line.m_dir);
    const float td = (NSC2world(start + along * d) - line.m_point).dot(line.m_dir);
    t1 = std::min(tc, td);
    t2 = std::max(tc, td);
}

float KRCamera::computeRadius() const {
    KRVec3f direction = m_viewDirection;
    direction.normalize();
    float t = 0.0f;
    // The radius is measured along the view line to the foot of the central point, not straight to
    // that point. In the default placement the point lies on the line and the result is about
    // 50.99. The absolute value covers a point behind the camera.
    KRBasicGeom::distPointLine(m_centralPoint, KRLine(m_position, direction), t);
    return std::fabs(t);
}

KRVec3f KRCamera::castPointOnCentralLine(const KRVec3f& p) const {
    KRVec3f direction = m_viewDirection;
    direction.normalize();
    KRVec3f foot;
    KRBasicGeom::distPointLine(p, KRLine(m_position, direction), foot);
    return foot;
}

KRVec3f KRCamera::getNormalPlane(const KRVec3f& v) {
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    // The vector has 0 on the dominant axis and 1 on the others: (0.2, -3, 1) gives (1, 0, 1). The
    // tests are strict, so a tie for the largest, or a zero vector, falls through to the z case.
    if (ax > ay && ax > az) {
        return KRVec3f(0.0f, 1.0f, 1.0f);
    }
    if (ay > ax && ay > az) {
        return KRVec3f(1.0f, 0.0f, 1.0f);
    }
    return KRVec3f(1.0f, 1.0f, 0.0f);
}

int KRCamera::getNormalPlane() const {
    const float ax = std::fabs(m_viewDirection.x);
    const float ay = std::fabs(m_viewDirection.y);
    const float az = std::fabs(m_viewDirection.z);
    // The result is 3 when x dominates, 2 for y, and 1 for z or a tie; the default view direction
    // gives 1.
    if (ax > ay && ax > az) {
        return 3;
    }
    if (ay > ax && ay > az) {
        return 2;
    }
    return 1;
}

// Of the two axes across the view's dominant one, the component of v with
// the larger magnitude (the later axis on a tie).
KRVec3f KRCamera::getClosestVectorInNormalPlane(const KRVec3f& v) const {
    const int plane = getNormalPlane();
    // Plane 3 leaves the axes y and z, plane 2 x and z, plane 1 x and y. With plane 1 and v = (3,
    // -4, 9), y wins over x and its component -4 is taken; the 9 along the dominant axis is
    // ignored.
    const int first = plane == 3 ? 1 : 0;
    const int second = plane == 1 ? 1 : 2;
    const int axis = std::fabs(v[first]) > std::fabs(v[second]) ? first : second;
    KRVec3f out;
    out[axis] = v[axis];
    return out;
}

KRVec3f KRCamera::closestMainDir(const KRVec3f& v) {
    const float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    for (int k = 0; k < 3; ++k) {
        // An axis must be strictly larger than both others: (0.1, -5, 2) gives -1 on y, while a
        // tie for the largest ends in the default vector below.
        if (a[k] > a[(k + 1) % 3] && a[k] > a[(k + 2) % 3]) {
            KRVec3f out;
            out[k] = v[k] > 0.0f ? 1.0f : -1.0f;
            return out;
        }
    }
    return KRVec3f();
}

// ---- Record ----

bool KRCamera::write(KRBinaryFile& file) const {
    // The order and types are the record and must match read. The viewport, the input type and the
    // four side bounds are not stored.
    bool ok = file.writeVec3f(m_position);
    ok = file.writeVec3f(m_viewDirection) && ok;
    ok = file.writeVec3f(m_centralPoint) && ok;
    ok = file.writeVec3f(m_upVector) && ok;
    ok = file.writeInt(m_projMode) && ok;
    ok = file.writeFloat(m_fov) && ok;
    ok = file.writeFloat(m_orthoSize) && ok;
    ok = file.writeFloat(m_ratio) && ok;
    ok = file.writeFloat(m_projParams[4]) && ok;
    return file.writeFloat(m_projParams[5]) && ok;
}

bool KRCamera::read(const KRBinaryFile& file) {
    int mode = 0;
    // Reading stops at the first failure; fields read before it keep their new values.
    const bool ok = file.readVec3f(m_position) && file.readVec3f(m_viewDirection) && file.readVec3f(m_centralPoint) &&
                    file.readVec3f(m_upVector) && file.readInt(mode) && file.readFloat(m_fov) &&
                    file.readFloat(m_orthoSize) && file.readFloat(m_ratio) && file.readFloat(m_projParams[4]) &&
                    file.readFloat(m_projParams[5]);
    m_projMode = mode == kOrthographic ? kOrthographic : kPerspective;
    // The fields were filled without the setters, so both calls are needed to mark the matrices
    // stale, after a failed read too.
    viewingModified();
    nearFarModified();
    return ok;
}
