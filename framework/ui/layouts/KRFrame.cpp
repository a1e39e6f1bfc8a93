#include "KRFrame.h"

#include "KRAutoProtectFromDelete.h"
#include "KRAutoStartEndComponentTreeModif.h"
#include "KRMouseEvent.h"
#include "KRUIComponentsInternal.h"
#include "KRUIComponentsMgr.h"

KR_TYPED_DEFINE(KRFrame, KRUIComponent);

KRFrame::~KRFrame() {
    if (KRUIComponentsInternal::s_curPopUpWindow == this)
        KRUIComponentsInternal::setCurPopUpWindow(nullptr);
}

void KRFrame::setOnTopOfMainFrame() {
    m_onTopOf = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
}

void KRFrame::setIsTopMost(bool topMost) {
    if (topMost == m_isTopMost)
        return;
    m_isTopMost = topMost;
    if (getHeldNativeObject())
        getNativeObject()->onTopMostChanged(topMost);
}

void KRFrame::setPopUpMode(int mode) {
    if (mode != 0) {
        m_popUpMode = mode;
        KRUIComponentsInternal::setCurPopUpWindow(this);
        setFlag(kFlagAutoMouseCapture, false);
        return;
    }
    if (KRUIComponentsInternal::s_curPopUpWindow == this)
        KRUIComponentsInternal::setCurPopUpWindow(nullptr);
    setFlag(kFlagAutoMouseCapture, true);
    m_popUpMode = 0;
}

void KRFrame::startPopUp() {
    if (!KRUIComponentsInternal::s_curPopUpWindow)
        KRUIComponentsInternal::setCurPopUpWindow(this);
    setVisible(true);
}

void KRFrame::stopPopUp() {
    KRUIComponent* parent = getParent();
    if (!parent)
        return;
    // The parent may hold the last reference: the frame stays alive until
    // this call ends.
    KRAutoProtectFromDelete hold(this);
    KRAutoStartEndComponentTreeModif bracket;
    parent->removeChild(this);
}

void KRFrame::fitWithCurrentChildSize() {
    if (KRUIComponent* child = getMainComponent())
        setSize(child->getSize());
}

void KRFrame::setFramePosition(const KRVec2i& position) {
    setPosition(position);
}

bool KRFrame::onMouseButtonOutsideEvent(KRMouseEvent& event) {
    if (m_popUpMode == 2 && event.getType() != kKRMouseEvent_Released)
        stopPopUp();
    return true;
}

bool KRFrame::onMouseMoveOutsideEvent(KRMouseEvent&) {
    if (m_popUpMode == 1) {
        stopPopUp();
        return true;
    }
    if (KRUIComponentsInternal::s_curPopUpWindow == this && KRUIComponentsInternal::s_canCloseCurPopUpAtLeave)
        KRUIComponentsInternal::closeCurPopUpWindow();
    return true;
}
