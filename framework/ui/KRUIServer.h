#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2i.h"

class KRClassType;
class KRCommand;
class KREnumParam;
class KRExecutiveLayerObject;
class KRImage;
class KRImageResource;
class KRTextResource;
class KRUIComponent;

// The desktop program's UI services in one place: widgets made for commands
// and parameters (through the current KRUIWidgetFactory), components found
// by the object they stand for, the screen and the mouse (through the
// components manager's peer), and the mouse cursor stack. Static only; main
// thread only.
class KRUIServer {
public:
    KRUIServer() = delete;

    // Mouse cursor shapes; the values are the platform's own shape numbers.
    static constexpr int s_mouseCursorId_ARROW = 0;
    static constexpr int s_mouseCursorId_CROSS = 2;
    static constexpr int s_mouseCursorId_WAITING = 3;
    static constexpr int s_mouseCursorId_SIZE_NS = 5;
    static constexpr int s_mouseCursorId_SIZE_WE = 6;
    static constexpr int s_mouseCursorId_SIZE_NESW = 7;
    static constexpr int s_mouseCursorId_SIZE_NWSE = 8;
    static constexpr int s_mouseCursorId_SIZE_ALL = 9;
    static constexpr int s_mouseCursorId_BLANK = 10;
    static constexpr int s_mouseCursorId_V_SPLIT = 11;
    static constexpr int s_mouseCursorId_H_SPLIT = 12;
    static constexpr int s_mouseCursorId_FINGER_POINTING = 13;
    static constexpr int s_mouseCursorId_FORBIDDEN = 14;
    static constexpr int s_mouseCursorId_WHATS_THIS = 15;
    static constexpr int s_mouseCursorId_APP_STARTING = 16;
    static constexpr int s_mouseCursorId_BUSY = 16;
    static constexpr int s_mouseCursorId_OPEN_HAND = 17;
    static constexpr int s_mouseCursorId_CLOSED_HAND = 18;

    // ---- Widgets (new and unattached; null when none fits) ---------------

    static KRUIComponent* createWidget(KRExecutiveLayerObject* object);
    static KRUIComponent* createWidget(KRExecutiveLayerObject* object, const KRClassType& type);
    static KRUIComponent* createButton(KRCommand* command);
    // A button bound to a new unregistered script command labelled with the
    // text and image (counted references); null when the command manager
    // cannot make the command.
    static KRUIComponent* createScriptButton(KRTextResource* text, KRImageResource* image, const KRStringW& script);
    static KRUIComponent* createScriptButton(KRTextResource* text, const KRStringW& script);
    // The label and the script as UTF-8, the label in a new resource
    // without id.
    static KRUIComponent* createScriptButton(const KRStringC& text, const KRStringC& script);
    static KRUIComponent* createLabel(const KRTextResource* text, const KRImageResource* image);
    // The resources found by id; an unknown id gives none.
    static KRUIComponent* createLabel(const KRStringC& textId);
    static KRUIComponent* createLabel(const KRStringC& textId, const KRStringC& imageId);
    static KRUIComponent* createEnumParamWidget(KREnumParam* param);

    // ---- Search ----------------------------------------------------------

    // Depth first, the component itself before its children: the first
    // widget standing for the object; null when nothing matches or either
    // argument is null.
    static KRUIComponent* findUICompFromELO(KRExecutiveLayerObject* object, KRUIComponent* from);
    // The parameter of that id in the main pool, else the command of that
    // id; its widget under `from`. `*found` (when given) is what the id
    // named, null when nothing did.
    static KRUIComponent* findUICompFromELOid(const KRStringC& id, KRUIComponent* from, KRExecutiveLayerObject** found);

    // ---- Screen and mouse (zero answers without a components manager) ---

    static KRPixSize getScreenSize();
    static KRPixSize getVirtualScreenSize();
    static KRPixRect getVirtualScreenRect();
    static int getNumMonitors();
    static KRVec2i getMouseScreenPos();
    static void setMouseScreenPos(const KRVec2i& pos);
    static void setMousePosInComp(KRUIComponent* component, const KRVec2i& pos);
    static KRVec2i componentToScreenPos(KRUIComponent* component, const KRVec2i& pos);
    static KRVec2i screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos);
    // Always null: components are picked through their windows' events.
    static KRUIComponent* pickComponentFromScreenPos(const KRVec2i& screenPos);
    // Asks every visible child of the root (every shown frame) to repaint.
    static void askRepaintAll();

    // ---- Mouse cursor (nothing without a GUI application) ---------------

    // Pushes the shape as the override cursor and counts it.
    static void pushMouseCursor(int shape);
    // Removes the top override cursor and uncounts it.
    static void popMouseCursor();
    // The shape of the override cursor showing; 0 when there is none.
    static int getMouseCursor();
    // Pushes minus pops.
    static int getMouseCursorStackSize();
    // Shows the shape (the cross from "cursor_cross.png"): with an empty
    // stack and `pushWhenEmpty` pushed without being counted, so it stays
    // under every later push; otherwise in place of the current override
    // cursor.
    static void changeMouseCursor(int shape, bool pushWhenEmpty);
    // Always null: no cursor is made from images.
    static void* createNewCursor(const KRImage& image, KRVec2i hotSpot);
};
