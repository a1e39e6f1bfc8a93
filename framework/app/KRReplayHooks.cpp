#include "KRReplayHooks.h"

#include "KRStringC.h"

namespace {

KRReplayHooks* g_hooks = nullptr;

}  // namespace

KRReplayHooks* KRReplayHooks::get() {
    return g_hooks;
}

KRReplayHooks* KRReplayHooks::install(KRReplayHooks* hooks) {
    KRReplayHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

bool KRReplayHooks::recording() {
    return g_hooks && g_hooks->isRecording();
}

void KRReplayHooks::record(const KRStringC& line) {
    if (g_hooks)
        g_hooks->addLine(line);
}

KRStringC KRReplayHooks::sourceLineOf(const KRStringC& commandId, KRTyped* source) {
    return g_hooks ? g_hooks->sourceLine(commandId, source) : KRStringC();
}
