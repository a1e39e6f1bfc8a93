#pragma once

#include "framework/params/KRBoolValueChangedEvent.h"
#include "framework/params/KRParamWithTextRsc.h"

// A parameter holding one on/off value with a default. Every internal change
// goes through the virtual setValue, so subclasses that override it see them
// all.
class KRBoolParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Empty id, button style, value false, default false.
    KRBoolParam();
    explicit KRBoolParam(const KRStringC& id);
    // The value given; the default stays false.
    KRBoolParam(const KRStringC& id, bool value);
    // The whole parameter, unlike the float and integer copies: id, help,
    // listeners (without emptied slots; they are not told), flags, label,
    // button style, value and default.
    KRBoolParam(const KRBoolParam& other) = default;
    ~KRBoolParam() override;

    // ---- Value interface overrides ----------------------------------------

    bool isAtDefaultValue() const override;
    // setValue(default) with no source.
    void setWithDefaultValue() override;
    // Takes from's getValueAsBool through setValue; false, unchanged, for a
    // null from or when from gives no bool (a float parameter gives none).
    bool copyValue(const KRParam* from, KRTyped* source) override;
    bool getValueAsBool(bool& out) const override;
    // 1 for true, 0 for false.
    bool getValueAsFloat(float& out) const override;
    // "1" or "0".
    bool getValueAsStringC(KRStringC& out) const override;
    int getMemoryUsed() const override;
    // Reads one byte (any non-zero byte is true) and passes it to setValue
    // with no source; a failed read leaves the value as it is and answers
    // false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes one byte: 1 for true, 0 for false.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // When the value differs: stores it, runs onValueChanged, fires a
    // KRBoolValueChangedEvent with the source and requests an auto-save.
    virtual void setValue(bool value, KRTyped* source);
    // setValue(!value, source): changes and fires every time.
    void switchValue(KRTyped* source);
    // Sets the default; when alsoSetValue, also the value field directly (no
    // event, no auto-save request).
    void setDefaultValue(bool value, bool alsoSetValue);
    bool getDefaultValue() const { return m_defaultValue; }

    // Display hint for the desktop program's switch widget: a toggle button
    // carrying the label (true) or an on/off switch beside it. Not saved, not
    // compared.
    bool isButtonStyle() const { return m_buttonStyle; }
    void setButtonStyle(bool buttonStyle) { m_buttonStyle = buttonStyle; }

    bool getValue() const { return m_value; }

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRBoolValueChangedEvent& event) const;

private:
    bool m_buttonStyle = true;
    bool m_value = false;
    bool m_defaultValue = false;
};
