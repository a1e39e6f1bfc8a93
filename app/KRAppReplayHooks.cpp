#include "app/KRAppReplayHooks.h"

#include "app/KRReplayMgr.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsInternal.h"

namespace {

// The framework below records through the recorder of the moment, from the
// start.
[[maybe_unused]] const bool g_installed = (KRReplayHooks::install(&KRAppReplayHooks::instance()), true);

}  // namespace

bool KRAppReplayHooks::isRecording() const { return KRReplayMgr::s_mgr && KRReplayMgr::s_mgr->isRecording(); }

void KRAppReplayHooks::addLine(const KRStringC& line) {
    if (KRReplayMgr::s_mgr) {
        KRReplayMgr::s_mgr->ADD_SCRIPT(line);
    }
}

KRStringC KRAppReplayHooks::sourceLine(const KRStringC& commandId, KRTyped* source) const {
    KRStringC line;
    KRUIComponent* component = dynamic_cast<KRUIComponent*>(source);
    if (component != nullptr && KRUIComponentsInternal::isOfClass(component, "KRWidget")) {
        line = "kr.MoveMouseToUIComp(";
        KRScriptTextServer::appendQuoted(line, commandId);
        line += ')';
    } else if (const KRKeyEvent* key = dynamic_cast<const KRKeyEvent*>(source)) {
        line.printf("kr.ShowKeyboardShortCutHit(%d, %d)", key->getKeyCode(),
                    static_cast<int>(key->getKeyModifierFlags()));
    }
    return line;
}

KRAppReplayHooks& KRAppReplayHooks::instance() {
    static KRAppReplayHooks hooks;
    return hooks;
}
