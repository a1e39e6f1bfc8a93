#include "app/KRPauseServer.h"

#include "app/KRDebugDrawItem.h"
#include "app/KRPauseWindow.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFrame.h"

int KRPauseServer::s_curStep = KRPauseServer::kIdle;
KRCountedPtr<KRPauseWindow> KRPauseServer::s_pauseWin;
KRStringC KRPauseServer::s_pauseId;
KRArray<KRDebugDrawItem*> KRPauseServer::s_pauseItems;
int KRPauseServer::s_playN_Counter = -1;
int KRPauseServer::s_playN_Number = -1;

namespace {

KRApplication_NO* platformPeer() { return KRApplication::s_app ? KRApplication::s_app->getNativeObject2() : nullptr; }

bool quitRequested() { return KRApplication::s_app && KRApplication::s_app->isQuitRequested(); }

KRUIComponent* rootComponent() {
    return KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getRootComponent() : nullptr;
}

KRFrame* mainFrame() { return KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr; }

void paintMainFrameNow(bool withChildren) {
    KRFrame* frame = mainFrame();
    if (!frame) {
        return;
    }
    if (withChildren) {
        frame->paintImmediatlyRec();
    } else {
        frame->paintImmediatly();
    }
}

void paintRootNow() {
    if (KRUIComponent* root = rootComponent()) {
        root->paintImmediatlyRec();
    }
}

bool isShownWithFrame(const KRUIComponent& window) {
    const KRUIComponent* frame = window.getParent();
    return window.isVisible() && frame && frame->isVisible();
}

void setVisibleWithFrame(KRUIComponent& window, bool visible) {
    window.setVisible(visible);
    if (KRUIComponent* frame = window.getParent()) {
        frame->setVisible(visible);
    }
}

}  // namespace

void KRPauseServer::doPause(const KRStringC& id, const KRStringC& text, int n) {
    setPauseText(text);
    s_pauseId = id;
    doPause(n);
    setPauseText(KRStringC());
    s_pauseId = KRStringC();
}

void KRPauseServer::doPause(int) {
    if (quitRequested() && s_curStep <= kStepping) {
        s_curStep = kFinished;
    }
    switch (s_curStep) {
        case kIdle:
        case kStepping: {
            if (s_curStep == kIdle) {
                setPauseWindowVisible(true);
                // Lays the new window out before it is painted.
                if (KRApplication::s_app) {
                    KRBackInEventLoopEvent event;
                    KRApplication::s_app->backInEventLoop(event);
                }
            }
            if (s_pauseWin) {
                s_pauseWin->paintImmediatly();
            }
            stopInNestedLoop();
            // Play, PlayN and Finish did their own repainting.
            if (s_curStep == kNextRequested) {
                s_curStep = kStepping;
                paintMainFrameNow(true);
            }
            break;
        }
        case kRunning:
            paintMainFrameNow(true);
            ++s_playN_Counter;
            if (s_playN_Counter == s_playN_Number) {
                s_curStep = kStepping;
                paintMainFrameNow(false);
            }
            break;
        default:
            // Finished, or called again from inside the nested loop: a nested
            // pause point never nests a second loop.
            break;
    }
    releasePauseItems();
}

// Runs the platform events until a button (or the end of the sequence, or a
// quit) moves the state on. Only the components manager's own processing
// runs after each batch: the application's would end the sequence.
void KRPauseServer::stopInNestedLoop() {
    s_curStep = kPaused;
    KRAdvancedEventsMgr::enterSecondaryLoopEvent();
    while (s_curStep == kPaused) {
        KRApplication_NO* peer = platformPeer();
        if (!peer || quitRequested() || !peer->waitForAndProcessEvents()) {
            s_curStep = kFinished;
            break;
        }
        if (KRUIComponentsMgr::s_mgr) {
            KRBackInEventLoopEvent event;
            KRUIComponentsMgr::s_mgr->backInEventLoop(event);
        }
        // The user closed the window: nothing is left to press, let the
        // computation run on.
        if (s_curStep == kPaused && s_pauseWin && !isShownWithFrame(*s_pauseWin)) {
            onPlay();
        }
    }
    KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
}

// A nested loop waiting for events must see the new state at once, even
// when the change came from a handler its current wait does not return
// after.
void KRPauseServer::leaveNestedLoop(int step) {
    s_curStep = step;
    if (KRApplication_NO* peer = platformPeer()) {
        peer->wakeUp();
    }
}

void KRPauseServer::onNext() {
    leaveNestedLoop(kNextRequested);
    paintRootNow();
}

void KRPauseServer::onPlay() {
    s_playN_Counter = 0;
    s_playN_Number = -1;
    leaveNestedLoop(kRunning);
    KRUIComponent* root = rootComponent();
    if (!root) {
        return;
    }
    for (int i = 0; i < root->getNumChildren(); ++i) {
        if (KRUIComponent* frame = root->getChild(i)) {
            frame->askRepaint();
        }
    }
}

void KRPauseServer::onPlayN(int n) {
    s_playN_Number = n;
    s_playN_Counter = 0;
    leaveNestedLoop(kRunning);
    paintRootNow();
}

void KRPauseServer::onFinish() {
    leaveNestedLoop(kFinished);
    if (KRFrame* frame = mainFrame()) {
        frame->askRepaint();
    }
}

void KRPauseServer::backInMainLoop(KRBackInEventLoopEvent&) {
    if (s_curStep == kIdle) {
        return;
    }
    if (s_pauseWin) {
        setVisibleWithFrame(*s_pauseWin, false);
    }
    leaveNestedLoop(kIdle);
}

KRPauseWindow* KRPauseServer::getPauseWindow() {
    if (!s_pauseWin) {
        s_pauseWin = new KRPauseWindow();
        s_pauseWin->build();
    }
    return s_pauseWin.get();
}

void KRPauseServer::setPauseText(const KRStringC& text) {
    KRPauseWindow* window = getPauseWindow();
    if (KRStringParam* param = window->getTextParam()) {
        param->setValue(KRStringW(text), nullptr);
    }
    // The label's size follows its text.
    window->invalidateLayout();
}

void KRPauseServer::setPauseWindowVisible(bool visible) {
    if (!s_pauseWin && !visible) {
        return;
    }
    setVisibleWithFrame(*getPauseWindow(), visible);
}

// Its frame goes too: a window left on the screen would show buttons that
// no longer reach anything.
void KRPauseServer::releasePauseWindow() {
    KRCountedPtr<KRPauseWindow> window = s_pauseWin;
    s_pauseWin = nullptr;
    if (window && window->getParent() && KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->removeComponent(window.get());
    }
}

void KRPauseServer::addPauseItem(const KRDebugDrawItem* item) {
    s_pauseItems.push_back(const_cast<KRDebugDrawItem*>(item));
}

void KRPauseServer::releasePauseItems() {
    for (KRDebugDrawItem* item : s_pauseItems) {
        if (item && item->isOwnedByPause()) {
            delete item;
        }
    }
    s_pauseItems.clear();
}
