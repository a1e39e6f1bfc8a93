#pragma once

#include "framework/core/KRStringW.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponent.h"

class KRDockingContext;
class KREvent;
class KRExecutiveLayerObject;
class KRFont;
class KRFrame;
class KRKeyEvent;
class KRMouseEvent;

// The state the component code shares: the UI scaling factor and the default
// font, the current pop-up frame and its close-on-leave rule, the components
// holding the mouse capture and the focus, the last component under the
// mouse and the widget-help state. Static only; main thread only.
class KRUIComponentsInternal {
public:
    KRUIComponentsInternal() = delete;

    // Logical horizontal dots per inch of the desktop / 96; 1 in background
    // mode; -1 until computed.
    static float s_UIScalingFactor;
    // A length in design pixels at the UI scaling factor, rounded.
    static int scaledPixels(float pixels) { return static_cast<int>(pixels * s_UIScalingFactor + 0.5f); }
    // The default font of components (owned), made by initDefaultFont.
    static KRFont* s_defaultFont;
    static int s_defaultFontHeight;
    static KRFrame* s_curPopUpWindow;
    static bool s_canCloseCurPopUpAtLeave;
    static KRSafeUICompPtr s_mouseCaptureComp;
    static KRSafeUICompPtr s_focusComp;
    static KRSafeUICompPtr s_lastMouseMoveComponent;
    static bool s_drawWidgetsHelp;
    static bool m_lastDrawnHelp_IsNotEmpty;
    static KRUIComponent* m_lastDrawnHelp_UIComponent;
    static KRStringW m_lastDrawnHotKey_Text;
    static KRExecutiveLayerObject* m_lastDrawnHotKey_ELO;
    // The drag move in progress.
    static KRDockingContext* s_dockingContext;
    // The platform event being handled; set by the peers around each one.
    static KREvent* s_currentMainLoopEvent;
    // Application time (ms) of the last user event, written by the peers.
    static long long s_idle_lastEventTimeStamp;

    // Makes the default font when missing, computes the scaling factor when
    // it is not yet, sizes the font to 12 design pixels and sets its family.
    static void initDefaultFont();
    // Frees the default font.
    static void releaseDefaultFont();
    // Background mode: 1; otherwise, with a platform desktop, its logical
    // horizontal dots per inch / 96 (unchanged without one).
    static void updateUIScalingFactor();

    // Stores the current pop-up (null allowed) and clears the close-on-leave
    // flag.
    static void setCurPopUpWindow(KRFrame* frame);
    static void setCanCloseCurPopUpAtLeave(bool canClose);
    // Sets the close-on-leave flag when a pop-up is current and is the
    // component or one of its ancestors.
    static void setCanCloseCurPopUpAtLeaveAfterComponentModif(KRUIComponent* component);
    // Stops the current pop-up, if any, and clears the close-on-leave flag.
    static void closeCurPopUpWindow();
    // The same unless the current pop-up is the component or an ancestor.
    static void closeCurPopUpWindow_IfNotAncestor(KRUIComponent* component);

    // Moves the mouse capture to c (null: nobody). Nothing when c holds it
    // already, when c is the nearest system-window component of the holder
    // and force is false, or when nobody holds it, c is null and force is
    // false. The old holder is told onMouseCaptureLost, then the new one
    // onMouseCaptureGained.
    static void changeMouseCaptureComp(KRUIComponent* c, bool force, KRCaptureMouseCaseEnum reason);
    // Holds the component (the event is not used).
    static void setLastMouseMoveComponent(KRUIComponent* component, KRMouseEvent* event);
    // Keeps s_drawWidgetsHelp equal to the state of the widget-help key.
    static void updateDrawWidgetsHelp(KRKeyEvent* keyEvent, KRMouseEvent* mouseEvent);
    // Whether the component is of the class registered under that name, or
    // of a class derived from it: how the tree recognises the frames, top
    // windows and containers of the layers above it. False for null and for
    // a class not registered.
    static bool isOfClass(const KRUIComponent* component, const char* className);
    // Nothing.
    static void onInitApp() {}
};
