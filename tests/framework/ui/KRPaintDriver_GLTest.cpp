// The OpenGL paint driver under Xvfb with Mesa's software OpenGL (skipped
// without a display): 2D mode, lines, rectangles and images of every packing
// at exact pixels, the same as textured quads and as pixel transfers, right
// side up; sub-images; the packings OpenGL has no format for.

#include "KRTestGLContext.h"
#include "KRTestGLFramebuffer.h"
#include "KRUITestEnv.h"
#include "framework/app/KRImage.h"
#include "framework/ui/KRGLImageFormat.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRPaintDriver_GL.h"
#include "framework/ui/KRUIPrefs.h"
#include "framework/ui/KRWindow3D.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Width and height differ, so swapped axes show up as wrong pixels. The framebuffer, the window
// and the expected pixels all use these two values and have to agree.
constexpr int kWidth = 24;
constexpr int kHeight = 20;
const KRColor4ub kBack(0, 0, 0, 255);

bool same(const KRColor4ub& a, const KRColor4ub& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::string describe(const KRColor4ub& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// The pixels expected: the background everywhere but where set.
class ExpectedPixels {
public:
    ExpectedPixels() : m_pixels(kWidth * kHeight, kBack) {}
    // There is no range check: x has to stay below 24 and y below 20. For example, set(24, 0)
    // would write index 24, which is pixel (0, 1).
    void set(int x, int y, const KRColor4ub& c) { m_pixels[y * kWidth + x] = c; }
    void fill(int x, int y, int w, int h, const KRColor4ub& c) {
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) {
                set(i, j, c);
            }
        }
    }
    const KRColor4ub& at(int x, int y) const { return m_pixels[y * kWidth + x]; }

private:
    std::vector<KRColor4ub> m_pixels;
};

// Every pixel as expected; the first few that differ are named.
::testing::AssertionResult pixelsAre(KRTestGLFramebuffer& fb, const ExpectedPixels& expected) {
    // The pixels compared below come from this read back, so drawing done after it would not be
    // seen.
    fb.readBack();
    std::string wrong;
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The counter is raised only for a pixel that differs, because && stops before it
            // otherwise. The text stops after eight pixels, while the count goes on to the full
            // number.
            if (!same(fb.pixel(x, y), expected.at(x, y)) && count++ < 8) {
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " + describe(fb.pixel(x, y)) +
                         " not " + describe(expected.at(x, y)) + ";";
            }
        }
    }
    if (count == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << count << " pixels differ:" << wrong;
}

// A 3 x 2 image, each pixel its own colour, first row on top.
const KRColor4ub kImage[2][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
    {{255, 255, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}},
};
// The same image in grey.
const unsigned char kGrey[2][3] = {{30, 60, 90}, {120, 150, 180}};

// Grey has one value per pixel, which is expected back as three equal channels with full alpha.
// The other packings differ in byte order or in having alpha, but show the same colours.
KRColor4ub imagePixel(_KRImagePacking packing, int x, int y) {
    if (packing == KRImagePacking_Grey) {
        return KRColor4ub(kGrey[y][x], kGrey[y][x], kGrey[y][x], 255);
    }
    return kImage[y][x];
}

// Writes the rows one after the other without padding, top row first. In a packing of three bytes
// a row is 9 bytes long, not a multiple of four, so a transfer that assumes OpenGL's default row
// alignment of 4 would read the second row from the wrong place.
void makeImage(KRImage& img, _KRImagePacking packing) {
    img.init(KRPixSize(3, 2), packing);
    unsigned char* p = img.getPixels();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const KRColor4ub& c = kImage[y][x];
            switch (packing) {
                case KRImagePacking_RGBA:
                    *p++ = c.r;
                    *p++ = c.g;
                    *p++ = c.b;
                    *p++ = c.a;
                    break;
                case KRImagePacking_RGB:
                    *p++ = c.r;
                    *p++ = c.g;
                    *p++ = c.b;
                    break;
                case KRImagePacking_BGRA:
                    *p++ = c.b;
                    *p++ = c.g;
                    *p++ = c.r;
                    *p++ = c.a;
                    break;
                case KRImagePacking_BGR:
                    *p++ = c.b;
                    *p++ = c.g;
                    *p++ = c.r;
                    break;
                // Any packing not named above gets one byte per pixel. A packing with larger
                // pixels needs its own case, or the image would be filled only in part.
                default:
                    *p++ = kGrey[y][x];
                    break;
            }
        }
    }
}

// A driver on a 3D window of the framebuffer's size, in either image mode.
class KRPaintDriver_GLTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        m_window = new KRWindow3D();
        m_window->setSize(KRPixSize(kWidth, kHeight));
        m_window->onGLContextCreated();
    }
    void TearDown() override {
        // Gives up the fixture's reference to the window while the base fixture's environment is
        // still up.
        m_window = nullptr;
        KRUITest::TearDown();
    }

    static KRPixRect whole() {
        KRPixRect r;
        r.set(KRVec2i(0, 0), KRPixSize(kWidth, kHeight));
        return r;
    }
    // The driver's rectangle is the whole window, so component and window coordinates are the same
    // until a test sets another rectangle. The window has to be set for the driver to have a
    // render context id; without one it reports -1.
    void setUpDriver(KRPaintDriver_GL& driver, bool drawPixels) {
        driver.setWindow3D(m_window.get());
        driver.setWindowHeight(kHeight);
        driver.setRectRelativeToDC(whole());
        driver.setBlitWithDrawPixels(drawPixels);
    }
    // The cache's texture and pixel buffer, made by the draws.
    void releaseGLObjects(KRImagePaintCache& cache) const {
        // The objects are looked up by the window's render context id. Call this while the test's
        // context and the cache both still exist, as the tests do at the end of each pass.
        cache.releaseTextureId(m_window->getRenderContextId());
        cache.releasePBOId(m_window->getRenderContextId());
    }

    KRCountedPtr<KRWindow3D> m_window;
};

TEST_F(KRPaintDriver_GLTest, ClassRecordsAndCopies) {
    KRPaintDriver_3D view;
    EXPECT_TRUE(view.isGLDriver());
    EXPECT_STREQ(view.getClassType()->getName(), "KRPaintDriver_3D");
    view.setWindow3D(m_window.get());
    view.setWindowHeight(kHeight);
    view.setColor(KRColor4ub(1, 2, 3, 4));
    const std::unique_ptr<KRTyped> viewCopy(view.copyClone());
    // copyClone hands back the general base type, so the cast shows whether the copy really has
    // the derived class. The unique_ptr owns the copy.
    const auto* copied = dynamic_cast<const KRPaintDriver_3D*>(viewCopy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getWindow3D(), m_window.get());
    EXPECT_EQ(copied->getWindowHeight(), kHeight);
    EXPECT_EQ(copied->getRenderContextId(), m_window->getRenderContextId());
    // The alpha of 4 set above is not carried over; the window, its height and the context id are.
    EXPECT_EQ(copied->getColor().a, 255) << "otherwise a new driver";

    KRPaintDriver_GL gl;
    EXPECT_STREQ(gl.getClassType()->getName(), "KRPaintDriver_GL");
    EXPECT_FALSE(gl.blitsWithDrawPixels()) << "textured quads without UI switches";
    EXPECT_FALSE(gl.isIn2DMode());
    gl.setBlitWithDrawPixels(true);
    const std::unique_ptr<KRTyped> glCopy(gl.copyClone());
    const auto* copiedGL = dynamic_cast<const KRPaintDriver_GL*>(glCopy.get());
    ASSERT_NE(copiedGL, nullptr);
    EXPECT_TRUE(copiedGL->blitsWithDrawPixels());
    EXPECT_TRUE(copiedGL->isGLDriver());
    EXPECT_EQ(copiedGL->getRenderContextId(), -1) << "no view";
}

// The values are passed to setBlitWithDrawPixels: false draws images as textured quads, true by
// pixel transfer. Both have to give the same pixels.
const bool kModes[] = {false, true};
const char* modeName(bool drawPixels) { return drawPixels ? "pixel transfer" : "textured quad"; }

TEST_F(KRPaintDriver_GLTest, LinesAndRectanglesCoverExactlyTheirPixels) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    fb.clear(kBack);
    KRPaintDriver_GL driver;
    setUpDriver(driver, false);
    const KRColor4ub red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    driver.setColor(red);
    // Covers columns 2 to 6 and rows 3 to 6: position plus size is the first pixel outside.
    driver.fillRectangle(KRVec2i(2, 3), KRPixSize(5, 4));
    driver.setColor(green);
    driver.drawRectangle(KRVec2i(10, 2), KRPixSize(6, 5));
    // Outlines too thin to have an inside cover all their pixels.
    driver.drawRectangle(KRVec2i(18, 2), KRPixSize(1, 1));
    // Two columns wide, both are edges, so the outline covers all 2 x 3 pixels and is expected as
    // a filled block.
    driver.drawRectangle(KRVec2i(20, 2), KRPixSize(2, 3));
    driver.drawRectangle(KRVec2i(2, 9), KRPixSize(4, 1));
    driver.setColor(blue);
    // Both end points are drawn, so x from 1 to 9 makes nine pixels.
    driver.drawLine(KRVec2i(1, 15), KRVec2i(9, 15));
    // Drawn from the higher y to the lower, and still with both ends: rows 10 to 17, eight pixels.
    driver.drawLine(KRVec2i(20, 17), KRVec2i(20, 10));
    // A component away from the window's origin draws at its place.
    KRPixRect component;
    component.set(KRVec2i(17, 12), KRPixSize(5, 5));
    driver.setRectRelativeToDC(component);
    driver.setColor(red);
    // The component's origin is added: (17,12) + (1,2) = (18,14), the place expected below.
    driver.fillRectangle(KRVec2i(1, 2), KRPixSize(2, 1));
    // Puts back the OpenGL state and matrices that 2D mode replaced before the pixels are read.
    // Later draws with the same driver can follow, as the slanted line below does.
    driver.leave2DMode();

    ExpectedPixels expected;
    expected.fill(2, 3, 5, 4, red);
    // The 6 x 5 outline at (10,2) as four strips: the bottom row is 2 + 5 - 1 = 6 and the right
    // column 10 + 6 - 1 = 15. The strips overlap at the corners, which does no harm as they share
    // one colour.
    expected.fill(10, 2, 6, 1, green);
    expected.fill(10, 6, 6, 1, green);
    expected.fill(10, 2, 1, 5, green);
    expected.fill(15, 2, 1, 5, green);
    expected.set(18, 2, green);
    expected.fill(20, 2, 2, 3, green);
    expected.fill(2, 9, 4, 1, green);
    expected.fill(1, 15, 9, 1, blue);
    expected.fill(20, 10, 1, 8, blue);
    expected.fill(18, 14, 2, 1, red);
    EXPECT_TRUE(pixelsAre(fb, expected));

    // A slanted line: every pixel of the diagonal between its ends, whose
    // end pixels are the rasteriser's choice.
    fb.clear(kBack);
    driver.setRectRelativeToDC(whole());
    driver.setColor(blue);
    driver.drawLine(KRVec2i(3, 3), KRVec2i(10, 10));
    driver.leave2DMode();
    ExpectedPixels diagonal;
    // Columns 4 to 9 lie strictly between the ends and must be blue.
    for (int i = 4; i < 10; ++i) {
        diagonal.set(i, i, blue);
    }
    // The end pixels are copied from the result into the expectation, so they match whatever they
    // are. This needs a read back of its own before the one in pixelsAre.
    fb.readBack();
    for (int end : {3, 10}) {
        diagonal.set(end, end, fb.pixel(end, end));
    }
    EXPECT_TRUE(pixelsAre(fb, diagonal));
}

TEST_F(KRPaintDriver_GLTest, ImagesOfEveryPackingAreDrawnRightSideUpInBothModes) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    const _KRImagePacking packings[] = {KRImagePacking_RGBA, KRImagePacking_RGB, KRImagePacking_BGRA,
                                        KRImagePacking_BGR, KRImagePacking_Grey};
    for (bool drawPixels : kModes) {
        for (bool cached : {false, true}) {
            for (_KRImagePacking packing : packings) {
                SCOPED_TRACE(std::string(modeName(drawPixels)) + (cached ? " cached" : "") + " packing " +
                             std::to_string(packing));
                // Clearing for each combination keeps an image left by the previous pass from
                // making this one succeed.
                fb.clear(kBack);
                KRImage img;
                makeImage(img, packing);
                KRImagePaintCache cache;
                // The cache refers to the local image without owning it. The image is declared
                // first and so outlives the cache.
                cache.setImagePtr(&img, false);
                KRPaintDriver_GL driver;
                setUpDriver(driver, drawPixels);
                if (cached) {
                    driver.drawImage(cache, KRVec2i(4, 5));
                } else {
                    driver.drawImage(img, KRVec2i(4, 5));
                }
                driver.leave2DMode();
                ExpectedPixels expected;
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < 3; ++x) {
                        // The image's first row is expected at y = 5 and the second at y = 6. The
                        // two rows have different colours, so an image drawn upside down fails.
                        expected.set(4 + x, 5 + y, imagePixel(packing, x, y));
                    }
                }
                EXPECT_TRUE(pixelsAre(fb, expected));
                // The cache is a local of this pass, so its OpenGL objects are released here,
                // after the pixels were checked and before it goes out of scope.
                releaseGLObjects(cache);
            }
        }
    }
}

TEST_F(KRPaintDriver_GLTest, TiledAndSubImagesFillTheRequestedSize) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    // A 4 x 4 image: its middle 2 x 2 block in one colour, a ring of others.
    const KRColor4ub middle(40, 200, 90, 255), ring(250, 10, 10, 255);
    KRImage img;
    img.init(KRPixSize(4, 4), KRImagePacking_RGBA);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The middle is where both x and y are 1 or 2; the other twelve pixels form the ring.
            const KRColor4ub& c = (x == 1 || x == 2) && (y == 1 || y == 2) ? middle : ring;
            // Four bytes per pixel in rows of four: pixel (2,1) starts at byte (1 * 4 + 2) * 4 =
            // 24.
            unsigned char* p = img.getPixels() + (y * 4 + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    // One colour throughout, so the expected block does not depend on how the 2 x 2 pixels are
    // spread over 5 x 7, which is no whole multiple of them.
    KRImage plain;
    plain.init(KRPixSize(2, 2), KRImagePacking_RGB);
    for (int i = 0; i < 4; ++i) {
        plain.getPixels()[3 * i] = middle.r;
        plain.getPixels()[3 * i + 1] = middle.g;
        plain.getPixels()[3 * i + 2] = middle.b;
    }
    KRPixRect src;
    // Exactly the middle block. A ring colour in the result would mean that pixels outside the
    // source rectangle were sampled.
    src.set(KRVec2i(1, 1), KRPixSize(2, 2));
    for (bool drawPixels : kModes) {
        for (bool cached : {false, true}) {
            SCOPED_TRACE(std::string(modeName(drawPixels)) + (cached ? " cached" : ""));
            fb.clear(kBack);
            KRImagePaintCache cache;
            cache.setImagePtr(&img, false);
            KRImagePaintCache plainCache;
            plainCache.setImagePtr(&plain, false);
            KRPaintDriver_GL driver;
            setUpDriver(driver, drawPixels);
            if (cached) {
                // The 2 x 2 source has to fill 6 x 4, three times its width and twice its height,
                // and must end exactly there.
                driver.drawTileSubImage(cache, src, KRVec2i(2, 3), KRPixSize(6, 4));
                driver.drawTileImage(plainCache, KRVec2i(12, 2), KRPixSize(5, 7));
            } else {
                driver.drawTileSubImage(img, src, KRVec2i(2, 3), KRPixSize(6, 4));
                driver.drawTileImage(plain, KRVec2i(12, 2), KRPixSize(5, 7));
            }
            driver.leave2DMode();
            ExpectedPixels expected;
            expected.fill(2, 3, 6, 4, middle);
            expected.fill(12, 2, 5, 7, middle);
            EXPECT_TRUE(pixelsAre(fb, expected));
            releaseGLObjects(cache);
            releaseGLObjects(plainCache);
        }
    }
}

// A 1- or 2-byte image sent as 3-byte pixels would be read far past its end
// (the sanitizer build sees it); such packings are not drawn at all, and a
// source rectangle reaching out of the image is not transferred.
TEST_F(KRPaintDriver_GLTest, PackingsWithoutAnOpenGLFormatAreRefused) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    for (_KRImagePacking packing : {KRImagePacking_Raw1Byte, KRImagePacking_Raw2Bytes, KRImagePacking_Raw4Bytes}) {
        KRImage img;
        img.init(KRPixSize(5, 4), packing);
        // The format check alone has to refuse the packing; the draws below then show that the
        // driver leaves the framebuffer untouched too.
        EXPECT_FALSE(KRGLImageFormat::isDrawable(img)) << packing;
        for (bool drawPixels : kModes) {
            SCOPED_TRACE(std::string(modeName(drawPixels)) + " packing " + std::to_string(packing));
            fb.clear(kBack);
            KRImagePaintCache cache;
            cache.setImagePtr(&img, false);
            KRPaintDriver_GL driver;
            // Both image modes and both sources, the image itself and the cache, are tried, each
            // at its own place, so a draw that slips through would change the background
            // somewhere.
            setUpDriver(driver, drawPixels);
            driver.drawImage(img, KRVec2i(1, 1));
            driver.drawTileImage(img, KRVec2i(8, 1), KRPixSize(10, 8));
            driver.drawImage(cache, KRVec2i(1, 10));
            driver.drawTileImage(cache, KRVec2i(8, 10), KRPixSize(10, 8));
            driver.leave2DMode();
            EXPECT_TRUE(pixelsAre(fb, ExpectedPixels()));
            releaseGLObjects(cache);
        }
    }

    KRImage img;
    makeImage(img, KRImagePacking_RGB);
    KRPixRect outside;
    // Starts at column 1 and is 3 wide, so it ends at column 4 of an image that has only 3: one
    // column lies outside.
    outside.set(KRVec2i(1, 0), KRPixSize(3, 2));
    fb.clear(kBack);
    KRPaintDriver_GL driver;
    // The case applies to pixel transfers, so that mode is switched on.
    setUpDriver(driver, true);
    driver.drawTileSubImage(img, outside, KRVec2i(1, 1), KRPixSize(3, 2));
    driver.leave2DMode();
    EXPECT_TRUE(pixelsAre(fb, ExpectedPixels()));
}

TEST_F(KRPaintDriver_GLTest, TwoDModeIsStackedOnceAndUndoneOnce) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    auto depths = [] {
        GLint attrib = 0, projection = 0, modelView = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attrib);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelView);
        return std::vector<GLint>{attrib, projection, modelView};
    };
    // The depths are compared with those at the start and not with fixed numbers, since OpenGL's
    // matrix stacks begin at a depth of 1 and its attribute stack at 0.
    const std::vector<GLint> before = depths();
    KRPaintDriver_GL driver;
    setUpDriver(driver, false);
    driver.leave2DMode();
    EXPECT_EQ(depths(), before) << "leaving without entering pops nothing";
    // Entering a second time must not push again, or the single pop on leaving would leave the
    // stacks one level too deep.
    driver.enter2DMode();
    driver.enter2DMode();
    EXPECT_TRUE(driver.isIn2DMode());
    EXPECT_EQ(depths(), (std::vector<GLint>{before[0] + 1, before[1] + 1, before[2] + 1}));
    EXPECT_EQ(driver.getViewHeight2D(), kHeight);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    driver.leave2DMode();
    // The second leave has nothing to undo; popping again would take away a level that belongs to
    // the caller.
    driver.leave2DMode();
    EXPECT_FALSE(driver.isIn2DMode());
    EXPECT_EQ(depths(), before);
    // Depends on the depth test having been on before 2D mode was entered; this test does not
    // switch it on itself.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // A stack pushed too far or popped when empty would have left an error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KRPaintDriver_GLTest, EraseClearsTheWholeDrawableAndTextIsNeitherDrawnNorMeasured) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRTestGLFramebuffer fb(kWidth, kHeight);
    ASSERT_TRUE(fb.ok());
    fb.clear(kBack);
    KRPaintDriver_GL driver;
    setUpDriver(driver, false);
    KRPixRect clip;
    // Much smaller than the drawable. The erase is expected on all 24 x 20 pixels, so the clip
    // must not limit it.
    clip.set(KRVec2i(2, 2), KRPixSize(3, 3));
    driver.setClipSysWin(clip);
    // These are 0.2, 0.4 and 0.6 of 255, so converting them to OpenGL's floating-point clear
    // colour and back gives the same bytes.
    const KRColor4ub grey(51, 102, 153, 255);
    driver.eraseBackGround(grey);
    // White stands out from the grey, so any text that was drawn would show as wrong pixels.
    driver.setColor(KRColor4ub(255, 255, 255, 255));
    driver.drawText(KRStringW(L"text"), KRVec2i(1, 1));
    driver.drawText(KRStringC("text"), KRVec2i(1, 1));
    KRPixSize size(7, 7);
    driver.getStringSize(size, KRStringW(L"text"));
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    // Set again to a size that is not zero, or the result of the wide-string call would satisfy
    // the next check.
    size = KRPixSize(7, 7);
    driver.getStringSize(size, KRStringC("text"));
    EXPECT_EQ(size.width, 0);
    driver.leave2DMode();
    ExpectedPixels expected;
    expected.fill(0, 0, kWidth, kHeight, grey);
    EXPECT_TRUE(pixelsAre(fb, expected));
}

}  // namespace
