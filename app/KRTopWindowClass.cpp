/*
 * Opens, places, switches and closes the windows of one kind and remembers their place. A command
 * or a change of the state parameter leads to getWindowInContainer, which makes or reuses a
 * window, wraps it and puts it in a floating frame or a pop-up. With a state parameter, m_window
 * keeps one window between openings; pop-ups are made anew. Closing goes through
 * closeTopWindow_internal, which saves the place while the frame still exists. When opening or
 * closing sets the state parameter, the record is the source, so onValueChanged does not act on it
 * again.
 */
#include "app/KRTopWindowClass.h"

#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowPlacement.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRReplayHooks.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/core/KRClassType.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRMouseServer.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRSMenuComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <algorithm>

namespace {

constexpr int kFrameStyleContainer = 38;
constexpr int kCloseEvent = 11;
constexpr int kCreatedEvent = 10;

// Makes one remembered value and puts it in the main pool if there is one. The record also hears
// changes of this parameter, but onValueChanged passes over them because it acts on the state
// parameter alone.
template <typename Param>
KRCountedPtr<Param> makePlaceParam(KRTopWindowClass& record, const KRStringC& id) {
    KRCountedPtr<Param> param(new Param(id));
    param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        pool->addParam(param.get());
    }
    param->addListener(&record, false);
    return param;
}

}  // namespace

KRTopWindowClass::KRTopWindowClass(KRStringC id) {
    m_posParam = makePlaceParam<KRTParam<KRVec2i>>(*this, id + "-pos");
    // The unplaced values mean that nothing is remembered yet. getCreateFramePos cascades the
    // window while the position equals kUnplacedPos, and setDefaultSize takes effect while the
    // size equals kUnplacedSize.
    m_posParam->setValue(kUnplacedPos, nullptr);
    m_sizeParam = makePlaceParam<KRTParam<KRPixSize>>(*this, id + "-size");
    m_sizeParam->setValue(kUnplacedSize, nullptr);
}

KRTopWindowClass::~KRTopWindowClass() {
    // The parameters can live on in the pool after the record, so it stops listening to each
    // before letting go. m_openParam has no listener to remove.
    setWinStateParam(nullptr);
    m_posParam->removeListener(this);
    m_posParam = nullptr;
    m_sizeParam->removeListener(this);
    m_sizeParam = nullptr;
    detachCommand(m_switchCmd);
    detachCommand(m_createCmd);
    m_window = nullptr;
}

// A command outlives its record in the command manager: it must not call a
// deleted handler.
void KRTopWindowClass::detachCommand(KRCountedPtr<KRCommand>& slot) {
    // A command that has since been given another handler keeps it; just the reference in the slot
    // is dropped.
    if (slot && slot->getHandler() == this) {
        slot->setHandler(nullptr);
    }
    slot = nullptr;
}

KRCountedPtr<KRTopWindow> KRTopWindowClass::createWindow() {
    if (!m_classType) {
        return nullptr;
    }
    KRTyped* instance = m_classType->createInstance();
    auto* made = dynamic_cast<KRTopWindow*>(instance);
    // The instance must be both a top window and a component. Otherwise it is deleted here, since
    // no counted pointer holds it yet.
    if (!made || !made->asComponent()) {
        delete instance;
        return nullptr;
    }
    KRCountedPtr<KRTopWindow> window(made);
    // The record is set before the content is built, so buildContent can already ask the window
    // for its class. The created event comes last, when content and title are in place.
    window->setTopWinClass(this);
    window->buildContent();
    // The title text the menu shows the window by, unless the window chose
    // one of its own.
    if (!window->getTitle() && !m_id.empty()) {
        window->setTitle(KRResourceServer::findTextRsc(m_id + "-title"));
    }
    KRTopWindowEvent created(kCreatedEvent);
    window->onTopWindowEvent(created);
    return window;
}

KRCountedPtr<KRUIComponent> KRTopWindowClass::getWindowInContainer(_KRGetTWContainerType type, int layoutStore,
                                                                   int sizeMode, int placementMode) {
    GetWindowInContainerOptions options;
    options.containerType = type;
    options.layoutStore = layoutStore;
    options.popUpSizeMode = sizeMode;
    options.popUpPlacementMode = placementMode;
    return getWindowInContainer(options);
}

KRCountedPtr<KRUIComponent> KRTopWindowClass::wrapInContainer(KRUIComponent* windowComponent) const {
    // The container kind is registered by the layer that draws it; until it
    // is, windows sit in their frames directly.
    KRTyped* made = KRClassType::createInstanceOf("KRTopWindowContainer", *KRUIComponent::getClassTypeStatic());
    KRCountedPtr<KRUIComponent> container(dynamic_cast<KRUIComponent*>(made));
    // Without a container the window's own component is returned. getWindowInContainer notices
    // this by comparing pointers and then sets up the frame for a bare window.
    if (!container) {
        delete made;
        return windowComponent;
    }
    container->setDebugString(KRStringC(m_classType->getName()) + "-TopWinContainer");
    container->addChild(windowComponent, -1);
    return container;
}

// The container type chooses the way: 1 opens a pop-up, 2 returns the wrapped window without
// placing it, 3 puts the window in a floating frame with no container, and other values use a
// floating frame with one. A pop-up already showing is stopped before a new one is made.
KRCountedPtr<KRUIComponent> KRTopWindowClass::getWindowInContainer(GetWindowInContainerOptions& options) {
    const bool popUp = options.containerType == 1;
    if (popUp && KRUIComponentsInternal::s_curPopUpWindow) {
        KRUIComponentsInternal::s_curPopUpWindow->stopPopUp();
    }
    KRCountedPtr<KRTopWindow> window;
    // A pop-up gets a window of its own even when one is kept, so m_window and the state parameter
    // stay as they are.
    if (!m_winStateParam || popUp) {
        window = createWindow();
    } else {
        if (!m_window) {
            m_window = createWindow();
        }
        window = m_window;
    }
    if (!window) {
        return nullptr;
    }
    if (m_winStateParam && !popUp) {
        // Passing the record as source keeps onValueChanged from opening the window a second time.
        m_winStateParam->setValue(true, this);
    }

    KRCountedPtr<KRUIComponent> content(window->asComponent());
    const bool direct = (m_flags & kFlagNoContainer) != 0 || options.containerType == 3;
    if (!direct) {
        content = wrapInContainer(content.get());
    }
    if (options.containerType == 2) {
        return content;
    }
    // This can be false even when a container was asked for, because wrapInContainer may have
    // handed back the window itself.
    const bool inContainer = content.get() != window->asComponent();
    if (popUp) {
        return placeInPopUp(*window, content.get(), options);
    }
    return placeInFloatingFrame(*window, content.get(), inContainer, options);
}

KRCountedPtr<KRUIComponent> KRTopWindowClass::placeInFloatingFrame(KRTopWindow& window, KRUIComponent* content,
                                                                   bool inContainer,
                                                                   const GetWindowInContainerOptions& options) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!mgr) {
        return nullptr;
    }
    KRVec2i pos;
    KRPixSize size;
    // The place is worked out before the new frame is added: the cascade starts from the front
    // floating frame, which must be an earlier one.
    getCreateFramePos(pos, size, content);
    KRCountedPtr<KRUIComponent> frame;
    {
        // The inner block ends the tree change before the room layout is stored below. The counted
        // pointer outside it holds the frame until the return.
        KRAutoStartEndComponentTreeModif bracket;
        KRFloatingFrame* floating = mgr->addInFloatingFrame(content, true, true);
        if (!floating) {
            return nullptr;
        }
        frame = floating;
        floating->setTitle(window.getTitle());
        floating->setPosition(pos);
        floating->setSize(size);
        floating->setFrameStyle(inContainer ? kFrameStyleContainer : 0);
        // A bare window has no container around it, so its frame is told to leave the tree when
        // closed.
        if (!inContainer) {
            floating->setOnCloseBehaviour(kKRFrameClose_RemoveFromTree);
        }
        floating->setModal(options.modal);
    }
    // A layoutStore of 1 leaves the stored room layout alone. Pop-ups do not look at this option.
    if (options.layoutStore != 1) {
        storeRoomLayout();
    }
    return frame;
}

KRCountedPtr<KRUIComponent> KRTopWindowClass::placeInPopUp(KRTopWindow& window, KRUIComponent* content,
                                                           GetWindowInContainerOptions& options) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!mgr) {
        return nullptr;
    }
    KRVec2i pos;
    KRPixSize size;
    // With null content no opening size is computed; the remembered size comes back, fitted to the
    // screen.
    getCreateFramePos(pos, size, nullptr);
    int sizeMode = options.popUpSizeMode;
    // Mode 0 decides by itself: a window with no preferred size in either direction takes the
    // remembered size (mode 2), and others are fitted (mode 1). Preferred (-1, -1) with 400 by 300
    // remembered gives 2; preferred (200, -1) gives 1.
    if (sizeMode == 0) {
        const KRPixSize preferred = window.asComponent()->getKeySize(kKRKeySize_Preferred);
        const bool unbounded = preferred.width == -1 && preferred.height == -1;
        sizeMode = unbounded && size.width > 0 && size.height > 0 ? 2 : 1;
    }
    if (sizeMode == 1) {
        // The content is fitted before it enters the frame, so that the frame's own fit below goes
        // by the final content size.
        content->fit();
    }
    KRCountedPtr<KRFrame> frame;
    {
        KRAutoStartEndComponentTreeModif bracket;
        frame = mgr->addInPopUpWindow(content);
        if (!frame) {
            return nullptr;
        }
        frame->setTitle(window.getTitle());
        frame->setVisible(true);
        if (sizeMode == 2) {
            frame->setSize(size);
        } else {
            frame->fit();
        }
        const KRVec2i mouse = KRMouseServer::getCursorPos();
        // Placement 5 uses the remembered position, 2 the middle of the main frame, and 4 the
        // space under the reference component. Other values, and 4 without a reference, centre on
        // the pointer.
        if (options.popUpPlacementMode == 5) {
            frame->setPosition(pos);
        } else if (options.popUpPlacementMode == 2) {
            frame->centerInMainFrame();
        } else if (options.popUpPlacementMode == 4 && options.reference) {
            // Centred on the pointer but not left of 0: with the pointer at x 50 and a frame 200
            // wide, 50 - 100 gives -50, so x is 0. A reference at screen y 100 and 20 high puts
            // the top at 123.
            const int x = std::max(0, mouse.x - frame->getSize().width / 2);
            const KRVec2i below = KRUIServer::componentToScreenPos(options.reference, KRVec2i(0, 0));
            frame->setPosition(KRVec2i(x, below.y + options.reference->getSize().height + 3));
        } else {
            frame->centerOnMousePos(mouse);
        }
        // Wherever the pointer or the reference is, the pop-up opens whole
        // on the screen.
        KRVec2i at = frame->getPosition();
        KRPixSize extent = frame->getSize();
        KRUIServer::getVirtualScreenRect().keepWhollyInside(at, extent);
        frame->setSize(extent);
        frame->setPosition(at);
    }
    // The pop-up starts once the block above has closed the tree change and size and position are
    // final.
    frame->startPopUp();
    return KRCountedPtr<KRUIComponent>(frame.get());
}

// Yields the place for a new frame. A remembered position is kept as far as the screen allows; an
// unplaced one is replaced by a cascaded position. Null content skips the computing of an opening
// size.
void KRTopWindowClass::getCreateFramePos(KRVec2i& pos, KRPixSize& size, KRUIComponent* content) {
    pos = getPreviousPos();
    size = getPreviousSize();
    const KRPixRect screen = KRUIServer::getVirtualScreenRect();
    if (pos == kUnplacedPos) {
        // A size other than the built-in one is the one the kind chose.
        if (content) {
            size = KRTopWindowPlacement::openingSize(*content, size == kUnplacedSize ? KRPixSize(0, 0) : size);
        }
        // This call matters for the size alone: the position it adjusts is overwritten by the
        // cascade, which needs the size as fitted to the screen.
        screen.keepWhollyInside(pos, size);
        KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
        pos = KRTopWindowPlacement::cascadedPosition(KRFrame::findFrontFloatingFrame(nullptr),
                                                     mgr ? mgr->getMainFrame() : nullptr, size, screen);
        return;
    }
    if (content) {
        size = KRTopWindowPlacement::openingSize(*content, size);
    }
    // A place remembered on a larger screen, or on one no longer there.
    screen.keepWhollyInside(pos, size);
}

// Drops the record's hold and nothing more: the window is not taken from the tree and the state
// parameter is not changed.
void KRTopWindowClass::releaseWindow() { m_window = nullptr; }

// Adopts a window built elsewhere, so its content is not built here and no created event is sent.
// Null also answers true and leaves the kept window in place.
bool KRTopWindowClass::takeAlreadyBuiltWindow(KRTopWindow* window) {
    if (!window) {
        return true;
    }
    m_window = window;
    window->setTopWinClass(this);
    return true;
}

// The first window to stay open becomes the kept one; a later one does not replace it.
void KRTopWindowClass::onPopUpToOpenStatus(KRTopWindow* window) {
    if (!m_window) {
        m_window = window;
    }
}

bool KRTopWindowClass::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    if (cmd && cmd == m_switchCmd.get()) {
        runSwitch();
        return true;
    }
    // Any command but the switch command, a null one included, opens a window in a floating frame
    // and stores the room layout.
    getWindowInContainer(0, 0, 0, 0);
    return true;
}

// Tries three things in order. A pop-up showing this kind is closed; a kept window visible in its
// container goes to switchShownWindow; otherwise one is opened, as a pop-up in switch modes 0 and
// 1 and in a floating frame in the others.
void KRTopWindowClass::runSwitch() {
    // Pressing the switch of a popped-up window again closes it.
    if (KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow) {
        KRTopWindow* shown = KRTopWindowMgr::getTopWindowUnder(popUp);
        if (shown && shown->getTopWinClass() == this) {
            closeTopWindow_internal(shown, 0);
            return;
        }
    }
    KRUIComponent* component = m_window ? m_window->asComponent() : nullptr;
    KRUIComponent* parent = component ? component->getParent() : nullptr;
    // A kept window that sits directly in some other parent has no container to fold, so the
    // switch leaves it alone.
    if (parent && !KRTopWindowMgr::isTopWindowContainer(parent)) {
        return;
    }
    auto* container = dynamic_cast<KRTopWindowContainer*>(parent);
    if (container && container->isReallyVisible()) {
        switchShownWindow(*container);
        return;
    }
    if (m_switchMode == 0 || m_switchMode == 1) {
        getWindowInContainer(1, 2, 0, 0);
    } else {
        getWindowInContainer(0, 0, 0, 0);
    }
}

// The kept window shows in its container: the switch mode decides between
// folding it, unfolding it, closing it and popping up one more window.
void KRTopWindowClass::switchShownWindow(KRTopWindowContainer& container) {
    // The keep flag makes the switch fold and unfold the window itself; without it, a folded
    // window stays folded and a separate pop-up opens. For an unfolded window, mode 1 does
    // nothing.
    const bool keep = (m_flags & kFlagKeepWindow) != 0;
    if (container.isCollapsed()) {
        if (keep) {
            container.setCollapsed(false);
        } else {
            getWindowInContainer(1, 2, 0, 0);
        }
        return;
    }
    switch (m_switchMode) {
        case 0:
            if (keep) {
                container.setCollapsed(true);
            } else {
                getWindowInContainer(1, 2, 0, 0);
            }
            return;
        case 2:
            container.setCollapsed(true);
            return;
        case 3:
            closeTopWindow_internal(m_window.get(), 0);
            return;
        default:
            return;
    }
}

void KRTopWindowClass::onValueChanged(KRParamValueChangedEvent& event) {
    // The position and size parameters report here too and are passed over. So are changes whose
    // source is this record, which it made while already opening, closing or raising the window.
    if (!m_winStateParam || event.getParam() != m_winStateParam.get() || event.getSource() == this) {
        return;
    }
    if (!m_winStateParam->getValue()) {
        if (dynamic_cast<KRSMenuComponent*>(event.getSource()) && bringBackIntoSight()) {
            return;
        }
        // Mode 0 leaves the state parameter alone, as it is already false here.
        closeTopWindow(0);
        return;
    }
    GetWindowInContainerOptions options;
    options.containerType = 0;
    options.layoutStore = 0;
    getWindowInContainer(options);
}

// Chosen from a menu, a window that is open but out of sight (folded to its
// title bar, or covered by another window) comes to the front instead of
// closing: its check mark said it is open, and whoever chose it wants to
// see it. A window in plain sight closes.
bool KRTopWindowClass::bringBackIntoSight() {
    KRFrame* frame = KRTopWindowMgr::getContainingFrame(m_window.get());
    auto* container = dynamic_cast<KRTopWindowContainer*>(KRTopWindowMgr::getTopWindowContainer(m_window.get()));
    if (!frame || !container) {
        return false;
    }
    const bool folded = container->isCollapsed();
    // Folded or covered is enough to count as out of sight. False here lets onValueChanged go on
    // and close the window.
    if (!folded && !frame->isCoveredByFrameInFront()) {
        return false;
    }
    if (folded) {
        container->setCollapsed(false);
    }
    frame->bringToFront(true);
    // The menu has already turned the parameter false; it goes back to true because the window
    // stays open. With the record as source, this does not open it again.
    m_winStateParam->setValue(true, this);
    return true;
}

// Has to run while the window is still in the component tree, since a window without a parent
// counts as closed. In that case the remembered place is not touched.
void KRTopWindowClass::rememberWhetherOpen() {
    KRUIComponent* component = m_window ? m_window->asComponent() : nullptr;
    const bool open = component && component->getParent();
    if (open) {
        savePreviousPosAndSize(true, true);
    }
    if (m_openParam) {
        m_openParam->setValue(open && m_winStateParam && m_winStateParam->getValue(), nullptr);
    }
}

void KRTopWindowClass::reopenIfOpenAtQuit() {
    if (m_openParam && m_openParam->getValue() && m_winStateParam && !m_winStateParam->getValue()) {
        // The source is null on purpose: this change has to pass onValueChanged, which does the
        // opening. With the record as source, no window would appear.
        m_winStateParam->setValue(true, nullptr);
    }
}

bool KRTopWindowClass::closeTopWindow(int mode) { return closeTopWindow_internal(m_window.get(), mode); }

bool KRTopWindowClass::closeTopWindow(KRTopWindow* window, int mode) { return closeTopWindow_internal(window, mode); }

bool KRTopWindowClass::closeTopWindow_internal(KRTopWindow* window, int mode) {
    if (!window) {
        return false;
    }
    // The window may go with its frame: hold it to the end.
    KRCountedPtr<KRTopWindow> held(window);
    // The record is taken from the window and may be another than this one, so place, kept window
    // and state are updated where they belong.
    KRTopWindowClass* record = window->getTopWinClass();
    if (record) {
        // Saved before the removal below, because afterwards the window may have no frame to
        // measure.
        record->savePreviousPosAndSize(true, true);
    }
    KRTopWindowEvent request(kCloseEvent, mode);
    window->onTopWindowEvent(request);
    // A window that consumes the close event deals with it itself: it is not removed here, and the
    // state parameter and room layout stay as they are, but the answer is still true.
    if (request.isConsumed()) {
        return true;
    }
    KRUIComponent* component = window->asComponent();
    if (!component) {
        return false;
    }
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->removeComponent(component);
    }
    if (record) {
        // Closing a separate pop-up does not drop the kept window. With the keep flag the closed
        // window stays in m_window, and the next opening reuses it with its content.
        if (record->m_window.get() == window && (record->m_flags & kFlagKeepWindow) == 0) {
            record->m_window = nullptr;
        }
        // A mode other than 0 also turns the state parameter off, with the record as source so
        // that onValueChanged does not close again.
        if (mode != 0 && record->m_winStateParam) {
            record->m_winStateParam->setValue(false, record);
        }
    }
    // Modes 0 and 1 store the layout. The cast makes a negative mode a very large number, so it is
    // skipped like 2 and above.
    if (static_cast<unsigned>(mode) <= 1) {
        storeRoomLayout();
    }
    return true;
}

// A close by button is recorded as a run of the switch command. Nothing is written without such a
// command, with an empty id, or while no recording runs.
void KRTopWindowClass::recordCloseByButton() const {
    if (!m_switchCmd || m_switchCmd->getId().empty() || !KRReplayHooks::recording()) {
        return;
    }
    KRStringC line("kr.ExecCmd(");
    KRScriptTextServer::appendQuoted(line, m_switchCmd->getId());
    line += ')';
    KRReplayHooks::record(line);
}

void KRTopWindowClass::storeRoomLayout() {
    KRRoomMgr* rooms = KRRoomMgr::s_mgr;
    if (!rooms) {
        return;
    }
    // The layout is read from the user interface as it stands, so callers change the tree first
    // and call this afterwards.
    rooms->storeRoomLayoutFromUI(nullptr);
    rooms->needSaveRoomsLayouts();
}

void KRTopWindowClass::savePreviousPosAndSize(bool pos, bool size) {
    KRFrame* frame = KRTopWindowMgr::getContainingFrame(m_window.get());
    // A window in no frame has no place to read, so the values remembered earlier stay.
    if (!frame) {
        return;
    }
    if (pos) {
        setPreviousPos(frame->getPosition());
    }
    if (size) {
        setPreviousSize(frame->getSize());
    }
}

void KRTopWindowClass::setPreviousPos(const KRVec2i& pos) {
    if (m_posParam) {
        m_posParam->setValue(pos, nullptr);
    }
}

void KRTopWindowClass::setPreviousSize(const KRPixSize& size) {
    if (m_sizeParam) {
        m_sizeParam->setValue(size, nullptr);
    }
}

KRVec2i KRTopWindowClass::getPreviousPos() const { return m_posParam ? m_posParam->getValue() : KRVec2i(0, 0); }

KRPixSize KRTopWindowClass::getPreviousSize() const { return m_sizeParam ? m_sizeParam->getValue() : KRPixSize(0, 0); }

void KRTopWindowClass::setDefaultSize(const KRPixSize& size) {
    // A size that is already remembered wins over this default, so the call has an effect just
    // while the built-in size is still there.
    if (m_sizeParam && m_sizeParam->getValue() == kUnplacedSize) {
        setPreviousSize(size);
    }
}

void KRTopWindowClass::setWinStateParam(KRBoolParam* param) {
    // The old parameter is let go first, so that it can no longer open or close this record's
    // window. Null stops here, with no state parameter left.
    if (m_winStateParam) {
        m_winStateParam->removeListener(this);
    }
    m_winStateParam = param;
    if (!m_winStateParam) {
        return;
    }
    m_winStateParam->addListener(this, false);
    // The open-at-quit parameter is made once, from the first state parameter: "log" gives
    // "log-open". Setting another one later keeps it.
    if (m_openParam) {
        return;
    }
    // Whether the window was open at the last quit, beside its place.
    m_openParam = new KRBoolParam(param->getId() + "-open", false);
    m_openParam->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        pool->addParam(m_openParam.get());
    }
}

void KRTopWindowClass::attachCommand(KRCountedPtr<KRCommand>& slot, KRCommand* cmd) {
    // The former command loses this record as handler before the new one gets it. Null just
    // empties the slot.
    detachCommand(slot);
    slot = cmd;
    if (!cmd) {
        return;
    }
    cmd->setHandler(this);
}

void KRTopWindowClass::setSwitchWindowCmd(KRCommand* cmd) { attachCommand(m_switchCmd, cmd); }

void KRTopWindowClass::setCreateWindowCmd(KRCommand* cmd) { attachCommand(m_createCmd, cmd); }
