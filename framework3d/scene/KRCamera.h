#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRLine.h"
#include "framework/math/KRMatrix4f.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec2i.h"
#include "framework/math/KRVec3f.h"

class KRBinaryFile;

// The viewing and projection model of the 3D layer: where the eye is, where
// it looks, how the view is projected (perspective or orthographic), which
// window area it covers, and the conversions between world space,
// normalised screen coordinates (NSC: the cube -1..1 after projection) and
// window pixels (rows growing downwards). It also carries the navigation of
// an interactive view and the fitting of the near and far distances to the
// scene.
//
// Matrices are computed lazily: each change only marks what it invalidates,
// and every getter rebuilds what is missing, so even const use writes the
// caches. Changes made inside an edition (startEdition/endEdition) are
// fired together when the outermost edition closes; firing only clears the
// pending flags, since nothing listens to a camera here. Nothing is drawn in
// the engine: the OpenGL set-up only makes sure the matrices are current.
//
// A new camera has a 0 x 0 viewport: the ratio width / height is not a
// number until the viewport is set, and so are the perspective bounds and
// every matrix built on them.
class KRCamera {
public:
    enum _ProjMode { kPerspective = 0, kOrthographic = 1 };
    // 0: the frustum bounds follow from the field of view (orthographic
    // size) and the ratio; otherwise they are given.
    typedef int _projInputType;

    static const KRBBox3f m_volumeNSC;

    // At (0, 10, 50) looking at the origin, perspective, near 0.005, far 5000.
    KRCamera();
    KRCamera(const KRCamera& other) = default;
    KRCamera& operator=(const KRCamera& other) = default;
    virtual ~KRCamera();

    void resetPlacement();
    // The projection settings to their defaults; the four validity flags
    // cleared, nothing marked or fired.
    void resetProjection();

    // ---- Placement ----
    const KRVec3f& getPosition() const { return m_position; }
    const KRVec3f& getViewDirection() const { return m_viewDirection; }
    const KRVec3f& getUpVector() const { return m_upVector; }
    const KRVec3f& getCentralPoint() const { return m_centralPoint; }
    // These mark the viewing modified when the value differs (a NaN always
    // differs); the direction is normalised first.
    void setPosition(const KRVec3f& position);
    void setViewDirection(const KRVec3f& direction);
    void setUpVector(const KRVec3f& up);
    // Stored as given, no comparison; viewing modified.
    void setCameraPlacement(const KRVec3f& position, const KRVec3f& direction, const KRVec3f& up);
    // Stored; nothing is marked.
    void setCentralPoint(const KRVec3f& point) { m_centralPoint = point; }

    // ---- Projection ----
    _ProjMode getProjectionMode() const { return m_projMode; }
    // A change refits near and far to the last scene box.
    void setProjectionMode(_ProjMode mode);
    _projInputType getProjectionInputLayer() const { return m_projInputType; }
    void setProjectionInputLayer(_projInputType type);
    const KRPixSize& getViewportSize() const { return m_viewportSize; }
    void setViewportSize(const KRPixSize& size);
    const KRVec2i& getViewportPos() const { return m_viewportPos; }
    void setViewportPos(const KRVec2i& pos);
    // The field of view (radians, horizontal) while the bounds follow from
    // it, else 0.
    float getFov() const { return m_projInputType == 0 ? m_fov : 0.0f; }
    void setFov(float fov);
    float getOrthoViewSize() const { return m_orthoSize; }
    void setOrthoViewSize(float size);
    float getRealRatio() const { return m_ratio; }
    void setRealRatio(float ratio);
    // index 0..5: left, right, bottom, top (at the near plane), near, far.
    void setProjParam(float value, int index);
    float getProjParam(int index) const;
    void computeTopBottomLeftRightFromFovRatio() const;
    void computeFovRatioFromTopBottomLeftRight() {}

    // ---- Changes and notifications ----
    void viewingModified();
    void projectionModified();
    void nearFarModified();
    void fireEvents();
    void startEdition() { ++m_editionDepth; }
    void endEdition();
    void startRendering() { ++m_renderingDepth; }
    void endRendering() { --m_renderingDepth; }
    bool isRendering() const { return m_renderingDepth > 0; }
    bool hasPendingChanges() const { return m_placementPending || m_projectionPending || m_nearFarPending; }
    void lockRotate(bool on) { m_rotationLocked = on; }
    bool getLockRotate() const { return m_rotationLocked; }
    void setSceneBBoxForAutoNearFar(const KRBBox3f& box) { m_sceneBox = box; }
    const KRBBox3f& getSceneBBoxForAutoNearFar() const { return m_sceneBox; }
    const KRVec3f& getSphereUp() const { return m_sphereUp; }
    void setKeepUpOnSphere(bool on) { m_keepUpOnSphere = on; }

    // ---- Matrices (computed when not valid) ----
    const KRMatrix4f& getViewingMatrix() const;
    const KRMatrix4f& getProjectionMatrix() const;
    // World to NSC: projection x viewing.
    const KRMatrix4f& getMatrix() const;
    const KRMatrix4f& getInverseMatrix() const;

    // ---- Conversions and measures ----
    KRVec3f window2world(const KRVec2i& pixel, float z) const;
    KRVec2i world2window(const KRVec3f& p) const;
    KRVec2i world2window(const KRVec3f& p, float& z) const;
    KRVec2f world2normalized(const KRVec3f& p) const;
    KRVec3f world2NSC(const KRVec3f& p) const;
    KRVec3f NSC2world(const KRVec3f& nsc) const;
    KRVec2f pixel2NSC(const KRVec2i& pixel) const;
    KRVec2i NSC2pixel(const KRVec2f& nsc) const;
    void getLine3D(KRLine& line, const KRVec2f& nsc) const;
    void getLine3D(KRLine& line, const KRVec2i& pixel) const;
    float getPixelSqrDist(const KRVec3f& p, const KRVec2i& q) const;
    float getPixelDist(const KRVec3f& p, const KRVec2i& q) const;
    float getPixelSqrDistFromWorld(const KRVec3f& p, const KRVec3f& q) const;
    float getPixelDistFromWorld(const KRVec3f& p, const KRVec3f& q) const;
    float getWorldDiagLength(const KRVec3f& p) const;
    float getWorldLengthFromNSCAtPoint(float length, const KRVec3f& p) const;
    float getWorldLengthFromPixelAtPoint(float pixels, const KRVec3f& p) const;
    KRVec3f getWorldVecFromPixelAtPoint(const KRVec2i& d, const KRVec3f& p) const;
    KRVec3f getWorldVecFromNSCAtPoint(const KRVec2f& d, const KRVec3f& p) const;
    KRVec3f getWorldPosFromPixelAtPoint(const KRVec2i& pixel, const KRVec3f& p) const;
    KRVec3f getWorldPosFromNSCAtPoint(const KRVec2f& nsc, const KRVec3f& p) const;
    bool bboxIntersectViewingVolume(const KRBBox3f& box, const KRMatrix4f* m) const;
    void clipLineInViewingVolume(float& t1, float& t2, const KRLine& line) const;
    // Always false: faces are not culled by the camera.
    bool isFront(const KRVec3f&, const KRVec3f&) const { return false; }
    float computeRadius() const;
    KRVec3f castPointOnCentralLine(const KRVec3f& p) const;
    KRVec3f castPointInViewingVolume(const KRVec3f&) const { return KRVec3f(); }
    static KRVec3f getNormalPlane(const KRVec3f& v);
    int getNormalPlane() const;
    KRVec3f getClosestVectorInNormalPlane(const KRVec3f& v) const;
    // The signed main axis of the strictly largest component; zero when no
    // component is strictly the largest.
    static KRVec3f closestMainDir(const KRVec3f& v);

    // ---- Navigation ----
    void panCamera(const KRVec2i& d);
    void rotateCamera(const KRVec2i&) {}
    void rotateCameraAroundPivot(const KRVec2i&, const KRVec3f&) {}
    void rotateCameraAroundPoint(float angle, const KRVec3f& axis, const KRVec3f& pivot);
    void rotateCameraAroundPoint(float angleUp, float angleSide, const KRVec3f& pivot);
    bool snapOnMainDir();
    bool updateSphereUpFromCurrentUp(const KRVec3f* v);
    bool snapVertically();
    void zoomCamera(float f);
    void zoomCamera(const KRVec2i& d);
    void zoomCamera(float f, const KRVec2i& pixel);
    void zoomCamera(const KRVec2i& d, const KRVec2i& pixel);
    void zoomWheel(int steps);
    void zoomWheel(int steps, const KRVec2i& pixel);
    void initForUVs();
    void viewAll(KRBBox3f& box);
    void autoSetNearFarPlanesFromLastSceneInfo();
    void setNearFarPlanesFrom(KRBBox3f& box1, KRBBox3f& box2, bool useCentralPoint);

    // ---- OpenGL (nothing is drawn in the engine: the matrices are only
    // made current) ----
    void setGLViewingMatrix() const { getViewingMatrix(); }
    void setGLProjectionMatrix() const { getProjectionMatrix(); }
    void computeViewingMatrixGL() const { computeViewingMatrix(); }
    void computeProjectionMatrixGL() const { computeProjectionMatrix(); }

    // What the scene file stores: position, view direction, central point,
    // up vector, projection mode, field of view, orthographic size, ratio,
    // near, far.
    bool write(KRBinaryFile& file) const;
    bool read(const KRBinaryFile& file);

private:
    void computeViewingMatrix() const;
    void computeProjectionMatrix() const;
    void computeWorldToNSCMatrixAndInv() const;
    float depthRatio() const;
    void applyRigid(const KRMatrix4f& r);
    static KRVec3f transformPoint(const KRMatrix4f& m, const KRVec3f& p);
    static KRMatrix4f rotationAbout(const KRVec3f& axis, float angle, const KRVec3f& pivot);
    static float zoomFromWheel(int steps);

    KRVec3f m_upVector;
    KRVec3f m_position;
    KRVec3f m_viewDirection;
    KRVec3f m_centralPoint;
    bool m_rotationLocked = false;
    _ProjMode m_projMode = kPerspective;
    _projInputType m_projInputType = 0;
    float m_fov = 0.0f;
    float m_orthoSize = 0.0f;
    float m_ratio = 0.0f;
    mutable float m_projParams[6] = {};
    KRPixSize m_viewportSize;
    KRVec2i m_viewportPos;
    mutable KRMatrix4f m_viewingMatrix;
    mutable KRMatrix4f m_projectionMatrix;
    mutable KRMatrix4f m_worldToNSC;
    mutable KRMatrix4f m_nscToWorld;
    mutable bool m_boundsValid = false;
    mutable bool m_projectionValid = false;
    mutable bool m_viewingValid = false;
    mutable bool m_nscValid = false;
    bool m_placementPending = false;
    bool m_projectionPending = false;
    bool m_nearFarPending = false;
    int m_editionDepth = 0;
    int m_renderingDepth = 0;
    KRVec3f m_sphereUp{0.0f, 1.0f, 0.0f};
    bool m_keepUpOnSphere = true;
    KRBBox3f m_sceneBox;
};
