#pragma once

#include "framework/params/KRColorParamBase.h"
#include "framework/params/KRValueParam.h"

// A parameter holding an RGB colour of bytes, with a default. Value and
// default are black (0, 0, 0) unless a colour is given. Seen in four
// channels its alpha is always 255; alphas given to it are dropped.
//
// Changes follow the parameters' change contract without a range
// (KRValueParam): a colour equal to the value in all three channels changes
// nothing; a different one is stored, runs onValueChanged, fires a
// KRColorValueChangedEvent and requests an auto-save. Only the constructors
// and setDefaultValue with alsoSetValue change the value silently. The
// payload is the three bytes r, g, b.
class KRColorParam : public KRValueParam<KRColorParam, KRColor3ub, KRColorValueChangedEvent, KRColorParamBase> {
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
    KRColor3ub getColor3ub() const override { return getValue(); }
    // setValue of r, g, b, no source; the alpha is dropped.
    void setColor4ub(const KRColor4ub& color) override;
    // The value with alpha 255.
    KRColor4ub getColor4ub() const override;
    // Always 255.
    unsigned char getAlpha() const override { return 255; }
    // Does nothing: the colour has no alpha.
    void setAlpha(unsigned char) override {}
    KRColor3ub getDefaultColor3ub() const override { return getDefaultValue(); }
    // The default with alpha 255.
    KRColor4ub getDefaultColor4ub() const override;

private:
    friend class KRValueParam<KRColorParam, KRColor3ub, KRColorValueChangedEvent, KRColorParamBase>;

    static bool readPayload(KRBinaryFile& file, KRColor3ub& color);
    static void writePayload(KRBinaryFile& file, const KRColor3ub& color);
};
