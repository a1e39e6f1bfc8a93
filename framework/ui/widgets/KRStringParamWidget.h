#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/widgets/KRParamWidget.h"

class KRParam;
class KRTextEdit;
class KRTextResource;

// A text parameter (wide KRStringParam or 8-bit KRStringCParam, whose bytes
// are UTF-8) shown as its label followed by a one-line entry. The entry is a
// child made at the first paint; what the user types goes straight into the
// parameter at every change (no command, no undo step, no replay line), and
// Return also tells the listeners that the interactive change has ended.
// A value set elsewhere replaces the entry's text, except while the entry
// itself is writing it.
class KRStringParamWidget : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    // The widget's height and the width added to the label's for the
    // minimum width, from the UI scaling factor (-1 until computed).
    static int s_StringWidget_HEIGHT;
    static int s_StringWidget_MIN_WIDTH_CONSTANT;
    // Computes both; registered to run before the top-window classes are
    // built, so they follow the scaling factor then in force.
    static void initStringWidgetStaticValues();

    // Unbound, no label, no entry.
    KRStringParamWidget();
    // Bound to the parameter (object id none) and listening to it.
    explicit KRStringParamWidget(KRParam* param);
    // The component and widget state, the parameter and object id (not
    // registered as a listener), the label, and the same entry.
    KRStringParamWidget(const KRStringParamWidget& other);
    ~KRStringParamWidget() override;

    // The text resource whose id is the parameter's id (none when there is
    // none); nothing when unbound.
    void setLabelFromParam();
    void setLabelRsc(const KRTextResource* label);
    const KRTextResource* getLabelRsc() const { return m_labelRsc; }
    // The label width used by the key sizes and the layout.
    void setLabelSize(int width) { m_labelSize.width = width; }
    const KRPixSize& getLabelSize() const { return m_labelSize; }
    // Measures the label once (again after it changes).
    void updateLabelSizeCache();
    // Makes the entry, filled with the parameter's text, when there is none.
    void updateTextEdit();
    KRTextEdit* getTextEdit() const { return m_textEdit.get(); }
    // Writes the entry's whole text into the parameter, as typing does.
    void forceUpdateParamValue();

    // Preferred: unbounded by the height; maximum unbounded; minimum: the
    // label and the constant by the height.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // The entry right of the label, over the rest of the widget.
    void layout() override;
    // Makes the entry on the first paint and draws the label.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onMouseMoveEvent(KRMouseEvent& event) override;
    void onMouseButtonEvent(KRMouseEvent&) override {}
    void onMouseEvent(KRMouseEvent& event) override;
    KRExecutiveLayerObject* getExecutiveLayerObject() const override;
    void onValueChanged(KRParamValueChangedEvent& event) override;
    // True while the widget puts the parameter's text into the entry.
    bool isShowingParamValue() const { return m_showingParamValue; }

private:
    // x where the entry starts.
    int entryX();
    void showParamValue(KRParam* param);

    const KRTextResource* m_labelRsc = nullptr;
    KRPixSize m_labelSize = KRPixSize(-1, 0);
    KRCountedPtr<KRTextEdit> m_textEdit;
    bool m_showingParamValue = false;
};

// The text a string widget shows for a parameter: a wide value as it is, an
// 8-bit value decoded from UTF-8; empty for any other kind or none.
KRStringW getTextFromParam(KRParam* param);
// Writes the text into a wide parameter, or UTF-8 encoded into an 8-bit
// one; any other kind or none is left alone.
void __updateParamValue(KRParam* param, const KRStringW& text);
