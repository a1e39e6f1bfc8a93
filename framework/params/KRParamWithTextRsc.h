#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRParam.h"

// A parameter with a label: the text resource that names it to the user,
// found by resource id when the parameter is created. The base of every
// typed parameter that shows a label.
class KRParamWithTextRsc : public virtual KRParam {
    KR_TYPED_DECLARE();

    // No label.
    KRParamWithTextRsc() = default;
    explicit KRParamWithTextRsc(const KRStringC& id) : KRParam(id) {}
    // Everything KRParam's copy takes, plus the label (one more reference).
    KRParamWithTextRsc(const KRParamWithTextRsc& other) = default;
    // Releases the label.
    ~KRParamWithTextRsc() override;

    KRTextResource* getTextRsc() const { return m_textRsc.get(); }
    // Takes a reference on rsc (null removes the label) before releasing the
    // previous one.
    void setTextRsc(KRTextResource* rsc) { m_textRsc = rsc; }

    // The label.
    const KRTextResource* getTextRscEloI() const override;
    // Keeps a help already set; without a label sets none. Otherwise the help
    // is the resource named after the label's id followed by "-hlp", or, when
    // there is none, after the parameter's id followed by "-hlp".
    void autoSetHelpRscFromId() override;

protected:
    // For the typed copies that build a fresh parameter part and take only
    // the label from the parameter copied.
    explicit KRParamWithTextRsc(KRTextResource* rsc) : m_textRsc(rsc) {}

private:
    KRCountedPtr<KRTextResource> m_textRsc;
};
