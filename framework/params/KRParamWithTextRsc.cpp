/*
 * Gives a parameter its label and looks up help through it.
 */
#include "framework/params/KRParamWithTextRsc.h"

KR_TYPED_DEFINE(KRParamWithTextRsc, KRParam);

KRParamWithTextRsc::~KRParamWithTextRsc() = default;

const KRTextResource* KRParamWithTextRsc::getTextRscEloI() const { return m_textRsc.get(); }

void KRParamWithTextRsc::autoSetHelpRscFromId() {
    // Help already set wins, and the label check protects the getId call below.
    if (getHelpTextRsc() != nullptr || !m_textRsc) {
        return;
    }
    if (tryAutoSetHelpRscWithThisId(m_textRsc->getId())) {
        return;
    }
    KRExecutiveLayerObject::autoSetHelpRscFromId();
}
