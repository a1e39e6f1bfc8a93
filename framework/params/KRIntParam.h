#pragma once

#include "framework/params/KRIntParamEvents.h"
#include "framework/params/KRRangedParam.h"

// A parameter holding one 32-bit signed integer, with a default and a range
// enforced by setValue. The bounds are stored as given (a reversed range
// yields max).
//
// The value, the default, the range and the change operations are those of
// KRRangedParam, as for KRFloatParam: setValue clamps unless a range flag
// lifts that side and fires a KRIntValueChangedEvent with the source and the
// old value; setMinMaxValue fires a KRIntMinMaxChangedEvent through the
// class's own fireMinMaxValueChangedEvent.
class KRIntParam : public KRRangedParam<KRIntParam, int, KRIntValueChangedEvent, KRIntMinMaxChangedEvent> {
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

    // ---- Own operations ---------------------------------------------------

    // Sets the range flags (kNoMinClamp, kNoMaxClamp); nothing is fired.
    void setRangeFlags(unsigned char flags) { m_rangeFlags = flags; }

    unsigned char getRangeFlags() const { return m_rangeFlags; }

    // Deliver the events to the listeners by the firing rule.
    void fireValueChangedEvent(KRIntValueChangedEvent& event) const;
    void fireMinMaxValueChangedEvent(KREvent& event) const;

private:
    friend class KRValueParam<KRIntParam, int, KRIntValueChangedEvent>;
    friend class KRRangedParam<KRIntParam, int, KRIntValueChangedEvent, KRIntMinMaxChangedEvent>;

    // The payload: one 4-byte little-endian int.
    static bool readPayload(KRBinaryFile& file, int& value);
    static void writePayload(KRBinaryFile& file, int value);
    int clampIntoRange(int value) const { return clampWithRangeFlags(value, m_rangeFlags); }

    unsigned char m_rangeFlags = 0;
};
