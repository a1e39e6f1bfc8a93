/*
 * Holds the manager's static instance pointer and records the current font.
 */
#include "framework/ui/KRFontMgr.h"

KR_TYPED_DEFINE(KRFontMgr, KRNativeObjectContainer);

KRFontMgr* KRFontMgr::s_mgr = nullptr;

bool KRFontMgr::setCurrentFont(KRFont* font) {
    m_currentFont = font;
    return true;
}
