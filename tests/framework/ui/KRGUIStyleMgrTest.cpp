// The skin's pixel operations and the images built from the default
// colours, checked pixel by pixel against the rules they follow.

#include "KRUITestEnv.h"

#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <array>

namespace {

using Pixel = std::array<int, 4>;

// Reads one pixel from rows stored one after another without padding. An image without an alpha
// channel gives -1 as its fourth value, so comparing a whole Pixel also checks the packing.
Pixel pixel(const KRImage& image, int x, int y) {
    const unsigned char* p = image.getPixels() + (static_cast<size_t>(y) * image.getWidth() + x) * image.getDepth();
    Pixel out = {p[0], p[1], p[2], image.getDepth() == 4 ? p[3] : -1};
    return out;
}

KRImage filled(int w, int h, const KRColor3ub& c, unsigned char alpha) {
    KRImage image;
    image.init(KRPixSize(w, h), KRImagePacking_RGBA);
    image.fillWithColor(c, alpha);
    return image;
}

// Registers an image resource of one colour.
void addImageResource(const char* id, int w, int h, const KRColor3ub& c, unsigned char alpha) {
    // The resource is handed to the server and not deleted here; the fixture's TearDown empties
    // the server with releaseAllImgRsc.
    auto* rsc = new KRImageResource(id);
    rsc->getImage() = filled(w, h, c, alpha);
    KRResourceServer::addImageRsc(rsc);
}

TEST(KRGUIStyleMgrPixels, ARoundCornerFadesTheEdgeOfItsCircle) {
    KRImage image = filled(10, 10, KRColor3ub(10, 20, 30), 255);
    KRGUIStyleMgr::makeRoundCorner(image, 0, 5, false);
    KRGUIStyleMgr::makeRoundCorner(image, 2, 5, false);
    // Corner 0: centre (4, 4), radius 4; corner 2: centre (5, 5).
    const struct {
        int x, y, alpha;
    } cases[] = {{0, 0, 0},   {4, 0, 127}, {0, 4, 127}, {1, 1, 65},  {2, 1, 228}, {0, 3, 96},
                 {2, 2, 255}, {9, 9, 0},   {9, 5, 127}, {9, 0, 255}, {0, 9, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(image, c.x, c.y)[3], c.alpha) << c.x << "," << c.y;
    }
    // Only the alpha is changed; the colour stays even where the pixel has become fully
    // transparent.
    EXPECT_EQ(pixel(image, 0, 0)[0], 10);
}

TEST(KRGUIStyleMgrPixels, SegmentsDarkenAndLightenAboveTheirAlphaFloors) {
    KRImage image = filled(4, 3, KRColor3ub(100, 100, 100), 50);
    // Darkens row 0 from x = 1 up to but not including 3, with strength 51: 100 * (255 - 51) / 255
    // = 80. The alpha of 50 is lifted to 128, so that the dark line shows on a nearly transparent
    // image.
    KRGUIStyleMgr::addHSegAO(image, 1, 3, 0, 51);
    EXPECT_EQ(pixel(image, 0, 0), (Pixel{100, 100, 100, 50}));
    EXPECT_EQ(pixel(image, 1, 0), (Pixel{80, 80, 80, 128}));
    // Lightens column 3 from row 1 on; the end 5 lies below the three rows and is clipped. Each
    // channel gains its colour times 64 / 255: 100 + 50 = 150, 100 + 25 = 125, 100 + 0. The alpha
    // rises to its floor of 224.
    KRGUIStyleMgr::addVSegHL(image, 1, 5, 3, KRColor4ub(200, 100, 0, 64));
    EXPECT_EQ(pixel(image, 3, 0), (Pixel{100, 100, 100, 50}));
    EXPECT_EQ(pixel(image, 3, 1), (Pixel{150, 125, 100, 224}));
    // Both ends lie outside the four columns, so the segment is clipped to the full row.
    KRGUIStyleMgr::setAlphaOnHSeg(image, -5, 99, 2, 7);
    EXPECT_EQ(pixel(image, 0, 2)[3], 7);
    EXPECT_EQ(pixel(image, 3, 2)[3], 7);
    // Outside the image nothing happens.
    KRGUIStyleMgr::addHSegAO(image, 0, 4, 3, 255);
    KRGUIStyleMgr::addVSegHL(image, 0, 3, -1, KRColor4ub(255, 255, 255, 255));
}

TEST(KRGUIStyleMgrPixels, TheVerticalGradientIsStrongestAtItsFirstRow) {
    KRImage image = filled(1, 5, KRColor3ub(0, 0, 0), 0);
    // The share falls evenly from the first row to none at row 4: row 0 gets the full 200 and row
    // 3 a quarter of it, 50. Colour and alpha are both added, which is why black with alpha 0 ends
    // with equal red and alpha.
    KRGUIStyleMgr::addVerticalGradientHL(image, 0, 4, KRColor4ub(255, 0, 0, 200));
    EXPECT_EQ(pixel(image, 0, 0), (Pixel{200, 0, 0, 200}));
    EXPECT_EQ(pixel(image, 0, 3), (Pixel{50, 0, 0, 50}));
    EXPECT_EQ(pixel(image, 0, 4), (Pixel{0, 0, 0, 0}));
}

TEST(KRGUIStyleMgrPixels, DisabledModulatedAndSplitCopies) {
    KRImage white = filled(2, 1, KRColor3ub(255, 255, 255), 99);
    KRImage grey;
    // The disabled copy keeps three quarters of each channel, 255 * 3 / 4 = 191, and leaves the
    // alpha alone.
    KRGUIStyleMgr::buildDisabledImage(grey, white);
    EXPECT_EQ(pixel(grey, 1, 0), (Pixel{191, 191, 191, 99}));

    KRImage image = filled(1, 1, KRColor3ub(200, 100, 50), 255);
    // Each channel is multiplied and divided by 255, alpha included: 200 * 128 / 255 = 100, 100 *
    // 255 / 255 = 100, 50 * 0 = 0 and 255 * 162 / 255 = 162.
    KRGUIStyleMgr::modulateWithColor(image, KRColor4ub(128, 255, 0, 162));
    EXPECT_EQ(pixel(image, 0, 0), (Pixel{100, 100, 0, 162}));

    KRImage row;
    row.init(KRPixSize(10, 2), KRImagePacking_RGBA);
    // The red channel holds the column number, so a slice's pixels tell which source column they
    // came from.
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 2; ++y) {
            row.getPixels()[(y * 10 + x) * 4] = static_cast<unsigned char>(x);
        }
    }
    KRImage left, middle, right;
    // The slices are 2, 4 and 3 columns wide and need not use up the row. The middle one takes
    // columns 3 to 6, the centre of the ten, so column 2 is in no slice; the right one ends at the
    // last column, 9.
    KRGUIStyleMgr::splitImageH3(row, left, middle, right, 2, 4, 3);
    EXPECT_EQ(left.getSize(), KRPixSize(2, 2));
    EXPECT_EQ(pixel(middle, 0, 1)[0], 3);
    EXPECT_EQ(pixel(right, 0, 0)[0], 7);
    EXPECT_EQ(pixel(right, 2, 1)[0], 9);
}

class KRGUIStyleMgrTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // init works with colour parameters such as backColorParam, so the parameter manager has
        // to exist before any test calls it.
        KRParamMgr::initSingleton();
    }
    void TearDown() override {
        // The style is released first, while the parameters and resources it refers to still
        // exist.
        style.release();
        KRParamMgr::releaseSingleton();
        KRResourceServer::releaseAllImgRsc();
        KRResourceServer::releaseAllTextRsc();
        KRUITest::TearDown();
    }
    KRGUIStyleMgr style;
};

TEST_F(KRGUIStyleMgrTest, MixingWithTheBackgroundGivesAnOpaqueImage) {
    style.init();
    KRImage in;
    in.init(KRPixSize(2, 1), KRImagePacking_RGBA);
    // The two pixels differ only in alpha: 0 must give the pure back colour (36, 36, 36), and 255
    // must give the pixel itself.
    const unsigned char bytes[8] = {200, 100, 0, 0, 200, 100, 0, 255};
    std::copy(bytes, bytes + 8, in.getPixels());
    KRImage out;
    style.mixWithBkg(out, in);
    EXPECT_EQ(out.getPacking(), KRImagePacking_RGB);
    EXPECT_EQ(pixel(out, 0, 0), (Pixel{36, 36, 36, -1}));
    EXPECT_EQ(pixel(out, 1, 0), (Pixel{200, 100, 0, -1}));
}

TEST_F(KRGUIStyleMgrTest, ButtonImagesFollowTheScalingFactor) {
    style.init();
    EXPECT_EQ(style.buttonHeight, 22);
    const KRImage& normal = style.buttonImages[0]->getImage();
    EXPECT_EQ(normal.getSize(), KRPixSize(32, 22));
    // The fill (48, 48, 48) at alpha 120 plus the highlight gradient of
    // (170, 180, 250, 72) from row 1 to row 21: at row 11 it adds 36.
    EXPECT_EQ(pixel(normal, 16, 11), (Pixel{72, 73, 83, 156}));
    // The first and last pixel lie in rounded corners and are cut away completely.
    EXPECT_EQ(pixel(normal, 0, 0)[3], 0);
    EXPECT_EQ(pixel(normal, 31, 21)[3], 0);
    // Row 0 carries the dark edge and row 1 the light one, so their alpha may not drop below the
    // floors of the two line operations, although the fill itself has only 120.
    EXPECT_GE(pixel(normal, 16, 0)[3], KRGUIStyleMgr::aoPixelAlphaMin);
    EXPECT_GE(pixel(normal, 16, 1)[3], KRGUIStyleMgr::hlPixelAlphaMin);
    EXPECT_EQ(style.buttonMiddle[0].image.getSize(), KRPixSize(4, 22));
    EXPECT_EQ(style.buttonMiddle[0].cache.getImage(), &style.buttonMiddle[0].image);
    // The separators: the middle slice's first column, the dark line at
    // half strength in the middle row: (72 * 128 + 11 * 127) >> 8.
    EXPECT_EQ(style.buttonSepDark[0].image.getSize(), KRPixSize(1, 22));
    EXPECT_EQ(pixel(style.buttonSepDark[0].image, 0, 11)[0], 41);
    // The separator line fades out towards the ends: at row 1 nothing of it is left and the pixel
    // equals the plain middle slice.
    EXPECT_EQ(pixel(style.buttonSepDark[0].image, 0, 1), pixel(style.buttonMiddle[0].image, 0, 1));
    style.release();

    // The second init starts on a new parameter manager, as the first one did, and the style was
    // released before the old manager goes.
    KRParamMgr::releaseSingleton();
    KRParamMgr::initSingleton();
    // Set before init, because the images are built there at their final size: 22 * 1.5 = 33. Only
    // the height grows; the width stays 32.
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    style.init();
    EXPECT_EQ(style.buttonHeight, 33);
    EXPECT_EQ(style.buttonImages[4]->getImage().getSize(), KRPixSize(32, 33));
}

// The build steps are the manager's own; the test rebuilds the window
// images after changing the back colour, which init sets to its default.
class RebuildingStyleMgr : public KRGUIStyleMgr {
public:
    using KRGUIStyleMgr::buildTopWindowImages;
};

TEST_F(KRGUIStyleMgrTest, AClearBackColourMakesTheWindowFillsTransparent) {
    // A local manager, not the fixture's style, so TearDown does not release it; the test has to
    // do so itself while the parameter manager is still there.
    RebuildingStyleMgr clear;
    clear.init();
    // Opaque back colour: title bar alpha 190 below the highlight rows.
    EXPECT_EQ(clear.topBar[0].image.getSize(), KRPixSize(4, 17));
    EXPECT_EQ(pixel(clear.topBar[1].image, 2, 14)[3], 190);
    EXPECT_EQ(clear.topFrameSide[0][1].image.getSize(), KRPixSize(8, 64));
    EXPECT_EQ(pixel(clear.topFrameSide[0][1].image, 4, 30)[3], 162);
    EXPECT_EQ(pixel(clear.topFrameSide[1][1].image, 4, 30)[3], 190);

    // Only the alpha changes, from opaque to 0. The fills' 190 and 162 must drop to 0 with it,
    // which shows that they are scaled by the back colour's alpha.
    clear.backColorParam->setDefaultValue(KRColor4ub(36, 36, 36, 0), true);
    clear.buildTopWindowImages();
    EXPECT_EQ(pixel(clear.topBar[1].image, 2, 14)[3], 0);
    EXPECT_EQ(pixel(clear.topFrameSide[0][1].image, 4, 30)[3], 0);
    // The edges keep their floors: row 0 is darkened, row 1 lightened.
    EXPECT_EQ(pixel(clear.topBar[1].image, 2, 0)[3], KRGUIStyleMgr::aoPixelAlphaMin);
    EXPECT_GE(pixel(clear.topBar[1].image, 2, 1)[3], KRGUIStyleMgr::hlPixelAlphaMin);
    // Column 0 of the side piece is its dark outer edge and keeps its floor like row 0 of the
    // title bar.
    EXPECT_EQ(pixel(clear.topFrameSide[0][0].image, 0, 30)[3], KRGUIStyleMgr::aoPixelAlphaMin);
    clear.release();
}

TEST_F(KRGUIStyleMgrTest, MissingResourcesLeaveTheirSlotsEmpty) {
    // No image resource is registered before init, so each lookup comes back empty; init must get
    // through that and leave the slots usable for a hasImage or hasPixels test.
    style.init();
    for (int v = 0; v < 5; ++v) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_FALSE(style.flowSepH[v][k].image.hasPixels());
            EXPECT_FALSE(style.flowSepV[v][k].cache.hasImage());
        }
    }
    EXPECT_FALSE(style.sliderLine[0].cache.hasImage());
    EXPECT_FALSE(style.topWinIcons[0].hasImage());
    EXPECT_FALSE(style.checkBoxImages[3]);
    EXPECT_FALSE(style.checkBoxImages[4]);
    // The text colours do not come from image resources and are present all the same.
    EXPECT_TRUE(style.textColors[3]);
    EXPECT_EQ(style.radioTextColors[4]->getColor3ub(), KRColor3ub(160, 160, 165));
}

TEST_F(KRGUIStyleMgrTest, ResourceImagesBecomeSeparatorsSlidersAndCheckBoxes) {
    // The resources are registered before init, which looks them up by id. The line's alpha of 0
    // lets the mixing with the back colour show in the result.
    addImageResource("separatorH", 32, 4, KRColor3ub(200, 200, 200), 255);
    addImageResource("slider-line", 6, 2, KRColor3ub(255, 255, 255), 0);
    addImageResource("slider-button", 3, 3, KRColor3ub(255, 255, 255), 255);
    addImageResource("checkbox", 2, 2, KRColor3ub(200, 200, 200), 255);
    addImageResource("checkbox-sel", 2, 2, KRColor3ub(200, 200, 200), 255);
    addImageResource("topwin-close", 2, 2, KRColor3ub(1, 2, 3), 255);
    style.init();

    // Variant 0 has no image even when the separator resource exists, so code that draws it must
    // allow for an empty slot.
    EXPECT_FALSE(style.flowSepH[0][0].image.hasPixels());
    // The 32 pixel wide source is cut into an end piece of 12 and a middle piece of 8 columns. The
    // vertical middle piece is the same with width and height exchanged.
    EXPECT_EQ(style.flowSepH[1][0].image.getSize(), KRPixSize(12, 4));
    EXPECT_EQ(style.flowSepH[1][1].image.getSize(), KRPixSize(8, 4));
    EXPECT_EQ(style.flowSepV[1][1].image.getSize(), KRPixSize(4, 8));
    // Variant 1 is tinted and made partly transparent, while variant 4 keeps the source pixel as
    // it was registered.
    EXPECT_EQ(pixel(style.flowSepH[1][0].image, 0, 0), (Pixel{100, 100, 156, 162}));
    EXPECT_EQ(pixel(style.flowSepH[4][2].image, 11, 3), (Pixel{200, 200, 200, 255}));

    // The slider line over the back colour, its disabled copy grey.
    EXPECT_EQ(pixel(style.sliderLine[2].image, 5, 1), (Pixel{36, 36, 36, -1}));
    // The back colour at three quarters: 36 * 3 / 4 = 27.
    EXPECT_EQ(pixel(style.sliderLine[3].image, 0, 0), (Pixel{27, 27, 27, -1}));
    // Unlike the line, the button image keeps its alpha channel and is not mixed with the back
    // colour.
    EXPECT_EQ(pixel(style.sliderButton[3].image, 0, 0), (Pixel{191, 191, 191, 255}));
    EXPECT_FALSE(style.sliderButton[2].cache.hasImage());

    // Without its own image the disabled check box is the normal one; the
    // selected-disabled one is the selected one darkened.
    ASSERT_TRUE(style.checkBoxImages[3]);
    EXPECT_EQ(style.checkBoxImages[3]->getId(), "checkbox-disabled");
    EXPECT_EQ(KRResourceServer::findImageRsc("checkbox-disabled"), nullptr);
    EXPECT_EQ(pixel(style.checkBoxImages[3]->getImage(), 0, 0), (Pixel{200, 200, 200, 255}));
    // This is darker than buildDisabledImage would make it, which would turn 200 into 150.
    EXPECT_EQ(pixel(style.checkBoxImages[4]->getImage(), 1, 1), (Pixel{127, 127, 127, 255}));
    // With no radio image registered, the slot shares the check box's resource itself and not a
    // copy, hence the comparison of pointers.
    EXPECT_EQ(style.radioButtonImages[2].get(), KRResourceServer::findImageRsc("checkbox-sel"));
    // The icon refers to the image inside the resource, so that resource has to outlive the
    // style's use of it.
    EXPECT_EQ(style.topWinIcons[0].getImage(), &KRResourceServer::findImageRsc("topwin-close")->getImage());
    EXPECT_FALSE(style.topWinIcons[1].hasImage());
}

}  // namespace
