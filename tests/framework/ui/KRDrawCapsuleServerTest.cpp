// The capsule: its outline geometry and cache, the 2D drawing from the skin
// images and polylines, and the OpenGL drawing's pixels (under Xvfb with
// Mesa's software OpenGL; skipped without a display).

#include "KRTestGLContext.h"
#include "KRTestGLFramebuffer.h"
#include "framework/ui/KRCapsuleData.h"
#include "framework/ui/KRDrawCapsuleServer.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRPaintDriver_GL.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KRDrawCapsuleOptions at(int x, int y, int w, int h) {
    KRDrawCapsuleOptions o;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

TEST(KRCapsuleDataTest, TheBandReachesTheBarHeightAndTheTrianglesCoverBandAndBody) {
    KRCapsuleData data;
    data.buildDatas(at(10, 20, 100, 60));
    ASSERT_EQ(data.outline.size(), KRCapsuleData::kOutlinePoints);
    ASSERT_EQ(data.points.size(), KRCapsuleData::kOutlinePoints + 6);
    EXPECT_EQ(data.topTriangles.size(), 3 * 14);
    EXPECT_EQ(data.bottomTriangles.size(), 3 * 14);
    // The side points sit at y + 18, on the edge, inside and outside it.
    EXPECT_FLOAT_EQ(data.outline[8].x, 10);
    EXPECT_FLOAT_EQ(data.outline[8].y, 38);
    EXPECT_FLOAT_EQ(data.outline[17].x, 109);
    EXPECT_FLOAT_EQ(data.outline[17].y, 38);
    EXPECT_FLOAT_EQ(data.innerOutline[8].x, 11);
    EXPECT_FLOAT_EQ(data.outerOutline[17].x, 110);
    // The band's lowest points are those at y + 18; the body reaches the
    // bottom edge (y + h - 1).
    float bandBottom = 0, bodyBottom = 0;
    for (int i : data.topTriangles) {
        bandBottom = std::max(bandBottom, data.points[i].y);
    }
    for (int i : data.bottomTriangles) {
        bodyBottom = std::max(bodyBottom, data.points[i].y);
    }
    EXPECT_FLOAT_EQ(bandBottom, 38);
    EXPECT_FLOAT_EQ(bodyBottom, 79);
    // The top arc's apex is at the top edge, radius 5 from the corner.
    EXPECT_NEAR(data.outline[3].y, 20, 1e-4);
    EXPECT_NEAR(data.outerOutline[3].y, 19, 1e-4);
    EXPECT_NEAR(data.outline[0].x, 109, 1e-4);
}

// Logs what the 2D drawing of the capsule asks of its driver.
class KRCapsuleLoggingDriver : public KRPaintDriver {
public:
    using KRPaintDriver::drawImage;
    using KRPaintDriver::drawTileImage;
    using KRPaintDriver::setColor;
    void drawImage(const KRImagePaintCache&, const KRVec2i& pos) override {
        log.push_back("image:" + std::to_string(pos.x) + "," + std::to_string(pos.y));
    }
    void drawTileImage(const KRImagePaintCache&, const KRVec2i& pos, const KRPixSize& size) override {
        log.push_back("tile:" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(size.width) +
                      "x" + std::to_string(size.height));
    }
    void setColor(const KRColor3ub& c) override {
        KRPaintDriver::setColor(c);
        log.push_back("color:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    }
    void drawPolyline(const KRArray<KRVec2i>& points) override { polylines.push_back(points); }

    std::vector<std::string> log;
    std::vector<KRArray<KRVec2i>> polylines;
};

// The drawn outline: the truncated points, closed by the first one again as
// the OpenGL loops are (the right edge beside the title bar, from the last
// point back to the first, is part of the outline).
void expectTruncated(const KRArray<KRVec2i>& pixels, const KRArray<KRVec2f>& points) {
    ASSERT_EQ(pixels.size(), points.size() + 1);
    for (long long i = 0; i < points.size(); ++i) {
        EXPECT_EQ(pixels[i].x, static_cast<int>(points[i].x)) << i;
        EXPECT_EQ(pixels[i].y, static_cast<int>(points[i].y)) << i;
    }
    EXPECT_EQ(pixels[points.size()].x, pixels[0].x);
    EXPECT_EQ(pixels[points.size()].y, pixels[0].y);
}

class KRDrawCapsuleServerTest : public ::testing::Test {
protected:
    // The default background colour, without a style manager.
    void SetUp() override {
        m_style = KRGUIStyleMgr::s_mgr;
        KRGUIStyleMgr::s_mgr = nullptr;
    }
    void TearDown() override { KRGUIStyleMgr::s_mgr = m_style; }

private:
    KRGUIStyleMgr* m_style = nullptr;
};

TEST_F(KRDrawCapsuleServerTest, TheGeometryIsRebuiltOnAMoveOrResizeOnly) {
    KRCapsuleLoggingDriver driver;
    KRDrawCapsuleCache cache;
    KRDrawCapsuleOptions options = at(4, 6, 60, 40);
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    ASSERT_NE(cache.data, nullptr);
    KRCapsuleData* data = cache.data;
    const KRVec2f first = data->outline[0];

    options.radius = 9;
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    EXPECT_EQ(cache.data, data);
    EXPECT_FLOAT_EQ(data->outline[0].x, first.x) << "another radius alone keeps the geometry";

    options.x += 1;
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    EXPECT_EQ(data->options.radius, 9);
    EXPECT_FLOAT_EQ(data->points[KRCapsuleData::kOutlinePoints + 1].x, 5 + 9) << "moved: rebuilt";
}

TEST_F(KRDrawCapsuleServerTest, TheTwoDDrawingUsesTheBarImagesAndOpaqueComposedOutlines) {
    KRCapsuleLoggingDriver driver;
    KRDrawCapsuleCache cache;
    KRDrawCapsuleOptions options = at(4, 6, 60, 40);
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    // No style manager: no images; the outlines over the default background
    // (36, 36, 36): white at alpha 64 and black at alpha 192.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"color:90,90,90", "color:8,8,8"}));
    ASSERT_EQ(driver.polylines.size(), 2u);
    expectTruncated(driver.polylines[0], cache.data->outline);
    expectTruncated(driver.polylines[1], cache.data->outerOutline);

    options.width = 80;
    options.drawHighlight = false;
    driver.polylines.clear();
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    ASSERT_EQ(driver.polylines.size(), 1u);
    expectTruncated(driver.polylines[0], cache.data->outerOutline);
    EXPECT_EQ(driver.polylines[0][17].x, 4 + 80);

    KRGUIStyleMgr style;
    KRGUIStyleMgr::s_mgr = &style;
    driver.log.clear();
    options.drawShadow = false;
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"image:4,6", "tile:8,6,72x18", "image:80,6"}));

    // Painting a component that lies at (100, 50) in its window: the
    // capsule at that window point is at the component's corner.
    KRPixRect rect;
    rect.set(KRVec2i(100, 50), KRPixSize(200, 200));
    driver.setRectRelativeToDC(rect);
    driver.log.clear();
    driver.polylines.clear();
    options = at(100, 50, 60, 40);
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    EXPECT_EQ(driver.log,
              (std::vector<std::string>{"image:0,0", "tile:4,0,52x18", "image:56,0", "color:90,90,90", "color:8,8,8"}));
    ASSERT_EQ(driver.polylines.size(), 2u);
    EXPECT_EQ(driver.polylines[0][0].x, static_cast<int>(cache.data->outline[0].x) - 100);
    EXPECT_EQ(driver.polylines[0][0].y, static_cast<int>(cache.data->outline[0].y) - 50);
}

// Through an OpenGL driver the capsule flips its points against the window
// height its creator set: a driver whose 2D set-up was never entered (as
// with the Qt-over-OpenGL driver, whose own 2D mode records no view height)
// still draws in place.
TEST_F(KRDrawCapsuleServerTest, TheOpenGLDrawingFillsBandAndBodyInsideItsOutlines) {
    KR_REQUIRE_GL_CONTEXT(gl);
    constexpr int kWidth = 32, kHeight = 24;
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    const KRColor4ub back(0, 0, 0, 255), red(255, 0, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255),
        green(0, 255, 0, 255);
    fb.clear(back);
    KRPixRect whole;
    whole.set(KRVec2i(0, 0), KRPixSize(kWidth, kHeight));
    KRPaintDriver_GL projection;
    projection.setRectRelativeToDC(whole);
    projection.enter2DMode();
    glDisable(GL_BLEND);

    KRPaintDriver_3D driver;
    driver.setWindowHeight(kHeight);
    KRDrawCapsuleOptions options = at(4, 3, 24, 18);
    options.radius = 3;
    options.barHeight = 6;
    options.topColor = red;
    options.bottomColor = blue;
    options.highlightColor = white;
    options.shadowColor = green;
    KRDrawCapsuleCache cache;
    KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    projection.leave2DMode();
    fb.readBack();

    auto same = [](const KRColor4ub& a, const KRColor4ub& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    EXPECT_TRUE(same(fb.pixel(15, 5), red)) << "band";
    EXPECT_TRUE(same(fb.pixel(15, 15), blue)) << "body";
    // The light outline runs along the edge, the dark one just outside it.
    EXPECT_TRUE(same(fb.pixel(15, 3), white)) << "top edge";
    EXPECT_TRUE(same(fb.pixel(4, 12), white)) << "left edge";
    EXPECT_TRUE(same(fb.pixel(27, 12), white)) << "right edge";
    EXPECT_TRUE(same(fb.pixel(15, 20), white)) << "bottom edge";
    EXPECT_TRUE(same(fb.pixel(15, 2), green)) << "above the top edge";
    EXPECT_TRUE(same(fb.pixel(3, 12), green)) << "left of the left edge";
    EXPECT_TRUE(same(fb.pixel(15, 21), green)) << "below the bottom edge";
    EXPECT_TRUE(same(fb.pixel(15, 0), back));
    EXPECT_TRUE(same(fb.pixel(1, 12), back));
    EXPECT_TRUE(same(fb.pixel(4, 3), back)) << "the corner is rounded";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
