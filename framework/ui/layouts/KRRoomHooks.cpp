#include "KRRoomHooks.h"

namespace {

KRRoomHooks* s_hooks = nullptr;

}  // namespace

KRRoomHooks* KRRoomHooks::get() {
    return s_hooks;
}

KRRoomHooks* KRRoomHooks::install(KRRoomHooks* hooks) {
    KRRoomHooks* previous = s_hooks;
    s_hooks = hooks;
    return previous;
}
