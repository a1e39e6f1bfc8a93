#pragma once

#include "framework/params/KRFloatParamEvents.h"
#include "framework/params/KRRangedParam.h"

// A parameter holding one single-precision number, with a default, a range
// enforced by setValue and two display codes (the kind of quantity and the
// unit a user sees it in; stored, never interpreted here).
//
// Comparisons are IEEE: a NaN on either side counts as a change, and 0 and -0
// are equal. The range is stored as given (reversed or NaN bounds included);
// a NaN value is never clamped.
//
// The value, the default, the range and the change operations are those of
// KRRangedParam: setValue clamps into [min, max] (the lower bound first, so
// a reversed range gives max) unless a range flag lifts that side, and fires
// a KRFloatValueChangedEvent with the source and the old value;
// setMinMaxValue fires a KRFloatMinMaxChangedEvent through
// KRParam::fireMinMaxValueChangedEvent.
class KRFloatParam : public KRRangedParam<KRFloatParam, float, KRFloatValueChangedEvent, KRFloatMinMaxChangedEvent> {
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

    // Takes from's getValueAsFloat through setValue; false, unchanged, for a
    // null from or when from gives no float.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    bool getValueAsFloat(float& out) const override;
    // The value as "%f" makes it (0.5 gives 0.500000), whatever the locale.
    bool getValueAsStringC(KRStringC& out) const override;

    // ---- Own operations ---------------------------------------------------

    // Stored as given.
    void setValueType(char type) { m_valueType = type; }
    // Stored as given; with alsoSetValueType and a unit from 1 to 10, the
    // value type becomes the unit's kind (metres: length, percent: ratio...).
    void setDisplayedUnit(char unit, bool alsoSetValueType);
    // Sets the range flags (kNoMinClamp, kNoMaxClamp); nothing is fired.
    void setRangeFlags(unsigned char flags) { m_rangeFlags = flags; }

    unsigned char getRangeFlags() const { return m_rangeFlags; }
    char getValueType() const { return m_valueType; }
    char getDisplayedUnit() const { return m_displayedUnit; }

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRFloatValueChangedEvent& event) const;

private:
    friend class KRValueParam<KRFloatParam, float, KRFloatValueChangedEvent>;
    friend class KRRangedParam<KRFloatParam, float, KRFloatValueChangedEvent, KRFloatMinMaxChangedEvent>;

    // The payload: one 4-byte little-endian float.
    static bool readPayload(KRBinaryFile& file, float& value);
    static void writePayload(KRBinaryFile& file, float value);
    float clampIntoRange(float value) const { return clampWithRangeFlags(value, m_rangeFlags); }

    unsigned char m_rangeFlags = 0;
    char m_valueType = kTypeNone;
    char m_displayedUnit = kUnitNone;
};
