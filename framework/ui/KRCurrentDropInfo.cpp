/*
 * Holds the shared drag state, which starts as a refused effect with no component, event,
 * modifiers or files.
 */
#include "framework/ui/KRCurrentDropInfo.h"

#include "framework/ui/KRDropTargetHandler.h"

int KRCurrentDropInfo::m_curDropEffect = KRDropTargetHandler::kDropNone;
KRUIComponent* KRCurrentDropInfo::m_curDropUIComponent = nullptr;
QDropEvent* KRCurrentDropInfo::m_curDropEvent = nullptr;
KRModifierFlags KRCurrentDropInfo::m_modifiers = 0;
KRArray<KRStringW> KRCurrentDropInfo::m_fileList;
