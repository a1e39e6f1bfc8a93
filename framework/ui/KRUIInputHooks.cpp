/*
 * Holds the one installed hooks pointer; install swaps it, deletes nothing and returns the
 * previous one.
 */
#include "KRUIInputHooks.h"

namespace {

KRUIInputHooks* g_hooks = nullptr;

}  // namespace

KRUIInputHooks* KRUIInputHooks::get() {
    return g_hooks;
}

KRUIInputHooks* KRUIInputHooks::install(KRUIInputHooks* hooks) {
    KRUIInputHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}
