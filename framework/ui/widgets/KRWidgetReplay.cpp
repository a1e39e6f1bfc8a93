#include "KRWidgetReplay.h"

#include "KRReplayMgr.h"
#include "KRScriptTextServer.h"

namespace KRWidgetReplay {

bool isRecording() {
    return KRReplayMgr::s_mgr && KRReplayMgr::s_mgr->isRecording();
}

void addLine(const char* call, const KRStringC& id, const KRStringC& tail) {
    if (!isRecording())
        return;
    KRStringC line(call);
    KRScriptTextServer::appendQuoted(line, id);
    line += tail;
    KRReplayMgr::s_mgr->ADD_SCRIPT(line);
}

void addNewUndoStep() {
    if (isRecording())
        KRReplayMgr::s_mgr->ADD_SCRIPT(KRStringC("kr.DefineNewUndoStep()"));
}

}  // namespace KRWidgetReplay
