#pragma once

#include "framework/app/KRCommand.h"
#include "framework/core/KRStringW.h"

// A command whose behaviour is a stored script text, run as one script line
// by the script manager. It has no callback.
class KRScriptCmd : public virtual KRCommand {
    KR_TYPED_DECLARE();

    // As the KRCommand constructors, with an empty script.
    KRScriptCmd() = default;
    explicit KRScriptCmd(const KRStringC& id);
    // Everything KRCommand's copy takes, plus the script.
    KRScriptCmd(const KRScriptCmd& other);
    ~KRScriptCmd() override;

    void setScript(const KRStringW& script) { m_script = script; }
    const KRStringW& getScript() const { return m_script; }

    // Runs the script as one line (a text of several lines is not split)
    // through KRScriptMgr::s_mgr and stores whether the line ran as the
    // event's returned value; the same result is returned. False without a
    // script manager.
    bool onExecute(KRExecuteCommandEvent& event) const override;

private:
    KRStringW m_script;
};
