#pragma once

#include "framework/core/KRDate.h"
#include "framework/params/KRParamWithTextRsc.h"

// A parameter holding one calendar date (year 0: no date). The plainest
// parameter: no default, no range, no conversion to or from other types and
// no value-changed event. setValue stores the date and, for an auto-save
// preference, asks for the deferred save, every time.
//
// It is never at its default, so a preference writer that skips values at
// their default always writes it.
class KRDateParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // The empty date.
    KRDateParam();
    explicit KRDateParam(const KRStringC& id);
    KRDateParam(const KRStringC& id, const KRDate& value);
    // A fresh parameter part (empty id, construction flags, no listeners, no
    // help) with other's label and date.
    KRDateParam(const KRDateParam& other);
    ~KRDateParam() override;

    // ---- Value interface overrides ----------------------------------------

    // Takes the date of another date parameter through setValue, no source.
    // False, unchanged, for a null from or any other kind of parameter (so
    // every setValueAs operation answers false).
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // Always false.
    bool isAtDefaultValue() const override;
    int getMemoryUsed() const override;
    // Reads the year as a 32-bit int, then month and day as 16-bit ints, keeps
    // them in 16, 8 and 8 bits (no validation) and passes the date to
    // setValue. When the eight bytes cannot all be read (no open file, a
    // truncated record) the date is kept and the answer is false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the year as a 32-bit int, then month and day as 16-bit ints.
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations -----------------------------------------------------

    // Stores the date and calls setValue_AutoSaveStuff(), also when the date
    // is the one held. No comparison, no hook, no event; the source is not
    // used.
    virtual void setValue(const KRDate& value, KRTyped* source);
    const KRDate& getValue() const { return m_value; }

private:
    KRDate m_value;
};
