// The Qt paint driver's pixels, painted into a QImage on the display-less
// platform.

#include "KRUITestEnv.h"
#include "framework/app/KRImage.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRPaintDriver_Qt.h"
#include "framework/ui/KRPaintEvent.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Fully transparent black. Ink, in the helpers below, is any pixel that differs from this value.
const QRgb kBackground = qRgba(0, 0, 0, 0);

// A transparent image with a painter and a Qt driver on the whole of it.
class QtTarget {
public:
    explicit QtTarget(int width = 40, int height = 30) : image(width, height, QImage::Format_ARGB32) {
        ensureQtApplication();
        // A new QImage has undefined contents, so without the fill the ink helpers would count
        // random pixels.
        image.fill(kBackground);
        painter = std::make_unique<QPainter>(&image);
        driver = std::make_unique<KRPaintDriver_Qt>(painter.get());
        KRPixRect whole;
        whole.set(KRVec2i(0, 0), KRPixSize(width, height));
        driver->setRectRelativeToDC(whole);
    }
    // The painted image (the painter is ended).
    const QImage& done() {
        // The driver works on the raw painter pointer, so it goes first; then the painter ends and
        // the image can be read. Nothing may be drawn through this target afterwards, since the
        // driver is null. The reference returned is valid as long as the target lives.
        driver.reset();
        painter->end();
        return image;
    }

    // Members are destroyed in reverse order: the driver, then the painter, then the image it
    // paints on. Keep this order for tests that never call done().
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<KRPaintDriver_Qt> driver;
};

// "x0,y0-x1,y1" of the painted pixels (corners inclusive), "none" without.
std::string inkBox(const QImage& image) {
    // The minima start past the image and the maxima at -1, so the first ink pixel sets all four.
    // If x1 is still negative after the loops, there was none.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kBackground) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return "none";
    }
    return std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," + std::to_string(y1);
}

int inkCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The comparison counts as 1 or 0.
            count += image.pixel(x, y) != kBackground;
        }
    }
    return count;
}

TEST(KRPaintDriver_Qt, RectanglesCoverExactlyTheirSize) {
    struct Case {
        KRVec2i component, pos;
        KRPixSize size;
        const char* outline;
        int outlinePixels;
        const char* fill;
    };
    // The outline has two full rows and two columns without their corners: 3 x 7 gives 2 * 3 + 2 *
    // 5 = 16 pixels. The second case starts at (5,6) + (1,2) = (6,8) and ends at (6 + 3 - 1, 8 + 7
    // - 1) = (8,14).
    const Case cases[] = {
        {{0, 0}, {0, 0}, {10, 4}, "0,0-9,3", 2 * 10 + 2 * 2, "0,0-9,3"},
        {{5, 6}, {1, 2}, {3, 7}, "6,8-8,14", 2 * 3 + 2 * 5, "6,8-8,14"},
    };
    for (const Case& c : cases) {
        QtTarget outline;
        outline.driver->modifyRectRelativeToDcForChild(c.component, KRPixSize(30, 20));
        outline.driver->drawRectangle(c.pos, c.size);
        const QImage& drawn = outline.done();
        EXPECT_EQ(inkBox(drawn), c.outline);
        EXPECT_EQ(inkCount(drawn), c.outlinePixels);

        QtTarget fill;
        fill.driver->modifyRectRelativeToDcForChild(c.component, KRPixSize(30, 20));
        fill.driver->fillRectangle(c.pos, c.size);
        const QImage& filled = fill.done();
        EXPECT_EQ(inkBox(filled), c.fill);
        EXPECT_EQ(inkCount(filled), c.size.width * c.size.height);
    }
}

TEST(KRPaintDriver_Qt, LinesUseThePenAndFillsTheColourWithItsAlpha) {
    QtTarget target;
    target.driver->modifyRectRelativeToDcForChild(KRVec2i(2, 3), KRPixSize(30, 20));
    target.driver->setColor(KRColor4ub(10, 20, 30, 100));
    target.driver->setColor(KRColor3ub(200, 0, 0));
    EXPECT_EQ(target.driver->getColor().a, 100);
    target.driver->drawLine(KRVec2i(0, 0), KRVec2i(9, 0));
    target.driver->fillRectangle(KRVec2i(0, 5), KRPixSize(3, 3));
    const QImage& image = target.done();
    for (int x = 2; x <= 11; ++x) {
        // The line is opaque although the colour's alpha is 100; only the fill below uses it.
        // Columns 0 to 9 land on 2 to 11, both ends included.
        EXPECT_EQ(image.pixel(x, 3), qRgba(200, 0, 0, 255)) << x;
    }
    EXPECT_EQ(image.pixel(12, 3), kBackground);
    const QColor fill = image.pixelColor(3, 9);
    // Qt blends with premultiplied colours, which rounds: 200 * 100 / 255 is about 78, and 78 *
    // 255 / 100 about 199. Hence the tolerance of 2 for red, while zero and the alpha come back
    // exactly.
    EXPECT_NEAR(fill.red(), 200, 2);
    EXPECT_EQ(fill.green(), 0);
    EXPECT_EQ(fill.alpha(), 100);
}

// The capsule's outlines are polylines: drawn in the component's
// coordinates with the pen, every pixel of each segment, both ends covered.
TEST(KRPaintDriver_Qt, PolylinesDrawEverySegmentWithThePen) {
    QtTarget target;
    target.driver->modifyRectRelativeToDcForChild(KRVec2i(5, 4), KRPixSize(30, 20));
    target.driver->setColor(KRColor3ub(0, 200, 0));
    target.driver->drawPolyline(KRArray<KRVec2i>{{0, 0}, {9, 0}, {9, 6}, {0, 6}});
    const QImage& image = target.done();
    EXPECT_EQ(inkBox(image), "5,4-14,10");
    // Corners are shared: the first side has 10 pixels, the second adds 6 and the third 9.
    EXPECT_EQ(inkCount(image), 10 + 6 + 9);
    EXPECT_EQ(image.pixel(14, 7), qRgba(0, 200, 0, 255));
    EXPECT_EQ(image.pixel(5, 7), kBackground) << "open: the last point does not join the first";

    QtTarget single;
    single.driver->setColor(KRColor3ub(0, 200, 0));
    // A single point paints one pixel, and an empty list paints nothing.
    single.driver->drawPolyline(KRArray<KRVec2i>{{3, 2}});
    single.driver->drawPolyline(KRArray<KRVec2i>{});
    EXPECT_EQ(inkBox(single.done()), "3,2-3,2");
}

TEST(KRPaintDriver_Qt, PolygonPointsAreSystemWindowCoordinates) {
    QtTarget target;
    target.driver->modifyRectRelativeToDcForChild(KRVec2i(10, 10), KRPixSize(20, 20));
    target.driver->setColor(KRColor4ub(0, 0, 255, 255));
    // The component's origin of (10,10) is not added here, unlike in the other drawing calls: the
    // ink stays at 1 to 7, with the far edges covered.
    target.driver->fillPolygon(KRArray<KRVec2i>{{1, 1}, {7, 1}, {7, 7}, {1, 7}});
    const QImage& image = target.done();
    EXPECT_EQ(image.pixel(4, 4), qRgba(0, 0, 255, 255));
    EXPECT_EQ(inkBox(image), "1,1-7,7");
}

TEST(KRPaintDriver_Qt, TheClipCutsDrawingToExactlyItsPixels) {
    QtTarget target;
    target.driver->modifyRectRelativeToDcForChild(KRVec2i(4, 5), KRPixSize(10, 8));
    KRPixRect own;
    own.set(KRVec2i(0, 0), KRPixSize(10, 8));
    target.driver->setClip(own);
    target.driver->setColor(KRColor4ub(0, 255, 0, 255));
    // Reaches past the component on all sides, so the clip alone decides the result: 10 x 8 = 80
    // pixels from (4,5) to (13,12).
    target.driver->fillRectangle(KRVec2i(-5, -5), KRPixSize(100, 100));
    // Row 20 of the component is row 25 of the image, inside the image but below the clip, so the
    // line must add no ink.
    target.driver->drawLine(KRVec2i(-5, 20), KRVec2i(50, 20));
    const QImage& clipped = target.done();
    EXPECT_EQ(inkBox(clipped), "4,5-13,12");
    EXPECT_EQ(inkCount(clipped), 80);

    QtTarget empty;
    // An empty clip means that nothing is drawn, not that there is no clip. After removeClip
    // drawing works again, so just the second, 2 x 2 fill leaves ink.
    empty.driver->setClip(KRPixRect());
    EXPECT_TRUE(empty.driver->hasClip());
    empty.driver->fillRectangle(KRVec2i(0, 0), KRPixSize(10, 10));
    empty.driver->removeClip();
    EXPECT_FALSE(empty.driver->hasClip());
    empty.driver->fillRectangle(KRVec2i(20, 20), KRPixSize(2, 2));
    EXPECT_EQ(inkBox(empty.done()), "20,20-21,21");
}

TEST(KRPaintDriver_Qt, EraseBackgroundFillsTheComponentAndKeepsTheColour) {
    QtTarget target;
    target.driver->setColor(KRColor4ub(1, 2, 3, 255));
    target.driver->modifyRectRelativeToDcForChild(KRVec2i(3, 4), KRPixSize(5, 6));
    // The fill uses its own colour, but the current one must still be set afterwards, so that
    // painting after an erase is not affected. The 5 x 6 component at (3,4) ends at (7,9).
    target.driver->eraseBackGround(KRColor4ub(9, 9, 9, 255));
    EXPECT_EQ(target.driver->getColor().r, 1);
    EXPECT_EQ(inkBox(target.done()), "3,4-7,9");
}

// A component that fills far beyond its own rectangle.
class OverflowingComponent : public KRUIComponent {
public:
    OverflowingComponent(KRVec2i position, KRPixSize size) {
        setPosition(position);
        setSize(size);
    }
    void onPaint(KRPaintDriver& driver, KRPaintEvent&) override {
        driver.setColor(KRColor4ub(255, 0, 0, 255));
        // From -50 to 149 on both axes, so without a clip the whole 30 x 20 target would be red.
        driver.fillRectangle(KRVec2i(-50, -50), KRPixSize(200, 200));
    }
};

using KRPaintDriver_QtTree = KRUITest;

// The paint recursion's clips keep each child to its own pixels: nothing
// spills onto the sibling beside or below it.
TEST_F(KRPaintDriver_QtTree, ChildrenPaintOnlyTheirOwnPixels) {
    KRCountedPtr<KRUIComponent> window(new KRUIComponent());
    window->setSize(KRPixSize(30, 20));
    window->addChild(new OverflowingComponent(KRVec2i(5, 4), KRPixSize(10, 6)), -1);
    window->addChild(new KRUIComponent(), -1);
    QtTarget target(30, 20);
    KRPaintEvent event;
    window->callComponentPaint_Rec(*target.driver, event);
    const QImage& image = target.done();
    // The child's 10 x 6 pixels at (5,4) and no more: 60 in all.
    EXPECT_EQ(inkBox(image), "5,4-14,9");
    EXPECT_EQ(inkCount(image), 60);
}

// A font of the installed DejaVu family sized in pixels.
KRFont dejaVu(int pixels) {
    KRFont font(KRStringW(L"DejaVu Sans"), 10, 50, false);
    // The size in pixels replaces the one given to the constructor, so that the tests' margins in
    // pixels do not depend on the screen's resolution.
    font.setPixelSize(pixels);
    return font;
}

TEST(KRPaintDriver_Qt, TextStartsAtItsTopLeftAndIsClipped) {
    const KRStringW text(L"Hamburg");
    QtTarget whole(120, 40);
    whole.driver->setFont(dejaVu(16));
    KRPixSize size;
    whole.driver->getStringSize(size, text);
    whole.driver->drawText(text, KRVec2i(3, 5));
    // Size and ascent have to be asked for before done(), which destroys the driver.
    const int ascent = whole.driver->getCurFontBaseLineOffset();
    const QImage& full = whole.done();
    ASSERT_NE(inkBox(full), "none");
    int x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(inkBox(full).c_str(), "%d,%d-%d,%d", &x0, &y0, &x1, &y1), 4);
    EXPECT_GE(y0, 5);
    EXPECT_LE(y1, 5 + size.height);
    // The given position is the top of the text and the baseline lies one ascent below it, so the
    // ink must begin at least 8 pixels above the baseline.
    EXPECT_LE(y0, 5 + ascent - 8) << "capital letters reach well above the baseline";
    EXPECT_GE(x0, 3);
    EXPECT_LE(x1 - x0 + 1, size.width);
    // The measured width includes the space beside the letters, so the ink may be narrower, but by
    // no more than 6 pixels.
    EXPECT_GE(x1 - x0 + 1, size.width - 6);

    QtTarget clipped(120, 40);
    clipped.driver->setFont(dejaVu(16));
    KRPixRect left;
    // Ends in the middle of the text, so the clip has to cut through it.
    left.set(KRVec2i(0, 0), KRPixSize(3 + size.width / 2, 40));
    clipped.driver->setClipSysWin(left);
    clipped.driver->drawText(text, KRVec2i(3, 5));
    const QImage& half = clipped.done();
    int inside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool inClip = x < 3 + size.width / 2;
            EXPECT_TRUE(inClip || half.pixel(x, y) == kBackground) << x << "," << y;
            inside += half.pixel(x, y) != kBackground;
            if (inClip) {
                // Inside the clip the text must match the unclipped drawing pixel for pixel; the
                // clip may hide parts but not move or change letters.
                EXPECT_EQ(half.pixel(x, y), full.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // Without this the loop would also accept a drawing in which most of the text was missing on
    // both sides.
    EXPECT_GT(inside, 20);
}

TEST(KRPaintDriver_Qt, EightBitTextIsUtf8) {
    QtTarget wide(80, 30);
    wide.driver->setFont(dejaVu(14));
    wide.driver->drawText(KRStringW(L"Zürich €"), KRVec2i(1, 1));
    QtTarget narrow(80, 30);
    narrow.driver->setFont(dejaVu(14));
    // A hex escape runs on as long as hex digits follow. The r after \xbc is not one, so the
    // escape ends where it should; a letter from a to f there would need the string to be split.
    narrow.driver->drawText(KRStringC("Z\xc3\xbcrich \xe2\x82\xac"), KRVec2i(1, 1));
    KRPixSize wideSize, narrowSize;
    wide.driver->getStringSize(wideSize, KRStringW(L"Zürich €"));
    narrow.driver->getStringSize(narrowSize, KRStringC("Z\xc3\xbcrich \xe2\x82\xac"));
    EXPECT_EQ(wideSize, narrowSize);
    EXPECT_EQ(wide.done(), narrow.done());
}

TEST(KRPaintDriver_Qt, TheFontStackRestoresTheSavedFont) {
    QtTarget target;
    target.driver->setFont(dejaVu(12));
    const QFont original = target.painter->font();
    const int originalAscent = target.driver->getCurFontBaseLineOffset();
    EXPECT_EQ(originalAscent, QFontMetrics(original).ascent());
    // With nothing saved, a pop leaves the current font alone.
    target.driver->popCurFont();
    EXPECT_EQ(target.painter->font(), original);

    target.driver->pushCurFont();
    target.driver->setFont(dejaVu(30));
    EXPECT_GT(target.driver->getCurFontBaseLineOffset(), originalAscent);
    EXPECT_EQ(target.driver->getQFont()->pixelSize(), 30);
    target.driver->pushCurFont();  // left on the stack: the driver frees it
    // The first pop brings back the 30-pixel font saved just above, the second the 12-pixel one
    // saved before it.
    target.driver->popCurFont();
    target.driver->popCurFont();
    EXPECT_EQ(target.painter->font(), original);
    EXPECT_EQ(target.driver->getCurFontBaseLineOffset(), originalAscent);
    // This entry is still on the stack when the driver is destroyed at the end of the test.
    target.driver->pushCurFont();
}

// A width x height image of that packing whose pixel (x, y) has red
// 10 + 40x, green 20 + 60y, blue 77 and alpha 255.
KRImage testImage(int width, int height, _KRImagePacking packing) {
    KRImage rgba;
    rgba.init(KRPixSize(width, height), KRImagePacking_RGBA);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = rgba.getPixels() + 4 * (y * width + x);
            // The values have to fit a byte: width may be at most 7 (10 + 40 * 6 = 250) and height
            // at most 4 (20 + 60 * 3 = 200). Beyond that they wrap and no longer match
            // expectedPixel.
            p[0] = static_cast<unsigned char>(10 + 40 * x);
            p[1] = static_cast<unsigned char>(20 + 60 * y);
            p[2] = 77;
            p[3] = 255;
        }
    }
    KRImage out;
    rgba.convertPacking(out, packing);
    return out;
}

QRgb expectedPixel(int x, int y) { return qRgba(10 + 40 * x, 20 + 60 * y, 77, 255); }

// Every pixel of the image at (left, top) and nothing else.
void expectImageAt(const QImage& drawn, int left, int top, int width, int height, const std::string& what) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(drawn.pixel(left + x, top + y), expectedPixel(x, y)) << what << " at " << x << "," << y;
        }
    }
    // All pixels of the image differ from the background, so a total equal to its area means that
    // none was painted outside it.
    EXPECT_EQ(inkCount(drawn), width * height) << what;
}

TEST(KRPaintDriver_Qt, ImagesOfEveryPackingAndOddWidths) {
    const _KRImagePacking packings[] = {KRImagePacking_RGBA, KRImagePacking_RGB, KRImagePacking_BGRA,
                                        KRImagePacking_BGR};
    for (_KRImagePacking packing : packings) {
        // At three bytes per pixel the rows are 3, 9, 15 and 18 bytes long, none a multiple of
        // four. QImage expects rows aligned to four bytes unless told otherwise, and a wrong row
        // length would shift the second and third rows.
        for (int width : {1, 3, 5, 6}) {
            const std::string what = "packing " + std::to_string(packing) + " width " + std::to_string(width);
            const KRImage image = testImage(width, 3, packing);
            QtTarget direct;
            direct.driver->modifyRectRelativeToDcForChild(KRVec2i(3, 3), KRPixSize(20, 20));
            direct.driver->drawImage(image, KRVec2i(2, 1));
            // The component's origin and the position add up: (3,3) + (2,1) = (5,4).
            expectImageAt(direct.done(), 5, 4, width, 3, what);

            KRImagePaintCache cache;
            // The cache gets a copy of its own from new and owns it, hence true; the local image
            // stays with the test.
            cache.setImagePtr(new KRImage(image), true);
            QtTarget cached;
            cached.driver->modifyRectRelativeToDcForChild(KRVec2i(3, 3), KRPixSize(20, 20));
            cached.driver->drawImage(cache, KRVec2i(2, 1));
            expectImageAt(cached.done(), 5, 4, width, 3, what + " cached");
        }
    }
}

TEST(KRPaintDriver_Qt, OneByteImagesAndSubImagesDrawNothing) {
    KRImage grey;
    grey.init(KRPixSize(5, 3), KRImagePacking_Grey);
    grey.fillWithColor(KRColor3ub(200, 200, 200));
    KRImage raw;
    raw.init(KRPixSize(5, 3), KRImagePacking_Raw1Byte);
    const KRImage image = testImage(3, 3, KRImagePacking_RGB);
    KRImagePaintCache cache;
    cache.setImagePtr(new KRImage(image), true);
    KRPixRect part;
    part.set(KRVec2i(0, 0), KRPixSize(2, 2));

    QtTarget target;
    // The OpenGL driver draws grey images, but this one does not; a caller cannot count on grey
    // with both.
    target.driver->drawImage(grey, KRVec2i(0, 0));
    target.driver->drawImage(raw, KRVec2i(0, 0));
    target.driver->drawTileImage(raw, KRVec2i(0, 0), KRPixSize(10, 10));
    // The source image has a packing that is drawn elsewhere, so the missing ink here comes from
    // the call for a part of an image and not from the packing.
    target.driver->drawTileSubImage(image, part, KRVec2i(0, 0), KRPixSize(4, 4));
    target.driver->drawTileSubImage(cache, part, KRVec2i(0, 0), KRPixSize(4, 4));
    // A cache without an image is accepted and draws nothing.
    target.driver->drawImage(KRImagePaintCache(), KRVec2i(0, 0));
    EXPECT_EQ(inkBox(target.done()), "none");
}

TEST(KRPaintDriver_Qt, TileImagesStretchTheWholeImage) {
    const KRImage image = testImage(3, 1, KRImagePacking_BGR);
    KRImagePaintCache cache;
    cache.setImagePtr(new KRImage(image), true);
    for (bool fromCache : {false, true}) {
        QtTarget target;
        target.driver->modifyRectRelativeToDcForChild(KRVec2i(1, 1), KRPixSize(20, 20));
        if (fromCache) {
            target.driver->drawTileImage(cache, KRVec2i(1, 1), KRPixSize(6, 2));
        } else {
            // 3 x 1 stretched to 6 x 2 makes each source pixel a 2 x 2 block. The ink runs from
            // (2,2) to (7,3), where the first and the last source pixel are expected.
            target.driver->drawTileImage(image, KRVec2i(1, 1), KRPixSize(6, 2));
        }
        const QImage& drawn = target.done();
        EXPECT_EQ(inkBox(drawn), "2,2-7,3");
        EXPECT_EQ(drawn.pixel(2, 2), expectedPixel(0, 0));
        EXPECT_EQ(drawn.pixel(7, 3), expectedPixel(2, 0));
    }
}

}  // namespace
