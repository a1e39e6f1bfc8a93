#pragma once

#include "framework/app/KRImage.h"
#include "framework/app/KRImageResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRColorParam.h"
#include "framework/ui/KRImagePaintCache.h"

class KRColor4Param;

// One skin image and the paint cache that draws it (the cache points at the
// image, it does not own it).
struct KRGUIStyleImageSlot {
    KRImage image;
    KRImagePaintCache cache;

    // The cache draws the slot's image (nothing for an empty image).
    void setCache();
    void clear();
};

// The desktop program's look: the user-adjustable UI colours and every skin
// image the widgets, frames, flow layouts and top-window containers draw.
// Most images are computed once at start from a few colours and image
// resources; the widgets read the members directly (there are no
// accessors). The images do not follow later changes of the colours.
//
// States of buttons, texts and check boxes: 0 normal, 1 highlighted,
// 2 selected, 3 disabled, 4 selected and disabled. Built images are RGBA,
// row 0 at the top. Corners are numbered 0 top-left, 1 bottom-left,
// 2 bottom-right, 3 top-right; segment ranges are half-open and clipped to
// the image.
//
// One instance, s_mgr, made and deleted by the application's framework
// initialisation and release; init() once the image resources are loaded,
// release() at exit. Main thread only.
class KRGUIStyleMgr {
public:
    static constexpr int kNumStates = 5;
    // The alpha floors of pixels darkened by ambient occlusion and of
    // highlighted pixels.
    static constexpr unsigned char aoPixelAlphaMin = 128;
    static constexpr unsigned char hlPixelAlphaMin = 160;

    static KRGUIStyleMgr* s_mgr;

    KRGUIStyleMgr() = default;
    KRGUIStyleMgr(const KRGUIStyleMgr&) = delete;
    KRGUIStyleMgr& operator=(const KRGUIStyleMgr&) = delete;
    ~KRGUIStyleMgr();

    // Creates the colour parameters (in the parameter manager's main pool,
    // which must exist) and builds every image.
    void init();
    // Frees every image, cache and resource reference and the owned colour
    // parameters; the pool's parameters are forgotten, not removed.
    void release();

    // ---- Pixel operations ----
    // The unused arguments are kept for the callers' sake.

    // Rounds the corner off (4-byte packings): pixels of the r x r corner
    // square beyond the circle of radius r - 1 become transparent, those on
    // its edge partly so.
    static void makeRoundCorner(KRImage& image, int corner, int radius, bool unused);
    // Darkens the corner circle's edge ring with the strength; alpha at
    // least the AO floor.
    static void addQRoundAO(KRImage& image, int corner, int radius, int unused, unsigned char strength, bool unused2);
    // Lightens the edge ring of the corner circle moved inward by the inset
    // (4-byte packings); alpha at least the highlight floor.
    static void addQRoundHL(KRImage& image, int corner, int radius, int inset, const KRColor4ub& colour, bool unused);
    static void addHSegAO(KRImage& image, int x0, int x1, int y, unsigned char strength);
    static void addVSegAO(KRImage& image, int y0, int y1, int x, unsigned char strength);
    static void addHSegHL(KRImage& image, int x0, int x1, int y, const KRColor4ub& colour);
    static void addVSegHL(KRImage& image, int y0, int y1, int x, const KRColor4ub& colour);
    static void setAlphaOnHSeg(KRImage& image, int x0, int x1, int y, unsigned char alpha);
    static void setAlphaOnVSeg(KRImage& image, int y0, int y1, int x, unsigned char alpha);
    // Adds the colour, strongest at row y0, fading to nothing at y1.
    static void addVerticalGradientHL(KRImage& image, int y0, int y1, const KRColor4ub& colour);
    // A grey copy: each colour byte becomes the sum of the three over 4.
    static void buildDisabledImage(KRImage& out, const KRImage& in);
    // Multiplies every channel by the colour's (alpha too on 4-byte
    // packings).
    static void modulateWithColor(KRImage& image, const KRColor4ub& colour);
    // An RGBA image composed over the back colour, as RGB; any other packing
    // is copied.
    void mixWithBkg(KRImage& out, const KRImage& in) const;
    // The left columns, the middle ones (centred) and the right ones.
    static void splitImageH3(const KRImage& in, KRImage& left, KRImage& middle, KRImage& right, int leftWidth,
                             int middleWidth, int rightWidth);

    // ---- Colours ----
    KRColor4Param* backColorParam = nullptr;
    KRColorParam* topWinTopColorParam = nullptr;
    KRColorParam* topWinBottomColorParam = nullptr;
    KRColorParam* topWinTopBarColorParam = nullptr;
    KRColorParam* buttonColorParam = nullptr;
    KRColor4Param* buttonHLColorParam = nullptr;

    // ---- Buttons ----
    int buttonHeight = 0;
    KRCountedPtr<KRImageResource> buttonImages[kNumStates];
    KRGUIStyleImageSlot buttonLeft[kNumStates];
    KRGUIStyleImageSlot buttonMiddle[kNumStates];
    KRGUIStyleImageSlot buttonRight[kNumStates];
    KRGUIStyleImageSlot buttonSepDark[kNumStates];
    KRGUIStyleImageSlot buttonSepLight[kNumStates];
    KRCountedPtr<KRColorParam> textColors[kNumStates];

    // ---- Sliders: 0 normal, 1 a second normal, 2 sliding, 3 disabled ----
    KRImageResource* sliderLineRsc = nullptr;
    KRImageResource* sliderButtonRsc = nullptr;
    KRImageResource* sliderButtonSlidingRsc = nullptr;
    KRGUIStyleImageSlot sliderLine[4];
    KRGUIStyleImageSlot sliderButton[4];

    // ---- Check boxes and radio buttons (the same five resources) ----
    KRCountedPtr<KRImageResource> radioButtonImages[kNumStates];
    KRCountedPtr<KRImageResource> checkBoxImages[kNumStates];
    KRCountedPtr<KRColorParam> radioTextColors[kNumStates];

    // ---- Flow-layout separators: [variant][left, middle, right] ----
    KRImageResource* separatorHRsc = nullptr;
    KRGUIStyleImageSlot flowSepH[5][3];
    KRGUIStyleImageSlot flowSepV[5][3];

    // ---- Top windows ----
    KRGUIStyleImageSlot topBar[3];
    KRGUIStyleImageSlot topFrameSide[2][3];
    KRGUIStyleImageSlot topFrameBottom[2][3];
    // close, close-hl, minimize, minimize-hl, maximize, maximize-hl,
    // pop-up button icon, its highlight.
    KRImagePaintCache topWinIcons[8];

protected:
    // The steps of init, which build from the current colours and
    // resources.
    void createColorParams();
    void buildButtonImages();
    void buildButtonSeparators();
    void buildSliderImages();
    void buildCheckBoxImages();
    void buildTopWindowImages();
    void buildFlowSeparators();
};
