/*
 * Builds script lines for the replay recorder and hands them over only while it is recording.
 */
#include "framework/ui/widgets/KRWidgetReplay.h"

#include "framework/app/KRReplayHooks.h"
#include "framework/app/KRScriptTextServer.h"

namespace KRWidgetReplay {

bool isRecording() { return KRReplayHooks::recording(); }

void addLine(const char* call, const KRStringC& id, const KRStringC& tail) {
    // Returns before any string is built, so calls cost little while nothing records.
    if (!isRecording()) {
        return;
    }
    KRStringC line(call);
    KRScriptTextServer::appendQuoted(line, id);
    line += tail;
    KRReplayHooks::record(line);
}

void addNewUndoStep() {
    if (isRecording()) {
        KRReplayHooks::record(KRStringC("kr.DefineNewUndoStep()"));
    }
}

}  // namespace KRWidgetReplay
