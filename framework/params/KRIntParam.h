#pragma once

#include "KRIntParamEvents.h"
#include "KRParamWithTextRsc.h"

#include <climits>

// A parameter holding one 32-bit signed integer, with a default and a range
// enforced by setValue. The bounds are stored as given (a reversed range
// yields max).
class KRIntParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Range flags: lift the lower or the upper bound.
    enum RangeFlags : unsigned char {
        kNoMinClamp = 0x1,
        kNoMaxClamp = 0x2,
    };

    // Empty id, value 0, default 0, the full int range, range flags 0.
    KRIntParam();
    explicit KRIntParam(const KRStringC& id);
    // The value given; the default stays 0.
    KRIntParam(const KRStringC& id, int value);
    // A fresh parameter part (empty id, construction flags, no listeners, no
    // help) with other's label, value, default and bounds; range flags 0.
    KRIntParam(const KRIntParam& other);
    ~KRIntParam() override;

    // ---- Value interface overrides ----------------------------------------

    bool isAtDefaultValue() const override;
    // setValue(default) with no source: clamped, fired, auto-save requested.
    void setWithDefaultValue() override;
    // Takes from's getValueAsInt through setValue; false, unchanged, for a
    // null from or when from gives no int.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // value != 0.
    bool getValueAsBool(bool& out) const override;
    bool getValueAsInt(int& out) const override;
    // The nearest float (large values round to a representable float).
    bool getValueAsFloat(float& out) const override;
    // Decimal, as "%d" makes it.
    bool getValueAsStringC(KRStringC& out) const override;
    int getMemoryUsed() const override;
    // Reads a 4-byte little-endian int and passes it to setValue with no
    // source; a short or failed read leaves the value as it is and answers
    // false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the value as a 4-byte little-endian int.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // As KRFloatParam::setValue with integer comparisons; fires a
    // KRIntValueChangedEvent with the source and the old value.
    virtual void setValue(int value, KRTyped* source);
    // As KRFloatParam::setMinMaxValue; fires a KRIntMinMaxChangedEvent.
    virtual void setMinMaxValue(int min, int max);

    // setMinMaxValue(min, max), then the default, then, when alsoSetValue,
    // the value field directly (no clamp, no event, no auto-save request).
    void initValues(int defaultValue, int min, int max, bool alsoSetValue);
    // Sets the default; when alsoSetValue, also the value field directly.
    void setDefaultValue(int value, bool alsoSetValue);
    int getDefaultValue() const { return m_defaultValue; }
    // Sets the range flags (kNoMinClamp, kNoMaxClamp); nothing is fired.
    void setRangeFlags(unsigned char flags) { m_rangeFlags = flags; }

    int getValue() const { return m_value; }
    int getMinValue() const { return m_min; }
    int getMaxValue() const { return m_max; }
    unsigned char getRangeFlags() const { return m_rangeFlags; }

    // Deliver the events to the listeners by the firing rule.
    void fireValueChangedEvent(KRIntValueChangedEvent& event) const;
    void fireMinMaxValueChangedEvent(KREvent& event) const;

private:
    int m_value = 0;
    int m_defaultValue = 0;
    int m_min = INT_MIN;
    int m_max = INT_MAX;
    unsigned char m_rangeFlags = 0;
};
