#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamWithTextRsc.h"
#include "framework/params/KRStringValueChangedEvent.h"

// A parameter holding wide text (one code point per element) with a default:
// user-visible text such as the user names of scene objects. Any text is
// accepted as it stands; two texts are equal when they have the same length
// and code points.
//
// It has no boolean or numeric reading of its text; it exchanges text with
// 8-bit parameters as UTF-8. swapValue hands a new text over by exchanging
// storage with the caller instead of copying it.
class KRStringParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Empty id, value and default.
    KRStringParam();
    explicit KRStringParam(const KRStringC& id);
    // The value as given; the default stays empty.
    KRStringParam(const KRStringC& id, const KRStringW& value);
    // A complete copy: id, help, listeners (without emptied slots; they are
    // not told), flags, label, value and default. The count starts at 0.
    KRStringParam(const KRStringParam& other) = default;
    ~KRStringParam() override;

    // ---- Value interface overrides ----------------------------------------

    // The value equals the default (length and code points).
    bool isAtDefaultValue() const override;
    // setValue(default, no source).
    void setWithDefaultValue() override;
    // From another wide-string parameter: its text, with the source. From
    // any other parameter: its getValueAsStringC decoded from UTF-8. False,
    // unchanged, for a null from or when from gives no text (vector, colour,
    // date and pointer parameters give none).
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // The text encoded as UTF-8.
    bool getValueAsStringC(KRStringC& out) const override;
    bool getValueAsStringW(KRStringW& out) const override;
    // The object's size plus 4 bytes per character of the capacity reserved
    // by the value text (the default is not counted); INT_MAX when that does
    // not fit an int.
    int getMemoryUsed() const override;
    // Reads a text in the file's wide-string mode and passes it to setValue
    // with no source. When the text cannot be read whole (a truncated
    // record, no open file, an unknown mode), the value is kept and the
    // answer is false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the text in the file's wide-string mode (mode 0: int32 byte
    // count then UTF-8; mode 2: int32 character count then 4 bytes each).
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // The change operation: when text differs from the value, stores it,
    // runs onValueChanged, fires a KRStringValueChangedEvent holding the
    // source and the former text, and requests an auto-save. An equal text
    // does nothing.
    void setValue(const KRStringW& text, KRTyped* source);
    // When text differs from the value, exchanges the two: the parameter
    // holds the caller's text and text the former value. Runs onValueChanged
    // and fires a KRStringValueChangedEvent (no source, the former text) but
    // requests no auto-save. An equal text changes nothing on either side.
    void swapValue(KRStringW& text);
    // The parameter-to-parameter exchange of the base stays available.
    using KRParam::swapValue;
    // Sets the default; when alsoSetValue, also the value directly (no
    // event, no auto-save request).
    void setDefaultValue(const KRStringW& text, bool alsoSetValue);
    const KRStringW& getDefaultValue() const { return m_defaultValue; }
    const KRStringW& getValue() const { return m_value; }

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRStringValueChangedEvent& event) const;

private:
    KRStringW m_value;
    KRStringW m_defaultValue;
};
