/*
 * Checks the camera against values that can be worked out by hand. The fixture sets a viewport, a
 * 90 degree view and near and far distances, then looks at the origin from ten units away, and the
 * tests change placement or projection from there. Placement and projection settings feed the
 * matrices, and the matrices in turn drive projecting, unprojecting, eye rays and the side test.
 * Setters can be grouped between startEdition and endEdition, with changes reported as pending
 * until the group ends.
 */
#include "KRSceneTestEnv.h"
#include "framework3d/scene/KRCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

void expectNear(const KRVec3f& a, const KRVec3f& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The rows of the rotation part and the translation, as a table.
void expectMatrix(const KRMatrix4f& m, const float (&rows)[3][4], float tol) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The matrix is stored column by column, so row r of column c is at 4 * c + r and the
            // translation is in elements 12 to 14.
            EXPECT_NEAR(m.m[4 * c + r], rows[r][c], tol) << "row " << r << " column " << c;
        }
    }
}

// A 200 x 100 viewport at (10, 20), 90 degrees, near 1, far 100.
class KRCameraTest : public KRSceneTestEnv {
protected:
    void SetUp() override {
        KRSceneTestEnv::SetUp();
        camera.setViewportSize(KRPixSize(200, 100));
        camera.setViewportPos(KRVec2i(10, 20));
        camera.setFov(kPi / 2);
        camera.setProjParam(1.0f, 4);
        camera.setProjParam(100.0f, 5);
        lookAt(KRVec3f(0, 0, 10), KRVec3f(0, 0, -1), KRVec3f(0, 1, 0));
    }
    void lookAt(const KRVec3f& position, const KRVec3f& direction, const KRVec3f& up) {
        camera.setCameraPlacement(position, direction, up);
        // The central point is set apart from the placement, ten units ahead for a unit direction.
        // In the default setup that is the origin, and computeRadius measures this distance.
        camera.setCentralPoint(position + direction * 10.0f);
    }
    KRCamera camera;
};

TEST(KRCameraDefaultsTest, NewCameraHasNoViewportYet) {
    KRCamera camera;
    EXPECT_EQ(camera.getPosition(), KRVec3f(0, 10, 50));
    // The default view looks from (0, 10, 50) at the origin: (0, -10, -50) divided by its length
    // 50.99 gives these numbers.
    expectNear(camera.getViewDirection(), KRVec3f(0, -0.19611613f, -0.98058068f), 1e-7f);
    expectNear(camera.getUpVector(), KRVec3f(0, 0.98058068f, -0.19611613f), 1e-7f);
    EXPECT_EQ(camera.getViewportSize(), KRPixSize(0, 0));
    // A 0 x 0 viewport has no width to height ratio, so the bounds and the matrix element that
    // depend on it are NaN until a size is set.
    EXPECT_TRUE(std::isnan(camera.getProjParam(2)));
    EXPECT_TRUE(std::isnan(camera.getMatrix().m[5]));
    EXPECT_FLOAT_EQ(camera.getProjParam(4), 0.005f);
    EXPECT_FLOAT_EQ(camera.getProjParam(5), 5000.0f);
}

TEST_F(KRCameraTest, EqualValuesMarkNothingAndNaNAlwaysDoes) {
    camera.startEdition();
    camera.setPosition(KRVec3f(0, 0, 10));
    camera.setFov(kPi / 2);
    camera.setViewportSize(KRPixSize(200, 100));
    EXPECT_FALSE(camera.hasPendingChanges());
    camera.setFov(NAN);
    EXPECT_TRUE(camera.hasPendingChanges());
    camera.endEdition();
    EXPECT_FALSE(camera.hasPendingChanges());
    camera.startEdition();
    // The stored angle is NaN already, but NaN differs from itself, so the comparison with the old
    // value sees a change again.
    camera.setFov(NAN);
    EXPECT_TRUE(camera.hasPendingChanges());
    camera.endEdition();
}

TEST_F(KRCameraTest, BoundsFollowTheFieldOfViewAndTheViewport) {
    // The angle spans the width: near 1 times tan(45 degrees) gives a half width of 1, and the
    // viewport ratio 2 brings the half height to 0.5.
    EXPECT_FLOAT_EQ(camera.getProjParam(1), 1.0f);
    EXPECT_FLOAT_EQ(camera.getProjParam(3), 0.5f);
    camera.setFov(0.0f);
    // A zero angle would shrink the view to nothing, so the bound stays at 1.
    EXPECT_FLOAT_EQ(camera.getProjParam(1), 1.0f);
    camera.setProjectionInputLayer(1);
    EXPECT_EQ(camera.getFov(), 0.0f);
    camera.setProjectionInputLayer(0);
    camera.setProjectionMode(KRCamera::kOrthographic);
    camera.setOrthoViewSize(4.0f);
    // In orthographic mode the view size is the half height itself, and the ratio 2 makes the half
    // width 8.
    EXPECT_FLOAT_EQ(camera.getProjParam(3), 4.0f);
    EXPECT_FLOAT_EQ(camera.getProjParam(1), 8.0f);
}

TEST_F(KRCameraTest, LookAtFromKnownPositionsGivesTheExpectedMatrices) {
    const float front[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10}};
    expectMatrix(camera.getViewingMatrix(), front, 1e-6f);
    // From +x looking back at the origin: world z becomes minus the camera's x.
    lookAt(KRVec3f(10, 0, 0), KRVec3f(-1, 0, 0), KRVec3f(0, 1, 0));
    const float side[3][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, -10}};
    expectMatrix(camera.getViewingMatrix(), side, 1e-6f);
    // The frustum of a 90 degree view, near 1, far 100, ratio 2.
    const KRMatrix4f& p = camera.getProjectionMatrix();
    // Near over half width is 1 / 1 and near over half height is 1 / 0.5. The depth terms are
    // -(100 + 1) / (100 - 1) and -2 x 100 x 1 / (100 - 1).
    EXPECT_FLOAT_EQ(p.m[0], 1.0f);
    EXPECT_FLOAT_EQ(p.m[5], 2.0f);
    EXPECT_FLOAT_EQ(p.m[10], -101.0f / 99.0f);
    EXPECT_FLOAT_EQ(p.m[11], -1.0f);
    EXPECT_FLOAT_EQ(p.m[14], -200.0f / 99.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    camera.setProjectionMode(KRCamera::kOrthographic);
    const KRMatrix4f& o = camera.getProjectionMatrix();
    // With 0 here and 1 in the last element w stays 1, so there is no perspective division.
    EXPECT_EQ(o.m[11], 0.0f);
    EXPECT_EQ(o.m[15], 1.0f);
}

TEST_F(KRCameraTest, PointsProjectAndUnprojectBack) {
    const KRVec3f points[] = {{0, 0, 0}, {1, 2, -3}, {-4, 1, 5}, {2, -2, -40}, {0.5f, 0.25f, 8}};
    for (const KRVec3f& p : points) {
        const KRVec3f nsc = camera.world2NSC(p);
        // The tolerance grows with the distance from the eye, because depth loses precision far
        // away: about 0.011 at the origin but 0.051 for the point at z = -40.
        expectNear(camera.NSC2world(nsc), p, 1e-3f * (1.0f + p.distance(camera.getPosition())));
        float z = 0.0f;
        const KRVec2i pixel = camera.world2window(p, z);
        EXPECT_FLOAT_EQ(z, nsc.z);
        const KRVec2f normalized = camera.world2normalized(p);
        EXPECT_FLOAT_EQ(normalized.x, nsc.x);
        // Back through the pixel: within a pixel of the point.
        const KRVec3f back = camera.window2world(pixel, z);
        // Losing up to one pixel on both axes gives at most about 1.41 pixels along the diagonal,
        // hence the limit of 1.5.
        EXPECT_LE(camera.getPixelDistFromWorld(back, p), 1.5f);
    }
    // The point the camera looks at lands on the viewport's centre.
    const KRVec2i centre = camera.world2window(KRVec3f(0, 0, 0));
    // Viewport position plus half its size: 10 + 200 / 2 and 20 + 100 / 2.
    EXPECT_EQ(centre.x, 110);
    EXPECT_EQ(centre.y, 70);
    // Pixel rows grow downwards.
    EXPECT_LT(camera.world2window(KRVec3f(0, 1, 0)).y, 70);
}

TEST_F(KRCameraTest, EyeRaysAndClippingFollowTheView) {
    KRLine ray;
    camera.getLine3D(ray, KRVec2i(110, 70));
    expectNear(ray.m_dir, KRVec3f(0, 0, -1), 1e-5f);
    // The ray starts on the near plane, one unit in front of the eye at z = 10, and not at the
    // eye.
    expectNear(ray.m_point, KRVec3f(0, 0, 9), 1e-4f);
    float t1 = 0.0f;
    float t2 = 0.0f;
    // The line starts at the eye with a unit direction, so both parameters are plain distances and
    // must equal near and far.
    camera.clipLineInViewingVolume(t1, t2, KRLine(KRVec3f(0, 0, 10), KRVec3f(0, 0, -1)));
    EXPECT_NEAR(t1, 1.0f, 1e-3f);
    EXPECT_NEAR(t2, 100.0f, 0.1f);
    EXPECT_NEAR(camera.computeRadius(), 10.0f, 1e-5f);
    // The point supplies just the depth, here the plane z = 0; x and y come from the pixel, so its
    // own 3, 3 has no effect.
    const KRVec3f onPlane = camera.getWorldPosFromPixelAtPoint(KRVec2i(110, 70), KRVec3f(3, 3, 0));
    expectNear(onPlane, KRVec3f(0, 0, 0), 1e-4f);
}

TEST_F(KRCameraTest, FrontTestOfTheProjectionSeesWhichSideFacesTheEye) {
    struct Case {
        KRVec3f position;
        KRVec3f direction;
        KRVec3f normal;
        bool front;
    };
    // Each pair holds a normal turned towards the eye and its opposite. The slanted one has a dot
    // product of 0.8 with the direction to the eye, so it counts as front without being aligned.
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, -1}, {0, 0, 1}, true},       {{0, 0, 10}, {0, 0, -1}, {0, 0, -1}, false},
        {{0, 0, -10}, {0, 0, 1}, {0, 0, -1}, true},      {{0, 0, -10}, {0, 0, 1}, {0, 0, 1}, false},
        {{10, 0, 0}, {-1, 0, 0}, {0.8f, 0, 0.6f}, true}, {{10, 0, 0}, {-1, 0, 0}, {-0.8f, 0, -0.6f}, false},
    };
    for (const Case& c : cases) {
        lookAt(c.position, c.direction, KRVec3f(0, 1, 0));
        // A copy is taken because the matrix type is changed on the next line, which must not
        // reach the camera's own matrix.
        KRMatrix4f projection = camera.getMatrix();
        projection.setMatrixType(5);
        EXPECT_EQ(projection.isFront(KRVec3f(0, 0, 0), c.normal), c.front)
            << c.position.x << " " << c.position.z << " n " << c.normal.x << " " << c.normal.z;
        // The camera itself culls nothing.
        EXPECT_FALSE(camera.isFront(KRVec3f(0, 0, 0), c.normal));
    }
}

TEST_F(KRCameraTest, MainDirectionsAndSnapping) {
    // Two equally large components leave no closest axis, and the zero vector reports that.
    // Otherwise the largest component wins and keeps its sign.
    EXPECT_EQ(KRCamera::closestMainDir(KRVec3f(1, 1, 0)), KRVec3f(0, 0, 0));
    EXPECT_EQ(KRCamera::closestMainDir(KRVec3f(-2, 1, 0)), KRVec3f(-1, 0, 0));
    EXPECT_EQ(KRCamera::closestMainDir(KRVec3f(0, 0.5f, -0.7f)), KRVec3f(0, 0, -1));
    // The view already runs along -z, so there is nothing to snap and the result is false.
    EXPECT_FALSE(camera.snapOnMainDir());
    // The dominant axis gets 0 and the two axes that span the plane get 1.
    EXPECT_EQ(KRCamera::getNormalPlane(KRVec3f(3, 1, 1)), KRVec3f(0, 1, 1));
    EXPECT_EQ(camera.getNormalPlane(), 1);
    // The view axis z is dropped although 5 is the largest component; of the remaining 1 and -2
    // the larger one is kept with its length. On a tie, as in the next line, y wins over x.
    EXPECT_EQ(camera.getClosestVectorInNormalPlane(KRVec3f(1, -2, 5)), KRVec3f(0, -2, 0));
    EXPECT_EQ(camera.getClosestVectorInNormalPlane(KRVec3f(2, -2, 5)), KRVec3f(0, -2, 0));

    lookAt(KRVec3f(1, 2, 10), KRVec3f(0.1f, 0.2f, -1), KRVec3f(0, 1, 0.2f));
    camera.lockRotate(true);
    EXPECT_FALSE(camera.snapOnMainDir());
    camera.lockRotate(false);
    ASSERT_TRUE(camera.snapOnMainDir());
    EXPECT_EQ(camera.getViewDirection(), KRVec3f(0, 0, -1));
    EXPECT_EQ(camera.getUpVector(), KRVec3f(0, 1, 0));
}

TEST_F(KRCameraTest, OrbitKeepsTheDistanceToThePivot) {
    const KRVec3f pivot(0, 0, 0);
    // A quarter turn about y carries (0, 0, 10) to (10, 0, 0), and the view direction turns along
    // with it, so the camera still faces the pivot.
    camera.rotateCameraAroundPoint(kPi / 2, KRVec3f(0, 1, 0), pivot);
    expectNear(camera.getPosition(), KRVec3f(10, 0, 0), 1e-4f);
    expectNear(camera.getViewDirection(), KRVec3f(-1, 0, 0), 1e-5f);
    expectNear(camera.getUpVector(), KRVec3f(0, 1, 0), 1e-5f);
    camera.lockRotate(true);
    // The overload taking two angles must respect the lock too and leave the camera where the
    // first orbit put it.
    camera.rotateCameraAroundPoint(0.3f, 0.2f, pivot);
    expectNear(camera.getPosition(), KRVec3f(10, 0, 0), 1e-4f);
}

TEST_F(KRCameraTest, WheelZoomIsClamped) {
    camera.setProjectionMode(KRCamera::kOrthographic);
    camera.setOrthoViewSize(10.0f);
    // c = 12 / 80 = 0.15 is not above the bound: f = 0.15 x 2 x 0.5.
    camera.zoomWheel(12);
    EXPECT_FLOAT_EQ(camera.getOrthoViewSize(), 8.5f);
    camera.setOrthoViewSize(10.0f);
    // 13 / 80 = 0.1625 exceeds the bound and is cut to 0.15, so the size drops to 8.5 just as with
    // 12.
    camera.zoomWheel(13);
    EXPECT_FLOAT_EQ(camera.getOrthoViewSize(), 8.5f);
}

TEST_F(KRCameraTest, FramingAndNearFarFitting) {
    // A flat box keeps the scene box and near/far.
    KRBBox3f flat(KRVec3f(-1, -1, 0), KRVec3f(1, 1, 0));
    camera.viewAll(flat);
    EXPECT_TRUE(camera.getSceneBBoxForAutoNearFar().isEmpty());
    EXPECT_FLOAT_EQ(camera.getProjParam(4), 1.0f);
    EXPECT_FLOAT_EQ(camera.getProjParam(5), 100.0f);
    // Fitting to an empty box changes nothing.
    KRBBox3f empty;
    KRBBox3f none;
    camera.setNearFarPlanesFrom(empty, none, true);
    EXPECT_FLOAT_EQ(camera.getProjParam(5), 100.0f);
    // A deep box is framed and fitted.
    KRBBox3f box(KRVec3f(-1, -1, -1), KRVec3f(1, 1, 1));
    camera.viewAll(box);
    EXPECT_EQ(camera.getCentralPoint(), KRVec3f(0, 0, 0));
    EXPECT_FALSE(camera.getSceneBBoxForAutoNearFar().isEmpty());
    const float distance = camera.getPosition().z;
    // The camera faces the box centre at the origin along -z, so its z is the distance, here 7.05.
    // The planes must then enclose the box, whose faces lie one unit before and behind the centre.
    EXPECT_NEAR(distance, 2 * 2.82f / 0.8f, 1e-4f);
    EXPECT_GT(camera.getProjParam(5), distance + 1.0f);
    EXPECT_LT(camera.getProjParam(4), distance - 1.0f);
    // Framing changes several settings together and has to close its own edition, leaving nothing
    // pending for the caller.
    EXPECT_FALSE(camera.hasPendingChanges());
}

}  // namespace
