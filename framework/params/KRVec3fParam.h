#pragma once

#include "KRParamWithTextRsc.h"
#include "KRVec3f.h"
#include "KRVec3fParamEvents.h"

#include <limits>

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
class KRVec3fParam : public virtual KRParamWithTextRsc {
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

    // Every component equals the default's (IEEE).
    bool isAtDefaultValue() const override;
    // setValue(default, no source): clamped, a change fires and requests an
    // auto-save.
    void setWithDefaultValue() override;
    // Only from another vector parameter: its value through setValue with the
    // source, and true (also when nothing changed). False, unchanged, for a
    // null from or a parameter of another type.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // The x component.
    bool getValueAsFloat(float& out) const override;
    bool getValueAsVec3f(KRVec3f& out) const override;
    // setValue(value, no source); true.
    bool setValueAsVec3f(const KRVec3f& value) override;
    int getMemoryUsed() const override;
    // Reads the three floats written by onSaveValue and passes the vector to
    // setValue with no source. When any of them cannot be read (a truncated
    // record, no open file), the value is kept and the answer is false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes x, y and z as 4-byte little-endian floats.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // The change operation: each component is clamped (x, y then z; the
    // lower bound first, so a reversed range gives max); when the result
    // equals the value, nothing happens; otherwise stores it, runs
    // onValueChanged, fires a KRVec3fValueChangedEvent (the source and the
    // former value) and requests an auto-save.
    virtual void setValue(const KRVec3f& value, KRTyped* source);
    // Stores both bounds as given and, when any component changed, runs
    // onMinMaxValueChanged and fires a KRVec3fMinMaxChangedEvent with an
    // empty source. The value is not brought into the new range. No
    // auto-save request: bounds are not stored in files.
    virtual void setMinMaxValue(const KRVec3f& min, const KRVec3f& max);

    // setMinMaxValue(min, max), then the default, then, when alsoSetValue,
    // the value field directly (no clamp, no event, no auto-save request).
    void initValues(const KRVec3f& defaultValue, const KRVec3f& min, const KRVec3f& max, bool alsoSetValue);
    // Sets the default; when alsoSetValue, also the value field directly (no
    // clamp, no event, no auto-save request).
    void setDefaultValue(const KRVec3f& value, bool alsoSetValue);

    const KRVec3f& getValue() const { return m_value; }
    const KRVec3f& getDefaultValue() const { return m_defaultValue; }
    const KRVec3f& getMinValue() const { return m_min; }
    const KRVec3f& getMaxValue() const { return m_max; }

    // Deliver the event to the listeners' onValueChanged or
    // onMinMaxValueChanged by the firing rule.
    void fireValueChangedEvent(KRVec3fValueChangedEvent& event) const;
    void fireMinMaxValueChangedEvent(KREvent& event) const;

private:
    static constexpr float kLowest = std::numeric_limits<float>::lowest();
    static constexpr float kHighest = std::numeric_limits<float>::max();

    KRVec3f m_value;
    KRVec3f m_defaultValue;
    KRVec3f m_min{kLowest, kLowest, kLowest};
    KRVec3f m_max{kHighest, kHighest, kHighest};
};
