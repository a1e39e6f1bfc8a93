/*
 * Moves, turns and zooms the camera, frames a box, and fits the near and far distances to the
 * scene. A turn is built as one rigid matrix about a pivot and applied to position, view direction
 * and up vector together. The zooms and viewAll change the placement or the orthographic size
 * first and then call setNearFarPlanesFrom, which measures the scene box from the new placement.
 * Changes of several steps sit between startEdition and endEdition, which must stay balanced on
 * every return path.
 */
#include "framework3d/scene/KRCamera.h"

#include "framework/math/KRBBoxAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/scene/KRFmk3DParams.h"

#include <cmath>

namespace {

// Removes from v its part along unit, which must have length 1. The result is not normalised: (3,
// 4, 0) against (0, 1, 0) gives (3, 0, 0).
KRVec3f orthogonalTo(const KRVec3f& v, const KRVec3f& unit) { return v - unit * v.dot(unit); }

// The right-hand matrix acts on a point first, so callers pass the later movement as a.
KRMatrix4f product(const KRMatrix4f& a, const KRMatrix4f& b) {
    KRMatrix4f out;
    KRMatrixCode::multMatrices(out.m, a.m, b.m);
    out.updateMatrixType();
    return out;
}

KRVec3f asDirection(const KRMatrix4f& m, const KRVec3f& d) {
    KRVec3f out;
    KRMatrixCode::multAffineMatrixVec3fAsDir(&out.x, m.m, &d.x);
    return out;
}

}  // namespace

// T(pivot) x rotation(axis, angle) x T(-pivot).
KRMatrix4f KRCamera::rotationAbout(const KRVec3f& axis, float angle, const KRVec3f& pivot) {
    float q[4];
    KRMatrixCode::axisToQuaternionU(q, &axis.x, angle);
    KRMatrix4f r;
    KRMatrixCode::quaternionToMatrix(r.m, q);
    const KRVec3f back = -pivot;
    KRMatrixCode::multRightByTranslate(r.m, &back.x);
    KRMatrixCode::multLeftByTranslate(r.m, &pivot.x);
    r.setMatrixType(2);
    return r;
}

void KRCamera::applyRigid(const KRMatrix4f& r) {
    // The old position is copied because the result is written straight into m_position. The
    // central point is not turned with the camera.
    const KRVec3f from = m_position;
    KRMatrixCode::multAffineMatrixVec3f(&m_position.x, r.m, &from.x);
    m_viewDirection = asDirection(r, m_viewDirection);
    m_upVector = asDirection(r, m_upVector);
}

void KRCamera::panCamera(const KRVec2i& d) {
    // The drag is measured at the depth of the central point and subtracted: the camera moves
    // against it, so the scene follows the pointer.
    m_position -= getWorldVecFromPixelAtPoint(d, m_centralPoint);
    viewingModified();
}

void KRCamera::rotateCameraAroundPoint(float angle, const KRVec3f& axis, const KRVec3f& pivot) {
    if (m_rotationLocked || angle == 0.0f) {
        return;
    }
    startEdition();
    KRMatrix4f r = rotationAbout(axis, angle, pivot);
    if (m_keepUpOnSphere) {
        // Keep the side axis horizontal with respect to the sphere up.
        KRVec3f side = m_viewDirection.cross(m_upVector);
        side.normalize();
        KRVec3f turned = asDirection(r, side);
        turned.normalize();
        // Dropping the part of the turned side axis along the sphere up gives the nearest level
        // axis. The correction acts after r and about the same pivot, so the distance to the pivot
        // is kept.
        KRVec3f level = orthogonalTo(turned, m_sphereUp);
        level.normalize();
        KRMatrix4f straighten;
        straighten.setRotationFromTo(turned, level, pivot, pivot);
        r = product(straighten, r);
    }
    applyRigid(r);
    viewingModified();
    endEdition();
}

void KRCamera::rotateCameraAroundPoint(float angleUp, float angleSide, const KRVec3f& pivot) {
    if (m_rotationLocked || (angleUp == 0.0f && angleSide == 0.0f)) {
        return;
    }
    startEdition();
    KRVec3f side = m_viewDirection.cross(m_upVector);
    side.normalize();
    // The turn about the side axis comes first and leaves that axis in place; the turn about the
    // sphere up then keeps its angle to the sphere up. A level camera therefore stays level
    // without a straightening step.
    applyRigid(product(rotationAbout(m_sphereUp, angleUp, pivot), rotationAbout(side, angleSide, pivot)));
    viewingModified();
    endEdition();
}

bool KRCamera::snapOnMainDir() {
    if (m_rotationLocked) {
        return false;
    }
    const KRVec3f d = closestMainDir(m_viewDirection);
    if (d == m_viewDirection) {
        return false;
    }
    // The distance to the central point is taken before anything changes, then restored along the
    // new direction: with distance 50, direction (0, 0, -1) and the centre at the origin, the
    // camera lands at (0, 0, 50).
    const float r = m_position.distance(m_centralPoint);
    startEdition();
    m_viewDirection = d;
    // The part of the up vector along d is removed before snapping, otherwise the up vector could
    // choose the same axis as the view direction.
    m_upVector = orthogonalTo(closestMainDir(orthogonalTo(m_upVector, d)), d);
    m_position = m_centralPoint - d * r;
    viewingModified();
    endEdition();
    return true;
}

bool KRCamera::updateSphereUpFromCurrentUp(const KRVec3f* v) {
    m_sphereUp = closestMainDir(v != nullptr ? *v : m_upVector);
    return true;
}

bool KRCamera::snapVertically() {
    KRVec3f side = m_viewDirection.cross(m_sphereUp);
    // Looking along the sphere up leaves no side axis to build from, so the camera is left
    // unchanged.
    if (side.normalize() < 1e-8f) {
        return false;
    }
    startEdition();
    // This up vector is perpendicular to the view and lies in the plane of the view and the sphere
    // up, which removes the roll without moving the eye or its direction.
    m_upVector = side.cross(m_viewDirection);
    m_upVector.normalize();
    viewingModified();
    endEdition();
    return true;
}

// ---- Zoom ----

void KRCamera::zoomCamera(float f) {
    // Positive f zooms in. Orthographic size 8 with f = 0.25 becomes 6; in perspective a radius of
    // 20 with f = 0.1 moves the eye forward by 2. A radius under 0.001 is replaced by 10, so that
    // the step does not shrink to nothing.
    startEdition();
    if (m_projMode != kPerspective) {
        setOrthoViewSize((1.0f - f) * m_orthoSize);
    } else {
        float r = computeRadius();
        if (r < 0.001f) {
            r = 10.0f;
        }
        m_position += m_viewDirection * (r * f);
        viewingModified();
    }
    KRBBox3f none;
    setNearFarPlanesFrom(m_sceneBox, none, true);
    endEdition();
}

void KRCamera::zoomCamera(float f, const KRVec2i& pixel) {
    startEdition();
    if (m_projMode != kPerspective) {
        const KRVec2f nsc = pixel2NSC(pixel);
        // Both points are converted before the size changes, because the conversion depends on it.
        // Moving by f times the offset while scaling by 1 - f keeps the point under the pixel
        // still: for an offset of 4 and f = 0.25 the eye moves 1 and the pixel is then 3 from the
        // centre, again 4 in total.
        const KRVec3f w0 = NSC2world(KRVec3f(0.0f, 0.0f, 0.0f));
        const KRVec3f w1 = NSC2world(KRVec3f(nsc.x, nsc.y, 0.0f));
        m_position += (w1 - w0) * f;
        m_orthoSize = (1.0f - f) * m_orthoSize;
        viewingModified();
        projectionModified();
    } else {
        const float r = computeRadius();
        if (r > 1e15f) {
            endEdition();
            return;
        }
        KRLine ray;
        getLine3D(ray, pixel);
        m_position += ray.m_dir * (r * f);
        viewingModified();
    }
    KRBBox3f none;
    setNearFarPlanesFrom(m_sceneBox, none, true);
    endEdition();
}

void KRCamera::zoomCamera(const KRVec2i& d) {
    // Only the vertical drag counts. Rows grow downwards, so dragging up zooms in: d.y = -23 at
    // speed 1 gives f = 0.1.
    zoomCamera(-static_cast<float>(d.y) * KRFmk3DParams::getFloat(KRFmk3DParams::s_camZoomSpeedId) / 230.0f);
}

void KRCamera::zoomCamera(const KRVec2i& d, const KRVec2i& pixel) {
    zoomCamera(-static_cast<float>(d.y) * KRFmk3DParams::getFloat(KRFmk3DParams::s_camZoomSpeedId) / 230.0f, pixel);
}

float KRCamera::zoomFromWheel(int steps) {
    // The wheel saturates at 12 steps either way, since 12 / 80 = 0.15. At speed 1, 4 steps give
    // 0.1 and 12 or more give 0.3.
    const float c = static_cast<float>(steps) / 80.0f;
    const float s = 2.0f * KRFmk3DParams::getFloat(KRFmk3DParams::s_camZoomWheelSpeedId);
    if (c < -0.15f) {
        return -0.15f * s;
    }
    if (c > 0.15f) {
        return 0.15f * s;
    }
    return c * s;
}

void KRCamera::zoomWheel(int steps) { zoomCamera(zoomFromWheel(steps)); }

void KRCamera::zoomWheel(int steps, const KRVec2i& pixel) { zoomCamera(zoomFromWheel(steps), pixel); }

// ---- Framing ----

void KRCamera::viewAll(KRBBox3f& box) {
    startEdition();
    const KRVec3f c = (box.m_min + box.m_max) * 0.5f;
    const KRVec3f size = box.m_max - box.m_min;
    const float e = std::max(size.x, std::max(size.y, size.z));
    if (m_projMode != kPerspective) {
        m_orthoSize = static_cast<float>(static_cast<double>(e) * 0.66);
        m_position = KRVec3f(c.x, c.y, 1.0f);
        viewingModified();
        projectionModified();
    } else {
        // The eye backs off 3.525 times the largest side along the current direction, so a side of
        // 2 gives a distance of 7.05.
        m_position = c - m_viewDirection * (e * 2.82f / 0.8f);
        viewingModified();
    }
    // Set before the fit below, which reads the central point. A box flat in z keeps the previous
    // scene box, near and far.
    m_centralPoint = c;
    if (size.z >= 0.0001f) {
        m_sceneBox = box;
        KRBBox3f none;
        setNearFarPlanesFrom(box, none, true);
    }
    endEdition();
}

void KRCamera::initForUVs() {
    startEdition();
    m_upVector = KRVec3f(0.0f, 1.0f, 0.0f);
    m_position = KRVec3f(0.5f, 0.5f, 1.0f);
    m_viewDirection = KRVec3f(0.0f, 0.0f, -1.0f);
    viewingModified();
    if (m_projMode != kOrthographic) {
        m_projMode = kOrthographic;
        projectionModified();
        autoSetNearFarPlanesFromLastSceneInfo();
    }
    setOrthoViewSize(0.66f);
    // These fixed distances must come after the mode change, whose automatic fit would otherwise
    // replace them.
    setProjParam(0.1f, 4);
    setProjParam(500.0f, 5);
    endEdition();
}

// ---- Near and far ----

void KRCamera::autoSetNearFarPlanesFromLastSceneInfo() {
    KRBBox3f box = m_sceneBox;
    KRBBox3f none;
    setNearFarPlanesFrom(box, none, true);
}

void KRCamera::setNearFarPlanesFrom(KRBBox3f& box1, KRBBox3f& box2, bool useCentralPoint) {
    KRBBox3f all = box1;
    if (!box2.isEmpty()) {
        all.add(box2);
    }
    if (all.isEmpty()) {
        return;
    }
    const float oldNear = m_projParams[4];
    const float oldFar = m_projParams[5];
    const float k = depthRatio();
    KRBBox3f eye;
    KRBBoxAlgo::cameraProjBBox(eye, all, getViewingMatrix(), k, m_projMode == kOrthographic);
    // The camera looks along -z: the largest z is the nearest depth.
    float newNear = 0.0f;
    float newFar = 0.0f;
    if (m_projMode == kOrthographic) {
        newFar = 1.1f * eye.m_min.z;
        newNear = 0.9f * eye.m_max.z;
    } else {
        float farDist = -eye.m_min.z;
        // A box reaching behind the eye has no usable nearest depth, so a small fraction of the
        // far distance stands in for it.
        const float nearDist = eye.m_max.z > 0.0f ? 0.0001f * farDist : -eye.m_max.z;
        newNear = 0.9f * nearDist;
        if (useCentralPoint) {
            KRVec3f central;
            KRBasicGeom::cameraProjPoint(central, m_centralPoint, getViewingMatrix(), k);
            const float c95 = static_cast<float>(static_cast<double>(central.z) * 0.95);
            // The central point must not be clipped when it lies in front of the box. With
            // nearDist 10 and the centre at z = -8, d is 7.6 and near becomes 6.84.
            if (c95 > -nearDist) {
                float d = -c95;
                if (d < 1e-8f) {
                    newNear = 9e-9f;
                    d = 1e-8f;
                } else {
                    newNear = 0.9f * d;
                }
                // Far is limited to a million times d before the 1.1 margin, which bounds the
                // depth range when the centre is very close.
                if (d / farDist < 1e-6f) {
                    farDist = d / 1e-6f;
                }
            }
        }
        newFar = 1.1f * farDist;
    }
    if (newFar == oldFar && newNear == oldNear) {
        return;
    }
    const int depth = m_editionDepth;
    // Raising the depth holds back firing until near, far and the bounds agree; fireEvents then
    // runs here only if no outer edition is open.
    ++m_editionDepth;
    newFar = std::fabs(newFar);
    // In perspective a near distance of 0.0001 or less is not stored and the old one stays.
    if (newNear != oldNear && (m_projMode == kOrthographic || newNear > 0.0001f)) {
        m_projParams[4] = newNear;
        nearFarModified();
    }
    if (newFar != oldFar) {
        m_projParams[5] = newFar;
        nearFarModified();
    }
    const float near = m_projParams[4];
    if (oldNear != 0.0f && near != 0.0f && near / oldNear != 1.0f) {
        // The four side bounds are measured at the near plane, so they scale with it to keep the
        // opening angle: near going from 1 to 2 doubles them.
        const float q = near / oldNear;
        for (int i = 0; i < 4; ++i) {
            m_projParams[i] *= q;
        }
        nearFarModified();
    }
    m_editionDepth = depth;
    if (m_editionDepth == 0) {
        fireEvents();
    }
}
