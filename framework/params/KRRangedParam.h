#pragma once

#include "framework/params/KRValueParam.h"

// A KRValueParam with a range [min, max] that setValue enforces: the part the
// float, integer and vector parameters share. Derived adds, besides what
// KRValueParam asks for:
//   - MinMaxEvent, its range-changed event, built from a Derived* and fired
//     through Derived::fireMinMaxValueChangedEvent;
//   - T clampIntoRange(ValueArg) const: its clamping rule, clampComponent
//     per component for a vector, clampWithRangeFlags for a number.
// The bounds are stored as given, reversed or NaN included; only setValue
// (and what calls it) brings a value into them.
template <typename Derived, typename T, typename ValueEvent, typename MinMaxEvent>
class KRRangedParam : public KRValueParam<Derived, T, ValueEvent> {
    typedef KRValueParam<Derived, T, ValueEvent> ValueParam;

public:
    typedef typename ValueParam::ValueArg ValueArg;

    ~KRRangedParam() override = default;

    // The change operation of KRValueParam, on the value brought into the
    // range by the class's rule.
    void setValue(ValueArg value, KRTyped* source) override {
        this->changeValue(static_cast<const Derived&>(*this).clampIntoRange(value), source);
    }
    // Stores both bounds as given and, when either changed, runs
    // onMinMaxValueChanged and fires the MinMaxEvent with an empty source.
    // The value is not brought into the new range. No auto-save request:
    // bounds are not stored in files.
    virtual void setMinMaxValue(ValueArg min, ValueArg max) {
        if (min == m_min && max == m_max) {
            return;
        }
        // Copied first: either bound may be one of this parameter's own.
        const T newMin(min);
        m_max = max;
        m_min = newMin;
        Derived& self = static_cast<Derived&>(*this);
        MinMaxEvent event(&self);
        this->onMinMaxValueChanged(event);
        self.fireMinMaxValueChangedEvent(event);
    }
    // setMinMaxValue(min, max), then the default, then, when alsoSetValue,
    // the value field directly (no clamp, no event, no auto-save request).
    void initValues(ValueArg defaultValue, ValueArg min, ValueArg max, bool alsoSetValue) {
        setMinMaxValue(min, max);
        this->setDefaultValue(defaultValue, alsoSetValue);
    }
    ValueArg getMinValue() const { return m_min; }
    ValueArg getMaxValue() const { return m_max; }

protected:
    KRRangedParam(ValueArg value, ValueArg min, ValueArg max) : ValueParam(value, T{}), m_min(min), m_max(max) {}
    KRRangedParam(const KRRangedParam&) = default;

    // Ordered comparisons, the lower bound first: a NaN value or bound never
    // clamps, and a range whose min lies above its max yields max. A lifted
    // side is not enforced.
    template <typename S>
    static S clampComponent(S value, S min, S max, bool liftMin = false, bool liftMax = false) {
        if (!liftMin && min > value) {
            value = min;
        }
        if (!liftMax && value > max) {
            value = max;
        }
        return value;
    }
    // The rule of the number parameters: clampComponent, with the range
    // flags Derived::kNoMinClamp and Derived::kNoMaxClamp lifting a side.
    T clampWithRangeFlags(T value, unsigned char rangeFlags) const {
        return clampComponent(value, m_min, m_max, (rangeFlags & Derived::kNoMinClamp) != 0,
                              (rangeFlags & Derived::kNoMaxClamp) != 0);
    }

private:
    T m_min;
    T m_max;
};
