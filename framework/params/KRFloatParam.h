#pragma once

#include "KRFloatParamEvents.h"
#include "KRParamWithTextRsc.h"

#include <limits>

// A parameter holding one single-precision number, with a default, a range
// enforced by setValue and two display codes (the kind of quantity and the
// unit a user sees it in; stored, never interpreted here).
//
// Comparisons are IEEE: a NaN on either side counts as a change, and 0 and -0
// are equal. The range is stored as given (reversed or NaN bounds included);
// a NaN value is never clamped.
class KRFloatParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Range flags: lift the lower or the upper bound.
    enum RangeFlags : unsigned char {
        kNoMinClamp = 0x1,
        kNoMaxClamp = 0x2,
    };

    // Value type codes (kind of quantity).
    enum ValueType : char {
        kTypeNone = 0,
        kTypeLength = 1,
        kTypeArea = 2,
        kTypeVolume = 3,
        kTypeRatio = 4,
        kTypeAngle = 5,
        kTypeTime = 6,
    };

    // Displayed unit codes. 11 and above have no meaning.
    enum DisplayedUnit : char {
        kUnitNone = 0,
        kUnitMetres = 1,
        kUnitSquareMetres = 2,
        kUnitCubicMetres = 3,
        kUnitRatio = 4,
        // The stored ratio shown multiplied by 100.
        kUnitPercent = 5,
        kUnitRadians = 6,
        // The value is stored in radians and shown in degrees.
        kUnitDegrees = 7,
        kUnitSeconds = 8,
        kUnitMinutes = 9,
        kUnitOtherTime = 10,
    };

    // Empty id, value 0, default 0, the full finite range, range flags 0,
    // codes 0.
    KRFloatParam();
    explicit KRFloatParam(const KRStringC& id);
    // The value given; the default stays 0.
    KRFloatParam(const KRStringC& id, float value);
    // A fresh parameter part (empty id, construction flags, no listeners, no
    // help) with other's label, value, default, bounds, range flags and codes.
    KRFloatParam(const KRFloatParam& other);
    ~KRFloatParam() override;

    // ---- Value interface overrides ----------------------------------------

    // value == default (IEEE: false when either is NaN).
    bool isAtDefaultValue() const override;
    // setValue(default) with no source: clamped, fired, auto-save requested.
    void setWithDefaultValue() override;
    // Takes from's getValueAsFloat through setValue; false, unchanged, for a
    // null from or when from gives no float.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    bool getValueAsFloat(float& out) const override;
    // The value as "%f" makes it (0.5 gives 0.500000), whatever the locale.
    bool getValueAsStringC(KRStringC& out) const override;
    int getMemoryUsed() const override;
    // Reads a 4-byte little-endian float and passes it to setValue with no
    // source; a short or failed read leaves the value as it is and answers
    // false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the value as a 4-byte little-endian float.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // The change operation: clamps into [min, max] (lower bound first, so a
    // reversed range gives max) unless a range flag lifts that side; when the
    // result equals the value, nothing happens; otherwise stores it, runs
    // onValueChanged, fires a KRFloatValueChangedEvent (with the source and
    // the old value) and requests an auto-save.
    virtual void setValue(float value, KRTyped* source);
    // Stores both bounds as given and, when either changed, runs
    // onMinMaxValueChanged and fires a KRFloatMinMaxChangedEvent with an
    // empty source. The value is not brought into the new range. No
    // auto-save request: bounds are not stored in files.
    virtual void setMinMaxValue(float min, float max);

    // setMinMaxValue(min, max), then the default, then, when alsoSetValue,
    // the value field directly (no clamp, no event, no auto-save request).
    void initValues(float defaultValue, float min, float max, bool alsoSetValue);
    // Sets the default; when alsoSetValue, also the value field directly (no
    // clamp, no event, no auto-save request).
    void setDefaultValue(float value, bool alsoSetValue);
    float getDefaultValue() const { return m_defaultValue; }

    // Stored as given.
    void setValueType(char type) { m_valueType = type; }
    // Stored as given; with alsoSetValueType and a unit from 1 to 10, the
    // value type becomes the unit's kind (metres: length, percent: ratio...).
    void setDisplayedUnit(char unit, bool alsoSetValueType);
    // Sets the range flags (kNoMinClamp, kNoMaxClamp); nothing is fired.
    void setRangeFlags(unsigned char flags) { m_rangeFlags = flags; }

    float getValue() const { return m_value; }
    float getMinValue() const { return m_min; }
    float getMaxValue() const { return m_max; }
    unsigned char getRangeFlags() const { return m_rangeFlags; }
    char getValueType() const { return m_valueType; }
    char getDisplayedUnit() const { return m_displayedUnit; }

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRFloatValueChangedEvent& event) const;

private:
    float m_value = 0.0f;
    float m_defaultValue = 0.0f;
    float m_min = -std::numeric_limits<float>::max();
    float m_max = std::numeric_limits<float>::max();
    unsigned char m_rangeFlags = 0;
    char m_valueType = kTypeNone;
    char m_displayedUnit = kUnitNone;
};
