#pragma once

#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/KRSafeUICompPtr.h"

class KRCommand;
class KREvent;
class KRKeyEvent;
class KRMouseEvent;
class KRUICompTreeDebuggerContent;
class KRUIComponent;
class KRUIEvent;

// The developer's view of the component tree: the component selected in
// it (forgotten by itself when that component is deleted), a stop list
// that code under investigation can ask whether to stop at, the commands
// of the debugger window's buttons, and the texts the window shows: a
// tree item per component, the properties of the selected component and
// its last mouse and key events, one line per event kind.
//
// One instance, s_debuggerObject, for the whole run. Main thread only.
class KRUIComponentTreeDebugger : public virtual KRCommandHandler {
public:
    static KRUIComponentTreeDebugger s_debuggerObject;
    // The time stamp (ms) of the first event shown; never reset.
    static long long refTimeStamp;

    static constexpr int kNumPropertyLines = 18;
    static constexpr int kNumEventLines = 18;
    static constexpr int kNumCommands = 8;
    static const char* const s_propertyLabels[kNumPropertyLines];
    static const char* const s_eventLabels[kNumEventLines];
    // Command ids and their button texts, in button order.
    static const char* const s_commandIds[kNumCommands];
    static const char* const s_commandTexts[kNumCommands];

    KRUIComponentTreeDebugger() = default;
    KRUIComponentTreeDebugger(const KRUIComponentTreeDebugger&) = delete;
    KRUIComponentTreeDebugger& operator=(const KRUIComponentTreeDebugger&) = delete;
    ~KRUIComponentTreeDebugger() override = default;

    // Registers the button texts and makes the eight commands, with this
    // debugger as their handler; answers them in button order (none
    // without a command manager).
    KRArray<KRCommand*> buildCommands();
    bool onExecuteCommand(const KRCommand* command, KRExecuteCommandEvent& event) override;

    // Shown in the open debugger window when the receiver is the selected
    // component and the event a mouse or key event; called for every event
    // any component is handed, so it returns at once otherwise.
    static void setLastEvent(KRUIEvent& event, KRUIComponent* receiver) {
        s_debuggerObject.setLastEvent_(event, receiver);
    }
    void setLastEvent_(KRUIEvent& event, KRUIComponent* receiver);

    // The previous and the new selection are repainted; in an open window
    // the component's item is selected and, with expand, its ancestors
    // expanded.
    static void selectComponent(KRUIComponent* component, bool expand);
    static KRUIComponent* getSelectedComponent() { return s_debuggerObject.m_selected.get(); }

    // Each component at most once, in the order of adding.
    static void addStopAtThisComponent(KRUIComponent* component);
    static void rmvStopAtThisComponent(KRUIComponent* component);
    static void clearStopAtThisComponentList();
    static bool mustStopAtThisComponent(KRUIComponent* component);

    // The content of the open debugger window, or null.
    static KRUICompTreeDebuggerContent* getWindow();
    // Asks the parent of the open window for a peer update, inside a tree
    // modification bracket.
    static void updateWindowNativeObjects();

    // ---- The window's texts ----

    // "<name>[<class name>]": the debug text, or for a frame without one its
    // title in double quotes.
    static KRStringC itemText(const KRUIComponent& component);
    static KRStringC nameOf(const KRUIComponent& component);
    // The value of properties line `line` (0 to 17) of the component;
    // reading a key size computes it when it is not valid.
    static KRStringC propertyValue(KRUIComponent& component, int line);
    // The events line of a mouse or key event and its value; false for the
    // kinds no line shows (a wheel, for one).
    static bool mouseEventLine(const KRMouseEvent& event, int& line, KRStringC& value);
    static bool keyEventLine(const KRKeyEvent& event, int& line, KRStringC& value);
    // The receiver's address in upper-case hexadecimal.
    static KRStringC winText(const KRUIComponent* receiver);
    // "<ms> ms" since the first event shown, which sets the reference.
    static KRStringC timeStampText(const KREvent& event) { return elapsedText(event, refTimeStamp); }
    // The same against a reference of the caller's (0: none yet).
    static KRStringC elapsedText(const KREvent& event, long long& reference);

private:
    // Steps 1 to 3 of selectComponent: the selection and its repaints.
    static void changeSelection(KRUIComponent* component);
    friend class KRUICompTreeDebuggerContent;

    KRSafeUICompPtr m_selected;
    KRArray<KRUIComponent*> m_stopList;
};
