#pragma once

#include "framework/params/KRColorParamBase.h"
#include "framework/params/KRValueParam.h"

// A parameter holding an RGBA colour of bytes, with a default. Value and
// default are opaque black (0, 0, 0, 255) unless a colour is given.
//
// Changes follow the parameters' change contract without a range
// (KRValueParam): a colour equal to the value in all four channels changes
// nothing; a different one is stored, runs onValueChanged, fires a
// KRColorValueChangedEvent and requests an auto-save. Only the constructors,
// setDefaultValue with alsoSetValue and setAlpha change the value silently.
// The payload is the four bytes r, g, b, a.
class KRColor4Param : public KRValueParam<KRColor4Param, KRColor4ub, KRColorValueChangedEvent, KRColorParamBase> {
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
    KRColor4ub getColor4ub() const override { return getValue(); }
    unsigned char getAlpha() const override { return getValue().a; }
    // Stores the alpha directly: no event, no auto-save request.
    void setAlpha(unsigned char alpha) override { valueField().a = alpha; }
    KRColor3ub getDefaultColor3ub() const override;
    KRColor4ub getDefaultColor4ub() const override { return getDefaultValue(); }

private:
    friend class KRValueParam<KRColor4Param, KRColor4ub, KRColorValueChangedEvent, KRColorParamBase>;

    static bool readPayload(KRBinaryFile& file, KRColor4ub& color);
    static void writePayload(KRBinaryFile& file, const KRColor4ub& color);
};
