#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamWithTextRsc.h"
#include "framework/params/KRStringCValueChangedEvent.h"

// A parameter holding 8-bit text (UTF-8 by convention) with a default. Any
// text is accepted as it stands: no length limit, no validation, no
// trimming. Two texts are equal when they have the same length and bytes.
//
// Besides its text, it gives a boolean reading (eight fixed literals), a
// numeric reading (a number at the start of the text) and a wide reading
// (UTF-8 decoding), so that boolean, integer, float and wide-string
// parameters can take their value from it.
//
// Every change goes through setValue, which takes no source: the events it
// fires carry none.
class KRStringCParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Empty id, value and default.
    KRStringCParam();
    explicit KRStringCParam(const KRStringC& id);
    // The value as given; the default stays empty.
    KRStringCParam(const KRStringC& id, const KRStringC& value);
    // The value from a zero-terminated text (null leaves it empty); the
    // default stays empty.
    KRStringCParam(const KRStringC& id, const char* value);
    // A complete copy: id, help, listeners (without emptied slots; they are
    // not told), flags, label, value and default. The count starts at 0.
    KRStringCParam(const KRStringCParam& other) = default;
    ~KRStringCParam() override;

    // ---- Value interface overrides ----------------------------------------

    // The value equals the default (length and bytes).
    bool isAtDefaultValue() const override;
    // setValue(default): a change fires and requests an auto-save.
    void setWithDefaultValue() override;
    // Takes from's getValueAsStringC through setValue (the source is not
    // passed on). False, unchanged, for a null from or when from gives no
    // text (vector, colour, date and pointer parameters give none); true
    // otherwise, also when the text was already the value.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // True, and out set, only for the whole text "#t", "#T", "TRUE" or
    // "true" (out true) and "#f", "#F", "FALSE" or "false" (out false),
    // compared case-sensitively. Any other text, the empty one included,
    // answers false with out untouched.
    bool getValueAsBool(bool& out) const override;
    // The number at the start of the text, read as the C library reads a
    // float (white space skipped; decimal, hexadecimal, infinity and NaN
    // forms; what follows is ignored; out of range gives infinity or 0),
    // whatever the process locale. False, out untouched, when the text does
    // not start with a number.
    bool getValueAsFloat(float& out) const override;
    bool getValueAsStringC(KRStringC& out) const override;
    // The text decoded from UTF-8.
    bool getValueAsStringW(KRStringW& out) const override;
    // The object's size plus the capacity reserved by the value text (the
    // default is not counted); INT_MAX when that does not fit an int.
    int getMemoryUsed() const override;
    // Reads a text written by onSaveValue and passes it to setValue. When the
    // text cannot be read whole (a truncated record, no open file), the
    // value is kept and the answer is false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the text as an int32 byte count followed by the bytes.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // The change operation: when text differs from the value, stores it,
    // runs onValueChanged, fires a KRStringCValueChangedEvent holding the
    // former text and requests an auto-save. An equal text does nothing.
    void setValue(const KRStringC& text);
    // Sets the default; when alsoSetValue, also the value directly (no
    // event, no auto-save request).
    void setDefaultValue(const KRStringC& text, bool alsoSetValue);
    const KRStringC& getDefaultValue() const { return m_defaultValue; }
    const KRStringC& getValue() const { return m_value; }

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRStringCValueChangedEvent& event) const;

private:
    KRStringC m_value;
    KRStringC m_defaultValue;
};
