#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"
#include "framework/ui/KRHotKeyScopeInterface.h"

class KRBBox3f;
class KRKeyEvent;
class KRMouseEvent;
class KRMouseWheelEvent;
class KRPaintDriver;
class KRPaintEvent;
class KRToolSwitchParam;
class KRUIEvent;

// Why and from where a tool is entered. A handler of onEnterTool refuses with
// doNotEnter: a non-zero code with the leave flag makes the tool manager leave
// the tool again at once.
class KREnterToolEvent {
public:
    KREnterToolEvent() = default;
    explicit KREnterToolEvent(KRTyped* source) : m_source(source) {}

    KRTyped* getSource() const { return m_source; }
    void doNotEnter(int code, bool leave) {
        m_doNotEnterCode = code;
        m_leave = leave;
    }
    int getDoNotEnterCode() const { return m_doNotEnterCode; }
    bool getLeave() const { return m_leave; }
    // The source is a command event from a hot key, or one whose own source
    // is a key event.
    bool isFromHotKey() const;

private:
    KRTyped* m_source = nullptr;
    int m_doNotEnterCode = 0;
    bool m_leave = true;
};

// Why a tool is left.
class KRLeaveToolEvent {
public:
    KRLeaveToolEvent() = default;
    explicit KRLeaveToolEvent(KRTyped* source) : m_source(source) {}
    KRTyped* getSource() const { return m_source; }

private:
    KRTyped* m_source = nullptr;
};

// An interactive mode of the user interface (see KRToolMgr): entered and
// left, painting over the views, hearing undo and redo, walking through
// numbered steps. Menus, hot keys and scripts see it as its switch param,
// a bool param that is on while the tool runs.
//
// The tool owns one reference to its switch param, the main param pool
// another; the param points back without a reference, and the tool's
// destructor unbinds it, so that a param that outlives its tool changes
// nothing. Main thread only.
class KRTool : public virtual KRTyped, public virtual KRCounted, public virtual KRHotKeyScopeInterface {
    KR_TYPED_DECLARE();

    KRTool() = default;
    KRTool(const KRTool& other) = default;
    ~KRTool() override;

    // Key presses, long presses and releases of the tool's hot key switch
    // its param: a press starts the tool, the end of a long press returns to
    // the tool that was current before.
    void onHotKeyEvent(KRHotKeyEvent& event) override;
    virtual void onEnterTool(KREnterToolEvent&) {}
    virtual void onLeaveTool(KRLeaveToolEvent&) {}
    // Whether switching the tool on from that source runs it beside the
    // current tool instead of replacing it.
    virtual bool launchAsFeedback(KRTyped*) { return false; }
    virtual void onPaint(KRPaintDriver&, KRPaintEvent&) {}
    virtual void onPaint_extendBBox(KRBBox3f&) {}
    virtual void onMouseEvent(KRMouseEvent&) {}
    virtual void onMouseButtonEvent(KRMouseEvent&) {}
    virtual void onMouseMoveEvent(KRMouseEvent&) {}
    virtual void onMouseWheelEvent(KRMouseWheelEvent&) {}
    virtual void onKeyEvent(KRKeyEvent&) {}
    // How the views' camera treats the event; 0: as usual.
    virtual int onGetCameraBehaviour(KRMouseEvent&) { return 0; }
    // Told the step that was left.
    virtual void onEnteringCurStep(int) {}
    // Told the step that comes next.
    virtual void onLeavingCurStep(int) {}
    virtual void onBeforeUndo() {}
    virtual void onUndo() {}
    virtual void onBeforeRedo() {}
    virtual void onRedo() {}

    const KRStringC& getToolId() const { return m_toolId; }
    void setToolNameRsc(KRTextResource* rsc) { m_nameRsc = rsc; }
    KRTextResource* getToolNameRsc() const { return m_nameRsc.get(); }
    // The switch param, made, bound and added to the main param pool on the
    // first call.
    KRToolSwitchParam* getParamForUI();
    // The name from the text resource "<id>-toolname", the switch param's
    // help from "<id>-toolhelp".
    void autoSetRscFromId();
    int getCurStep() const { return m_curStep; }
    void goToStep(int step);
    // Through the tool manager; nothing without one.
    void redrawViews();
    void redrawView(const KRUIEvent& event);

protected:
    // A concrete tool sets its id before its switch param is made: the param
    // copies it once.
    void setToolId(const KRStringC& id) { m_toolId = id; }

private:
    int m_curStep = 0;
    KRStringC m_toolId;
    KRCountedPtr<KRTextResource> m_nameRsc;
    KRCountedPtr<KRToolSwitchParam> m_switchParam;
};
