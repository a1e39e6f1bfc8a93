#pragma once

#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/KRMouseEvent.h"

class KRCommand;
class KRKeyEvent;
class KRMouseWheelEvent;
class KRPaintDriver;
class KRPaintEvent;
class KRSMenu;
class KRSMenuComponent;
class KRSMenuPlacement;
class KRSSubMenu;
class KRTool;
class KRUIEvent;

// Keeps the registered tools, the current tool, the tool that was current
// before it (so that a hot key can return to it) and the feedback tools,
// entered and painted beside the current tool. It handles the five tool
// commands ("SetCurrentTool", "LeaveCurrentTool", "ReturnToPreviousTool",
// "StartFeedback", "StopFeedback"), whose first argument names the tool,
// and keeps the text resource "cur-tool-win-title" naming the current tool.
//
// An application that uses tools makes one, sets s_mgrFmk, calls
// buildCommands() and registers its tools with addTool; the desktop program
// makes none. The current and feedback tools are plain pointers: they must
// be registered or kept alive by the caller. Main thread only; the tools'
// switch params re-enter the manager through its commands.
class KRToolMgr : public virtual KRCommandHandler {
    KR_TYPED_DECLARE();

    static KRToolMgr* s_mgrFmk;
    // Per mouse button; nothing sets them.
    static bool s_inDrag[4];

    KRToolMgr() = default;
    KRToolMgr(const KRToolMgr& other) = default;
    // Leaves the current tool (feedback tools are not left) and clears
    // s_mgrFmk when it is this manager.
    ~KRToolMgr() override;

    bool onExecuteCommand(const KRCommand* command, KRExecuteCommandEvent& event) override;
    // The receiving tool's paint, then every feedback tool's.
    virtual void signalPaint(KRPaintDriver& driver, KRPaintEvent& event);
    // This manager passes no key or mouse events to tools; a subclass does.
    virtual void signalKeyEvent(KRKeyEvent&) {}
    virtual void signalMouseButtonEvent(KRMouseEvent&) {}
    virtual void signalMouseEvent(KRMouseEvent&) {}
    virtual void signalMouseMoveEvent(KRMouseEvent&) {}
    virtual void signalMouseWheelEvent(KRMouseWheelEvent&) {}
    // Makes the tool current (null: none); the one it replaces becomes the
    // previous tool. Nothing when it is current already.
    virtual void startTool(KRTool* tool, KRTyped* source);
    // The previous tool is kept; no title update, no redraw.
    virtual void leaveCurrentTool();
    // A subclass redraws its views.
    virtual void redrawViews() {}
    virtual void redrawView(const KRUIEvent&) {}

    // The five commands, made once with the manager as their handler.
    void buildCommands();
    KRCommand* getSetCurrentToolCommand() const { return m_setCurrentToolCmd.get(); }
    KRCommand* getLeaveCurrentToolCommand() const { return m_leaveCurrentToolCmd.get(); }
    KRCommand* getReturnToPreviousToolCommand() const { return m_returnToPreviousToolCmd.get(); }
    KRCommand* getStartFeedbackCommand() const { return m_startFeedbackCmd.get(); }
    KRCommand* getStopFeedbackCommand() const { return m_stopFeedbackCmd.get(); }

    // Registration, in order; a tool may be registered twice.
    void addTool(KRTool* tool);
    // Remove the first entry of the tool; false when none.
    bool rmvTool(KRTool* tool);
    bool extractTool(KRCountedPtr<KRTool> tool);
    KRTool* findTool(const KRStringC& id) const;
    const KRArray<KRCountedPtr<KRTool>>& getTools() const { return m_tools; }

    // Starts the previous tool; the one left becomes the previous one
    // unless the event's "clearprevid" is true. False, leaving the current
    // tool, when there is no previous tool or it is not registered.
    bool returnToPreviousTool(KRExecuteCommandEvent& event);
    bool returnToPreviousTool();
    void startFeedback(KRTool* tool);
    void stopFeedback(KRTool* tool);
    bool hasActiveFeedback(KRTool* tool) const;
    bool toolIsStarted(KRTool* tool) const { return tool == m_currentTool; }
    // With orRoomBaseTool, the current room's base tool when no tool is
    // current.
    KRTool* getCurrentTool(bool orRoomBaseTool) const;
    static KRTool* getCurrentRoomBaseTool();
    KRStringC getCurrentToolId() const;
    const KRStringC& getPreviousToolId() const { return m_previousToolId; }
    void setCurToolIsStartedByKeyHOLD(KRTool* tool, bool held);
    bool getCurToolIsStartedByKeyHOLD() const { return m_startedByKeyHold; }

    void signalBeforeUndo();
    void signalUndo();
    void signalBeforeRedo();
    void signalRedo();

    static bool isInMouseDrag();
    static bool isInMouseDrag(_KRMouseButtonType button);

    // A switch entry of the tool's switch param in the menu; null without
    // such a tool (or without a manager for the id form).
    static KRSMenuComponent* addToolInMenu(const KRStringC& id, KRSMenu* menu, KRSSubMenu* subMenu,
                                           const KRSMenuPlacement* placement);
    static KRSMenuComponent* addToolInMenu(KRTool* tool, KRSMenu* menu, KRSSubMenu* subMenu,
                                           const KRSMenuPlacement* placement);

private:
    // The tool that hears the notices: the current tool, else the room's
    // base tool.
    KRTool* noticeReceiver() const { return getCurrentTool(true); }
    KRTool* toolOfFirstArgument(const KRExecuteCommandEvent& event) const;

    KRCountedPtr<KRCommand> m_setCurrentToolCmd;
    KRCountedPtr<KRCommand> m_leaveCurrentToolCmd;
    KRCountedPtr<KRCommand> m_returnToPreviousToolCmd;
    KRCountedPtr<KRCommand> m_startFeedbackCmd;
    KRCountedPtr<KRCommand> m_stopFeedbackCmd;
    KRTool* m_currentTool = nullptr;
    KRArray<KRTool*> m_feedbackTools;
    bool m_startedByKeyHold = false;
    KRStringC m_previousToolId;
    bool m_previousStartedByKeyHold = false;
    KRArray<KRCountedPtr<KRTool>> m_tools;
};

// The text resource "cur-tool-win-title" becomes "Tool : <name>" for the
// current tool (or the room's base tool), "Current Tool" without a name.
void updateCurToolWindowTitle();
