#include "app/LoftanviewMainWindow.h"

#include "app/KRTParam.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowPlacement.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenu.h"
#include "framework/ui/layouts/KRSSubMenu.h"

#include <algorithm>

namespace {

const char* const kPosId = "main-window-pos";
const char* const kSizeId = "main-window-size";
constexpr KRVec2i kUnplacedPos{-1000, -1000};

// Where this copy last put the main frame or last remembered it: the
// platform's own echo of a placement, a window manager's framing and a start
// centred on the screen are no move of the user's, and storing them would
// overwrite the place another copy saved.
KRVec2i s_placedPos = kUnplacedPos;
KRPixSize s_placedSize;

template <typename Param>
Param* findPlaceParam(const char* id) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool ? dynamic_cast<Param*>(pool->findParam(KRStringC(id))) : nullptr;
}

template <typename Param, typename Value>
void makePlaceParam(const char* id, const Value& initial) {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (!pool || findPlaceParam<Param>(id)) {
        return;
    }
    KRCountedPtr<Param> param(new Param(KRStringC(id)));
    param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    param->setValue(initial, nullptr);
    pool->addParam(param.get());
}

// The entry that opens a class's window: its state param when it has one
// (checked while the window is open), else the command that makes a window.
void addWindowEntry(KRMenuBar& bar, KRSSubMenu* menu, const KRTopWindowClass& record) {
    if (KRBoolParam* state = record.getWinStateParam()) {
        bar.addNewMenuComponent(state, menu, nullptr);
        return;
    }
    const KRCommand* command = record.getCreateWindowCmd() ? record.getCreateWindowCmd() : record.getSwitchWindowCmd();
    if (command) {
        bar.addNewMenuComponent(command, menu, nullptr);
    }
}

KRMenuBar* buildMenuBar(KRSMenuListener* menuListener) {
    auto* bar = new KRMenuBar();
    KRSSubMenu* file = bar->addNewSubMenu(KRResourceServer::findTextRsc(KRStringC("lfv-menu-file")), nullptr, nullptr);
    bar->addNewMenuComponent_Cmd(KRStringC("quit"), file, nullptr);
    KRSSubMenu* windows =
        bar->addNewSubMenu(KRResourceServer::findTextRsc(KRStringC("lfv-menu-windows")), nullptr, nullptr);
    for (const KRTopWindowClass* record : KRTopWindowMgr::getMgr()->getTopWindowClasses()) {
        addWindowEntry(*bar, windows, *record);
    }
    if (menuListener) {
        bar->addListener(menuListener);
    }
    return bar;
}

// A window never placed, or placed off every screen the platform knows now,
// is centred on the primary screen (in the room its decorations leave).
bool isReachable(const KRVec2i& pos, const KRPixSize& size) {
    const KRPixRect screen = KRUIServer::getVirtualScreenRect();
    if (pos.x == kUnplacedPos.x && pos.y == kUnplacedPos.y) {
        return false;
    }
    if (screen.m_isEmpty) {
        return true;
    }
    return pos.x + size.width > screen.m_xMin && pos.x < screen.m_xMax && pos.y >= screen.m_yMin &&
           pos.y < screen.m_yMax;
}

// The screen a main window's place is kept on: a window manager's title bar
// and borders lie around the window, and they are known only once it has
// framed the shown window; a window as large as the screen had its title bar
// pushed above the screen. Room is left for them.
KRPixRect roomOnScreen() {
    KRPixRect screen = KRUIServer::getVirtualScreenRect();
    if (!screen.m_isEmpty) {
        screen.m_xMax -= LoftanviewMainWindow::kDecorationRoom.width;
        screen.m_yMax -= LoftanviewMainWindow::kDecorationRoom.height;
    }
    return screen;
}

}  // namespace

void LoftanviewMainWindow::buildParams() {
    makePlaceParam<KRTParam<KRVec2i>>(kPosId, kUnplacedPos);
    makePlaceParam<KRTParam<KRPixSize>>(kSizeId, kDefaultSize);
}

KRVec2i LoftanviewMainWindow::getRememberedPos() {
    const auto* param = findPlaceParam<KRTParam<KRVec2i>>(kPosId);
    return param ? param->getValue() : kUnplacedPos;
}

KRPixSize LoftanviewMainWindow::getRememberedSize() {
    const auto* param = findPlaceParam<KRTParam<KRPixSize>>(kSizeId);
    const KRPixSize size = param ? param->getValue() : kDefaultSize;
    if (size.width <= 0 || size.height <= 0) {
        return kDefaultSize;
    }
    return KRPixSize(std::max(size.width, kMinimumSize.width), std::max(size.height, kMinimumSize.height));
}

KRCountedPtr<KRMainFrame> LoftanviewMainWindow::create(KRSMenuListener* menuListener) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!mgr) {
        return nullptr;
    }
    KRCountedPtr<KRMainFrame> frame(new KRMainFrame());
    frame->setComponentId(KRStringC("main-window"));
    frame->setTitle(KRResourceServer::findTextRsc(KRStringC("app-name")));
    frame->setOnCloseBehaviour(kKRFrameClose_QuitApplication);
    KRPixSize size = getRememberedSize();
    KRVec2i pos = getRememberedPos();
    const KRPixRect room = roomOnScreen();
    const bool reachable = isReachable(pos, size);
    // A place kept on a larger screen comes back whole on this one.
    room.keepWhollyInside(pos, size);
    frame->setSize(size);
    frame->setKeySize(kKRKeySize_Minimum, kMinimumSize, true, false);
    {
        KRAutoStartEndComponentTreeModif bracket;
        frame->setMenuBar(buildMenuBar(menuListener));
        mgr->getRootComponent()->addChild(frame.get(), -1);
        mgr->setMainFrame(frame.get());
        if (reachable) {
            frame->setFramePosition(pos);
        } else if (room.m_isEmpty) {
            frame->centerInPrimaryScreen(0.5f, 0.5f, true, true);
        } else {
            frame->setFramePosition(KRVec2i(room.m_xMin + (room.m_xMax - room.m_xMin - size.width) / 2,
                                            room.m_yMin + (room.m_yMax - room.m_yMin - size.height) / 2));
        }
    }
    s_placedPos = frame->getFramePosition();
    s_placedSize = frame->getSize();
    return frame;
}

void LoftanviewMainWindow::storePlaceIfMoved() {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRFrame* frame = mgr ? mgr->getMainFrame() : nullptr;
    if (!frame) {
        return;
    }
    const KRPixSize size = frame->getSize();
    const KRVec2i place = frame->getFramePosition();
    if (size.width <= 0 || size.height <= 0 || (place == s_placedPos && size == s_placedSize)) {
        return;
    }
    s_placedPos = place;
    s_placedSize = size;
    if (auto* pos = findPlaceParam<KRTParam<KRVec2i>>(kPosId)) {
        pos->setValue(place, nullptr);
    }
    if (auto* sizeParam = findPlaceParam<KRTParam<KRPixSize>>(kSizeId)) {
        sizeParam->setValue(size, nullptr);
    }
}

bool LoftanviewMainWindow::onGeometryChangeEnded(const KRUIComponent* component, int kind) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!component || !mgr || component != mgr->getMainFrame()) {
        return false;
    }
    if (kind == KRTopWindowEvent::kMoveEnded || kind == KRTopWindowEvent::kResizeEnded) {
        storePlaceIfMoved();
    }
    return true;
}
