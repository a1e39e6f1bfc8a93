#pragma once

#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRHotKeyScopeInterface.h"

class KRTool;

// A tool as one bool param for menus, hot keys and scripts: its id is the
// tool id, its text the tool's name, and it is on while the tool is the
// current tool or a running feedback tool. Switching it from outside starts
// or stops the tool through the tool manager's commands (KRToolMgr::s_mgrFmk)
// and records the change for replay. Its changes are never undo steps and
// are allowed while the document is locked.
//
// It points to its tool without a reference; the tool unbinds it when it is
// destroyed, after which the param never changes.
class KRToolSwitchParam : public virtual KRBoolParam, public virtual KRHotKeyScopeInterface {
    KR_TYPED_DECLARE();

    KRToolSwitchParam();
    KRToolSwitchParam(const KRToolSwitchParam& other) = default;
    ~KRToolSwitchParam() override = default;

    // A non-null tool also gives the param its id and its name resource;
    // the tool is not told.
    void setTool(KRTool* tool);
    KRTool* getTool() const { return m_tool; }
    // Hands the hot key's events to the tool.
    void onHotKeyEvent(KRHotKeyEvent& event) override;
    // A change of value runs the tool manager's matching command: set or
    // leave the current tool, start or stop a feedback tool, or (the current
    // tool switched off by a key) return to the previous tool.
    void setValue(bool value, KRTyped* source) override;

private:
    // Whether a key event switching the tool off returns to the previous
    // tool instead of only leaving it.
    bool returnsToPrevious(bool value, const KRStringC& toolId, const KRTyped* source) const;
    static void recordReplayLine(bool value, bool feedback, const KRStringC& toolId);

    KRTool* m_tool = nullptr;
};
