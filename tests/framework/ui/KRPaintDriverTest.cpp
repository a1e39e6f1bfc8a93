// The state the paint driver keeps for the paint recursion, and its base
// operations that draw through the back end's primitives.

#include "KRRecordingPaintDriver.h"
#include "KRUITestLog.h"

#include "framework/app/KRImage.h"
#include "framework/app/KRTextResource.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRPaintEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(KRPaintDriver, MultiLineTextUsesAFixedPitch) {
    KRRecordingPaintDriver driver(KRPixSize(100, 100));
    KRUITestLog::clear();
    driver.drawMultiLineText(KRStringW(L"one\ntwo\n"), KRVec2i(5, 7));
    // Lines are 20 pixels apart: 7, 27, 47. The text ends in a newline, which opens a third, empty
    // line that is still passed on to the text primitive.
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"text:5,7:one", "text:5,27:two", "text:5,47:"}));
    KRUITestLog::clear();
    // A null text resource draws nothing and leaves the caller's size as it was, which is why the
    // size starts at 3 x 4 and not at zero.
    driver.drawText(static_cast<const KRTextResource*>(nullptr), KRVec2i());
    KRPixSize size(3, 4);
    driver.getStringSize(size, static_cast<const KRTextResource*>(nullptr));
    EXPECT_EQ(size, KRPixSize(3, 4));
    EXPECT_TRUE(KRUITestLog::lines().empty());
}

TEST(KRPaintDriver, RectangleClipAndColourState) {
    KRRecordingPaintDriver driver(KRPixSize(100, 100));
    // The call returns the rectangle in force before it. The test keeps it and hands it back
    // further down, as a paint recursion does after a child.
    const KRPixRect parent = driver.modifyRectRelativeToDcForChild(KRVec2i(10, 20), KRPixSize(30, 40));
    EXPECT_EQ(KRRecordingPaintDriver::describe(driver.getRectRelativeToDC()), "10,20-40,60");
    // The origin is added on the way out and taken off on the way back: (1,1) + (10,20) = (11,21).
    EXPECT_EQ(driver.componentToSysWin(KRVec2i(1, 1)), KRVec2i(11, 21));
    EXPECT_EQ(driver.sysWinToComponent(KRVec2i(11, 21)), KRVec2i(1, 1));

    // A clip in component coordinates; an empty one still sets a clip.
    driver.setClip(KRPixRect());
    EXPECT_TRUE(driver.hasClip());
    // Even the empty clip is moved by the component's origin, so its left edge reads 10.
    EXPECT_EQ(driver.getCurClipSysWin().m_xMin, 10);
    KRPixRect own;
    own.set(KRVec2i(0, 0), KRPixSize(30, 40));
    driver.setClip(own);
    EXPECT_EQ(KRRecordingPaintDriver::describe(driver.getCurClip()), "0,0-30,40");
    driver.removeClip();
    EXPECT_FALSE(driver.hasClip());
    EXPECT_TRUE(driver.getCurClipSysWin().m_isEmpty);

    // A child without width gives an empty rectangle, whatever its height.
    driver.modifyRectRelativeToDcForChild(KRVec2i(0, 0), KRPixSize(0, 5));
    EXPECT_TRUE(driver.getRectRelativeToDC().m_isEmpty);
    driver.setRectRelativeToDC(parent);
    EXPECT_EQ(KRRecordingPaintDriver::describe(driver.getRectRelativeToDC()), "0,0-100,100");

    driver.setColor(KRColor4ub(1, 2, 3, 100));
    // A colour of three components replaces red, green and blue and leaves the alpha of 100 from
    // the line before.
    driver.setColor(KRColor3ub(7, 8, 9));
    EXPECT_EQ(driver.getColor().a, 100);
    EXPECT_EQ(driver.getColor().r, 7);
}

TEST(KRPaintDriver, ImageCacheFormsDrawTheCachedImage) {
    KRRecordingPaintDriver driver(KRPixSize(100, 100));
    driver.modifyRectRelativeToDcForChild(KRVec2i(10, 20), KRPixSize(30, 40));
    KRUITestLog::clear();
    KRImagePaintCache cache;
    // Calling through the base type finds its overloads for a cache, even where a derived class
    // declares functions of the same name that would hide them.
    KRPaintDriver& base = driver;
    base.drawImage(cache, KRVec2i(1, 2));
    base.drawTileImage(cache, KRVec2i(1, 2), KRPixSize(3, 3));
    EXPECT_TRUE(KRUITestLog::lines().empty());
    KRImage image;
    // The image is a local variable that dies before the cache does, so the cache must not own it;
    // hence false.
    cache.setImagePtr(&image, false);
    base.drawImage(cache, KRVec2i(1, 2));
    // The component's origin is added before the primitive is reached: 10 + 1 and 20 + 2. The two
    // draws with an empty cache logged nothing.
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"image:11,22"}));
}

TEST(KRPaintDriver, ACopyKeepsRectangleColoursAndKindButNoClip) {
    KRRecordingPaintDriver driver(KRPixSize(50, 60));
    EXPECT_FALSE(driver.isGLDriver());
    EXPECT_EQ(driver.getColor().a, 255);
    EXPECT_EQ(driver.imageColor.r, 255);
    driver.setColor(KRColor4ub(1, 2, 3, 4));
    driver.imageColor = KRColor4ub(5, 6, 7, 8);
    KRPixRect clip;
    clip.set(KRVec2i(1, 1), KRPixSize(5, 5));
    driver.setClipSysWin(clip);
    // Copying into the base type slices off the recording part, so the class name checked below is
    // that of the base.
    const KRPaintDriver copy(driver);
    EXPECT_EQ(KRRecordingPaintDriver::describe(copy.getRectRelativeToDC()), "0,0-50,60");
    EXPECT_EQ(copy.getColor().b, 3);
    EXPECT_EQ(copy.imageColor.a, 8);
    EXPECT_FALSE(copy.hasClip());
    EXPECT_TRUE(copy.getCurClipSysWin().m_isEmpty);
    EXPECT_STREQ(copy.getClassType()->getName(), "KRPaintDriver");
}

TEST(KRPaintEvent, DirtyRectangleMovesIntoTheChild) {
    KRPaintEvent event;
    EXPECT_FALSE(event.hasDirtyRect());
    EXPECT_TRUE(event.getDirtyRect().m_isEmpty);
    KRPixRect dirty;
    dirty.set(KRVec2i(15, 25), KRPixSize(3, 3));
    event.setDirtyRect(dirty);
    // Moving into a child at (10,20) subtracts its position: 15 - 10 = 5 and 25 - 20 = 5, with the
    // size of 3 x 3 kept. The return value is the rectangle before the move, for restoring it
    // later.
    const KRPixRect before = event.modifyDirtyRectForChild(KRVec2i(10, 20));
    EXPECT_EQ(KRRecordingPaintDriver::describe(event.getDirtyRect()), "5,5-8,8");
    EXPECT_EQ(KRRecordingPaintDriver::describe(before), "15,25-18,28");
    event.setDirtyRect(KRPixRect());
    // An empty dirty rectangle has to stay empty when it is moved, here by a negative position.
    event.modifyDirtyRectForChild(KRVec2i(-4, -4));
    EXPECT_TRUE(event.getDirtyRect().m_isEmpty);
}

}  // namespace
