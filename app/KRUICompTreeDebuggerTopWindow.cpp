/*
 * Registers the debugger window's class and fills the window with the debugger content; its
 * constructor clears the customizable flag, so KRTopWindowRoomHooks::closeIfCustomizable passes
 * over the window when it is asked to close it.
 */
#include "app/KRUICompTreeDebuggerTopWindow.h"

#include "framework/ui/KRUICompTreeDebuggerContent.h"

KR_TYPED_DEFINE(KRUICompTreeDebuggerTopWindow, KRTopWindow, KRUIComponent);

KRTopWindowClass* KRUICompTreeDebuggerTopWindow::m_topWindowClassStatic = nullptr;

KRUICompTreeDebuggerTopWindow::KRUICompTreeDebuggerTopWindow() {
    setTopWindowFlags(getTopWindowFlags() & ~kFlagCustomizable);
}

void KRUICompTreeDebuggerTopWindow::registerTopWindowClass() {
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC("ui-comp-debugger"));
}

void KRUICompTreeDebuggerTopWindow::buildContent() { m_content = KRUICompTreeDebuggerContent::buildInto(*this); }
