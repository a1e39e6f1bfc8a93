#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/widgets/KRParamWidget.h"

class KRParam;
class KRParamValueChangedEvent;

// The widget of a float, int or vec3f parameter: the label at the left, the
// value as text at the right and a knob on a horizontal line (three rows X,
// Y, Z for a vector). The user drags the knob (absolute position), drags
// with Ctrl held (relative steps, the pointer warped back), Ctrl+clicks an
// int parameter (Ctrl+Shift for steps of 10), or types a value into the
// entry that a click on the value text opens (KRSliderTextEdit). Every
// change goes through "SetParamValue", so it is undoable and recorded; a
// drag of an undo-sensitive parameter ends with one new undo step. Keys and
// the wheel are not handled.
//
// The slider keeps no value: it reads the parameter at each paint and
// repaints when the value or the range changes. Parameter flag 0x80 makes
// the scale logarithmic; 0x20 redraws the document views after each set;
// 0x40 refuses sets while the document is locked. A parameter of another
// kind paints nothing and its gestures set nothing.
//
// The pointer state is shared by every slider (only one is hovered or
// dragged at a time), in the static members below. Main thread only.
class KRSlider : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    // Layout constants at the UI scaling factor (initSliderStaticValues).
    static int ROW_HEIGHT;
    static int ROW_HEIGHT_EXTRA;
    static int SLIDER_LINE_MARGIN;
    static int TEXT_MARGIN;
    static int DELTA_INCR_X;
    static int DELTA_INCR_Y;

    // The current slider: hovered or dragged; null when none.
    static KRSlider* s_curSlider;
    static bool s_curSlider_IsSliding;
    static bool s_curSlider_IsIncrementalSliding;
    static KRVec2i s_curSlider_incrSliding_startPos;
    static bool s_curSlider_IsOnValueAsText;
    static bool s_curSlider_IsOnSlider;
    // The row under the pointer (vector component); frozen during a drag.
    static int s_curSlider_CoordIndex;
    static KRPixRect s_curSlider_ValueAsTextRect;
    static float s_previousValueForReplay;
    static bool s_isTextInputValueChange;
    // The open text entry; null when none.
    static KRSafeUICompPtr s_curSliderTextEdit;

    KRSlider();
    // Bound to the parameter and listening to it, no object id.
    explicit KRSlider(KRParam* param);
    // The component and widget state, the parameter and object id (not
    // registered as a listener).
    KRSlider(const KRSlider& other);
    // Stops listening to the parameter.
    ~KRSlider() override;

    // Minimum and preferred: 60 (minimum only) by one row plus the extra
    // (three rows for a vector); maximum unbounded. True.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // The text entry keeps the place it was given.
    void layout() override {}
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onMouseMoveEvent(KRMouseEvent& event) override;
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Entering or leaving forgets the pointer state.
    void onMouseEvent(KRMouseEvent& event) override;
    void onValueChanged(KRParamValueChangedEvent& event) override;
    void onMinMaxValueChanged(KREvent& event) override;

    // The value text of component index ("0.50", "50.00%", "171.9 deg",
    // "5.00e-03 m"...); empty without a parameter of a handled kind.
    KRStringW getValueAsText(int index) const;
    int getValueAsTextWidth(int index) const;
    // From (width - text width - 1, 0) to (width, height - 4), the text
    // counting at least 16 wide.
    KRPixRect getValueAsTextRect(int index) const;
    KRPixRect getValueAsTextRect(const KRStringW& text) const;
    // Sets the value for the pointer at pos (absolute or incremental, by the
    // drag under way); isFinal for the release that ends a drag.
    void updateValueFromMousePos(const KRVec2i& pos, bool isFinal);
    bool isTextInputValueChange() const { return s_isTextInputValueChange; }

    // The first and last pixels of the value span on a line.
    int getMinPix() const;
    int getMaxPix() const;

    static void initSliderStaticValues();
    static void clearCurSliderVariables();

private:
    void paintRows(KRPaintDriver& driver, KRParam& param);
    void stepValue(KRMouseEvent& event);
    void startSliding(KRMouseEvent& event);
    void endSliding(KRMouseEvent& event);
    void openTextEntry();
};

// The slider's mappings: its span, its scale (flag 0x80) and the range of
// the parameter (component index of a vector; 0 to 1 linear for other
// kinds). An int parameter's value is rounded half away from zero.
float pixelToValue(int pix, KRSlider* slider, int index);
int valueToPixel(float value, KRSlider* slider, int index);

// Sets v on the parameter through its modification command, with the
// slider as source (a vector's component s_curSlider_CoordIndex; an int
// truncated). Refused while the document is locked when the parameter has
// flag 0x40; flag 0x20 redraws the document views. The int argument is not
// used.
void setParamValue_Cmd(KRSlider* slider, KRParam* param, int index, float value);
