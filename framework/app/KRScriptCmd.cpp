/*
 * Hands a stored script text to the script manager when the command executes; the null test comes
 * first, so without a manager the event still receives false.
 */
#include "framework/app/KRScriptCmd.h"

#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRScriptMgr.h"

KR_TYPED_DEFINE(KRScriptCmd, KRCommand);

KRScriptCmd::KRScriptCmd(const KRStringC& id) : KRCommand(id) {}

KRScriptCmd::KRScriptCmd(const KRScriptCmd& other) = default;

KRScriptCmd::~KRScriptCmd() = default;

bool KRScriptCmd::onExecute(KRExecuteCommandEvent& event) const {
    const bool ran = KRScriptMgr::s_mgr != nullptr && KRScriptMgr::s_mgr->executeScriptLine(m_script);
    event.setReturnedValue(ran);
    return ran;
}
