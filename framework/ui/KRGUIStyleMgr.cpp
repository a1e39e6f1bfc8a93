/*
 * Paints the GUI skin in memory and keeps the pieces ready for drawing. init() creates the colour
 * parameters, draws one button per state, cuts the buttons into left, middle and right slots, and
 * then derives separators, sliders, check boxes and window frames. That order matters, since the
 * builders read the colour parameters and the button separators are cut from the middle pieces.
 * The static pixel operations clip to the image and skip images whose pixel depth they cannot
 * handle. release() empties the slots and drops the resources and parameters.
 */
#include "framework/ui/KRGUIStyleMgr.h"

#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/math/KRColorServer.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

KRGUIStyleMgr* KRGUIStyleMgr::s_mgr = nullptr;

namespace {

// Tints the button colour of the two selected states, 2 and 4.
const KRColor3ub kSelectBlue(64, 180, 255);
// Plain and highlighted icons alternate, and the position here is the index into topWinIcons.
const char* const kTopWinIconIds[8] = {"topwin-close",    "topwin-close-hl",    "topwin-minimize", "topwin-minimize-hl",
                                       "topwin-maximize", "topwin-maximize-hl", "popupbtn-icon",   "popupbtn-icon-hl"};

bool hasFourBytes(const KRImage& image) { return image.hasPixels() && image.getDepth() == 4; }

bool hasColourBytes(const KRImage& image) {
    return image.hasPixels() && (image.getDepth() == 3 || image.getDepth() == 4);
}

// Tells the operations that byte 0 is blue instead of red, so a colour can be applied without
// converting the image.
bool isBGR(const KRImage& image) {
    return image.getPacking() == KRImagePacking_BGRA || image.getPacking() == KRImagePacking_BGR;
}

// The colour's three channels in the order of the image's bytes.
void channelsOf(const KRImage& image, const KRColor4ub& c, int out[3]) {
    out[0] = isBGR(image) ? c.b : c.r;
    out[1] = c.g;
    out[2] = isBGR(image) ? c.r : c.b;
}

unsigned char* pixelAt(KRImage& image, int x, int y) {
    // There is no bounds check, so callers clip x and y first. The cast makes the offset
    // arithmetic run in size_t, and rows are taken to follow each other without padding.
    return image.getPixels() + (static_cast<size_t>(y) * image.getWidth() + x) * image.getDepth();
}

// Visits the pixels as one run of width times height. The op gets a pointer to the pixel's first
// byte and may touch only as many bytes as the image depth.
template <typename Op>
void forEachPixel(KRImage& image, Op op) {
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    unsigned char* p = image.getPixels();
    for (size_t i = 0; i < count; ++i, p += image.getDepth()) {
        op(p);
    }
}

unsigned char clampByte(int v) { return static_cast<unsigned char>(std::min(255, std::max(0, v))); }

// Lifts alpha to at least the floor and never lowers it. The depth test matters because in a
// three-byte image p[3] already belongs to the next pixel.
void raiseAlpha(KRImage& image, unsigned char* p, unsigned char floor) {
    if (image.getDepth() == 4 && p[3] < floor) {
        p[3] = floor;
    }
}

// Applies op to each pixel of a horizontal (or vertical) segment, clipped.
template <typename Op>
void forSegment(KRImage& image, int from, int to, int at, bool horizontal, Op op) {
    const int length = horizontal ? image.getWidth() : image.getHeight();
    const int across = horizontal ? image.getHeight() : image.getWidth();
    // A line wholly outside the image draws nothing. Otherwise the loop clips both ends, and `to`
    // is exclusive: 5 to 26 touches positions 5 to 25.
    if (at < 0 || at >= across) {
        return;
    }
    for (int i = std::max(0, from); i < std::min(to, length); ++i) {
        op(horizontal ? pixelAt(image, i, at) : pixelAt(image, at, i));
    }
}

// Scales the three colour bytes by keep / 255, so 255 leaves them as they are. With keep 75 a
// channel of 48 becomes 48 * 75 / 255 = 14. Alpha is then raised to a minimum so that the shadow
// also shows on nearly transparent pixels.
void darken(KRImage& image, unsigned char* p, int keep) {
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<unsigned char>(p[k] * keep / 255);
    }
    raiseAlpha(image, p, KRGUIStyleMgr::aoPixelAlphaMin);
}

void segAO(KRImage& image, int from, int to, int at, bool horizontal, unsigned char strength) {
    if (!hasColourBytes(image)) {
        return;
    }
    forSegment(image, from, to, at, horizontal, [&](unsigned char* p) { darken(image, p, 255 - strength); });
}

// Adds light instead of blending: each channel gains colour * alpha / 255 and saturates at 255. A
// channel of 48 with colour 200 and alpha 38 gains 29 and becomes 77. The alpha floor is applied
// before the colour's alpha is added, so the line always ends up above the floor unless it
// saturates.
void segHL(KRImage& image, int from, int to, int at, bool horizontal, const KRColor4ub& colour) {
    if (!hasFourBytes(image)) {
        return;
    }
    int c[3];
    channelsOf(image, colour, c);
    forSegment(image, from, to, at, horizontal, [&](unsigned char* p) {
        raiseAlpha(image, p, KRGUIStyleMgr::hlPixelAlphaMin);
        for (int k = 0; k < 3; ++k) {
            p[k] = clampByte(p[k] + c[k] * colour.a / 255);
        }
        p[3] = clampByte(p[3] + colour.a);
    });
}

// Overwrites alpha whatever it was, unlike the shadow and highlight lines, which build on the
// existing value.
void segAlpha(KRImage& image, int from, int to, int at, bool horizontal, unsigned char alpha) {
    if (!hasFourBytes(image)) {
        return;
    }
    forSegment(image, from, to, at, horizontal, [&](unsigned char* p) { p[3] = alpha; });
}

// The r x r square at a corner, moved inward by the inset, and the centre
// of its circle (the square's pixel nearest the image centre).
struct CornerSquare {
    int x0, y0, cx, cy;
    float R;
};

// Corners are numbered 0 top left, 1 bottom left, 2 bottom right, 3 top right. For r = 5, inset 0
// and a 32-pixel-wide image, the left squares start at x = 0 with their centre at x = 4, and the
// right ones start at 27 with their centre at 27. R is r - 1, so the arc passes through the
// outermost row and column.
CornerSquare cornerSquare(const KRImage& image, int corner, int r, int inset) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    const bool left = corner == 0 || corner == 1;
    const bool top = corner == 0 || corner == 3;
    CornerSquare s;
    s.x0 = left ? inset : w - inset - r;
    s.y0 = top ? inset : h - inset - r;
    s.cx = left ? s.x0 + r - 1 : s.x0;
    s.cy = top ? s.y0 + r - 1 : s.y0;
    s.R = static_cast<float>(r - 1);
    return s;
}

// Calls op(pixel, distance) for each pixel of the corner square inside the
// image.
template <typename Op>
void forCornerSquare(KRImage& image, const CornerSquare& s, int r, Op op) {
    // The square may reach past a small image, so both loops are clipped, while distances are
    // still measured from the unclipped centre.
    for (int y = std::max(0, s.y0); y < std::min(s.y0 + r, image.getHeight()); ++y) {
        for (int x = std::max(0, s.x0); x < std::min(s.x0 + r, image.getWidth()); ++x) {
            const float d = std::hypot(static_cast<float>(x - s.cx), static_cast<float>(y - s.cy));
            op(pixelAt(image, x, y), d);
        }
    }
}

// True strictly within half a pixel of the arc, which gives a line about one pixel wide and keeps
// the weights computed from d within a byte.
bool onRing(float d, float R) { return d > R - 0.5f && d < R + 0.5f; }

KRColor3ub scaledBy(const KRColor3ub& c, float factor) { return KRColorServer::getScaledL(c, factor); }

// a * 127 / 255 + b * 128 / 255 per channel.
KRColor3ub halfMix(const KRColor3ub& a, const KRColor3ub& b) {
    return KRColorServer::getMixedColor(a, b, static_cast<unsigned char>(127), static_cast<unsigned char>(128));
}

void newFilledImage(KRImage& image, int w, int h, const KRColor3ub& colour, unsigned char alpha) {
    image.init(KRPixSize(w, h), KRImagePacking_RGBA);
    image.fillWithColor(colour, alpha);
}

// Cuts the image into three slots and refreshes their caches afterwards, since setCache() looks at
// whether the slot has pixels at that moment.
void splitIntoSlots(const KRImage& in, KRGUIStyleImageSlot slots[3], int wl, int wm, int wr) {
    KRGUIStyleMgr::splitImageH3(in, slots[0].image, slots[1].image, slots[2].image, wl, wm, wr);
    for (int k = 0; k < 3; ++k) {
        slots[k].setCache();
    }
}

// Creates the parameter directly, not through the pool that createColorParams() uses.
KRColorParam* ownedColorParam(const char* id, const KRColor3ub& colour) {
    return new KRColorParam(KRStringC(id), colour);
}

}  // namespace

// Hands the cache the address of the slot's own image, or null when the slot is empty. Call it
// again after the image gains or loses its pixels.
void KRGUIStyleImageSlot::setCache() { cache.setImagePtr(image.hasPixels() ? &image : nullptr, false); }

void KRGUIStyleImageSlot::clear() {
    // The cache goes first, because it was given the address of the image cleared next.
    cache.releaseCache();
    image.clear();
}

KRGUIStyleMgr::~KRGUIStyleMgr() { release(); }

// ---- Pixel operations ----

void KRGUIStyleMgr::makeRoundCorner(KRImage& image, int corner, int radius, bool) {
    if (!hasFourBytes(image)) {
        return;
    }
    const CornerSquare s = cornerSquare(image, corner, radius, 0);
    forCornerSquare(image, s, radius, [&](unsigned char* p, float d) {
        // Outside the arc the pixel becomes fully transparent, and across the one-pixel band
        // around it alpha falls linearly. For radius 5, R is 4: a pixel 3 across and 3 down from
        // the centre has d = 4.24 and gets (4.5 - 4.24) * 255, about 65. The result replaces the
        // old alpha instead of scaling it.
        if (d >= s.R + 0.5f) {
            p[3] = 0;
        } else if (d > s.R - 0.5f) {
            p[3] = static_cast<unsigned char>((s.R + 0.5f - d) * 255.0f);
        }
    });
}

void KRGUIStyleMgr::addQRoundAO(KRImage& image, int corner, int radius, int, unsigned char strength, bool) {
    if (!hasColourBytes(image)) {
        return;
    }
    const CornerSquare s = cornerSquare(image, corner, radius, 0);
    forCornerSquare(image, s, radius, [&](unsigned char* p, float d) {
        if (!onRing(d, s.R)) {
            return;
        }
        // The weight is 255 on the arc and falls to 0 half a pixel away, which smooths the curve.
        // For R = 4 and d = 4.24 it is 131; with strength 180 the darkening is 131 * 180 / 255 =
        // 92, so the pixel keeps 163 / 255 of its colour.
        const int w = static_cast<unsigned char>((1.0f - 2.0f * std::fabs(d - s.R)) * 255.0f);
        darken(image, p, 255 - w * strength / 255);
    });
}

void KRGUIStyleMgr::addQRoundHL(KRImage& image, int corner, int radius, int inset, const KRColor4ub& colour, bool) {
    if (!hasFourBytes(image)) {
        return;
    }
    int c[3];
    channelsOf(image, colour, c);
    const CornerSquare s = cornerSquare(image, corner, radius, inset);
    forCornerSquare(image, s, radius, [&](unsigned char* p, float d) {
        if (!onRing(d, s.R)) {
            return;
        }
        // v grows from 0 on the arc towards 255 at half a pixel, so k is the colour's alpha faded
        // by distance. For R = 3, d = 2.83 and alpha 38, v is 87 and k is 168 * 38 / 255 = 25.
        const int v = static_cast<unsigned char>(2.0f * 255.0f * std::fabs(d - s.R));
        const int k = (255 - v) * colour.a / 255;
        raiseAlpha(image, p, hlPixelAlphaMin);
        for (int i = 0; i < 3; ++i) {
            p[i] = clampByte(p[i] + c[i] * k / 255);
        }
        p[3] = clampByte(p[3] + k);
    });
}

void KRGUIStyleMgr::addHSegAO(KRImage& image, int x0, int x1, int y, unsigned char strength) {
    segAO(image, x0, x1, y, true, strength);
}

void KRGUIStyleMgr::addVSegAO(KRImage& image, int y0, int y1, int x, unsigned char strength) {
    segAO(image, y0, y1, x, false, strength);
}

void KRGUIStyleMgr::addHSegHL(KRImage& image, int x0, int x1, int y, const KRColor4ub& colour) {
    segHL(image, x0, x1, y, true, colour);
}

void KRGUIStyleMgr::addVSegHL(KRImage& image, int y0, int y1, int x, const KRColor4ub& colour) {
    segHL(image, y0, y1, x, false, colour);
}

void KRGUIStyleMgr::setAlphaOnHSeg(KRImage& image, int x0, int x1, int y, unsigned char alpha) {
    segAlpha(image, x0, x1, y, true, alpha);
}

void KRGUIStyleMgr::setAlphaOnVSeg(KRImage& image, int y0, int y1, int x, unsigned char alpha) {
    segAlpha(image, y0, y1, x, false, alpha);
}

void KRGUIStyleMgr::addVerticalGradientHL(KRImage& image, int y0, int y1, const KRColor4ub& colour) {
    // An empty or reversed range is refused here, which also keeps the division by y1 - y0 below
    // from dividing by zero.
    if (!hasColourBytes(image) || y1 <= y0) {
        return;
    }
    int c[3];
    channelsOf(image, colour, c);
    for (int y = std::max(0, y0); y < std::min(y1, image.getHeight()); ++y) {
        // The light fades from full alpha at y0 to almost nothing at y1 - 1. With y0 = 1, y1 = 21
        // and alpha 72, row 1 gets 72 and row 20 gets 3. The slope uses the unclipped range, so
        // clipping does not change it.
        const int e = static_cast<unsigned char>((y1 - y) * colour.a / (y1 - y0));
        forSegment(image, 0, image.getWidth(), y, true, [&](unsigned char* p) {
            for (int k = 0; k < 3; ++k) {
                p[k] = clampByte(p[k] + c[k] * e / 255);
            }
            if (image.getDepth() == 4) {
                p[3] = clampByte(p[3] + e);
            }
        });
    }
}

void KRGUIStyleMgr::buildDisabledImage(KRImage& out, const KRImage& in) {
    // The copy comes first, so an image of another packing still reaches the caller, just not
    // greyed.
    out.copy(in, false);
    const _KRImagePacking packing = out.getPacking();
    const bool colour = packing == KRImagePacking_RGBA || packing == KRImagePacking_RGB ||
                        packing == KRImagePacking_BGRA || packing == KRImagePacking_BGR;
    if (!colour || !out.hasPixels()) {
        return;
    }
    forEachPixel(out, [](unsigned char* p) {
        // A quarter of the sum, not a third, so the grey is also darker than the average: three
        // channels of 200 give 600 >> 2 = 150. Channel order does not matter, and alpha is left
        // alone.
        const unsigned char grey = static_cast<unsigned char>((p[0] + p[1] + p[2]) >> 2);
        p[0] = p[1] = p[2] = grey;
    });
}

void KRGUIStyleMgr::modulateWithColor(KRImage& image, const KRColor4ub& colour) {
    if (!hasColourBytes(image)) {
        return;
    }
    int c[3];
    channelsOf(image, colour, c);
    const bool alpha = image.getDepth() == 4;
    forEachPixel(image, [&](unsigned char* p) {
        for (int k = 0; k < 3; ++k) {
            // A factor of 255 leaves the channel unchanged and smaller ones darken it: 200 with a
            // factor of 128 becomes 100. Nothing can overflow, since both factors are at most 255.
            p[k] = static_cast<unsigned char>(p[k] * c[k] / 255);
        }
        if (alpha) {
            p[3] = static_cast<unsigned char>(p[3] * colour.a / 255);
        }
    });
}

void KRGUIStyleMgr::mixWithBkg(KRImage& out, const KRImage& in) const {
    // Only RGBA input is flattened; other images are passed on as a plain copy.
    if (in.getPacking() != KRImagePacking_RGBA || !in.hasPixels()) {
        out.copy(in, false);
        return;
    }
    // Without a back colour parameter the image is blended over black.
    const KRColor3ub back = backColorParam ? backColorParam->getColor3ub() : KRColor3ub(0, 0, 0);
    const int b[3] = {back.r, back.g, back.b};
    // The result is built aside and swapped in at the end, so the source pixels stay readable even
    // when out and in are the same image.
    KRImage result;
    result.init(in.getSize(), KRImagePacking_RGB);
    const unsigned char* src = in.getPixels();
    unsigned char* dst = result.getPixels();
    const size_t count = static_cast<size_t>(in.getWidth()) * in.getHeight();
    for (size_t i = 0; i < count; ++i, src += 4, dst += 3) {
        const int a = src[3];
        for (int k = 0; k < 3; ++k) {
            // Ordinary alpha blending into an opaque pixel: a source of 200 with alpha 128 over a
            // back of 36 gives (25600 + 4572) / 255 = 118.
            dst[k] = static_cast<unsigned char>((src[k] * a + (255 - a) * b[k]) / 255);
        }
    }
    out.swap(result);
}

void KRGUIStyleMgr::splitImageH3(const KRImage& in, KRImage& left, KRImage& middle, KRImage& right, int leftWidth,
                                 int middleWidth, int rightWidth) {
    // The left and right pieces come from the edges and the middle one is centred. The widths need
    // not add up to the image's: 32 pixels split 4, 4, 4 give columns 0-3, 14-17 and 28-31, and
    // the columns between are not used.
    const int w = in.getWidth();
    const int h = in.getHeight();
    in.getSubImage(left, KRVec2i(0, 0), KRPixSize(leftWidth, h));
    in.getSubImage(middle, KRVec2i((w - middleWidth) / 2, 0), KRPixSize(middleWidth, h));
    in.getSubImage(right, KRVec2i(w - rightWidth, 0), KRPixSize(rightWidth, h));
}

// ---- Building the skin ----

void KRGUIStyleMgr::init() {
    // Must run first: the button, separator, slider and window builders all read these parameters.
    createColorParams();
    buildButtonImages();
    buttonHeight = buttonImages[0] ? buttonImages[0]->getImage().getHeight() : 0;
    for (int s = 0; s < kNumStates; ++s) {
        textColors[s] = nullptr;
        checkBoxImages[s] = nullptr;
        radioButtonImages[s] = nullptr;
    }
    // The index is the state throughout the skin: 0 normal, 1 highlighted, 2 selected, 3 disabled,
    // 4 selected and disabled.
    textColors[0] = ownedColorParam("text-color-param", KRColor3ub(200, 200, 205));
    textColors[1] = ownedColorParam("text-color-hl-param", KRColor3ub(210, 210, 220));
    textColors[2] = ownedColorParam("text-color-sel-param", KRColor3ub(220, 220, 230));
    textColors[3] = ownedColorParam("text-color-disabled-param", KRColor3ub(120, 120, 135));
    textColors[4] = ownedColorParam("text-color-sel-disabled-param", KRColor3ub(140, 140, 160));
    for (int s = 0; s < kNumStates; ++s) {
        if (buttonImages[s]) {
            const KRImage& full = buttonImages[s]->getImage();
            splitImageH3(full, buttonLeft[s].image, buttonMiddle[s].image, buttonRight[s].image, 4, 4, 4);
        }
        // Done even when there was no button to split, so that an empty slot's cache is set to
        // null.
        buttonLeft[s].setCache();
        buttonMiddle[s].setCache();
        buttonRight[s].setCache();
    }
    // Needs the middle pieces cut in the loop above.
    buildButtonSeparators();
    buildSliderImages();
    buildCheckBoxImages();
    radioTextColors[0] = ownedColorParam("radbut-txtcol", KRColor3ub(200, 200, 200));
    radioTextColors[1] = ownedColorParam("radbut-txtcol-hl", KRColor3ub(210, 210, 220));
    radioTextColors[2] = ownedColorParam("radbut-txtcol-sel", KRColor3ub(220, 220, 230));
    radioTextColors[3] = ownedColorParam("radbut-txtcol-disabled", KRColor3ub(160, 160, 165));
    radioTextColors[4] = ownedColorParam("radbut-txtcol-disabled", KRColor3ub(160, 160, 165));
    for (int s = 0; s < kNumStates; ++s) {
        // Radio buttons share the check box resources, so buildCheckBoxImages() has to come before
        // this loop, and a change to one set shows in the other.
        radioButtonImages[s] = checkBoxImages[s];
    }
    buildTopWindowImages();
    buildFlowSeparators();
}

void KRGUIStyleMgr::createColorParams() {
    // The text ids equal the ids of the two button colour parameters created below.
    KRResourceServer::addTextRsc_PRIVATE("btn-color-pref", "Buttons color");
    KRResourceServer::addTextRsc_PRIVATE("btn-HL-color-pref", "Buttons HL color");
    // The parameter manager must already exist, as its pointer is used without a test.
    KRParamPool& pool = KRParamMgr::s_mgr->getMainPool();
    auto color3 = [&](const char* id, const KRColor3ub& value) {
        KRColorParam* p = pool.createColorParam(nullptr, KRStringC(id), KRStringC(id));
        p->setDefaultValue(value, true);
        return p;
    };
    auto color4 = [&](const char* id, const KRColor4ub& value) {
        KRColor4Param* p = pool.createColor4Param(nullptr, KRStringC(id), KRStringC(id));
        p->setDefaultValue(value, true);
        return p;
    };
    backColorParam = color4("back-color-param", KRColor4ub(36, 36, 36, 255));
    topWinTopColorParam = color3("topwin-top-color-param", KRColor3ub(56, 56, 56));
    topWinBottomColorParam = color3("topwin-bottom-color-param", KRColor3ub(92, 92, 92));
    topWinTopBarColorParam = color3("topwin-topbar-color-param", KRColor3ub(100, 105, 122));
    buttonColorParam = color3("btn-color-pref", KRColor3ub(48, 48, 48));
    buttonHLColorParam = color4("btn-HL-color-pref", KRColor4ub(170, 180, 250, 72));
}

void KRGUIStyleMgr::buildButtonImages() {
    // A negative factor means it has not been worked out yet.
    if (KRUIComponentsInternal::s_UIScalingFactor < 0.0f) {
        KRUIComponentsInternal::updateUIScalingFactor();
    }
    const float factor = KRUIComponentsInternal::s_UIScalingFactor;
    // Scales a base height of 22 and rounds to the nearest pixel: a factor of 1.25 gives 27.5 and
    // so 28. A factor that is still not positive falls back to 22.
    const int h = factor > 0.0f ? static_cast<int>(22.0f * factor + 0.5f) : 22;
    const KRColor3ub base = buttonColorParam->getColor3ub();
    const KRColor4ub hl = buttonHLColorParam->getColor4ub();
    const KRColor3ub disabled = KRColorServer::getScaledSL(base, 0.5f, 0.8f);
    // One row per state, in state order. State 4's shadow strength and fill alpha lie halfway
    // between the normal and selected rows: 205 between 180 and 230, 145 between 120 and 170.
    const struct {
        KRColor3ub colour;
        unsigned char strength, fillAlpha, hlAlpha;
    } states[kNumStates] = {
        {base, 180, 120, 38},
        {scaledBy(base, 1.15f), 180, 120, 92},
        {KRColorServer::getMixedColor(base, kSelectBlue, 0.2f), 230, 170, 92},
        {disabled, 180, 120, 38},
        {KRColorServer::getMixedColor(disabled, kSelectBlue, 0.1f), 205, 145, 105},
    };
    for (int s = 0; s < kNumStates; ++s) {
        KRCountedPtr<KRImageResource> rsc(new KRImageResource());
        KRImage& image = rsc->getImage();
        newFilledImage(image, 32, h, states[s].colour, states[s].fillAlpha);
        // Leaves out the first and last rows, which take the dark outline.
        addVerticalGradientHL(image, 1, h - 1, hl);
        const unsigned char a = states[s].strength;
        const KRColor4ub second(200, 200, 255, states[s].hlAlpha);
        // Rounding comes before the outline. It overwrites alpha on the same ring that addQRoundAO
        // draws on, so running it later would undo the alpha floor set there.
        for (int corner = 0; corner < 4; ++corner) {
            makeRoundCorner(image, corner, 5, false);
        }
        // The straight lines stay clear of the 5-pixel corner squares, so that no outline pixel is
        // darkened by both a line and an arc.
        addHSegAO(image, 5, 26, 0, a);
        addHSegAO(image, 5, 26, h - 1, a);
        addVSegAO(image, 5, h - 5, 0, a);
        addVSegAO(image, 5, h - 5, 31, a);
        for (int corner = 0; corner < 4; ++corner) {
            addQRoundAO(image, corner, 5, 0, a, false);
        }
        addHSegHL(image, 5, 26, 1, second);
        addHSegHL(image, 5, 26, h - 2, second);
        addVSegHL(image, 5, h - 5, 1, second);
        addVSegHL(image, 5, h - 5, 30, second);
        for (int corner = 0; corner < 4; ++corner) {
            // Radius 4 with inset 1 puts the centre at 1 + 4 - 1 = 4 from the edge, the same as
            // radius 5 without inset. The highlight arc is therefore concentric with the outline
            // and one pixel inside it.
            addQRoundHL(image, corner, 4, 1, second, false);
        }
        buttonImages[s] = rsc;
    }
}

void KRGUIStyleMgr::buildButtonSeparators() {
    const KRColor3ub back = backColorParam->getColor3ub();
    const KRColor3ub dark(11, 11, 12);
    const KRColor3ub light(160, 180, 200);
    // The disabled states move both line colours halfway to the back colour, which lowers their
    // contrast.
    const KRColor3ub darks[kNumStates] = {dark, dark, halfMix(dark, light), halfMix(dark, back),
                                          halfMix(halfMix(dark, light), back)};
    const KRColor3ub lights[kNumStates] = {light, light, light, halfMix(light, back), halfMix(light, back)};
    for (int s = 0; s < kNumStates; ++s) {
        const KRImage& middle = buttonMiddle[s].image;
        const int h = middle.getHeight();
        middle.getSubImage(buttonSepDark[s].image, KRVec2i(0, 0), KRPixSize(1, h));
        middle.getSubImage(buttonSepLight[s].image, KRVec2i(0, 0), KRPixSize(1, h));
        // Needs at least one row between the two-pixel margins, which also keeps `half` above zero
        // for the division below.
        if (h - 2 > 2 && buttonSepDark[s].image.hasPixels()) {
            const float half = (h - 4) * 0.5f;
            for (int j = 2; j < h - 2; ++j) {
                const int c = j - h / 2;
                // The line is strongest at mid-height, at about half opacity, and fades towards
                // both ends. For h = 22, half is 9: row 11 gives 127, row 19 gives 14 and row 2
                // gives 0.
                const int d = static_cast<unsigned char>((1.0f - std::fabs(c / half)) * 0.5f * 255.0f);
                // Skipping matters because the blend below divides by 256: even with d = 0 it
                // would turn 100 into 99.
                if (d == 0) {
                    continue;
                }
                const KRColor3ub* targets[2] = {&darks[s], &lights[s]};
                KRImage* images[2] = {&buttonSepDark[s].image, &buttonSepLight[s].image};
                for (int i = 0; i < 2; ++i) {
                    unsigned char* p = pixelAt(*images[i], 0, j);
                    // Red, green, blue order fits because the button images are created as RGBA.
                    // Alpha keeps the value it has in the button.
                    const int t[3] = {targets[i]->r, targets[i]->g, targets[i]->b};
                    for (int k = 0; k < 3; ++k) {
                        p[k] = static_cast<unsigned char>((p[k] * (255 - d) + t[k] * d) >> 8);
                    }
                }
            }
        }
        buttonSepDark[s].setCache();
        buttonSepLight[s].setCache();
    }
}

void KRGUIStyleMgr::buildSliderImages() {
    // Each of the three may be missing; the slots that depend on it are then not filled here.
    sliderLineRsc = KRResourceServer::findImageRsc("slider-line");
    sliderButtonRsc = KRResourceServer::findImageRsc("slider-button");
    sliderButtonSlidingRsc = KRResourceServer::findImageRsc("slider-button-sliding");
    if (sliderLineRsc) {
        for (int k = 0; k < 3; ++k) {
            // Flattened onto the back colour once per state. The disabled line is then made from
            // the flattened image, so it is greyed together with its background.
            mixWithBkg(sliderLine[k].image, sliderLineRsc->getImage());
        }
        buildDisabledImage(sliderLine[3].image, sliderLine[0].image);
    }
    if (sliderButtonRsc) {
        // States 0 and 1 look the same, state 2 is the button while sliding, and state 3 is a grey
        // version of the normal one.
        sliderButton[0].image.copy(sliderButtonRsc->getImage(), false);
        sliderButton[1].image.copy(sliderButtonRsc->getImage(), false);
        buildDisabledImage(sliderButton[3].image, sliderButtonRsc->getImage());
    }
    if (sliderButtonSlidingRsc) {
        sliderButton[2].image.copy(sliderButtonSlidingRsc->getImage(), false);
    }
    for (int k = 0; k < 4; ++k) {
        sliderLine[k].setCache();
        sliderButton[k].setCache();
    }
}

void KRGUIStyleMgr::buildCheckBoxImages() {
    const char* const ids[4] = {"checkbox", "checkbox-hl", "checkbox-sel", "checkbox-disabled"};
    for (int s = 0; s < 4; ++s) {
        checkBoxImages[s] = KRResourceServer::findImageRsc(ids[s]);
    }
    // A theme without its own disabled image uses a duplicate of the normal one.
    if (!checkBoxImages[3]) {
        checkBoxImages[3] = KRResourceServer::duplicateImgRsc(checkBoxImages[0].get(), "checkbox-disabled", false);
    }
    // State 4 has no image id of its own to look up: it starts as a duplicate of the selected
    // image and is darkened with black.
    checkBoxImages[4] = KRResourceServer::duplicateImgRsc(checkBoxImages[2].get(), "checkbox-sel-disabled", false);
    if (checkBoxImages[4]) {
        checkBoxImages[4]->getImage().mixWithColor(KRColor3ub(0, 0, 0), 92);
    }
}

void KRGUIStyleMgr::buildTopWindowImages() {
    const KRColor3ub top = topWinTopColorParam->getColor3ub();
    const KRColor3ub bottom = topWinBottomColorParam->getColor3ub();
    const KRColor3ub bar = topWinTopBarColorParam->getColor3ub();
    const KRColor3ub topDark = KRColorServer::getMixedColor(top, KRColor3ub(0, 0, 30), static_cast<unsigned char>(80));
    const KRColor3ub bottomDark =
        KRColorServer::getMixedColor(bottom, KRColor3ub(0, 0, 20), static_cast<unsigned char>(130));
    KRColor4ub hl(170, 170, 220, 48);
    // A back colour that is not opaque makes the windows as transparent.
    const int backAlpha = backColorParam->getColor4ub().a;
    // At full opacity the value passes through unchanged. With a back alpha of 128, 160 becomes
    // 128 * 160 / 255 = 80.
    auto scaled = [&](int v) { return static_cast<unsigned char>(backAlpha == 255 ? v : backAlpha * v / 255); };
    const unsigned char s = scaled(160);
    const unsigned char barAlpha = scaled(190);
    // Variant 1 pairs the darker frame colours below with the higher alpha.
    const unsigned char variantAlpha[2] = {scaled(162), scaled(190)};

    KRImage title;
    newFilledImage(title, 32, 17, bar, barAlpha);
    for (int y = 0; y <= 12; ++y) {
        // Falls in a straight line from 42 at row 0 to 3 at row 12, and would reach 0 at row 13,
        // so the sheen ends without a visible step. The same amount is added to alpha, which makes
        // the top of the bar the most opaque.
        const int m = (546 - 42 * y) / 13;
        const int add[3] = {m * 180 / 255, m * 185 / 255, m * 215 / 255};
        forSegment(title, 0, 32, y, true, [&](unsigned char* p) {
            for (int k = 0; k < 3; ++k) {
                p[k] = clampByte(p[k] + add[k]);
            }
            p[3] = clampByte(p[3] + m);
        });
    }
    // Only the top corners are rounded here; the bottom ones belong to the foot image, and the
    // sides have none.
    for (int corner : {0, 3}) {
        makeRoundCorner(title, corner, 4, false);
    }
    addHSegAO(title, 4, 27, 0, s);
    addVSegAO(title, 4, 17, 0, s);
    addVSegAO(title, 4, 17, 31, s);
    addHSegHL(title, 4, 27, 1, hl);
    addVSegHL(title, 4, 17, 1, hl);
    addVSegHL(title, 4, 17, 30, hl);
    for (int corner : {0, 3}) {
        addQRoundAO(title, corner, 4, 0, s, false);
        addQRoundHL(title, corner, 3, 1, hl, false);
    }
    // Closes the title bar with a dark line along its last row.
    addHSegAO(title, 2, 30, 16, s);
    splitIntoSlots(title, topBar, 4, 4, 4);

    // The frame's sides and foot get a stronger highlight than the title, which has already been
    // drawn with 48.
    hl.a = 64;
    const KRColor3ub tops[2] = {top, topDark};
    const KRColor3ub bottoms[2] = {bottom, bottomDark};
    for (int v = 0; v < 2; ++v) {
        const unsigned char alpha = variantAlpha[v];
        KRImage side;
        side.init(KRPixSize(32, 64), KRImagePacking_RGBA);
        side.fillWithVGradient(KRColor4ub(tops[v].r, tops[v].g, tops[v].b, alpha),
                               KRColor4ub(bottoms[v].r, bottoms[v].g, bottoms[v].b, alpha));
        addVSegAO(side, 0, 64, 0, s);
        addVSegAO(side, 0, 64, 31, s);
        addVSegHL(side, 0, 64, 1, hl);
        addVSegHL(side, 0, 64, 30, hl);
        // Two columns at each edge are just enough for the dark line and the highlight beside it.
        // The middle piece, columns 12 to 19, holds the plain gradient.
        splitIntoSlots(side, topFrameSide[v], 2, 8, 2);

        KRImage foot;
        // Filled with the gradient's end colour and the same alpha, so that it continues the side
        // image. Its height of 4 equals the corner radius, so the corner squares cover it from top
        // to bottom.
        newFilledImage(foot, 32, 4, bottoms[v], alpha);
        for (int corner : {1, 2}) {
            makeRoundCorner(foot, corner, 4, false);
        }
        for (int corner : {1, 2}) {
            addQRoundAO(foot, corner, 4, 0, s, false);
            addQRoundHL(foot, corner, 3, 1, hl, false);
        }
        addHSegAO(foot, 4, 28, 3, s);
        addHSegHL(foot, 4, 28, 2, hl);
        splitIntoSlots(foot, topFrameBottom[v], 4, 4, 4);
    }
    for (int k = 0; k < 8; ++k) {
        KRImageResource* icon = KRResourceServer::findImageRsc(kTopWinIconIds[k]);
        // The cache is given the resource's own image, or null when the icon is missing.
        topWinIcons[k].setImagePtr(icon ? &icon->getImage() : nullptr, false);
    }
}

void KRGUIStyleMgr::buildFlowSeparators() {
    separatorHRsc = KRResourceServer::findImageRsc("separatorH");
    // Without the source image the flow separator slots are not filled.
    if (!separatorHRsc) {
        return;
    }
    const KRColor4ub modulations[3] = {KRColor4ub(128, 128, 200, 162), KRColor4ub(190, 210, 230, 255),
                                       KRColor4ub(150, 160, 170, 255)};
    // Variants 1 to 3 are tinted and variant 4 keeps the original colours; index 0 is not filled
    // here. Each variant starts from a new copy, so the tints do not add up.
    for (int v = 1; v <= 4; ++v) {
        KRImage copy;
        copy.copy(separatorHRsc->getImage(), false);
        if (v <= 3) {
            modulateWithColor(copy, modulations[v - 1]);
        }
        splitIntoSlots(copy, flowSepH[v], 12, 8, 12);
        for (int k = 0; k < 3; ++k) {
            // The vertical pieces are the horizontal ones turned by 90 degrees, so they have to be
            // made after the split, and their caches set after the turn.
            flowSepH[v][k].image.rotate90(flowSepV[v][k].image, true);
            flowSepV[v][k].setCache();
        }
    }
}

void KRGUIStyleMgr::release() {
    auto clearSlots = [](KRGUIStyleImageSlot* slots, int count) {
        for (int k = 0; k < count; ++k) {
            slots[k].clear();
        }
    };
    for (int s = 0; s < kNumStates; ++s) {
        buttonImages[s] = nullptr;
        textColors[s] = nullptr;
        radioButtonImages[s] = nullptr;
        checkBoxImages[s] = nullptr;
        radioTextColors[s] = nullptr;
    }
    clearSlots(buttonLeft, kNumStates);
    clearSlots(buttonMiddle, kNumStates);
    clearSlots(buttonRight, kNumStates);
    clearSlots(buttonSepDark, kNumStates);
    clearSlots(buttonSepLight, kNumStates);
    clearSlots(sliderLine, 4);
    clearSlots(sliderButton, 4);
    // Covers all five variants, including index 0, which buildFlowSeparators() does not fill.
    for (int v = 0; v < 5; ++v) {
        clearSlots(flowSepH[v], 3);
        clearSlots(flowSepV[v], 3);
    }
    clearSlots(topBar, 3);
    for (int v = 0; v < 2; ++v) {
        clearSlots(topFrameSide[v], 3);
        clearSlots(topFrameBottom[v], 3);
    }
    // The icons have only a cache to release, since their pixels belong to image resources and not
    // to a slot.
    for (KRImagePaintCache& icon : topWinIcons) {
        icon.releaseCache();
    }
    sliderLineRsc = sliderButtonRsc = sliderButtonSlidingRsc = separatorHRsc = nullptr;
    backColorParam = buttonHLColorParam = nullptr;
    topWinTopColorParam = topWinBottomColorParam = topWinTopBarColorParam = buttonColorParam = nullptr;
    // Zero is also what init() sets when there is no button image.
    buttonHeight = 0;
}
