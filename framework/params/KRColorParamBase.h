#pragma once

#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRColorValueChangedEvent.h"
#include "framework/params/KRParamWithTextRsc.h"

// The common face of the two colour parameters, KRColor4Param (RGBA bytes)
// and KRColorParam (RGB bytes): code reads and writes either kind in three
// or four channels through it. The conversions are fixed: an RGB colour
// read as RGBA has alpha 255, an RGBA colour stored as RGB loses its alpha.
//
// A colour parameter converts to no other type: it has no integer, float,
// vector or text form, and takes a value only from another colour parameter
// (setValueAsColor reaches it through a temporary KRColor4Param).
//
// Abstract: its class builder and clones give null.
class KRColorParamBase : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    ~KRColorParamBase() override;

    // Takes from's colour through setColor4ub (so an RGBA target gets alpha
    // 255 from an RGB source). False, unchanged, for a null from or one that
    // is no colour parameter. The change has no source: the second argument
    // is not used.
    bool copyValue(const KRParam* from, KRTyped* source) override;

    // The setters change the value through the kind's setValue with no
    // source (event and auto-save request on a change).
    virtual void setColor3ub(const KRColor3ub& color) = 0;
    virtual KRColor3ub getColor3ub() const = 0;
    virtual void setColor4ub(const KRColor4ub& color) = 0;
    virtual KRColor4ub getColor4ub() const = 0;
    virtual unsigned char getAlpha() const = 0;
    virtual void setAlpha(unsigned char alpha) = 0;
    virtual KRColor3ub getDefaultColor3ub() const = 0;
    virtual KRColor4ub getDefaultColor4ub() const = 0;

    // Delivers the event to the listeners' onValueChanged by the firing rule.
    void fireValueChangedEvent(KRColorValueChangedEvent& event) const;

protected:
    KRColorParamBase() = default;
    KRColorParamBase(const KRColorParamBase&) = default;
};
