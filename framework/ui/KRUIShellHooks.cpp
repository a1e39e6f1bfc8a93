#include "KRUIShellHooks.h"

namespace {

const KRUIShellHooks* g_hooks = nullptr;

}  // namespace

const KRUIShellHooks* KRUIShellHooks::get() {
    return g_hooks;
}

const KRUIShellHooks* KRUIShellHooks::install(const KRUIShellHooks* hooks) {
    const KRUIShellHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

bool KRUIShellHooks::playingScript() {
    return g_hooks && g_hooks->isPlayingScript();
}

bool KRUIShellHooks::inPause() {
    return g_hooks && g_hooks->isInPause();
}
