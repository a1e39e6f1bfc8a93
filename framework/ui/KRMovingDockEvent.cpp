#include "framework/ui/KRMovingDockEvent.h"

KR_TYPED_DEFINE(KRMovingDockEvent, KRUIEvent);

void KRMovingDockEvent::translatePositions(const KRVec2i& offset) {
    m_mousePos = m_mousePos + offset;
    m_movingCompPos = m_movingCompPos + offset;
}
