#include "app/KRAppShellHooks.h"

#include "app/KRPauseServer.h"
#include "app/KRReplayMgr.h"

bool KRAppShellHooks::isPlayingScript() const { return KRReplayMgr::s_mgr && KRReplayMgr::s_mgr->isPlaying(); }

bool KRAppShellHooks::isInPause() const { return KRPauseServer::isInPause(); }

const KRAppShellHooks& KRAppShellHooks::instance() {
    static const KRAppShellHooks hooks;
    return hooks;
}
