#pragma once

#include "KRColorParamBase.h"

// A parameter holding an RGBA colour of bytes, with a default. Value and
// default are opaque black (0, 0, 0, 255) unless a colour is given.
//
// Changes follow the parameters' change contract without a range: a colour
// equal to the value in all four channels changes nothing; a different one
// is stored, runs onValueChanged, fires a KRColorValueChangedEvent and
// requests an auto-save. Only the constructors, setDefaultValue with
// alsoSetValue and setAlpha change the value silently.
class KRColor4Param : public virtual KRColorParamBase {
    KR_TYPED_DECLARE();

    KRColor4Param();
    explicit KRColor4Param(const KRStringC& id);
    // The colour becomes both value and default.
    KRColor4Param(const KRStringC& id, const KRColor4ub& color);
    // The whole parameter part (id, help, listeners without emptied slots,
    // flags, label), value and default.
    KRColor4Param(const KRColor4Param& other) = default;
    ~KRColor4Param() override;

    // ---- Colour operations --------------------------------------------------

    // setValue of r, g, b with the current alpha, no source.
    void setColor3ub(const KRColor3ub& color) override;
    KRColor3ub getColor3ub() const override;
    // setValue of the colour, no source.
    void setColor4ub(const KRColor4ub& color) override;
    KRColor4ub getColor4ub() const override { return m_value; }
    unsigned char getAlpha() const override { return m_value.a; }
    // Stores the alpha directly: no event, no auto-save request.
    void setAlpha(unsigned char alpha) override { m_value.a = alpha; }
    KRColor3ub getDefaultColor3ub() const override;
    KRColor4ub getDefaultColor4ub() const override { return m_defaultValue; }

    // ---- Value interface overrides ----------------------------------------

    // All four channels equal the default's.
    bool isAtDefaultValue() const override;
    // setValue of the default, no source.
    void setWithDefaultValue() override;
    int getMemoryUsed() const override;
    // Reads the four bytes written by onSaveValue and passes them to setValue
    // with no source. When they cannot all be read (no open file, a truncated
    // record) the value is kept and the answer is false: a truncated file
    // never turns a colour into black.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the four bytes r, g, b, a.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations -----------------------------------------------------

    // The change operation (see the class comment), with the event source.
    virtual void setValue(const KRColor4ub& color, KRTyped* source);
    // Sets the default; with alsoSetValue also the value, directly (no event,
    // no auto-save request).
    void setDefaultValue(const KRColor4ub& color, bool alsoSetValue);
    const KRColor4ub& getDefaultValue() const { return m_defaultValue; }
    const KRColor4ub& getValue() const { return m_value; }

private:
    KRColor4ub m_value;
    KRColor4ub m_defaultValue;
};
