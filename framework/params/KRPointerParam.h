#pragma once

#include "framework/params/KRParam.h"

// A parameter carrying an untyped pointer to an object that lives elsewhere,
// so that an object can travel in a named argument list (a command's
// arguments). It has no label, no default other than null, no range, no
// conversions and no events, and it is never saved or loaded.
//
// The pointed-to object is not owned: the parameter never deletes it and
// takes no reference on it. Whoever fills the argument list keeps the object
// alive while the parameter is in use.
class KRPointerParam : public virtual KRParam {
    KR_TYPED_DECLARE();

    // Empty id, null value.
    KRPointerParam();
    explicit KRPointerParam(const KRStringC& id);
    KRPointerParam(const KRStringC& id, void* value);
    // The listeners (without emptied slots; they are not told), the flags
    // and the value; the id is empty and there is no help, so the copy is
    // not found under the id of the parameter copied. The count starts at 0.
    KRPointerParam(const KRPointerParam& other);
    // Leaves the pointed-to object alone.
    ~KRPointerParam() override;

    // ---- Value interface overrides ----------------------------------------

    // The value is null.
    bool isAtDefaultValue() const override;
    // setValue(null, null).
    void setWithDefaultValue() override;
    // Only from another pointer parameter: its pointer through setValue, and
    // true. False, unchanged, for a null from or a parameter of another type.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    int getMemoryUsed() const override;
    // The value is never persisted: neither reads nor writes anything
    // (loading answers true: there is nothing to miss).
    bool onLoadValue(KRBinaryFile& file) override;
    void onSaveValue(KRBinaryFile& file) const override;

    // ---- Own operations ---------------------------------------------------

    // Stores the pointer and nothing else: no comparison, no hook, no event,
    // no auto-save request. The source is not used.
    virtual void setValue(void* value, KRTyped* source);
    void* getValue() const { return m_value; }

private:
    void* m_value = nullptr;
};
