/*
 * Turns Return in the edit into an execution of the recorder's command, naming the edit as the
 * event's source.
 */
#include "app/KRReplayCommandEdit.h"

#include "app/KRReplayMgr.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRExecuteCommandEvent.h"

KR_TYPED_DEFINE(KRReplayCommandEdit, KRTextEdit);

KRReplayCommandEdit::KRReplayCommandEdit() { setEditableFlag(true); }

void KRReplayCommandEdit::onReturnPressed() {
    KRReplayMgr* recorder = KRReplayMgr::s_mgr.get();
    KRCommand* run = recorder ? recorder->getExecCmdLineCmd() : nullptr;
    // Without a recorder or its command, Return does nothing.
    if (!run) {
        return;
    }
    KRExecuteCommandEvent event;
    event.setSource(this);
    event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
    run->execute(event);
}
