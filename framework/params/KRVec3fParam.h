#pragma once

#include "framework/math/KRVec3f.h"
#include "framework/params/KRRangedParam.h"
#include "framework/params/KRVec3fParamEvents.h"

// A parameter holding a 3D vector of floats with a default and a range kept
// per component. setValue clamps each component into [min, max] (no flag
// lifts the bounds); nothing else does, so the value may lie outside the
// range after setMinMaxValue or setDefaultValue(v, true).
//
// Comparisons are IEEE per component: a NaN on either side counts as a
// change, 0 and -0 are equal. Bounds are stored as given (reversed or NaN
// included); a NaN component or bound never clamps.
//
// It has no text form: it neither prints nor parses text, and it takes its
// value only from other vector parameters.
//
// The value, the default, the range and the change operations are those of
// KRRangedParam: setValue clamps x, y then z and fires a
// KRVec3fValueChangedEvent with the source and the former value;
// setMinMaxValue fires a KRVec3fMinMaxChangedEvent through the class's own
// fireMinMaxValueChangedEvent.
class KRVec3fParam : public KRRangedParam<KRVec3fParam, KRVec3f, KRVec3fValueChangedEvent, KRVec3fMinMaxChangedEvent> {
    KR_TYPED_DECLARE();

    // Empty id, value and default (0, 0, 0), the full finite range on every
    // component.
    KRVec3fParam();
    explicit KRVec3fParam(const KRStringC& id);
    // The value as given (not clamped); the default stays (0, 0, 0).
    KRVec3fParam(const KRStringC& id, KRVec3f value);
    // A fresh parameter part (empty id, construction flags, no listeners, no
    // help) with other's label, value, default and range.
    KRVec3fParam(const KRVec3fParam& other);
    ~KRVec3fParam() override;

    // ---- Value interface overrides ----------------------------------------

    // Only from another vector parameter: its value through setValue with the
    // source, and true (also when nothing changed). False, unchanged, for a
    // null from or a parameter of another type.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // The x component.
    bool getValueAsFloat(float& out) const override;
    bool getValueAsVec3f(KRVec3f& out) const override;
    // setValue(value, no source); true.
    bool setValueAsVec3f(const KRVec3f& value) override;

    // ---- Own operations ---------------------------------------------------

    // Deliver the event to the listeners' onValueChanged or
    // onMinMaxValueChanged by the firing rule.
    void fireValueChangedEvent(KRVec3fValueChangedEvent& event) const;
    void fireMinMaxValueChangedEvent(KREvent& event) const;

private:
    friend class KRValueParam<KRVec3fParam, KRVec3f, KRVec3fValueChangedEvent>;
    friend class KRRangedParam<KRVec3fParam, KRVec3f, KRVec3fValueChangedEvent, KRVec3fMinMaxChangedEvent>;

    // The payload: x, y and z as 4-byte little-endian floats.
    static bool readPayload(KRBinaryFile& file, KRVec3f& value);
    static void writePayload(KRBinaryFile& file, const KRVec3f& value);
    // Each component on its own, with no flag lifting a bound.
    KRVec3f clampIntoRange(const KRVec3f& value) const;
};
