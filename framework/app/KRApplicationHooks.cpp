/*
 * Holds the process's one current hooks pointer, which starts null and is not owned.
 */
#include "KRApplicationHooks.h"

namespace {

KRApplicationHooks* g_hooks = nullptr;

}  // namespace

KRApplicationHooks* KRApplicationHooks::get() {
    return g_hooks;
}

// Deletes nothing; null uninstalls, and passing the returned pointer back restores the earlier
// hooks.
KRApplicationHooks* KRApplicationHooks::install(KRApplicationHooks* hooks) {
    KRApplicationHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}
