#include "KRScriptCmd.h"

#include "KRExecuteCommandEvent.h"
#include "KRScriptMgr.h"

KR_TYPED_DEFINE(KRScriptCmd, KRCommand);

KRScriptCmd::KRScriptCmd(const KRStringC& id) : KRCommand(id) {}

KRScriptCmd::KRScriptCmd(const KRScriptCmd& other) = default;

KRScriptCmd::~KRScriptCmd() = default;

bool KRScriptCmd::onExecute(KRExecuteCommandEvent& event) const {
    const bool ran = KRScriptMgr::s_mgr != nullptr && KRScriptMgr::s_mgr->executeScriptLine(m_script);
    event.setReturnedValue(ran);
    return ran;
}
