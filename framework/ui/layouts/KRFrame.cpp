#include "framework/ui/layouts/KRFrame.h"

#include <algorithm>

#include "framework/app/KRApplication.h"
#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/native/Qt/KRFrameBase_NO.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRBuildUIFromRoomLayoutEvent.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRRoomLayout.h"
#include "framework/ui/layouts/KRRoomLayout_FrameItem.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRStoreRoomLayoutEvent.h"
#include "framework/ui/layouts/KRTopWindowHooks.h"

KR_TYPED_DEFINE(KRFrame, KRUIComponent);

namespace {

// A bar reporting more than this is not laid out yet (a platform bar before
// its window is shown can answer its default widget height): one line then.
constexpr int kMaxMenuBarHeight = 200;
constexpr int kOneLineMenuBarHeight = 21;

}  // namespace

KRFrame::KRFrame(const KRFrame& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      m_id(other.m_id),
      m_title(other.m_title),
      m_closeBehaviour(other.m_closeBehaviour),
      m_boundParam(other.m_boundParam),
      m_onTopOf(other.m_onTopOf),
      m_isTopMost(other.m_isTopMost),
      m_modal(other.m_modal),
      m_frameStyle(other.m_frameStyle),
      m_popUpMode(other.m_popUpMode) {}

KRFrame::~KRFrame() {
    delete m_menuBar;
    m_menuBar = nullptr;
    if (KRUIComponentsInternal::s_curPopUpWindow == this) {
        KRUIComponentsInternal::setCurPopUpWindow(nullptr);
    }
}

KRMenuBar* KRFrame::setMenuBar(KRMenuBar* bar) {
    if (!bar || bar->getFrame() == this) {
        return nullptr;
    }
    KRMenuBar* previous = m_menuBar;
    if (previous && previous->getFrame() == this) {
        previous->setFrame_internal(nullptr);
    }
    m_menuBar = bar;
    bar->setFrame_internal(this);
    return previous;
}

void KRFrame::layout() {
    KRUIComponent::layout();
    KRUIComponent* content = getChild(0);
    if (!m_menuBar || !content || content->isFree()) {
        return;
    }
    int height = m_menuBar->getHeight();
    if (height > kMaxMenuBarHeight) {
        height = kOneLineMenuBarHeight;
    }
    const KRPixSize size = getSize();
    content->setPosition(KRVec2i(0, height));
    content->setSize(KRPixSize(size.width, size.height - height));
}

void KRFrame::setTitle(KRTextResource* title) {
    m_title = title;
    if (getHeldNativeObject()) {
        getNativeObject()->onTitleChanged();
    }
}

void KRFrame::onFrameEvent(KRFrameEvent& event) {
    // Removing the frame from the tree may drop the last other reference.
    KRAutoProtectFromDelete hold(this);
    if (event.getFrameEventType() != kKRFrameEvent_Close) {
        return;
    }
    // A top window's class hears of its window's close, however the close
    // was asked for: its open state, its menu entry's mark and its kept
    // text follow.
    KRTopWindowHooks* hooks = KRTopWindowHooks::get();
    if (hooks && getMainComponent() && hooks->closeAsByCloseButton(*getMainComponent())) {
        return;
    }
    switch (m_closeBehaviour) {
        case kKRFrameClose_Hide:
            setVisible(false);
            break;
        case kKRFrameClose_RemoveFromTree:
            if (KRUIComponentsMgr::s_mgr) {
                KRUIComponentsMgr::s_mgr->removeFrame(this);
            }
            break;
        case kKRFrameClose_LetPlatformClose:
            event.setHandled(false);
            break;
        case kKRFrameClose_QuitApplication:
            if (KRApplication::s_app) {
                KRApplication::s_app->quit(false);
            }
            return;
    }
    if (m_boundParam) {
        m_boundParam->setValue(false, nullptr);
    }
}

void KRFrame::setOnTopOfMainFrame() {
    m_onTopOf = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
}

void KRFrame::setIsTopMost(bool topMost) {
    if (topMost == m_isTopMost) {
        return;
    }
    m_isTopMost = topMost;
    if (getHeldNativeObject()) {
        getNativeObject()->onTopMostChanged(topMost);
    }
}

void KRFrame::setPopUpMode(int mode) {
    if (mode != 0) {
        m_popUpMode = mode;
        KRUIComponentsInternal::setCurPopUpWindow(this);
        setFlag(kFlagAutoMouseCapture, false);
        return;
    }
    if (KRUIComponentsInternal::s_curPopUpWindow == this) {
        KRUIComponentsInternal::setCurPopUpWindow(nullptr);
    }
    setFlag(kFlagAutoMouseCapture, true);
    m_popUpMode = 0;
}

void KRFrame::startPopUp() {
    if (!KRUIComponentsInternal::s_curPopUpWindow) {
        KRUIComponentsInternal::setCurPopUpWindow(this);
    }
    setVisible(true);
}

void KRFrame::stopPopUp() {
    KRUIComponent* parent = getParent();
    if (!parent) {
        return;
    }
    // The parent may hold the last reference: the frame stays alive until
    // this call ends.
    KRAutoProtectFromDelete hold(this);
    KRAutoStartEndComponentTreeModif bracket;
    parent->removeChild(this);
}

void KRFrame::fitWithCurrentChildSize() {
    if (KRUIComponent* child = getMainComponent()) {
        setSize(child->getSize());
    }
}

KRFrameBase_NO* KRFrame::framePeer() { return dynamic_cast<KRFrameBase_NO*>(getNativeObject()); }

void KRFrame::setFrameSize(const KRPixSize& size) {
    setSize(size);
    if (KRFrameBase_NO* peer = framePeer()) {
        peer->onSetFrameSize(size);
    }
}

KRPixSize KRFrame::getFrameSize() {
    KRFrameBase_NO* peer = framePeer();
    return peer ? peer->onGetFrameSize() : getSize();
}

void KRFrame::setFramePosition(const KRVec2i& position) {
    setPosition(position);
    if (KRFrameBase_NO* peer = framePeer()) {
        peer->onSetFramePosition(position);
    }
}

KRVec2i KRFrame::getFramePosition() {
    KRFrameBase_NO* peer = framePeer();
    return peer ? peer->onGetFramePosition() : getPosition();
}

int KRFrame::exec() {
    KRFrameBase_NO* peer = framePeer();
    return peer ? peer->onExec() : -1;
}

KRPixSize KRFrame::placementSize() {
    KRFrameBase_NO* peer = framePeer();
    const KRPixSize size = peer ? peer->onGetFrameSize() : getSize();
    if (size.width <= 0 && size.height <= 0) {
        return getSize();
    }
    return size;
}

void KRFrame::placeAt(const KRVec2i& position) {
    setPosition(position);
    if (KRFrameBase_NO* peer = framePeer()) {
        peer->onSetFramePosition(position);
    }
}

namespace {

KRPixSize primaryScreenSize() {
    KRUIComponentsMgr_NO* peer = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getNativeObject() : nullptr;
    return peer ? peer->getScreenSize() : KRPixSize();
}

// x = trunc(float(extent) * f - size * 0.5): the product in single
// precision, the subtraction in double.
int centred(int extent, float f, int size) {
    const float scaled = static_cast<float>(extent) * f;
    return static_cast<int>(static_cast<double>(scaled) - size * 0.5);
}

int clamped(int at, int size, int extent) {
    if (at < 0) {
        return 0;
    }
    if (at + size > extent - 1) {
        return extent - 1 - size;
    }
    return at;
}

}  // namespace

void KRFrame::clampToPrimaryScreen(KRVec2i& position, const KRPixSize& size, bool clampX, bool clampY) const {
    if (!clampX && !clampY) {
        return;
    }
    const KRPixSize screen = primaryScreenSize();
    if (clampX) {
        position.x = clamped(position.x, size.width, screen.width);
    }
    if (clampY) {
        position.y = clamped(position.y, size.height, screen.height);
    }
}

// Without a main frame the primary screen stands in for it.
void KRFrame::centerInMainFrame() {
    KRFrame* mainFrame = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getMainFrame() : nullptr;
    const KRPixSize size = placementSize();
    KRVec2i origin;
    KRPixSize area = primaryScreenSize();
    if (mainFrame) {
        origin = mainFrame->getPosition();
        area = mainFrame->getSize();
    }
    setPosition(KRVec2i(origin.x + (area.width - size.width) / 2, origin.y + (area.height - size.height) / 2));
}

void KRFrame::centerOnMousePos(const KRVec2i& pos) {
    const KRPixSize& size = getSize();
    setPosition(KRVec2i(std::max(0, pos.x - size.width / 2), std::max(0, pos.y - size.height / 2)));
}

void KRFrame::centerInPrimaryScreen(float fx, float fy, bool clampX, bool clampY) {
    const KRPixSize size = placementSize();
    const KRPixSize screen = primaryScreenSize();
    KRVec2i position(centred(screen.width, fx, size.width), centred(screen.height, fy, size.height));
    clampToPrimaryScreen(position, size, clampX, clampY);
    placeAt(position);
}

void KRFrame::centerInRect(const KRVec2i& pos, const KRPixSize& area, float fx, float fy, bool clampX, bool clampY) {
    const KRPixSize size = placementSize();
    KRVec2i position(centred(area.width, fx, size.width) + pos.x, centred(area.height, fy, size.height) + pos.y);
    clampToPrimaryScreen(position, size, clampX, clampY);
    placeAt(position);
}

void KRFrame::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (style && style->backColorParam) {
        driver.eraseBackGround(style->backColorParam->getValue());
    }
}

void KRFrame::onMouseMoveEvent(KRMouseEvent& event) {
    if (m_popUpMode == 1 && event.getType() == kKRMouseEvent_Leave) {
        stopPopUp();
    }
}

bool KRFrame::onMouseButtonOutsideEvent(KRMouseEvent& event) {
    if (m_popUpMode == 2 && event.getType() != kKRMouseEvent_Released) {
        stopPopUp();
    }
    return true;
}

bool KRFrame::onMouseMoveOutsideEvent(KRMouseEvent&) {
    if (m_popUpMode == 1) {
        stopPopUp();
        return true;
    }
    if (KRUIComponentsInternal::s_curPopUpWindow == this && KRUIComponentsInternal::s_canCloseCurPopUpAtLeave) {
        KRUIComponentsInternal::closeCurPopUpWindow();
    }
    return true;
}

// ---- Room layouts -----------------------------------------------------------------

void KRFrame::onStoreRoomLayout(KRStoreRoomLayoutEvent& event) {
    if (dynamic_cast<KRMainFrame*>(this) && event.layout) {
        auto* item = new KRRoomLayout_FrameItem();
        item->m_componentId = m_id;
        const KRVec2i position = getFramePosition();
        item->m_position = position;
        item->m_size = KRVec2i(getSize().width, getSize().height);
        if (auto* peer = dynamic_cast<KRUIComponent_NO*>(getHeldNativeObject())) {
            item->m_windowState = peer->getWindowState();
        }
        event.layout->addItem(item);
    }
    event.storeChildren = true;
}

void KRFrame::onBuildFromRoomLayout(KRBuildUIFromRoomLayoutEvent& event) {
    auto* item = dynamic_cast<KRRoomLayout_FrameItem*>(event.item);
    if (!item || !dynamic_cast<KRMainFrame*>(this)) {
        return;
    }
    setFramePosition(item->m_position);
    setSize(KRPixSize(item->m_size.x, item->m_size.y));
    if (auto* peer = dynamic_cast<KRUIComponent_NO*>(getHeldNativeObject())) {
        peer->setWindowState(item->m_windowState);
    }
}
