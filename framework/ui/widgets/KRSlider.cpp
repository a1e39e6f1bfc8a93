/*
 * Shows a float, int or three-component vector parameter as rows of label, value text and knob,
 * and changes it with the mouse. Pointer moves record in class-wide statics which slider, row and
 * zone (value text or line) is under the pointer. Button events rely on that to drag, step or open
 * the text entry, so a move must come before a press. A drag runs startSliding, then
 * updateValueFromMousePos for the moves, then endSliding. New values go through setParamValue_Cmd,
 * which sends them as commands.
 */
#include "framework/ui/widgets/KRSlider.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/math/KRColorServer.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamStartEndValueChangeEvent.h"
#include "framework/params/KRVec3fParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/widgets/KRSliderMaths.h"
#include "framework/ui/widgets/KRSliderTextEdit.h"
#include "framework/ui/widgets/KRWidgetReplay.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>

KR_TYPED_DEFINE(KRSlider, KRParamWidget);

// Pixel sizes before UI scaling; initSliderStaticValues overwrites them with the scaled ones
// during start-up.
int KRSlider::ROW_HEIGHT = 16;
int KRSlider::ROW_HEIGHT_EXTRA = 2;
int KRSlider::SLIDER_LINE_MARGIN = 2;
int KRSlider::TEXT_MARGIN = 3;
int KRSlider::DELTA_INCR_X = 4;
int KRSlider::DELTA_INCR_Y = 4;

// One set of interaction state for all sliders. It describes the slider s_curSlider points to, so
// code that paints or reacts for one slider compares that pointer with itself first.
KRSlider* KRSlider::s_curSlider = nullptr;
bool KRSlider::s_curSlider_IsSliding = false;
bool KRSlider::s_curSlider_IsIncrementalSliding = false;
KRVec2i KRSlider::s_curSlider_incrSliding_startPos;
bool KRSlider::s_curSlider_IsOnValueAsText = false;
bool KRSlider::s_curSlider_IsOnSlider = false;
int KRSlider::s_curSlider_CoordIndex = 0;
KRPixRect KRSlider::s_curSlider_ValueAsTextRect;
float KRSlider::s_previousValueForReplay = 0.0f;
bool KRSlider::s_isTextInputValueChange = false;
KRSafeUICompPtr KRSlider::s_curSliderTextEdit;

namespace {

// Registers the scaling while statics are initialised, so that the application runs it before the
// step that builds the top window classes.
const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRSlider::initSliderStaticValues, kKRAppInitStepBuildTopWindowClasses,
                                     kKRAppInitBeforeStep);
    return true;
}();

// Keeps the low byte of the modifiers: stepValue and the text entry compare for exact values, and
// any higher bit would make those tests fail.
constexpr int kLowByte = 0xFF;
const KRColor4ub kDisabledTextColor(128, 128, 128, 255);

// Skin slots and text colours of the three looks.
enum Look { kIdle = 0, kDragged = 2, kDisabled = 3 };

// Limits of the shown value; 0 to 1 stays in place for a null or unhandled parameter. One open end
// is enough to make it unbounded.
struct Range {
    float min = 0.0f;
    float max = 1.0f;
    bool bounded = true;
};

// Keeps vector access inside the three components: -1 gives 0 and 5 gives 2.
int componentIndex(int index) { return std::clamp(index, 0, 2); }

Range rangeOf(const KRParam* param, int index) {
    Range r;
    if (const auto* f = dynamic_cast<const KRFloatParam*>(param)) {
        r.min = f->getMinValue();
        r.max = f->getMaxValue();
        r.bounded = r.min != -FLT_MAX && r.max != FLT_MAX;
    } else if (const auto* i = dynamic_cast<const KRIntParam*>(param)) {
        r.min = static_cast<float>(i->getMinValue());
        r.max = static_cast<float>(i->getMaxValue());
        // Tested on the integers, because INT_MAX turned into a float rounds up to 2147483648.
        r.bounded = i->getMinValue() != INT_MIN && i->getMaxValue() != INT_MAX;
    } else if (const auto* v = dynamic_cast<const KRVec3fParam*>(param)) {
        r.min = v->getMinValue()[componentIndex(index)];
        r.max = v->getMaxValue()[componentIndex(index)];
        r.bounded = r.min != -FLT_MAX && r.max != FLT_MAX;
    }
    return r;
}

bool isHandled(const KRParam* param) {
    return dynamic_cast<const KRFloatParam*>(param) || dynamic_cast<const KRIntParam*>(param) ||
           dynamic_cast<const KRVec3fParam*>(param);
}

// The value (a vector's component index) as a float; 0 for other kinds.
float valueOf(const KRParam* param, int index) {
    if (const auto* f = dynamic_cast<const KRFloatParam*>(param)) {
        return f->getValue();
    }
    if (const auto* i = dynamic_cast<const KRIntParam*>(param)) {
        return static_cast<float>(i->getValue());
    }
    if (const auto* v = dynamic_cast<const KRVec3fParam*>(param)) {
        return v->getValue()[componentIndex(index)];
    }
    return 0.0f;
}

KRStringW labelOf(const KRParam* param) {
    const auto* labelled = dynamic_cast<const KRParamWithTextRsc*>(param);
    if (!labelled || !labelled->getTextRsc()) {
        return KRStringW();
    }
    return labelled->getTextRsc()->getText();
}

bool hasLabel(const KRParam* param) {
    const auto* labelled = dynamic_cast<const KRParamWithTextRsc*>(param);
    return labelled && labelled->getTextRsc();
}

// A value ready to print: already converted to its unit, with the unit's suffix and the magnitude
// above which formatShown changes to exponent form.
struct Shown {
    double value;
    const char* suffix;
    double bound;
};

// The displayed unit decides first; the value type is asked only for kUnitNone, and an unknown
// unit prints without a suffix. Only percent and degrees convert the number: 0.5 becomes 50, and
// 3.14159 radians become about 180.
Shown shownFloat(const KRFloatParam& param) {
    const double v = param.getValue();
    switch (param.getDisplayedUnit()) {
        case KRFloatParam::kUnitMetres:
            return {v, " m", 100};
        case KRFloatParam::kUnitSquareMetres:
            return {v, " m\xC2\xB2", 100};
        case KRFloatParam::kUnitCubicMetres:
            return {v, " m^3", 100};
        case KRFloatParam::kUnitPercent:
            return {v * 100.0, "%", 100};
        case KRFloatParam::kUnitRadians:
            return {v, " rad", 10};
        case KRFloatParam::kUnitDegrees:
            return {v / 0.017453292519943295, " deg", 400};
        case KRFloatParam::kUnitNone:
            break;
        default:
            return {v, "", 100};
    }
    switch (param.getValueType()) {
        case KRFloatParam::kTypeLength:
            return {v, " m", 100};
        case KRFloatParam::kTypeArea:
            return {v, " m\xC2\xB2", 100};
        case KRFloatParam::kTypeVolume:
            return {v, " m^3", 100};
        case KRFloatParam::kTypeAngle:
            return {v, " rad", 100};
        default:
            return {v, "", 100};
    }
}

KRStringW formatShown(const Shown& shown) {
    const double a = std::abs(shown.value);
    KRStringC text;
    // Zero is kept out of the exponent form and prints as 0.00. With a bound of 100, 0.004 gives
    // 4.00e-03, 12.5 gives 12.50 and 250 gives 2.50e+02; with the bound of 400 used for degrees,
    // 250 gives 250.0.
    if ((a < 0.01 || a > shown.bound) && shown.value != 0.0) {
        text.printf("%.2e%s", shown.value, shown.suffix);
    } else if (a >= 100.0) {
        text.printf("%.1f%s", shown.value, shown.suffix);
    } else {
        text.printf("%.2f%s", shown.value, shown.suffix);
    }
    return KRStringW(text);
}

int textWidth(const KRStringW& text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text);
    return size.width;
}

// The text colour of a look from the style manager, with the skin's own
// defaults when there is none.
KRColor3ub styleTextColor(int state) {
    // Indexed by the Look values, as the style manager's textColors are, so both need an entry up
    // to kDisabled.
    static const KRColor3ub kDefaults[] = {KRColor3ub(200, 200, 205), KRColor3ub(210, 210, 220),
                                           KRColor3ub(220, 220, 230), KRColor3ub(120, 120, 135)};
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (style && style->textColors[state]) {
        return style->textColors[state]->getColor3ub();
    }
    return kDefaults[state];
}

// Null means there is no style manager or the slot holds no pixels; the painting code then leaves
// that line or knob out and still draws the texts.
const KRGUIStyleImageSlot* skinSlot(const KRGUIStyleImageSlot (&slots)[4], int look) {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!style || !slots[look].image.hasPixels()) {
        return nullptr;
    }
    return &slots[look];
}

bool isRecordedAtEnd(const KRParam& param) { return param.hasFlags(KRParam::kUndoSensitive); }

// Called once the last value of a change is set, so that the undo step closes after it. An int
// without the undo flag stops at the first test; a float or vector without it still reaches the
// pop-up call.
void endOfChange(KRSlider* slider, const KRParam& param) {
    const bool isInt = dynamic_cast<const KRIntParam*>(&param) != nullptr;
    if (isInt && !isRecordedAtEnd(param)) {
        return;
    }
    if (isRecordedAtEnd(param)) {
        KRCommandServer::executeDefineNewUndoStepCmd();
    }
    KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(slider);
}

// One relative step of an incremental drag on an int value: the magnitude
// grows by a hundredth (at least 1) moving away from zero and shrinks moving
// toward it; 0 steps to 1 either way.
int intIncrement(int c, bool up) {
    if (c == 0) {
        return 1;
    }
    const int step = std::max(1, std::abs(c) / 100);
    // Up grows the magnitude whatever the sign, as multiplying by 1.01 does for floats. With a
    // step of 2, 250 goes up to 252 and down to 248, while -250 goes up to -252.
    return (c > 0) == up ? c + step : c - step;
}

}  // namespace

KRSlider::KRSlider() = default;

KRSlider::KRSlider(KRParam* param) { setParam(param, kNoObjectId); }

KRSlider::KRSlider(const KRSlider& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other) {}

KRSlider::~KRSlider() {
    // The shared pointer would dangle after this, so it is dropped before the object goes. Another
    // slider's state is left alone.
    if (s_curSlider == this) {
        clearCurSliderVariables();
    }
    setParam(nullptr, kNoObjectId);
}

void KRSlider::initSliderStaticValues() {
    ROW_HEIGHT = KRUIComponentsInternal::scaledPixels(16);
    ROW_HEIGHT_EXTRA = KRUIComponentsInternal::scaledPixels(2);
    SLIDER_LINE_MARGIN = KRUIComponentsInternal::scaledPixels(2);
    TEXT_MARGIN = KRUIComponentsInternal::scaledPixels(3);
    DELTA_INCR_X = KRUIComponentsInternal::scaledPixels(4);
    DELTA_INCR_Y = KRUIComponentsInternal::scaledPixels(4);
}

// The row index and the text rectangle keep their last values; the next hovering move sets both
// again.
void KRSlider::clearCurSliderVariables() {
    s_curSlider = nullptr;
    s_curSlider_IsSliding = false;
    s_curSlider_IsIncrementalSliding = false;
    s_curSlider_IsOnValueAsText = false;
    s_curSlider_IsOnSlider = false;
    s_curSlider_incrSliding_startPos = KRVec2i(0, 0);
}

bool KRSlider::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    if (kind != kKRKeySize_Minimum && kind != kKRKeySize_Maximum && kind != kKRKeySize_Preferred) {
        return false;
    }
    const bool isVector = dynamic_cast<KRVec3fParam*>(getParam()) != nullptr;
    // A vector needs a row for each component. With the unscaled sizes, a float or int is 18
    // pixels high and a vector 50.
    const int height = ROW_HEIGHT_EXTRA + (isVector ? 3 : 1) * ROW_HEIGHT;
    // Bit 1 asks for the width and bit 2 for the height; a dimension that is not asked for keeps
    // the caller's value.
    if ((dimensions & 1) != 0) {
        out.width = kind == kKRKeySize_Minimum ? 60 : -1;
    }
    if ((dimensions & 2) != 0) {
        out.height = kind == kKRKeySize_Maximum ? -1 : height;
    }
    return true;
}

int KRSlider::getMinPix() const { return SLIDER_LINE_MARGIN; }

// The last usable pixel, not a width. With a margin of 2, a slider 100 wide runs from pixel 2 to
// pixel 97.
int KRSlider::getMaxPix() const { return getSize().width - 1 - SLIDER_LINE_MARGIN; }

KRStringW KRSlider::getValueAsText(int index) const {
    const KRParam* param = getParam();
    if (const auto* i = dynamic_cast<const KRIntParam*>(param)) {
        // An int without a label shows no figure at all, whereas floats and vectors show theirs
        // regardless.
        if (!hasLabel(param)) {
            return KRStringW();
        }
        KRStringC text;
        text.printf("%d", i->getValue());
        return KRStringW(text);
    }
    if (const auto* v = dynamic_cast<const KRVec3fParam*>(param)) {
        // Vector components are printed in metres whatever the parameter says, and stay out of
        // exponent form up to 1000.
        return formatShown({v->getValue()[componentIndex(index)], " m", 1000});
    }
    if (const auto* f = dynamic_cast<const KRFloatParam*>(param)) {
        return formatShown(shownFloat(*f));
    }
    return KRStringW();
}

int KRSlider::getValueAsTextWidth(int index) const { return textWidth(getValueAsText(index)); }

KRPixRect KRSlider::getValueAsTextRect(int index) const { return getValueAsTextRect(getValueAsText(index)); }

KRPixRect KRSlider::getValueAsTextRect(const KRStringW& text) const {
    const KRPixSize& size = getSize();
    // At least 16 pixels, so that an empty or very short text still leaves a zone to click. For a
    // text 30 wide in a slider of 100, the rectangle spans 69 to 100, the right end excluded by
    // the hit test.
    const int tw = std::max(textWidth(text), 16);
    KRPixRect rect;
    rect.m_isEmpty = false;
    rect.m_xMin = std::max(size.width - tw - 1, 0);
    rect.m_yMin = 0;
    rect.m_xMax = size.width;
    rect.m_yMax = size.height - 4;
    return rect;
}

void KRSlider::onValueChanged(KRParamValueChangedEvent&) { askRepaint(); }

void KRSlider::onMinMaxValueChanged(KREvent&) { askRepaint(); }

void KRSlider::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    KRParam* param = getParam();
    // A null parameter fails this test too, which is what lets paintRows take a reference.
    if (isHandled(param)) {
        paintRows(driver, *param);
    }
}

void KRSlider::paintRows(KRPaintDriver& driver, KRParam& param) {
    const bool enabled = isEnabled();
    // The drag flag is shared by the class, so without the pointer test every slider would look
    // dragged while one is.
    const bool dragged = enabled && s_curSlider == this && s_curSlider_IsSliding;
    const int look = !enabled ? kDisabled : (dragged ? kDragged : kIdle);
    const int idleLook = enabled ? kIdle : kDisabled;
    const KRColor3ub style = styleTextColor(look);
    const KRColor4ub textColor = enabled ? KRColor4ub(style.r, style.g, style.b, 255) : kDisabledTextColor;
    const KRColor3ub highlight = KRColorServer::getScaledL(style, 1.2f);
    const KRGUIStyleMgr* skin = KRGUIStyleMgr::s_mgr;
    const KRGUIStyleImageSlot* line = skin ? skinSlot(skin->sliderLine, look) : nullptr;
    // Knobs are centred by the size of the idle image, whatever look is drawn, so the centring
    // does not change when a drag begins.
    const KRGUIStyleImageSlot* knobSize = skin ? skinSlot(skin->sliderButton, kIdle) : nullptr;
    const int w = getSize().width;
    const int h = getSize().height;
    const bool isVector = dynamic_cast<KRVec3fParam*>(&param) != nullptr;
    const int rows = isVector ? 3 : 1;
    const KRStringW label = labelOf(&param);

    auto drawKnob = [&](int row, int lineY) {
        if (!knobSize) {
            return;
        }
        // Only the row being dragged takes the dragged look; a vector's other two knobs stay idle.
        const KRGUIStyleImageSlot* knob = skinSlot(skin->sliderButton, row == s_curSlider_CoordIndex ? look : idleLook);
        if (!knob) {
            return;
        }
        const int p = valueToPixel(valueOf(&param, row), this, row);
        const KRPixSize knobPixels = knobSize->image.getSize();
        driver.drawImage(knob->cache, KRVec2i(p - knobPixels.width / 2, lineY - knobPixels.height / 2));
    };

    for (int row = 0; row < rows; ++row) {
        // Lines are counted from the bottom. For a vector 50 high with rows of 16, they lie at 13,
        // 29 and 45; a single row of height 18 has its line at 13.
        const int lineY = h - 5 - (rows - 1 - row) * ROW_HEIGHT;
        if (line) {
            driver.drawTileImage(line->cache, KRVec2i(0, lineY), KRPixSize(w, 1));
        }
        driver.setColor(textColor);
        if (!isVector) {
            driver.drawText(label, KRVec2i(TEXT_MARGIN, 0));
        } else if (row == 0) {
            driver.drawText(KRStringW("X  ") + label, KRVec2i(TEXT_MARGIN, 0));
        } else {
            driver.drawText(KRStringW(row == 1 ? "Y" : "Z"), KRVec2i(TEXT_MARGIN, row * ROW_HEIGHT));
        }
        const KRStringW value = getValueAsText(row);
        // Places the text as getValueAsTextRect does, so that the lit text and the zone that
        // lights it share their left edge in a single row.
        const int x = std::max(w - std::max(textWidth(value), 16) - 1, 0);
        const bool lit =
            s_curSlider == this && s_curSlider_IsOnValueAsText && (!isVector || row == s_curSlider_CoordIndex);
        if (lit) {
            driver.setColor(highlight);
        }
        driver.drawText(value, KRVec2i(x, row * ROW_HEIGHT));
        // A single row shows no knob on an unbounded range: there is no place
        // for the value on the line.
        if (isVector || rangeOf(&param, 0).bounded) {
            drawKnob(isVector ? row : 0, lineY);
        }
    }
}

void KRSlider::onMouseMoveEvent(KRMouseEvent& event) {
    const KRVec2i& pos = event.getPosition();
    // While dragging, zone and row stay as they were at the press. A vector drag therefore keeps
    // its component even when the pointer wanders over another row.
    if (s_curSlider == this && s_curSlider_IsSliding) {
        updateValueFromMousePos(pos, false);
    } else {
        const bool wasOnText = s_curSlider == this && s_curSlider_IsOnValueAsText;
        s_curSlider = this;
        s_curSlider_ValueAsTextRect = getValueAsTextRect(0);
        const bool isVector = dynamic_cast<KRVec3fParam*>(getParam()) != nullptr;
        // With rows of 16, a pointer at y = 20 gives 19 / 16 = 1, the Y component. The clamp takes
        // in the few extra pixels below the third row.
        s_curSlider_CoordIndex = isVector && ROW_HEIGHT > 0 ? std::clamp((pos.y - 1) / ROW_HEIGHT, 0, 2) : 0;
        const KRPixRect& r = s_curSlider_ValueAsTextRect;
        s_curSlider_IsOnValueAsText = pos.x >= r.m_xMin && pos.x < r.m_xMax && pos.y >= r.m_yMin && pos.y < r.m_yMax;
        s_curSlider_IsOnSlider = !s_curSlider_IsOnValueAsText;
        // The value text is lit while the pointer is over it.
        if (wasOnText != s_curSlider_IsOnValueAsText) {
            askRepaint();
        }
    }
    KRParamWidget::onMouseMoveEvent(event);
}

void KRSlider::onMouseEvent(KRMouseEvent& event) {
    const _KRMouseEventType type = event.getType();
    // After this both zone flags are false, so a press that no move has preceded does nothing.
    if (type == kKRMouseEvent_Enter || type == kKRMouseEvent_Leave) {
        clearCurSliderVariables();
    }
    KRParamWidget::onMouseEvent(event);
}

void KRSlider::onMouseButtonEvent(KRMouseEvent& event) {
    const int modifiers = static_cast<int>(event.getModifiers()) & kLowByte;
    if ((modifiers & kKRModifierAlt) != 0) {
        return;
    }
    const _KRMouseEventType type = event.getType();
    const bool left = event.getButton() == kKRMouseButton_Left;
    if (left && (type == kKRMouseEvent_Pressed || type == kKRMouseEvent_DragStart)) {
        if (s_curSlider_IsOnSlider) {
            startSliding(event);
        }
        return;
    }
    if (left && type == kKRMouseEvent_Released) {
        if (s_curSlider_IsSliding) {
            endSliding(event);
        }
        return;
    }
    if (type != kKRMouseEvent_Click) {
        return;
    }
    // Stepping needs Control and the text entry needs no modifier at all, so one click cannot do
    // both.
    stepValue(event);
    if (left && modifiers == 0 && s_curSlider_IsOnValueAsText) {
        openTextEntry();
    }
}

void KRSlider::startSliding(KRMouseEvent& event) {
    if (KRParam* param = getParam()) {
        const int index = dynamic_cast<KRVec3fParam*>(param) ? s_curSlider_CoordIndex : 0;
        // An unbounded parameter has no place on the line to drag to.
        if (!rangeOf(param, index).bounded) {
            return;
        }
        // Sent before the first value change and matched by the end event in endSliding, so
        // listeners can treat what lies between as one change.
        KRParamStartEndValueChangeEvent start(true, param);
        start.setSource(this);
        param->fireStartEndValueChangeEvent(start);
        // Must be read before updateValueFromMousePos below, which may already change the value at
        // the press.
        s_previousValueForReplay = valueOf(param, index);
    }
    s_curSlider_IsSliding = true;
    // With Control the press only notes where the drag starts and leaves the value as it is;
    // without it the value jumps to the pointer at once.
    if ((static_cast<int>(event.getModifiers()) & kKRModifierControl) != 0) {
        s_curSlider_IsIncrementalSliding = true;
        s_curSlider_incrSliding_startPos = event.getPosition();
    } else {
        updateValueFromMousePos(event.getPosition(), false);
    }
    captureMouse(KRCaptureMouseCaseEnum(0));
    askRepaint();
}

void KRSlider::endSliding(KRMouseEvent& event) {
    // Must run before the flags are cleared: it still needs to know whether the drag was relative,
    // or a Control drag would end by jumping to the pointer's place on the line.
    updateValueFromMousePos(event.getPosition(), true);
    s_curSlider_IsSliding = false;
    s_curSlider_IsIncrementalSliding = false;
    s_curSlider_incrSliding_startPos = KRVec2i(0, 0);
    releaseMouseCapture(true, KRCaptureMouseCaseEnum(2));
    if (KRParam* param = getParam()) {
        KRParamStartEndValueChangeEvent end(false, param);
        end.setSource(this);
        param->fireStartEndValueChangeEvent(end);
    }
    askRepaint();
}

void KRSlider::stepValue(KRMouseEvent& event) {
    const int modifiers = static_cast<int>(event.getModifiers()) & kLowByte;
    int step = 0;
    // The modifiers must match exactly. Control steps by 1 and Control with Shift by 10; adding
    // any other modifier of the low byte gives no step.
    if (modifiers == kKRModifierControl) {
        step = 1;
    } else if (modifiers == (kKRModifierControl | kKRModifierShift)) {
        step = 10;
    }
    if (step == 0 || (!s_curSlider_IsOnValueAsText && !s_curSlider_IsOnSlider)) {
        return;
    }
    const _KRMouseButtonType button = event.getButton();
    if (button != kKRMouseButton_Left && button != kKRMouseButton_Right) {
        return;
    }
    // Only ints are stepped; for other kinds the click just repaints. From 7, a right click with
    // Control and Shift asks for -3.
    if (auto* param = dynamic_cast<KRIntParam*>(getParam())) {
        const int value = param->getValue();
        setParamValue_Cmd(this, param, 0,
                          static_cast<float>(button == kKRMouseButton_Left ? value + step : value - step));
        KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(this);
    }
    askRepaint();
}

void KRSlider::openTextEntry() { KRSliderTextEdit::openFor(*this); }

void KRSlider::updateValueFromMousePos(const KRVec2i& pos, bool isFinal) {
    KRParam* param = getParam();
    if (!param) {
        return;
    }
    const bool isInt = dynamic_cast<KRIntParam*>(param) != nullptr;
    const int index = s_curSlider_CoordIndex;
    float v = 0.0f;
    if (!s_curSlider_IsIncrementalSliding) {
        // Absolute drag: only the horizontal position counts.
        v = pixelToValue(pos.x, this, index);
    } else {
        const KRVec2i& start = s_curSlider_incrSliding_startPos;
        const float c = valueOf(param, index);
        // Whole steps moved since the start point; the division drops the remainder, and up counts
        // as positive because y grows downward. From y = 100 to 90 with steps of 4, dy is 2.
        const int dy = DELTA_INCR_Y > 0 ? (start.y - pos.y) / DELTA_INCR_Y : 0;
        const int dx = DELTA_INCR_X > 0 ? (pos.x - start.x) / DELTA_INCR_X : 0;
        v = c;
        if (dy != 0) {
            // The pointer is put back by the whole steps used up, so that they are not counted
            // again. In the example it returns to 98, and the 2 pixels left over count toward the
            // next step. Its x goes back to the start, which drops any sideways drift.
            KRUIServer::setMousePosInComp(this, KRVec2i(start.x, pos.y + dy * DELTA_INCR_Y));
            if (isInt) {
                // However many steps dy holds, the value changes once per event, by about a
                // hundredth. A float at 0 stays 0 here.
                v = static_cast<float>(intIncrement(static_cast<int>(c), dy > 0));
            } else {
                v = c * (dy > 0 ? 1.01f : 0.99f);
            }
        } else if (dx != 0) {
            // Sideways movement is looked at only when there is no vertical step. It adds 1 for
            // each whole step: 9 pixels to the right with steps of 4 add 2 and leave the pointer 1
            // pixel from the start.
            v = c + static_cast<float>(dx);
            KRUIServer::setMousePosInComp(this, KRVec2i(pos.x - dx * DELTA_INCR_X, start.y));
        }
    }
    // Recorded at the release only, so a whole drag replays as one move from the value at the
    // press to the value about to be set.
    if (isFinal && KRWidgetReplay::isRecording()) {
        const KRStringC& id = param->getId();
        KRStringC mouse;
        KRStringC move;
        if (isInt) {
            mouse.printf(", %d)", static_cast<int>(v));
            move.printf(", %d, %d)", static_cast<int>(s_previousValueForReplay), static_cast<int>(v));
        } else {
            mouse.printf(", %.7e)", s_previousValueForReplay);
            move.printf(", %.7e, %.7e)", s_previousValueForReplay, v);
        }
        KRWidgetReplay::addLine("kr.MoveMouseToUIComp(", id, mouse);
        KRWidgetReplay::addLine("kr.MoveSliderParamValue(", id, move);
        KRWidgetReplay::addNewUndoStep();
    }
    // Sent even when a relative drag has not reached a full step; v is then the current value.
    setParamValue_Cmd(this, param, index, v);
    // After the command, so that the final value belongs to the undo step that is closed here.
    if (isFinal) {
        endOfChange(this, *param);
    }
    askRepaint();
}

float pixelToValue(int pix, KRSlider* slider, int index) {
    KRParam* param = slider ? slider->getParam() : nullptr;
    // A null slider or parameter falls back to the range 0 to 1. The display hint flag selects the
    // logarithmic mapping, and valueToPixel reads the same flag so that knob and pointer agree.
    const Range r = rangeOf(param, index);
    const bool log = param && param->hasFlags(KRParam::kDisplayHint);
    const float v =
        pixelToValue(pix, slider ? slider->getMinPix() : 0, slider ? slider->getMaxPix() : 0, r.min, r.max, log);
    if (!dynamic_cast<KRIntParam*>(param)) {
        return v;
    }
    // Ints are rounded to the nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return v > 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f);
}

int valueToPixel(float value, KRSlider* slider, int index) {
    KRParam* param = slider ? slider->getParam() : nullptr;
    const Range r = rangeOf(param, index);
    const bool log = param && param->hasFlags(KRParam::kDisplayHint);
    // This overload takes the value range before the pixel range, the reverse of the order in
    // pixelToValue above.
    return valueToPixel(value, r.min, r.max, slider ? slider->getMinPix() : 0, slider ? slider->getMaxPix() : 0, log);
}

void setParamValue_Cmd(KRSlider* slider, KRParam* param, int, float value) {
    if (!param) {
        return;
    }
    KRApplication* app = KRApplication::s_app;
    // On a locked document the change is dropped silently, but only for parameters that carry the
    // lock flag.
    if (param->hasFlags(KRParam::kDocumentLockSensitive) && app && app->documentIsLocked()) {
        return;
    }
    KRExecuteCommandEvent event;
    event.setSource(slider);
    event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
    if (auto* f = dynamic_cast<KRFloatParam*>(param)) {
        KRCommandServer::executeFloatParamModifCommand(f, value, event);
    } else if (auto* v = dynamic_cast<KRVec3fParam*>(param)) {
        KRVec3f vector = v->getValue();
        // The command takes a whole vector, so the current one is read and a single component
        // replaced; the other two go back unchanged.
        vector[componentIndex(KRSlider::s_curSlider_CoordIndex)] = value;
        KRCommandServer::executeVec3fParamModifCommand(v, vector, event);
    } else if (auto* i = dynamic_cast<KRIntParam*>(param)) {
        // The fraction is cut, not rounded: 2.7 would set 2. The rounding in pixelToValue is what
        // makes a drag land on the nearest int.
        KRCommandServer::executeIntParamModifCommand(i, static_cast<int>(std::trunc(value)), event);
    } else {
        return;
    }
    // Comes after the command so that the views are redrawn with the new value; a parameter of
    // another kind has already returned.
    if (param->hasFlags(KRParam::kRedrawViews) && app) {
        app->redrawAllDocumentViews();
    }
}
