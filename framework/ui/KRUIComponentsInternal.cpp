/*
 * Holds the state that components share and the rules for changing it: UI scaling and default
 * font, the current pop-up frame, mouse capture, and the last component under the mouse.
 * initDefaultFont computes the scaling factor itself when that has not been done, then derives the
 * font size from it. The pop-up methods work together through s_curPopUpWindow and its
 * close-on-leave flag. A capture change stores the new holder first and then notifies the old and
 * the new one.
 */
#include "framework/ui/KRUIComponentsInternal.h"

#include "framework/app/KRApplication.h"
#include "framework/core/KRClassType.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRKeyboardServer.h"
#include "framework/ui/layouts/KRFrame.h"

#include <QGuiApplication>
#include <QScreen>

// Negative means not computed yet, which is what initDefaultFont tests for.
float KRUIComponentsInternal::s_UIScalingFactor = -1.0f;
KRFont* KRUIComponentsInternal::s_defaultFont = nullptr;
int KRUIComponentsInternal::s_defaultFontHeight = 0;
KRFrame* KRUIComponentsInternal::s_curPopUpWindow = nullptr;
bool KRUIComponentsInternal::s_canCloseCurPopUpAtLeave = false;
KRSafeUICompPtr KRUIComponentsInternal::s_mouseCaptureComp;
KRSafeUICompPtr KRUIComponentsInternal::s_focusComp;
KRSafeUICompPtr KRUIComponentsInternal::s_lastMouseMoveComponent;
bool KRUIComponentsInternal::s_drawWidgetsHelp = false;
bool KRUIComponentsInternal::m_lastDrawnHelp_IsNotEmpty = false;
KRUIComponent* KRUIComponentsInternal::m_lastDrawnHelp_UIComponent = nullptr;
KRStringW KRUIComponentsInternal::m_lastDrawnHotKey_Text;
KRExecutiveLayerObject* KRUIComponentsInternal::m_lastDrawnHotKey_ELO = nullptr;
KRDockingContext* KRUIComponentsInternal::s_dockingContext = nullptr;
KREvent* KRUIComponentsInternal::s_currentMainLoopEvent = nullptr;
long long KRUIComponentsInternal::s_idle_lastEventTimeStamp = 0;

namespace {

constexpr int kDefaultFontDesignPixels = 12;
// The key that shows the widgets' help while held.
constexpr int kWidgetHelpKey = 4;

bool inBackgroundMode() { return KRApplication::s_app && KRApplication::s_app->getBackgroundMode(); }

// The platform desktop exists once a Qt GUI application runs.
bool desktopFactor(float& factor) {
    // The cast gives null both when no application object exists and when it is not a GUI one, so
    // the screen is asked for only under a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return false;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return false;
    }
    // 96 dots per inch count as scale 1, so 120 give 1.25.
    factor = static_cast<float>(screen->logicalDotsPerInchX() / 96.0);
    return true;
}

}  // namespace

void KRUIComponentsInternal::updateUIScalingFactor() {
    if (inBackgroundMode()) {
        s_UIScalingFactor = 1.0f;
        return;
    }
    float factor = 0.0f;
    // Without a desktop the old factor stays. A factor still at -1 therefore remains "not
    // computed", and the next initDefaultFont tries again.
    if (desktopFactor(factor)) {
        s_UIScalingFactor = factor;
    }
}

void KRUIComponentsInternal::initDefaultFont() {
    // A second call keeps the same font object and just sets it up again, so pointers to it stay
    // valid.
    if (!s_defaultFont) {
        s_defaultFont = new KRFont();
    }
    if (s_UIScalingFactor < 0.0f) {
        updateUIScalingFactor();
    }
    if (s_UIScalingFactor > 0.0f) {
        // Adding 0.5 before the cut rounds to the nearest pixel: factor 1.25 gives 15, and 1.3
        // gives 15.6, hence 16. With no factor known the size is left as the font has it.
        s_defaultFont->setPixelSize(static_cast<int>(s_UIScalingFactor * kDefaultFontDesignPixels + 0.5f));
    }
    s_defaultFont->setFamily(KRStringW(L"Segoe UI"));
    // Read last because the height depends on the size and family set above.
    s_defaultFontHeight = s_defaultFont->getHeight();
}

void KRUIComponentsInternal::releaseDefaultFont() {
    delete s_defaultFont;
    // Null lets a later initDefaultFont make a new font.
    s_defaultFont = nullptr;
    s_defaultFontHeight = 0;
}

void KRUIComponentsInternal::setCurPopUpWindow(KRFrame* frame) {
    s_curPopUpWindow = frame;
    // The permission belongs to one pop-up, so a new one starts without it.
    s_canCloseCurPopUpAtLeave = false;
}

void KRUIComponentsInternal::setCanCloseCurPopUpAtLeave(bool canClose) { s_canCloseCurPopUpAtLeave = canClose; }

void KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(KRUIComponent* component) {
    if (s_curPopUpWindow && s_curPopUpWindow->isAncestorOf(component)) {
        s_canCloseCurPopUpAtLeave = true;
    }
}

void KRUIComponentsInternal::closeCurPopUpWindow() {
    if (!s_curPopUpWindow) {
        return;
    }
    s_curPopUpWindow->stopPopUp();
    s_canCloseCurPopUpAtLeave = false;
}

void KRUIComponentsInternal::closeCurPopUpWindow_IfNotAncestor(KRUIComponent* component) {
    // With the component inside the pop-up, or being it, the pop-up stays open.
    if (s_curPopUpWindow && !s_curPopUpWindow->isAncestorOf(component)) {
        closeCurPopUpWindow();
    }
}

// Equal pointers return at once, so a component that already holds the capture gets no second
// notice.
void KRUIComponentsInternal::changeMouseCaptureComp(KRUIComponent* c, bool force, KRCaptureMouseCaseEnum) {
    KRUIComponent* holder = s_mouseCaptureComp.get();
    if (holder == c) {
        return;
    }
    // Unless forced, the system window around the holder cannot take the capture away from the
    // component inside it.
    if (holder && !force && c == holder->findFirstParentComponentWithSystemWindow(true)) {
        return;
    }
    if (!holder && !c && !force) {
        return;
    }
    // Stored before the notices, so a handler that reads s_mouseCaptureComp already sees the new
    // holder.
    s_mouseCaptureComp = c;
    if (holder) {
        holder->onMouseCaptureLost();
    }
    if (c) {
        c->onMouseCaptureGained();
    }
    if (force && c) {
        if (KRUIComponent* window = c->findFirstParentComponentWithSystemWindow(true)) {
            window->getNativeObject();
        }
    }
}

void KRUIComponentsInternal::setLastMouseMoveComponent(KRUIComponent* component, KRMouseEvent*) {
    if (s_lastMouseMoveComponent.get() != component) {
        s_lastMouseMoveComponent = component;
    }
}

// Nothing draws the widgets' help on this platform, whose key query always
// answers false: only the flag is kept.
void KRUIComponentsInternal::updateDrawWidgetsHelp(KRKeyEvent*, KRMouseEvent*) {
    s_drawWidgetsHelp = KRKeyboardServer::isKeyPressed(kWidgetHelpKey);
}

bool KRUIComponentsInternal::isOfClass(const KRUIComponent* component, const char* className) {
    // An unregistered name gives no type, and the tests below then answer false. Looking the class
    // up by name spares this layer an include of the classes above it.
    const KRClassType* type = KRClassType::getFromName(className);
    return component && type && component->castIn(*type);
}
