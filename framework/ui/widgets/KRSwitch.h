#pragma once

#include "framework/ui/widgets/KRParamWidget.h"

class KRBoolParam;

// Shows and edits one bool parameter: a toggle button carrying the
// parameter's label (the parameter's button style), or a check box followed
// by the label. A release of any mouse button flips the value through
// "SetParamValue", so the change can be undone, repeated and replayed; a
// parameter without id is set directly. Inert unless bound to a bool.
class KRSwitch : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    KRSwitch();
    explicit KRSwitch(KRParam* param);
    // The same parameter and object id, not listening.
    KRSwitch(const KRSwitch& other);
    // Unbinds first.
    ~KRSwitch() override;

    // Sets the parameter as a user's change does.
    virtual void setParamValue(bool value);

    // The toggle button's sizes, or the check box and label's (the same for
    // every kind); the stored size when not bound to a bool.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // A release flips the value, unless the component is disabled or the
    // parameter refuses changes while the document is locked.
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Repaints, whoever changed the parameter.
    void onValueChanged(KRParamValueChangedEvent& event) override;

    // The bound parameter when it is a bool; null otherwise.
    KRBoolParam* getBoolParam() const;
    // The check box's state: 3 disabled, 4 disabled and on, 2 on, 1
    // highlighted, 0 normal.
    int checkBoxState() const;

private:
    void paintCheckBox(KRPaintDriver& driver, const KRBoolParam& param);
    void recordChange(const KRBoolParam& param, bool value) const;
};
