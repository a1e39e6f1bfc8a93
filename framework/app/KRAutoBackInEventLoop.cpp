#if LOFTAN_DESKTOP

#include "framework/app/KRAutoBackInEventLoop.h"

#include "framework/app/KRApplication.h"

namespace {

struct OpenGuards {
    int counter[2] = {0, 0};
    KRArray<KRAutoBackInEventLoop*> guards[2];
};

OpenGuards& openGuards() {
    static OpenGuards state;
    return state;
}

// Any level other than 1 is level 0: the two lists are the only ones.
int levelIndex(int level) { return level == 1 ? 1 : 0; }

void forget(KRArray<KRAutoBackInEventLoop*>& list, KRAutoBackInEventLoop* guard) {
    if (!list.empty() && list.back() == guard) {
        list.pop_back();
        return;
    }
    for (long long i = 0; i < list.size(); ++i) {
        if (list[i] == guard) {
            list.erase(list.begin() + i);
            return;
        }
    }
}

}  // namespace

KRAutoBackInEventLoop::KRAutoBackInEventLoop(int level) : m_level(levelIndex(level)) {
    OpenGuards& state = openGuards();
    ++state.counter[m_level];
    state.guards[m_level].push_back(this);
}

KRAutoBackInEventLoop::~KRAutoBackInEventLoop() { endItNow(); }

void KRAutoBackInEventLoop::endItNow() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    OpenGuards& state = openGuards();
    // The counter stays at 1 during the call, so that guards opened and
    // ended by the deferred work itself do not distribute again.
    if (state.counter[m_level] == 1 && KRApplication::s_app != nullptr) {
        KRApplication::s_app->backInEventLoop(m_event);
    }
    --state.counter[m_level];
    forget(state.guards[m_level], this);
}

int KRAutoBackInEventLoop::getOpenCount(int level) { return openGuards().counter[levelIndex(level)]; }

const KRArray<KRAutoBackInEventLoop*>& KRAutoBackInEventLoop::getOpenGuards(int level) {
    return openGuards().guards[levelIndex(level)];
}

#endif
