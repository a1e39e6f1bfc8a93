#pragma once

#include "KRColorParamBase.h"

// A parameter holding an RGB colour of bytes, with a default. Value and
// default are black (0, 0, 0) unless a colour is given. Seen in four
// channels its alpha is always 255; alphas given to it are dropped.
//
// Changes follow the parameters' change contract without a range: a colour
// equal to the value in all three channels changes nothing; a different one
// is stored, runs onValueChanged, fires a KRColorValueChangedEvent and
// requests an auto-save. Only the constructors and setDefaultValue with
// alsoSetValue change the value silently.
class KRColorParam : public virtual KRColorParamBase {
    KR_TYPED_DECLARE();

    KRColorParam();
    explicit KRColorParam(const KRStringC& id);
    // The colour becomes both value and default.
    KRColorParam(const KRStringC& id, const KRColor3ub& color);
    // The whole parameter part (id, help, listeners without emptied slots,
    // flags, label), value and default.
    KRColorParam(const KRColorParam& other) = default;
    ~KRColorParam() override;

    // ---- Colour operations --------------------------------------------------

    // setValue of the colour, no source.
    void setColor3ub(const KRColor3ub& color) override;
    KRColor3ub getColor3ub() const override { return m_value; }
    // setValue of r, g, b, no source; the alpha is dropped.
    void setColor4ub(const KRColor4ub& color) override;
    // The value with alpha 255.
    KRColor4ub getColor4ub() const override;
    // Always 255.
    unsigned char getAlpha() const override { return 255; }
    // Does nothing: the colour has no alpha.
    void setAlpha(unsigned char) override {}
    KRColor3ub getDefaultColor3ub() const override { return m_defaultValue; }
    // The default with alpha 255.
    KRColor4ub getDefaultColor4ub() const override;

    // ---- Value interface overrides ----------------------------------------

    // All three channels equal the default's.
    bool isAtDefaultValue() const override;
    // setValue of the default, no source.
    void setWithDefaultValue() override;
    int getMemoryUsed() const override;
    // Reads the three bytes written by onSaveValue and passes them to setValue
    // with no source. When they cannot all be read (no open file, a truncated
    // record) the value is kept and the answer is false: a truncated file
    // never turns a colour into black.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the three bytes r, g, b.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations -----------------------------------------------------

    // The change operation (see the class comment), with the event source.
    virtual void setValue(const KRColor3ub& color, KRTyped* source);
    // Sets the default; with alsoSetValue also the value, directly (no event,
    // no auto-save request).
    void setDefaultValue(const KRColor3ub& color, bool alsoSetValue);
    const KRColor3ub& getDefaultValue() const { return m_defaultValue; }
    const KRColor3ub& getValue() const { return m_value; }

private:
    KRColor3ub m_value;
    KRColor3ub m_defaultValue;
};
