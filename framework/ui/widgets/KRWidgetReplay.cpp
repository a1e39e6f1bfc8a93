#include "KRWidgetReplay.h"

#include "KRReplayHooks.h"
#include "KRScriptTextServer.h"

namespace KRWidgetReplay {

bool isRecording() {
    return KRReplayHooks::recording();
}

void addLine(const char* call, const KRStringC& id, const KRStringC& tail) {
    if (!isRecording())
        return;
    KRStringC line(call);
    KRScriptTextServer::appendQuoted(line, id);
    line += tail;
    KRReplayHooks::record(line);
}

void addNewUndoStep() {
    if (isRecording())
        KRReplayHooks::record(KRStringC("kr.DefineNewUndoStep()"));
}

}  // namespace KRWidgetReplay
