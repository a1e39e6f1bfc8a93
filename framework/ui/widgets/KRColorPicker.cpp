/*
 * Edits a colour parameter through a hue and saturation square, a lightness bar, an alpha bar for
 * RGBA parameters, and swatches that bring back the initial or the default colour. m_hsl and
 * m_alpha hold the working colour: setParam loads them from the parameter, and mouse events change
 * them through updateColorParam. A result that differs from the parameter's colour is sent to it
 * as a command. Hit-testing finds the part under the pointer, while m_activeComponent holds the
 * part a gesture works on. Painting combines the working colour, the parameter and prebuilt
 * images.
 */
#include "framework/ui/widgets/KRColorPicker.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColorServer.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/widgets/KRWidgetReplay.h"

#include <algorithm>

KR_TYPED_DEFINE(KRColorPicker, KRParamWidget);

namespace {

// Shared by the pickers, since its content depends on no parameter; the default constructor fills
// it again with the same pixels.
KRImage s_HSimg;
bool s_colorPickerCursorPushed = false;

constexpr int kWidth = 188;
constexpr int kHeightRGB = 218;
constexpr int kHeightRGBA = 272;
constexpr int kLightnessCount = 128;
const KRColor3ub kGrey(150, 150, 150);

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

KRPixRect rect(int x0, int y0, int x1, int y1) {
    KRPixRect r;
    r.m_isEmpty = false;
    r.m_xMin = x0;
    r.m_yMin = y0;
    r.m_xMax = x1;
    r.m_yMax = y1;
    return r;
}

KRPixSize sizeOf(const KRPixRect& r) { return KRPixSize(r.m_xMax - r.m_xMin, r.m_yMax - r.m_yMin); }

KRVec2i minOf(const KRPixRect& r) { return KRVec2i(r.m_xMin, r.m_yMin); }

// The max edges are outside, so two rectangles that merely touch do not both hold a point.
bool holds(const KRPixRect& r, const KRVec2i& p) {
    return p.x >= r.m_xMin && p.x < r.m_xMax && p.y >= r.m_yMin && p.y < r.m_yMax;
}

unsigned char channelByte(float channel) { return static_cast<unsigned char>(clamp01(channel) * 255.0f); }

// Writes blue first, to match the BGRA packing given to init. x and y must lie inside the image:
// at width 256, pixel (3, 2) starts at byte (2 * 256 + 3) * 4 = 2060.
void putPixel(KRImage& image, int x, int y, const KRColor3ub& c) {
    unsigned char* p = image.getPixels() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = 255;
}

// HSL travels in a KRColor3f with hue in r, saturation in g and lightness in b, each from 0 to 1.
// m_hsl has the same layout.
void putHSL(KRImage& image, int x, int y, const KRColor3f& hsl) {
    const KRColor3f rgb = KRColorServer::HSLtoRGB(hsl);
    putPixel(image, x, y, KRColor3ub(channelByte(rgb.r), channelByte(rgb.g), channelByte(rgb.b)));
}

// The checkerboard under a colour: column i mixed by t(i), rows of the first
// half starting white (or black on odd squares), those of the second half
// the other way round; with fullRows false only the first row of each half.
template <class MixOfColumn>
void buildChecker(KRImage& image, int w, int h, const KRColor3ub& c, bool fullRows, MixOfColumn mixOf) {
    image.init(KRPixSize(std::max(w, 0), std::max(h, 0)), KRImagePacking_BGRA);
    const int half = h / 2;
    // The image already has its size here. Leaving now also keeps half, the divisor in the loop,
    // from being 0.
    if (half <= 0 || w <= 0) {
        return;
    }
    const int rowsPerHalf = fullRows ? half : 1;
    for (int i = 0; i < w; ++i) {
        // Squares are half pixels wide. At 128 by 16, half is 8, so column 9 falls in square 1,
        // which is odd: black above and white below before mixing.
        const bool odd = (i / half) % 2 == 1;
        const unsigned char t = mixOf(i);
        const KRColor3ub top = KRColorServer::getMixedColor(odd ? KRColor3ub::s_BLACK : KRColor3ub::s_WHITE, c, t);
        const KRColor3ub bottom = KRColorServer::getMixedColor(odd ? KRColor3ub::s_WHITE : KRColor3ub::s_BLACK, c, t);
        for (int j = 0; j < rowsPerHalf; ++j) {
            putPixel(image, i, j, top);
            putPixel(image, i, half + j, bottom);
        }
    }
}

KRColor3f hslOfBytes(const KRColor4ub& c) {
    return KRColorServer::RGBtoHSL(KRColor3f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f));
}

// The values a swatch shows: its bytes, and its HSL taken from them.
struct Values {
    int r, g, b, h, s, l, a;
};

Values valuesOfSwatch(const KRColor4ub& c) {
    const KRColor3ub rgb(c.r, c.g, c.b);
    KRColor3ub hsl;
    KRColorServer::RGBtoHSL(hsl, rgb);
    return {c.r, c.g, c.b, hsl.r, hsl.g, hsl.b, c.a};
}

}  // namespace

KRColorPicker::KRColorPicker() : m_hsl(KRColorServer::RGBtoHSL(KRColor3f(1.0f, 1.0f, 1.0f))) {
    updateRects();
    buildHSimg();
    rebuildImages(true, true);
    if (!s_colorPickerCursorPushed) {
        KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_ARROW);
        s_colorPickerCursorPushed = true;
        m_pushedCursor = true;
    }
}

// The rectangles are computed again from the copied parameter. Hover, active part and
// m_pushedCursor are not taken from other, because they belong to its own gesture and its own push
// on the cursor stack.
KRColorPicker::KRColorPicker(const KRColorPicker& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other),
      m_startDragMode(other.m_startDragMode),
      m_initialColor(other.m_initialColor),
      m_hsl(other.m_hsl),
      m_alpha(other.m_alpha),
      m_lImage(other.m_lImage),
      m_aImage(other.m_aImage) {
    updateRects();
}

// Only the picker that pushed the cursor pops it, so two pickers never pop
// the stack twice.
KRColorPicker::~KRColorPicker() {
    if (m_pushedCursor) {
        KRUIServer::popMouseCursor();
        s_colorPickerCursorPushed = false;
    }
    setParam(nullptr, kNoObjectId);
}

const KRImage& KRColorPicker::getHSImage() { return s_HSimg; }

KRColorParamBase* KRColorPicker::colorParam() const { return dynamic_cast<KRColorParamBase*>(getParam()); }

bool KRColorPicker::isRGBA() const { return dynamic_cast<KRColor4Param*>(getParam()) != nullptr; }

// m_initialColor is a snapshot of the parameter's colour at this moment, which the Initial swatch
// restores whatever is chosen later. With null or a parameter of another type the base still gets
// the call, but the working colour, layout and images stay as they were.
void KRColorPicker::setParam(KRParam* param, unsigned objectId) {
    KRParamWidget::setParam(param, objectId);
    KRColorParamBase* color = colorParam();
    if (!color) {
        return;
    }
    m_initialColor = color->getColor4ub();
    m_hsl = hslOfBytes(m_initialColor);
    m_alpha = color->getAlpha() / 255.0f;
    updateRects();
    rebuildImages(true, true);
    askRepaint();
}

// The drag began outside the picker, so no press comes first to choose a part. The square is made
// active instead, as its marker was placed under the pointer.
void KRColorPicker::setStartDragMode(bool on) {
    m_startDragMode = on;
    if (on) {
        m_activeComponent = kSquare;
    }
}

// The pick rectangles reach 8 pixels beyond the bars to take in the triangular markers. The
// swatches start at 152 for RGB and at 188 for RGBA, clear of the alpha bar, so their three rows
// of 18 end at 206 or 242. Call this again whenever the parameter's type may have changed.
void KRColorPicker::updateRects() {
    const int y0 = isRGBA() ? 188 : 152;
    m_hsRect = rect(12, 12, 140, 140);
    m_lRect = rect(152, 12, 168, 140);
    m_lPickRect = rect(152, 12, 176, 140);
    m_aRect = rect(12, 152, 140, 168);
    m_aPickRect = rect(12, 152, 140, 176);
    m_curColorRect = rect(12, y0, 42, y0 + 18);
    m_initialColorRect = rect(12, y0 + 18, 42, y0 + 36);
    m_defaultColorRect = rect(12, y0 + 36, 42, y0 + 54);
}

// The kind is ignored, so the size is fixed. For RGB, 206 plus a margin of 12 makes 218; for RGBA,
// 242 plus a fourth value line of 18 and the margin makes 272.
bool KRColorPicker::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum, int) {
    out = KRPixSize(kWidth, isRGBA() ? kHeightRGBA : kHeightRGB);
    return true;
}

// Saturation grows upwards, hence 1 - s. Hue 0.5 and saturation 0.25 give x = 12 + 64 = 76 and y =
// 12 + 96 = 108.
KRVec2i KRColorPicker::HStoWinPos(float h, float s) const {
    const KRPixRect& r = m_hsRect;
    return KRVec2i(r.m_xMin + static_cast<int>((r.m_xMax - r.m_xMin) * h),
                   r.m_yMin + static_cast<int>((r.m_yMax - r.m_yMin) * (1.0f - s)));
}

// Dividing by 127, the offset of the last pixel, lets both ends be reached: x 12 gives 0 and x 139
// gives 1. The clamp is needed because a drag goes on after the pointer has left the square.
float KRColorPicker::winPosToH(const KRVec2i& p) const {
    const KRPixRect& r = m_hsRect;
    return clamp01(static_cast<float>(p.x - r.m_xMin) / static_cast<float>(r.m_xMax - r.m_xMin - 1));
}

float KRColorPicker::winPosToS(const KRVec2i& p) const {
    const KRPixRect& r = m_hsRect;
    return clamp01(1.0f - static_cast<float>(p.y - r.m_yMin) / static_cast<float>(r.m_yMax - r.m_yMin - 1));
}

// Uses the same span of 127 as winPosToL: lightness 1 lies at y 12 and lightness 0 at y 139.
int KRColorPicker::LtoWinY(float l) const {
    const KRPixRect& r = m_lRect;
    return r.m_yMin + static_cast<int>((r.m_yMax - r.m_yMin - 1) * (1.0f - l));
}

float KRColorPicker::winPosToL(const KRVec2i& p) const {
    const KRPixRect& r = m_lRect;
    return clamp01(1.0f - static_cast<float>(p.y - r.m_yMin) / static_cast<float>(r.m_yMax - r.m_yMin - 1));
}

int KRColorPicker::AtoWinX(float a) const {
    const KRPixRect& r = m_aRect;
    return r.m_xMin + static_cast<int>((r.m_xMax - r.m_xMin - 1) * a);
}

float KRColorPicker::winPosToA(const KRVec2i& p) const {
    const KRPixRect& r = m_aRect;
    return clamp01(static_cast<float>(p.x - r.m_xMin) / static_cast<float>(r.m_xMax - r.m_xMin - 1));
}

int KRColorPicker::pickComponent(const KRVec2i& p) const {
    if (holds(m_hsRect, p)) {
        return kSquare;
    }
    if (holds(m_lPickRect, p)) {
        return kLightness;
    }
    // The RGBA test is needed because in the RGB layout m_aPickRect overlaps the swatches: a point
    // at (20, 172) would count as alpha instead of the Initial swatch.
    if (isRGBA() && holds(m_aPickRect, p)) {
        return kAlpha;
    }
    if (holds(m_defaultColorRect, p)) {
        return kDefault;
    }
    if (holds(m_initialColorRect, p)) {
        return kInitial;
    }
    // The current-colour swatch is not tested above, so a point on it ends here as well.
    return kNone;
}

// Hue runs along the columns, and saturation falls from 1 in the top row to 0 in the bottom one,
// the same directions as in HStoWinPos.
void KRColorPicker::buildHSimg() {
    s_HSimg.init(KRPixSize(256, 256), KRImagePacking_BGRA);
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            putHSL(s_HSimg, j, i, KRColor3f(j / 255.0f, 1.0f - i / 255.0f, 0.5f));
        }
    }
}

void KRColorPicker::buildLimg(KRImage& image, int count, const KRColor3f& hsl) {
    image.init(KRPixSize(1, std::max(count, 0)), KRImagePacking_BGRA);
    for (int i = 0; i < count; ++i) {
        // With 128 rows, row 0 gets 1.0 and row 127 gets 0.0. A single row gets 1.0, which avoids
        // dividing by 0.
        const float l = count > 1 ? 1.0f - static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
        putHSL(image, 0, i, KRColor3f(hsl.r, hsl.g, l));
    }
}

void KRColorPicker::buildAimg(KRImage& image, int w, int h, const KRColor3f& hsl) {
    KRColor3ub c;
    c.setRGB(KRColorServer::HSLtoRGB(hsl));
    // Alpha rises from 0 in the first column to 255 in the last: at w = 128, column 64 gets 64 *
    // 255 / 127 = 128. A single column gets 255 without a division.
    buildChecker(image, w, h, c, true,
                 [w](int i) { return static_cast<unsigned char>(w > 1 ? i * 255 / (w - 1) : 255); });
}

void KRColorPicker::buildAimg_NoGradient(KRImage& image, int w, int h, const KRColor4ub& c) {
    buildChecker(image, w, h, KRColor3ub(c.r, c.g, c.b), h > 3, [&c](int) { return c.a; });
}

// The lightness bar depends on hue and saturation, the alpha bar on all three values of m_hsl. A
// lightness change therefore needs only the alpha image and an alpha change neither. Set m_hsl
// first.
void KRColorPicker::rebuildImages(bool lightness, bool alpha) {
    if (lightness) {
        buildLimg(m_lImage, kLightnessCount, m_hsl);
    }
    if (alpha) {
        buildAimg(m_aImage, 128, 16, m_hsl);
    }
}

// The parameter must exist; callers check it. The values text also closes the call's parenthesis,
// as in ", 255, 0, 0, 255)".
void KRColorPicker::recordColor(const KRColor4ub& color) {
    const KRParam* param = getParam();
    KRStringC values;
    values.printf(", %d, %d, %d, %d)", color.r, color.g, color.b, color.a);
    KRWidgetReplay::addLine("kr.MoveMouseToUIComp(", param->getId(), KRStringC(")"));
    KRWidgetReplay::addLine("kr.SetParamValue(", param->getId(), values);
    KRWidgetReplay::addNewUndoStep();
}

void KRColorPicker::setColor(const KRColor4ub& color, long long timeStamp) {
    KRExecuteCommandEvent event;
    event.setSource(this);
    event.setTimeStamp(timeStamp);
    event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
    KRCommandServer::executeColorParamModifCommand(colorParam(), color, event);
}

void KRColorPicker::restoreColor(int part, long long timeStamp) {
    KRColorParamBase* param = colorParam();
    const KRColor4ub target = part == kInitial ? m_initialColor : param->getDefaultColor4ub();
    // Set even if the parameter already has the target colour. Different working colours can give
    // the same bytes, as every hue does at lightness 0, and the markers still have to go back.
    m_hsl = hslOfBytes(target);
    m_alpha = target.a / 255.0f;
    if (param->getColor4ub() != target) {
        recordColor(target);
        setColor(target, timeStamp);
    }
    rebuildImages(true, isRGBA());
    askRepaint();
}

void KRColorPicker::updateColorParam(KRMouseEvent& event) {
    // An active part wins over the pointer's position, so a drag on a bar keeps working on that
    // bar when the pointer strays.
    const int part = m_activeComponent != kNone ? m_activeComponent : pickComponent(event.getPosition());
    KRColorParamBase* param = colorParam();
    if (part == kNone || !param) {
        return;
    }
    const _KRMouseEventType type = event.getType();
    if ((part == kInitial || part == kDefault) && type != kKRMouseEvent_Move) {
        restoreColor(part, event.getTimeStamp());
        return;
    }
    const bool isFinal = type == kKRMouseEvent_Click || type == kKRMouseEvent_DragEnd;
    if (isFinal) {
        KRCommandServer::executeDefineNewUndoStepCmd();
        if (param->hasFlags(KRParam::kRedrawViews) && KRApplication::s_app) {
            KRApplication::s_app->redrawAllDocumentViews();
        }
    }
    const KRVec2i& p = event.getPosition();
    // Each part changes its own components of m_hsl, which is not read back from the parameter
    // here. If lightness is dragged to 0 the parameter turns black, yet hue and saturation survive
    // in m_hsl and show again when lightness is raised.
    if (part == kSquare) {
        m_hsl.r = winPosToH(p);
        m_hsl.g = winPosToS(p);
        rebuildImages(true, isRGBA());
    } else if (part == kLightness) {
        m_hsl.b = winPosToL(p);
        rebuildImages(false, isRGBA());
    } else if (part == kAlpha) {
        m_alpha = winPosToA(p);
    }
    KRColor4ub color;
    color.setRGBA(KRColorServer::HSLtoRGB(m_hsl), m_alpha);
    if (color != param->getColor4ub()) {
        if (isFinal) {
            recordColor(color);
        }
        setColor(color, event.getTimeStamp());
        if (isFinal) {
            KRCommandServer::executeDefineNewUndoStepCmd();
        }
    }
    askRepaint();
}

void KRColorPicker::onMouseMoveEvent(KRMouseEvent& event) {
    const int previous = m_hoveredComponent;
    m_hoveredComponent = pickComponent(event.getPosition());
    if (m_activeComponent == kNone) {
        KRUIServer::changeMouseCursor(
            m_hoveredComponent != kNone ? KRUIServer::s_mouseCursorId_CROSS : KRUIServer::s_mouseCursorId_ARROW, true);
    }
    // Compares the low byte of the modifiers with Control alone, so Control together with another
    // modifier in that byte does not match.
    const bool ctrlOnly = (static_cast<int>(event.getModifiers()) & 0xFF) == kKRModifierControl;
    const bool changing =
        m_activeComponent == kSquare || m_activeComponent == kLightness || m_activeComponent == kAlpha;
    // In start-drag mode the active part follows the pointer, so one gesture can pass from the
    // square to the lightness bar; between parts, or with Control alone held, the colour stays
    // put. In the other mode the active part keeps the gesture wherever the pointer goes.
    if (m_startDragMode) {
        if (!ctrlOnly && m_hoveredComponent != kNone) {
            m_activeComponent = m_hoveredComponent;
        }
        // Worked out again because the active part may just have changed. Passing over the Initial
        // or Default swatch restores nothing during the move.
        const bool nowChanging =
            m_activeComponent == kSquare || m_activeComponent == kLightness || m_activeComponent == kAlpha;
        if (nowChanging && m_hoveredComponent != kNone && !ctrlOnly) {
            updateColorParam(event);
        }
    } else if (changing) {
        updateColorParam(event);
    }
    if (previous != m_hoveredComponent) {
        askRepaint();
    }
}

void KRColorPicker::onMouseButtonEvent(KRMouseEvent& event) {
    switch (event.getType()) {
        case kKRMouseEvent_Pressed:
            m_activeComponent = m_hoveredComponent;
            updateColorParam(event);
            askRepaint();
            return;
        case kKRMouseEvent_DragEnd:
            m_activeComponent = m_hoveredComponent;
            updateColorParam(event);
            m_activeComponent = kNone;
            if (m_startDragMode && KRUIComponentsMgr::s_mgr) {
                // Removes the frame that holds this picker, which may release the picker too, so
                // no member is touched afterwards.
                KRUIComponentsMgr::s_mgr->removeComponent(getParent());
            }
            return;
        case kKRMouseEvent_Click:
            // The press changed the colour; the click ends that change's undo
            // step, so the next change is undone on its own.
            if (m_activeComponent != kNone && colorParam()) {
                KRCommandServer::executeDefineNewUndoStepCmd();
            }
            m_activeComponent = kNone;
            return;
        case kKRMouseEvent_DoubleClick:
            if (KRUIComponentsMgr::s_mgr) {
                KRUIComponentsMgr::s_mgr->removeComponent(KRUIComponentsMgr::s_mgr->findTopComponent(this));
            }
            return;
        default:
            return;
    }
}

void KRColorPicker::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const KRColor3ub black = KRColor3ub::s_BLACK;
    // The part being worked on keeps the grey frame while the pointer is over another one; hover
    // counts only when no part is active.
    const int hp = m_activeComponent != kNone ? m_activeComponent : m_hoveredComponent;
    auto frame = [&](const KRPixRect& r, int part) {
        driver.setColor(hp == part ? kGrey : black);
        driver.drawRectangle(KRVec2i(r.m_xMin - 1, r.m_yMin - 1),
                             KRPixSize(r.m_xMax - r.m_xMin + 2, r.m_yMax - r.m_yMin + 2));
    };
    driver.setColor(black);
    driver.drawRectangle(KRVec2i(0, 0), getSize());
    driver.drawTileImage(s_HSimg, minOf(m_hsRect), KRPixSize(128, 128));
    driver.drawTileImage(m_lImage, minOf(m_lRect), KRPixSize(16, 128));
    frame(m_hsRect, kSquare);
    frame(m_lRect, kLightness);
    if (isRGBA()) {
        driver.drawTileImage(m_aImage, minOf(m_aRect), KRPixSize(128, 16));
        frame(m_aRect, kAlpha);
    }

    driver.setColor(black);
    // The same mapping as HStoWinPos with the 12 and 128 written out, so a change to m_hsRect has
    // to be made here too. The four bars leave the centre open, where the chosen colour shows.
    const int x = 12 + static_cast<int>(128 * m_hsl.r);
    const int y = 12 + static_cast<int>(128 * (1.0f - m_hsl.g));
    driver.fillRectangle(KRVec2i(x - 7, y - 1), KRPixSize(4, 3));
    driver.fillRectangle(KRVec2i(x + 3, y - 1), KRPixSize(4, 3));
    driver.fillRectangle(KRVec2i(x - 1, y - 7), KRPixSize(3, 4));
    driver.fillRectangle(KRVec2i(x - 1, y + 3), KRPixSize(3, 4));
    // The tip touches the bar's right edge at x 168 and the base lies at 176, across the strip
    // that m_lPickRect adds to the bar.
    const int lx = m_lRect.m_xMax;
    const int ly = LtoWinY(m_hsl.b);
    KRArray<KRVec2i> lMarker;
    lMarker.push_back(KRVec2i(lx, ly));
    lMarker.push_back(KRVec2i(lx + 8, ly + 4));
    lMarker.push_back(KRVec2i(lx + 8, ly - 4));
    driver.fillPolygon(lMarker);
    if (isRGBA()) {
        const int ax = AtoWinX(m_alpha);
        const int ay = m_aRect.m_yMax;
        KRArray<KRVec2i> aMarker;
        aMarker.push_back(KRVec2i(ax, ay));
        aMarker.push_back(KRVec2i(ax + 4, ay + 8));
        aMarker.push_back(KRVec2i(ax - 4, ay + 8));
        driver.fillPolygon(aMarker);
    }

    const KRColorParamBase* param = colorParam();
    driver.setColor(param ? param->getColor3ub() : black);
    driver.fillRectangle(minOf(m_curColorRect), sizeOf(m_curColorRect));
    driver.setColor(m_initialColor);
    driver.fillRectangle(minOf(m_initialColorRect), sizeOf(m_initialColorRect));
    driver.setColor(param ? param->getDefaultColor3ub() : black);
    driver.fillRectangle(minOf(m_defaultColorRect), sizeOf(m_defaultColorRect));
    driver.setColor(black);
    driver.drawRectangle(KRVec2i(11, m_curColorRect.m_yMin - 1), KRPixSize(31, 55));
    // Comes last because it may draw a grey outline over the black one around the swatches.
    paintValues(driver, m_curColorRect.m_yMin);
}

void KRColorPicker::paintValues(KRPaintDriver& driver, int y0) {
    const KRColorParamBase* param = colorParam();
    Values values;
    auto outline = [&](const KRPixRect& r, const char* title, int titleX) {
        driver.setColor(kGrey);
        driver.drawRectangle(KRVec2i(r.m_xMin - 1, r.m_yMin - 1), KRPixSize(31, 19));
        driver.drawText(KRStringC(title), KRVec2i(titleX, r.m_yMin - 13));
    };
    if (m_hoveredComponent == kDefault) {
        outline(m_defaultColorRect, "(Default)", 7);
        values = valuesOfSwatch(param ? param->getDefaultColor4ub() : KRColor4ub(0, 0, 0, 255));
    } else if (m_hoveredComponent == kInitial) {
        outline(m_initialColorRect, "(Initial)", 9);
        values = valuesOfSwatch(m_initialColor);
    } else {
        // RGB comes from the parameter, but HSL and alpha from the working colour, which keeps a
        // hue that the bytes of a grey cannot hold. The cast truncates, so 0.5 shows as 127.
        const KRColor3ub current = param ? param->getColor3ub() : KRColor3ub::s_BLACK;
        values = {current.r,
                  current.g,
                  current.b,
                  static_cast<int>(255 * m_hsl.r),
                  static_cast<int>(255 * m_hsl.g),
                  static_cast<int>(255 * m_hsl.b),
                  static_cast<int>(255 * m_alpha)};
    }
    driver.setColor(kGrey);
    auto line = [&](const char* label, int value, int x, int y) {
        KRStringC text(label);
        text += KRStringC::intStr(value);
        driver.drawText(text, KRVec2i(x, y));
    };
    line("R : ", values.r, 54, y0);
    line("G : ", values.g, 54, y0 + 18);
    line("B : ", values.b, 54, y0 + 36);
    if (isRGBA()) {
        line("A : ", values.a, 54, y0 + 54);
    }
    line("H : ", values.h, 96, y0);
    line("S : ", values.s, 96, y0 + 18);
    line("L : ", values.l, 96, y0 + 36);
}
