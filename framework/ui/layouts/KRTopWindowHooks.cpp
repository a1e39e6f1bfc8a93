#include "KRTopWindowHooks.h"

namespace {

KRTopWindowHooks* g_hooks = nullptr;

}  // namespace

KRTopWindowHooks* KRTopWindowHooks::get() {
    return g_hooks;
}

KRTopWindowHooks* KRTopWindowHooks::install(KRTopWindowHooks* hooks) {
    KRTopWindowHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}
