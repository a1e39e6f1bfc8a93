/*
 * Copies a frame event by assignment, setting its handled flag again.
 */
#include "framework/ui/KRFrameEvent.h"

KR_TYPED_DEFINE(KRFrameEvent, KRUIEvent);

KRFrameEvent& KRFrameEvent::operator=(const KRFrameEvent& other) {
    KRUIEvent::operator=(other);
    m_type = other.m_type;
    m_handled = true;
    return *this;
}
