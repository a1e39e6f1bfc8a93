#include "KRReplayCommandEdit.h"

#include "KRCommand.h"
#include "KRExecuteCommandEvent.h"
#include "KRReplayMgr.h"

KR_TYPED_DEFINE(KRReplayCommandEdit, KRTextEdit);

KRReplayCommandEdit::KRReplayCommandEdit() {
    setEditableFlag(true);
}

void KRReplayCommandEdit::onReturnPressed() {
    KRReplayMgr* recorder = KRReplayMgr::s_mgr.get();
    KRCommand* run = recorder ? recorder->getExecCmdLineCmd() : nullptr;
    if (!run)
        return;
    KRExecuteCommandEvent event;
    event.setSource(this);
    event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
    run->execute(event);
}
