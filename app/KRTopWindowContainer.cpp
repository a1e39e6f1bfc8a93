#include "app/KRTopWindowContainer.h"

#include "app/KRTopWindowClass.h"
#include "framework/app/KRApplication.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRRoomLayout.h"
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"
#include "framework/ui/layouts/KRRoomMgr.h"
#include "framework/ui/layouts/KRStoreRoomLayoutEvent.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <algorithm>

KR_TYPED_DEFINE(KRTopWindowContainer, KRUIComponent);

int KRTopWindowContainer::TOP_ROW_SIZE_ROUNDSTYLE = -1;
int KRTopWindowContainer::TAB_ROW_SIZE_SQRSTYLE = -1;
int KRTopWindowContainer::TAB_ROW_SIZE_IMM3DSTYLE = -1;
int KRTopWindowContainer::CLOSE_BUTTON_OFFSET = 16;
int KRTopWindowContainer::BUTTONS_POS_Y = 3;
int KRTopWindowContainer::BUTTON_BUTTON_OFFSET = 16;
int KRTopWindowContainer::BUTTON_SIZE = 11;

int KRTopWindowContainer::s_curPickZone = -1;
KRTopWindowContainer* KRTopWindowContainer::s_curPick_Container = nullptr;
int KRTopWindowContainer::s_curResizingZone = -1;

namespace {

const KRCaptureMouseCaseEnum kCapture = KRCaptureMouseCaseEnum(0);
const KRCaptureMouseCaseEnum kRelease = KRCaptureMouseCaseEnum(2);
constexpr int kCloseEvent = 11;
// A collapsed container narrower than this reports the fallback width.
constexpr int kCollapsedMinWidth = 20;
constexpr int kCollapsedFallbackWidth = 30;
constexpr int kBorders = 8;

const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRTopWindowContainer::updateTopRowHeights, kKRAppInitStepBuildTopWindowClasses,
                                     kKRAppInitBeforeStep);
    return true;
}();

KRFont& classFont() {
    static KRFont font;
    return font;
}

int scaledPixels(float factor, int k) { return static_cast<int>(static_cast<float>(k) * factor + 0.5f); }

bool isLeft(const KRMouseEvent& event, _KRMouseEventType type) {
    return event.getButton() == kKRMouseButton_Left && event.getType() == type;
}

int orUnbounded(int value, int fallback) { return value == -1 ? fallback : value; }

// One axis of a resize: the side that moves follows the mouse, kept between
// the minimum and the maximum extent (max -1: unbounded).
void resizeLowSide(int& low, int high, int mouse, int minimum, int maximum) {
    const int extent = high - mouse;
    low = mouse;
    if (extent < minimum) {
        low = high - minimum;
    }
    if (maximum != -1 && maximum < extent) {
        low += extent - maximum;
    }
}

void resizeHighSide(int low, int& high, int mouse, int minimum, int maximum) {
    const int extent = mouse - low;
    high = mouse;
    if (extent < minimum) {
        high = low + minimum;
    }
    if (maximum != -1 && extent > maximum) {
        high -= extent - maximum;
    }
}

int cursorForZone(int zone) {
    switch (zone) {
        case KRTopWindowContainer::kZoneTopLeft:
        case KRTopWindowContainer::kZoneBottomRight:
            return KRUIServer::s_mouseCursorId_SIZE_NWSE;
        case KRTopWindowContainer::kZoneTopRight:
        case KRTopWindowContainer::kZoneBottomLeft:
            return KRUIServer::s_mouseCursorId_SIZE_NESW;
        case KRTopWindowContainer::kZoneTop:
        case KRTopWindowContainer::kZoneBottom:
            return KRUIServer::s_mouseCursorId_SIZE_NS;
        case KRTopWindowContainer::kZoneRight:
        case KRTopWindowContainer::kZoneLeft:
            return KRUIServer::s_mouseCursorId_SIZE_WE;
        default:
            return KRUIServer::s_mouseCursorId_ARROW;
    }
}

// The rectangle spanned by two corners, in whichever order they come.
bool inSpan(const KRVec2i& p, int x0, int y0, int x1, int y1) {
    KRPixRect rect;
    rect.set(x0, y0);
    rect.addNoEmptyTest(x1, y1);
    return p.x >= rect.m_xMin && p.x < rect.m_xMax && p.y >= rect.m_yMin && p.y < rect.m_yMax;
}

bool inSquare(const KRVec2i& p, int x0, int y0, int size) {
    return p.x >= x0 && p.x < x0 + size && p.y >= y0 && p.y < y0 + size;
}

// Inside the button square but off its first row and column.
bool onButton(const KRVec2i& p, int x0) {
    const int y0 = KRTopWindowContainer::BUTTONS_POS_Y;
    const int b = KRTopWindowContainer::BUTTON_SIZE;
    return x0 >= 0 && x0 < p.x && p.x < x0 + b && y0 < p.y && p.y < y0 + b;
}

}  // namespace

KRTopWindowContainer::KRTopWindowContainer() {
    setUseChildWindow(true);
    setFlag(kFlagAutoMouseCapture, false);
}

KRTopWindowContainer::~KRTopWindowContainer() {
    if (s_curPick_Container == this) {
        s_curPick_Container = nullptr;
        s_curPickZone = kZoneNone;
    }
}

void KRTopWindowContainer::updateTopRowHeights() {
    if (KRUIComponentsInternal::s_UIScalingFactor < 0.0f) {
        KRUIComponentsInternal::updateUIScalingFactor();
    }
    // A platform that knows no scale yet draws at scale 1.
    float s = KRUIComponentsInternal::s_UIScalingFactor;
    if (s <= 0.0f) {
        s = 1.0f;
    }
    TOP_ROW_SIZE_ROUNDSTYLE = scaledPixels(s, 17);
    TAB_ROW_SIZE_SQRSTYLE = scaledPixels(s, 16);
    TAB_ROW_SIZE_IMM3DSTYLE = scaledPixels(s, 16);
    CLOSE_BUTTON_OFFSET = scaledPixels(s, 16);
    BUTTONS_POS_Y = scaledPixels(s, 3);
    BUTTON_BUTTON_OFFSET = scaledPixels(s, 16);
    BUTTON_SIZE = scaledPixels(s, 11);
}

const KRFont& KRTopWindowContainer::getFontByClass() { return classFont(); }

KRFont& KRTopWindowContainer::getFontByClassForModif() { return classFont(); }

void KRTopWindowContainer::setFontByClass(const KRFont& font) { classFont() = font; }

// ---- State ------------------------------------------------------------------

void KRTopWindowContainer::setSelectedTopWindowIndex(int index) {
    m_selectedIndex = index;
    invalidateLayout();
}

KRTopWindow* KRTopWindowContainer::getSelectedTopWindow() const {
    return dynamic_cast<KRTopWindow*>(getChild(m_selectedIndex));
}

bool KRTopWindowContainer::isInPopUpMode() const {
    const auto* frame = dynamic_cast<const KRFrame*>(getParent());
    return frame && frame->isPopUp();
}

bool KRTopWindowContainer::isDocked() const { return dynamic_cast<const KRFlowLayout*>(getParent()) != nullptr; }

bool KRTopWindowContainer::canResize(const KRTopWindowContainer* container) {
    return container && !container->isDocked();
}

int KRTopWindowContainer::tabRowHeight() const {
    if (getNumChildren() < 2) {
        return 0;
    }
    return hasFlag(kFlagInWindow3D) ? TAB_ROW_SIZE_IMM3DSTYLE : TAB_ROW_SIZE_SQRSTYLE;
}

// ---- Key sizes and layout ---------------------------------------------------

bool KRTopWindowContainer::computeKeySize(KRPixSize& size, KRKeySizeTypesEnum type, int) {
    updateTopRowHeights();
    const int title = TOP_ROW_SIZE_ROUNDSTYLE;
    if (isCollapsed()) {
        const int width = getSize().width < kCollapsedMinWidth ? kCollapsedFallbackWidth : getSize().width;
        size = KRPixSize(width, title + kBorders);
        return true;
    }
    KRUIComponent* child = m_selectedIndex >= 0 ? getChild(m_selectedIndex) : nullptr;
    KRPixSize inner(70, 23);
    if (child) {
        inner = child->getKeySize(type);
        if (type == kKRKeySize_Minimum) {
            inner = KRPixSize(orUnbounded(inner.width, 70), orUnbounded(inner.height, 23));
        } else if (type == kKRKeySize_Preferred) {
            if (inner.width == -1) {
                inner.width = std::max(70, child->getKeySize(kKRKeySize_Minimum, 0));
            }
            if (inner.height == -1) {
                inner.height = std::max(30, child->getKeySize(kKRKeySize_Minimum, 1));
            }
        }
    } else if (type != kKRKeySize_Minimum) {
        size = KRPixSize(-1, -1);
        return true;
    }
    const int extraHeight = title + tabRowHeight() + kBorders;
    size = KRPixSize(inner.width < 0 ? inner.width : inner.width + kBorders,
                     inner.height < 0 ? inner.height : inner.height + extraHeight);
    return true;
}

void KRTopWindowContainer::layout() {
    const int top = TOP_ROW_SIZE_ROUNDSTYLE + tabRowHeight();
    const auto* first = dynamic_cast<const KRTopWindow*>(getChild(0));
    const bool windowAsksRefit = first && (first->getTopWindowFlags() & KRTopWindow::kFlagRefitFrame) != 0;
    if ((m_flags & kFlagRefitAtNextLayout) != 0 || windowAsksRefit) {
        if (auto* frame = dynamic_cast<KRFloatingFrame*>(getParent())) {
            frame->fit();
        } else if (isFree()) {
            fit();
        }
        m_flags &= ~kFlagRefitAtNextLayout;
    }
    const KRPixSize& size = getSize();
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        if (!child) {
            continue;
        }
        if (i != m_selectedIndex || isCollapsed()) {
            child->setVisible(false);
            continue;
        }
        child->setVisible(true);
        child->setPosition(KRVec2i(4, top + 4));
        child->setSize(KRPixSize(size.width - kBorders, size.height - top - kBorders));
    }
}

void KRTopWindowContainer::onChildKeySizeChanged(KRUIComponent*, KRKeySizeTypesEnum type, int dimension) {
    invalidateKeySize(type, dimension);
    invalidateLayout();
}

void KRTopWindowContainer::onChildKeySizeInvalidated(KRUIComponent*, KRKeySizeTypesEnum type, int dimension) {
    invalidateKeySize(type, dimension);
    invalidateLayout();
}

void KRTopWindowContainer::onSizeChanged(const KRPixSize& size) {
    if (!isCollapsed()) {
        m_expandedSize = size;
    }
}

// The size is already in pixels at the current scale: the key size takes
// it as it is.
void KRTopWindowContainer::setFixedSize(const KRPixSize& size) {
    setSize(size);
    setKeySize(kKRKeySize_Preferred, size, true, false);
}

void KRTopWindowContainer::resizeParentFrame() {
    if (auto* frame = dynamic_cast<KRFrame*>(getParent())) {
        frame->setSize(getSize());
    }
}

// ---- Collapse and expand ----------------------------------------------------

void KRTopWindowContainer::setCollapsed(bool collapsed) {
    if (collapsed == isCollapsed()) {
        return;
    }
    if (!isCollapsed()) {
        m_expandedSize = getSize();
    }
    if (collapsed) {
        m_flags |= kFlagCollapsed;
    } else {
        m_flags &= ~kFlagCollapsed;
    }
    invalidateKeySize(kKRKeySize_All);
    invalidateLayout();
    if (collapsed) {
        updateTopRowHeights();
        setFixedSize(KRPixSize(getSize().width, TOP_ROW_SIZE_ROUNDSTYLE + kBorders));
    } else if (m_expandedSize.width != 0 || m_expandedSize.height != 0) {
        setFixedSize(m_expandedSize);
    } else {
        // Never sized while expanded: the size comes from the content. The
        // collapse fixed the preferred size to the title bar, so fitting by
        // it would keep the container folded; the content's own size
        // replaces it, measured with the window shown again (a hidden one
        // has no size).
        if (KRUIComponent* shown = m_selectedIndex >= 0 ? getChild(m_selectedIndex) : nullptr) {
            shown->setVisible(true);
        }
        KRPixSize preferred;
        KRPixSize minimum;
        computeKeySize(preferred, kKRKeySize_Preferred, 3);
        computeKeySize(minimum, kKRKeySize_Minimum, 3);
        setFixedSize(KRPixSize(std::max(1, orUnbounded(preferred.width, minimum.width)),
                               std::max(1, orUnbounded(preferred.height, minimum.height))));
    }
    resizeParentFrame();
    sendTopWindowEvent(collapsed ? kEventCollapsed : kEventExpanded);
}

// ---- Zones and hover --------------------------------------------------------

KRTopWindowContainer::ButtonPlaces KRTopWindowContainer::getButtonPlaces() const {
    const KRTopWindow* window = getSelectedTopWindow();
    const bool close = window ? window->showCloseButton() : true;
    const bool minMax = !isInPopUpMode() && (window ? window->showMinimizeMaximizeButton() : true);
    ButtonPlaces places;
    int x = getSize().width;
    if (close) {
        x -= CLOSE_BUTTON_OFFSET;
        places.close = x;
    }
    if (minMax) {
        x -= close ? BUTTON_BUTTON_OFFSET : CLOSE_BUTTON_OFFSET;
        places.minMax = x;
    }
    places.left = x;
    return places;
}

int KRTopWindowContainer::pickZone(const KRMouseEvent& event) const { return pickZone(event.getPosition()); }

int KRTopWindowContainer::pickZone(const KRVec2i& p) const {
    const ButtonPlaces buttons = getButtonPlaces();
    if (onButton(p, buttons.close)) {
        return kZoneClose;
    }
    if (onButton(p, buttons.minMax)) {
        return isCollapsed() ? kZoneMaximize : kZoneMinimize;
    }
    const int w = getSize().width;
    const int h = getSize().height;
    const int e = kResizeBorder;
    if (p.y >= 0 && p.y < TOP_ROW_SIZE_ROUNDSTYLE && p.x >= 0 && p.x < w) {
        return pickTitleBarRowZone(p);
    }
    if (inSquare(p, 0, 0, e)) {
        return kZoneTopLeft;
    }
    if (inSquare(p, 0, h - e, e)) {
        return kZoneBottomLeft;
    }
    if (inSquare(p, w - e, h - e, e)) {
        return kZoneBottomRight;
    }
    if (inSquare(p, w - e, 0, e)) {
        return kZoneTopRight;
    }
    if (inSpan(p, 0, e, e, h - e)) {
        return kZoneLeft;
    }
    if (inSpan(p, w - e, e, w, h - e)) {
        return kZoneRight;
    }
    if (inSpan(p, e, h - e, w - e, h)) {
        return kZoneBottom;
    }
    return kZoneNone;
}

// The title bar moves the window: only its outer rim resizes, a rim as thick
// as the border drawn around the window, with the corners reaching as far
// along the edges as below the bar.
int KRTopWindowContainer::pickTitleBarRowZone(const KRVec2i& p) const {
    const int w = getSize().width;
    const int e = kResizeBorder;
    const int g = kTitleBarRim;
    const bool top = p.y < g;
    if (p.x < g || (top && p.x < e)) {
        return p.y < e ? kZoneTopLeft : kZoneLeft;
    }
    if (p.x >= w - g || (top && p.x >= w - e)) {
        return p.y < e ? kZoneTopRight : kZoneRight;
    }
    return top ? kZoneTop : kZoneTitleBar;
}

void KRTopWindowContainer::updateCurPickedZoneAndMouseCursor(KRMouseEvent& event) {
    const int previous = s_curPickZone;
    const int zone = pickZone(event);
    const bool sameContainer = s_curPick_Container == this;
    s_curPick_Container = this;
    s_curPickZone = zone;
    if (zone == previous && sameContainer) {
        return;
    }
    KRUIServer::changeMouseCursor(isDocked() ? KRUIServer::s_mouseCursorId_ARROW : cursorForZone(zone), true);
    if (isTopBarButton(zone) || isTopBarButton(previous)) {
        askRepaint();
    }
}

void KRTopWindowContainer::onMouseEvent(KRMouseEvent& event) {
    if (event.getType() == kKRMouseEvent_Enter) {
        KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_ARROW);
    } else if (event.getType() == kKRMouseEvent_Leave) {
        // A pointer that leaves straight from a title-bar button (it lies at
        // the window's edge, and fills a folded window's bar) crosses no other
        // zone: the button would stay drawn lit.
        const bool wasLit = s_curPick_Container == this && isTopBarButton(s_curPickZone);
        s_curPickZone = kZoneNone;
        s_curPick_Container = nullptr;
        KRUIServer::popMouseCursor();
        if (wasLit) {
            askRepaint();
        }
    }
}

void KRTopWindowContainer::onMouseMoveEvent(KRMouseEvent& event) {
    if (isInMovingContext()) {
        doMoveComp(event);
        askRepaint();
    } else if (isInResizingContext()) {
        doResizeWindow(event);
        askRepaint();
    } else {
        updateCurPickedZoneAndMouseCursor(event);
    }
}

// ---- Buttons ----------------------------------------------------------------

void KRTopWindowContainer::onMouseButtonEvent(KRMouseEvent& event) {
    const _KRMouseEventType type = event.getType();
    if (type == kKRMouseEvent_Pressed && !isInResizingContext() && !isInMovingContext()) {
        updateCurPickedZoneAndMouseCursor(event);
    }
    const bool picked = s_curPick_Container == this;
    if (isLeft(event, kKRMouseEvent_Pressed) && picked && isResizeZone(s_curPickZone) && canResize(this)) {
        startResizeWindow(event, s_curPickZone);
        askRepaint();
        return;
    }
    if (picked) {
        if (isTopBarButton(s_curPickZone) && isLeft(event, kKRMouseEvent_Pressed)) {
            return;
        }
        if (s_curPickZone == kZoneTitleBar) {
            const bool docked = isDocked();
            if (docked && isLeft(event, kKRMouseEvent_Pressed)) {
                captureMouse(kCapture);
            }
            const bool starts = docked ? isLeft(event, kKRMouseEvent_DragStart) : isLeft(event, kKRMouseEvent_Pressed);
            if (starts) {
                startMoveWindow(event);
                askRepaint();
                return;
            }
            if (docked && isLeft(event, kKRMouseEvent_Click)) {
                setCollapsed(!isCollapsed());
            }
        }
    }
    if (type == kKRMouseEvent_Click || type == kKRMouseEvent_DoubleClick) {
        releaseMouseCapture(true, kRelease);
        return;
    }
    if (type != kKRMouseEvent_Released && type != kKRMouseEvent_DragEnd) {
        return;
    }
    if (isInMovingContext()) {
        endMoveComp();
        askRepaint();
        return;
    }
    if (isInResizingContext()) {
        endResizeWindow();
        askRepaint();
        return;
    }
    if (type != kKRMouseEvent_Released || !picked) {
        return;
    }
    switch (s_curPickZone) {
        case kZoneClose:
            closeFromButton();
            return;
        case kZoneMinimize:
            setCollapsed(true);
            s_curPickZone = kZoneMaximize;
            askRepaint();
            return;
        case kZoneMaximize:
            setCollapsed(false);
            s_curPickZone = kZoneMinimize;
            askRepaint();
            return;
        default:
            return;
    }
}

void KRTopWindowContainer::onKeyEvent(KRKeyEvent& event) {
    if (event.getKeyCode() != kKRKey_Escape || event.getKeyEventType() != kKRKeyEvent_Down) {
        return;
    }
    event.consume();
    closeFromButton();
}

bool KRTopWindowContainer::closeHeldWindow() {
    // The container may go with what it closes.
    KRCountedPtr<KRUIComponent> hold(this);
    auto* window = dynamic_cast<KRTopWindow*>(getChild(0));
    if (!window) {
        return false;
    }
    KRCountedPtr<KRTopWindow> held(window);
    if (!KRTopWindowClass::closeTopWindow_internal(window, 1)) {
        return false;
    }
    // A window that refused to close is still shown: nothing to replay.
    KRTopWindowClass* record = window->getTopWinClass();
    if (record && record->getWinStateParam() && !record->getWinStateParam()->getValue()) {
        record->recordCloseByButton();
    }
    return true;
}

void KRTopWindowContainer::closeFromButton() {
    if (closeHeldWindow()) {
        return;
    }
    KRUIComponent* parent = getParent();
    if (auto* frame = dynamic_cast<KRFrame*>(parent)) {
        KRFrameEvent request;
        request.setFrameEventType(kKRFrameEvent_Close);
        frame->onFrameEvent(request);
        return;
    }
    if (parent) {
        KRAutoStartEndComponentTreeModif bracket;
        parent->removeChild(this);
    }
}

// ---- Moving -----------------------------------------------------------------

void KRTopWindowContainer::startMoveWindow(KRMouseEvent& event) {
    KRTopWindow* window = getSelectedTopWindow();
    KRTopWindowClass* record = window ? window->getTopWinClass() : nullptr;
    auto* frame = dynamic_cast<KRFrame*>(getParent());
    if (record && frame && record->getSwitchMode() == 0 && (!record->getWindow() || record->getWindow() == window)) {
        frame->setPopUpMode(0);
        record->onPopUpToOpenStatus(window);
    }
    // A raw press is where the button went down: the frame keeps that
    // point under the mouse.
    if (event.getType() == kKRMouseEvent_Pressed) {
        event.setPressPosition(event.getPosition());
    }
    startMoveComp(event, false);
}

bool KRTopWindowContainer::startMoveComp(KRMouseEvent& event, bool allowCopy) {
    const bool started = KRUIComponent::startMoveComp(event, allowCopy);
    if (started) {
        sendTopWindowEvent(KRTopWindowEvent::kMoveStarted);
    }
    return started;
}

void KRTopWindowContainer::endMoveComp() {
    KRUIComponent::endMoveComp();
    sendTopWindowEvent(KRTopWindowEvent::kMoveEnded);
}

// ---- Resizing ---------------------------------------------------------------

void KRTopWindowContainer::startResizeWindow(KRMouseEvent&, int zone) {
    s_curResizingZone = zone;
    captureMouse(kCapture);
    sendTopWindowEvent(KRTopWindowEvent::kResizeStarted);
}

void KRTopWindowContainer::endResizeWindow() {
    s_curResizingZone = -1;
    releaseMouseCapture(true, kRelease);
    sendTopWindowEvent(KRTopWindowEvent::kResizeEnded);
}

void KRTopWindowContainer::doResizeWindow(KRMouseEvent& event) {
    const KRPixSize& minimum = getKeySize(kKRKeySize_Minimum);
    const int mw = orUnbounded(minimum.width, 2);
    const int mh = orUnbounded(minimum.height, 2);
    const KRPixSize maximum = getKeySize(kKRKeySize_Maximum);
    const KRVec2i mouse = event.getPosition();
    int x0 = 0;
    int y0 = 0;
    int x1 = getSize().width;
    int y1 = getSize().height;
    switch (s_curResizingZone) {
        case kZoneTopLeft:
        case kZoneBottomLeft:
        case kZoneLeft:
            resizeLowSide(x0, x1, mouse.x, mw, maximum.width);
            break;
        case kZoneTopRight:
        case kZoneBottomRight:
        case kZoneRight:
            resizeHighSide(x0, x1, mouse.x, mw, maximum.width);
            break;
        default:
            break;
    }
    switch (s_curResizingZone) {
        case kZoneTopLeft:
        case kZoneTopRight:
        case kZoneTop:
            resizeLowSide(y0, y1, mouse.y, mh, maximum.height);
            break;
        case kZoneBottomRight:
        case kZoneBottomLeft:
        case kZoneBottom:
            resizeHighSide(y0, y1, mouse.y, mh, maximum.height);
            break;
        default:
            break;
    }
    const KRPixSize size = x1 <= x0 || y0 >= y1 ? KRPixSize(0, 0) : KRPixSize(x1 - x0, y1 - y0);
    const KRVec2i moved(x0, y0);
    if (auto* frame = dynamic_cast<KRFloatingFrame*>(getParent())) {
        setSize(size);
        frame->setPosition(frame->getPosition() + moved);
        frame->setSize(size);
        frame->setKeySize(kKRKeySize_Preferred, size, true, false);
        return;
    }
    setPosition(getPosition() + moved);
    setFixedSize(size);
}

// ---- Events to the window and room layouts ----------------------------------

void KRTopWindowContainer::sendTopWindowEvent(int kind) {
    KRTopWindow* window = getSelectedTopWindow();
    if (!window) {
        return;
    }
    KRTopWindowEvent event(kind);
    window->onTopWindowEvent(event);
    switch (kind) {
        case KRTopWindowEvent::kMoveEnded:
        case KRTopWindowEvent::kResizeEnded:
        case kCloseEvent:
        case kEventCollapsed:
        case kEventExpanded:
            storeRoomLayouts();
            return;
        default:
            return;
    }
}

void KRTopWindowContainer::storeRoomLayouts() const {
    const KRApplication* app = KRApplication::s_app;
    KRRoomMgr* rooms = KRRoomMgr::s_mgr;
    if (!rooms || rooms->isChangingRoom() || (app && app->getStartUpStep() != 0)) {
        return;
    }
    rooms->storeRoomLayoutFromUI(nullptr);
    rooms->needSaveRoomsLayouts();
}

void KRTopWindowContainer::onStoreRoomLayout(KRStoreRoomLayoutEvent& event) {
    event.storeChildren = true;
    if (!event.layout) {
        return;
    }
    const KRStringC* holderId = getComponentId();
    if (!holderId && getParent()) {
        holderId = getParent()->getComponentId();
    }
    if (!holderId) {
        return;
    }
    KRFloatingFrame* frame = dynamic_cast<KRFloatingFrame*>(getParent());
    const KRUIComponent& placed = frame ? static_cast<const KRUIComponent&>(*frame) : *this;
    for (int i = 0; i < getNumChildren(); ++i) {
        const auto* window = dynamic_cast<const KRTopWindow*>(getChild(i));
        const KRTopWindowClass* record = window ? window->getTopWinClass() : nullptr;
        if (!record || record->getId().empty() || (window->getTopWindowFlags() & KRTopWindow::kFlagCustomizable) == 0) {
            continue;
        }
        auto* item = new KRRoomLayout_TopWindowItem();
        item->m_parentComponentId = *holderId;
        item->m_componentId = record->getId();
        item->m_position = placed.getPosition();
        item->m_size = KRVec2i(placed.getSize().width, placed.getSize().height);
        item->m_collapsed = isCollapsed();
        item->m_expandedSize = KRVec2i(m_expandedSize.width, m_expandedSize.height);
        event.layout->addItem(item);
    }
}
