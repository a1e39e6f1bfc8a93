#pragma once

// A switch that lives in one bit of a bit array it does not own (typically
// one of the log server's channels): every value set is first written into
// the bit, then goes through the ordinary bool update, so listeners already
// see the new bit. Desktop build only.
#if LOFTAN_DESKTOP

#include "framework/core/KRBoolArray.h"
#include "framework/params/KRBoolParam.h"

class KRBoolParam_OnBoolArray : public KRBoolParam {
    KR_TYPED_DECLARE();

    // Unbound (no array): a plain bool parameter.
    KRBoolParam_OnBoolArray() = default;
    // Bound to the bit; value and default are the bit's state when the bit
    // lies inside the array, else false. No label, in no pool.
    KRBoolParam_OnBoolArray(const KRStringC& id, KRBoolArray* array, int bit);
    KRBoolParam_OnBoolArray(const KRBoolParam_OnBoolArray& other) = default;
    ~KRBoolParam_OnBoolArray() override = default;

    // A bound parameter labelled with the text resource of its id (when
    // there is one), added to the parameter manager's main pool.
    static KRBoolParam_OnBoolArray* create(const KRStringC& id, KRBoolArray* array, int bit);
    // Bound to the log server's channel, shown as a check box; an id without
    // a text resource gets one whose text is the id itself.
    static KRBoolParam_OnBoolArray* create_LogEnabled(const KRStringC& id, int channel);

    // Writes the bit (even when the value does not change, so that a bit
    // changed behind the parameter's back is put right), then
    // KRBoolParam::setValue. A bit outside the array is left alone.
    void setValue(bool value, KRTyped* source) override;
    int getMemoryUsed() const override { return 144; }

    KRBoolArray* getBoundArray() const { return m_array; }
    int getBitIndex() const { return m_bit; }

private:
    bool bitInside() const { return m_array != nullptr && m_bit >= 0 && m_bit < m_array->size(); }

    KRBoolArray* m_array = nullptr;
    int m_bit = 0;
};

#endif
