/*
 * Forwards each static call to the installed hooks object, or falls back to a neutral result when
 * get() yields none.
 */
#include "framework/app/KRReplayHooks.h"

#include "framework/core/KRStringC.h"

bool KRReplayHooks::recording() { return get() && get()->isRecording(); }

void KRReplayHooks::record(const KRStringC& line) {
    if (get()) {
        get()->addLine(line);
    }
}

KRStringC KRReplayHooks::sourceLineOf(const KRStringC& commandId, KRTyped* source) {
    return get() ? get()->sourceLine(commandId, source) : KRStringC();
}
