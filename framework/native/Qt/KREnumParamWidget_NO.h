#pragma once

#include "framework/native/Qt/KRUIComponent_NO.h"

class KREnumParam;
class KREnumParamWidget;
class KREnumParamWidgetSlots;

// The native peer of a KREnumParamWidget. When the parameter asks for a
// combo box (widget style 0) it shows the items in a platform combo box
// (MyQComboBox) to the right of the widget's label, keeps the box's current
// index and the parameter's selection equal both ways and gives the keyboard
// focus back to the frame once the user picked; for the drawn styles it is
// the plain component peer. The framework keeps painting the widget (its
// label) around the box.
class KREnumParamWidget_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    // Without widget or slot holder (the class record's instance).
    KREnumParamWidget_NO() = default;
    // Bound to the enum widget, with a slot holder.
    explicit KREnumParamWidget_NO(KREnumParamWidget* widget);
    // The same component; no widget, no slot holder.
    KREnumParamWidget_NO(const KREnumParamWidget_NO& other);
    ~KREnumParamWidget_NO() override;

    // Builds or refills the combo box, or drops it (detached, hidden, no
    // enum parameter); the base's update for the drawn styles.
    void update() override;
    // False: the widget's label is painted although the box is a child.
    bool mustStopRecursivePainting() override;
    // Both place the box right of the label.
    void onPositionChanged() override;
    void updateRelativePos() override;
    void onSizeChanged() override;

    // Framework to platform: the box shows the parameter's selection (the
    // argument is not used).
    void onCurrentIndexChanged_FromKR(int index);
    // Platform to framework: the parameter selects the index, and the frame
    // holding the widget takes the keyboard focus.
    void onCurrentIndexChanged_FromQt(int index);
    // The label-aware placement; without an enum parameter the base's.
    void _onPosOrSizeChanged_EnumParam(bool pos, bool size);

    KREnumParamWidget* getEnumWidget() const;

private:
    KREnumParam* enumParam() const;

    KREnumParamWidgetSlots* m_slots = nullptr;
};
