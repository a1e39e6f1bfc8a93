#pragma once

#include "app/KRTValueChangedEvent.h"
#include "framework/params/KRValueParam.h"

// A preference holding a small value of two 32-bit ints: a position
// (KRVec2i, x then y) or a pixel size (KRPixSize, width then height). The
// top-window classes remember where their window was and how big in two of
// them. No range, no default, no text parsing: the value is always saved
// (it is never "at its default") and resetting does nothing.
//
// Stored value: the two ints as 4-byte little-endian two's complement. A
// value that cannot be read whole leaves the parameter as it is, as for
// every typed parameter, so a cut preference file moves no window to a
// half-read place.
template <typename T>
class KRTParam : public KRValueParam<KRTParam<T>, T, KRTValueChangedEvent<T>> {
    KR_TYPED_DECLARE();

public:
    // Empty id, (0, 0).
    KRTParam() = default;
    explicit KRTParam(const KRStringC& id) : KRParam(id) {}
    // A fresh parameter part (empty id, construction flags, no listeners)
    // with other's text resource and value.
    KRTParam(const KRTParam& other);
    ~KRTParam() override = default;

    bool isAtDefaultValue() const override { return false; }
    void setWithDefaultValue() override {}
    // Only from a parameter of the same T: its value through setValue with
    // the source, and true. False, unchanged, otherwise.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // 0 and false: the value is no number.
    bool getValueAsFloat(float& out) const override;
    // "(a, b)".
    bool getValueAsStringC(KRStringC& out) const override;
    bool getValueAsStringW(KRStringW& out) const override;

    void fireValueChangedEvent(KRTValueChangedEvent<T>& event) const { this->fireValueChangedToListeners(event); }

private:
    friend class KRValueParam<KRTParam<T>, T, KRTValueChangedEvent<T>>;

    static bool readPayload(KRBinaryFile& file, T& value);
    static void writePayload(KRBinaryFile& file, const T& value);
};

KR_TYPED_DECLARE_INSTANCE(KRTParam<KRVec2i>);
KR_TYPED_DECLARE_INSTANCE(KRTParam<KRPixSize>);

extern template class KRTParam<KRVec2i>;
extern template class KRTParam<KRPixSize>;
