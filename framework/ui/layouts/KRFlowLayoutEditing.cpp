// The interactive side of a flow layout: dragging the gaps of a
// user-resizable layout, drawing their handle, and docking components
// between its children.

#include "framework/ui/layouts/KRFlowLayout.h"

#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRDoDockEvent.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMovingDockEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRStartMoveDockedCompEvent.h"
#include "framework/ui/KRStartUIAnimOptions.h"
#include "framework/ui/KRUIAnimKeyFrameEvent.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRRoomMgr.h"

#include <algorithm>
#include <cstdlib>

namespace {

const KRCaptureMouseCaseEnum kEditCapture = KRCaptureMouseCaseEnum(0);
const KRCaptureMouseCaseEnum kEditRelease = KRCaptureMouseCaseEnum(2);

// How near (pixels) to a child's top, or to the layout's end, a docking
// move puts the ghost there.
constexpr int kDockSnap = 14;

int along(const KRVec2i& v, int axis) { return axis == 0 ? v.x : v.y; }

int along(const KRPixSize& s, int axis) { return axis == 0 ? s.width : s.height; }

void setAlong(KRVec2i& v, int axis, int value) { (axis == 0 ? v.x : v.y) = value; }

void setAlong(KRPixSize& s, int axis, int value) { (axis == 0 ? s.width : s.height) = value; }

// A minimum size counts only when bounded (an unbounded one is -1).
int boundedMinimum(KRUIComponent& child, int axis) { return std::max(0, child.getKeySize(kKRKeySize_Minimum, axis)); }

void startAnim(KRUIComponent& component, int duration) {
    KRStartUIAnimOptions options;
    options.duration = duration;
    options.interval = 25;
    component.startAnimation(options);
}

void askSaveRoomsLayouts() {
    if (KRRoomMgr::s_mgr) {
        KRRoomMgr::s_mgr->needSaveRoomsLayouts();
    }
}

// The band of a gap starting at `start` along the flow and crossing the
// whole layout.
KRPixRect gapBand(int axis, int start, int gap, const KRPixSize& layoutSize) {
    KRPixRect band = KRFlowLayout::s_curEditorRect;
    if (axis == 0) {
        band.m_xMin = start;
        band.m_xMax = start + gap;
        band.m_yMin = 0;
        band.m_yMax = layoutSize.height;
    } else {
        band.m_yMin = start;
        band.m_yMax = start + gap;
        band.m_xMin = 0;
        band.m_xMax = layoutSize.width;
    }
    return band;
}

}  // namespace

KRFlowLayout::~KRFlowLayout() {
    if (s_curEditorLayout != this) {
        return;
    }
    s_curEditorLayout = nullptr;
    s_curEditorIndex = -1;
    s_inLayoutEdition = false;
}

int KRFlowLayout::pickEditor(KRMouseEvent& event) {
    const int axis = m_orientation == 0 ? 0 : 1;
    const int p = along(event.getPosition(), axis);
    for (int i = 0; i + 1 < getNumChildren(); ++i) {
        KRUIComponent* prev = getChild(i);
        KRUIComponent* next = getChild(i + 1);
        if (!prev || !next) {
            continue;
        }
        const int end = along(prev->getPosition(), axis) + along(prev->getSize(), axis);
        if (end <= p && p <= along(next->getPosition(), axis)) {
            s_curEditorRect = gapBand(axis, end, m_gap, getSize());
            return i;
        }
    }
    return -1;
}

bool KRFlowLayout::isInLayoutEdition() const { return s_inLayoutEdition && s_curEditorLayout == this; }

void KRFlowLayout::enterLayoutEdition() {
    s_inLayoutEdition = true;
    if (KRUIComponent* prev = getChild(s_curEditorIndex)) {
        s_startEdit_PrevChildPos = prev->getPosition();
        s_startEdit_PrevChildSize = prev->getSize();
    }
    if (KRUIComponent* next = getChild(s_curEditorIndex + 1)) {
        s_startEdit_NextChildPos = next->getPosition();
        s_startEdit_NextChildSize = next->getSize();
    }
    askRepaint();
    startAnim(*this, 50);
}

void KRFlowLayout::leaveLayoutEdition() {
    s_inLayoutEdition = false;
    askRepaint();
    askSaveRoomsLayouts();
    endAnimation();
}

// Both children follow the mouse from their start geometry; the split is
// clamped so that each keeps its minimum size along the flow, and neither
// goes below 0, in rows as in columns.
void KRFlowLayout::dragGap(const KRMouseEvent& event) {
    KRCountedPtr<KRUIComponent> prev = getChild(s_curEditorIndex);
    KRCountedPtr<KRUIComponent> next = getChild(s_curEditorIndex + 1);
    if (!prev || !next) {
        return;
    }
    const int axis = m_orientation == 0 ? 0 : 1;
    const int half = m_gap / 2;
    const int rest = m_gap - half;
    const int prevStart = along(s_startEdit_PrevChildPos, axis);
    const int nextEnd = along(s_startEdit_NextChildPos, axis) + along(s_startEdit_NextChildSize, axis);
    const int lo = along(prev->getPosition(), axis) + half + boundedMinimum(*prev, axis);
    const int hi = nextEnd - rest - boundedMinimum(*next, axis);
    int m = std::min(std::max(along(event.getPosition(), axis), lo), hi);
    // Minimums that cannot both be kept: sizes of 0 rather than negative.
    m = std::min(std::max(m, prevStart + half), nextEnd - rest);

    KRPixSize prevSize = prev->getSize();
    setAlong(prevSize, axis, m - half - prevStart);
    KRVec2i nextPos = next->getPosition();
    setAlong(nextPos, axis, m + rest);
    KRPixSize nextSize = next->getSize();
    setAlong(nextSize, axis, nextEnd - (m + rest));
    prev->setSize_internal(prevSize, 0);
    next->setPosition_internal(nextPos, 0);
    next->setSize_internal(nextSize, 0);
    s_curEditorRect = gapBand(axis, m + rest - m_gap, m_gap, getSize());
    askRepaint();
}

void KRFlowLayout::hoverGap(KRMouseEvent& event) {
    const bool wasEditor = s_curEditorLayout == this;
    const int previous = wasEditor ? s_curEditorIndex : -1;
    const int index = pickEditor(event);
    s_curEditorLayout = this;
    s_curEditorIndex = index;
    if (index == previous) {
        if (s_inLayoutEdition || !wasEditor) {
            askRepaint();
        }
        return;
    }
    if (hasFlag(kFlagAnimationRunning)) {
        endAnimation();
    }
    if (index >= 0) {
        startAnim(*this, 175);
    }
    askRepaint();
}

void KRFlowLayout::onMouseMoveEvent(KRMouseEvent& event) {
    if (!isUserResizable()) {
        return;
    }
    if (isInLayoutEdition()) {
        dragGap(event);
    } else {
        hoverGap(event);
    }
}

void KRFlowLayout::onMouseEvent(KRMouseEvent& event) {
    if (!isUserResizable() || event.getType() != kKRMouseEvent_Leave) {
        return;
    }
    if (s_curEditorLayout != this || s_curEditorIndex < 0 || isInLayoutEdition()) {
        return;
    }
    s_curEditorIndex = -1;
    askRepaint();
}

void KRFlowLayout::onMouseButtonEvent(KRMouseEvent& event) {
    if (!isUserResizable()) {
        return;
    }
    if (event.getType() == kKRMouseEvent_Pressed && !isInLayoutEdition() && s_curEditorLayout == this &&
        s_curEditorIndex >= 0) {
        captureMouse(kEditCapture);
        enterLayoutEdition();
        return;
    }
    if (event.getType() == kKRMouseEvent_Released && isInLayoutEdition()) {
        releaseMouseCapture(true, kEditRelease);
        leaveLayoutEdition();
    }
}

void KRFlowLayout::onAfterPaintChildren(KRPaintDriver& driver) {
    if (isUserResizable() && s_curEditorLayout == this && s_curEditorIndex >= 0) {
        const KRPixRect& r = s_curEditorRect;
        const bool column = m_orientation != 0;
        const bool dragged = isInLayoutEdition();
        const int len = column ? r.m_xMax - r.m_xMin : r.m_yMax - r.m_yMin;
        int inset = (dragged ? 13 : 14) * len / 100;
        KRUIAnimKeyFrameEvent frame;
        if (hasFlag(kFlagAnimationRunning) && getCurrentAnimTimeInfo(KRStringC(), frame)) {
            const float start = static_cast<float>((dragged ? 14 : 45) * len / 100);
            const float t = frame.getRatio();
            inset = static_cast<int>((1.0f - t) * start + t * static_cast<float>(inset));
        }
        KRPixRect handle = r;
        if (column) {
            handle.m_xMin += inset;
            handle.m_xMax -= inset;
        } else {
            handle.m_yMin += inset;
            handle.m_yMax -= inset;
        }
        blitSeparator(driver, column, dragged ? 2 : 1, handle, -1, -1);
    }
    if (s_lastMove_removeGhost) {
        driver.drawText(KRStringC("wouldRemoveGhost"), KRVec2i(30, 5));
    }
}

void KRFlowLayout::blitSeparator(KRPaintDriver& driver, bool horizontalBar, int state, const KRPixRect& r,
                                 int capLength, int thickness) {
    KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!style || state < 0 || state >= 5) {
        return;
    }
    KRGUIStyleImageSlot* pieces = horizontalBar ? style->flowSepH[state] : style->flowSepV[state];
    const int base = style->flowSepH[state][0].image.getHeight();
    if (capLength == -1) {
        capLength = 5 * base / 2;
    }
    if (thickness == -1) {
        thickness = base;
    }
    const int w = r.m_xMax - r.m_xMin;
    const int h = r.m_yMax - r.m_yMin;
    if (horizontalBar) {
        const int y = r.m_yMin - (thickness - h) / 2;
        const int middle = w - 2 * capLength;
        driver.drawTileImage(pieces[0].cache, KRVec2i(r.m_xMin, y), KRPixSize(capLength, thickness));
        driver.drawTileImage(pieces[1].cache, KRVec2i(r.m_xMin + capLength, y), KRPixSize(middle, thickness));
        driver.drawTileImage(pieces[2].cache, KRVec2i(r.m_xMin + capLength + middle, y),
                             KRPixSize(capLength, thickness));
        return;
    }
    const int x = r.m_xMin - (thickness - w) / 2;
    const int middle = h - 2 * capLength;
    driver.drawTileImage(pieces[0].cache, KRVec2i(x, r.m_yMin), KRPixSize(thickness, capLength));
    driver.drawTileImage(pieces[1].cache, KRVec2i(x, r.m_yMin + capLength), KRPixSize(thickness, middle));
    driver.drawTileImage(pieces[2].cache, KRVec2i(x, r.m_yMin + capLength + middle), KRPixSize(thickness, capLength));
}

void KRFlowLayout::onStartMoveDockedComp(KRStartMoveDockedCompEvent& event) {
    if (!isUserResizable()) {
        return;
    }
    event.setAccept(true);
    event.setDetachNow(true);
}

void KRFlowLayout::onMovingDockComp(KRMovingDockEvent& event) {
    s_lastMove_removeGhost = false;
    KRDockingContext* context = event.getDockingContext();
    KRCountedPtr<KRUIComponent> ghost = context ? context->m_ghostComp : nullptr;
    if (!isUserResizable() || !ghost) {
        event.setHandled(false);
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    const int y = event.getMousePos().y;
    auto placeGhost = [&](int index) {
        event.setHandled(true);
        event.setPlaced(true);
        addChild(ghost.get(), index);
        ghost->setVisible(true);
    };
    const int ghostIndex = findChild(ghost.get());
    for (int i = 0; i < getNumChildren(); ++i) {
        KRUIComponent* child = getChild(i);
        if (!child) {
            continue;
        }
        const int top = child->getPosition().y;
        if (child == ghost.get()) {
            if (top - m_gap < y && y < top + child->getSize().height + m_gap) {
                event.setHandled(true);
                return;
            }
            ++i;
            continue;
        }
        if (std::abs(top - y) <= kDockSnap) {
            // Taking the ghost out from before the child moves the child up
            // one place: the ghost still lands right before it.
            placeGhost(ghostIndex >= 0 && ghostIndex < i ? i - 1 : i);
            return;
        }
    }
    KRUIComponent* last = getNumChildren() > 0 ? getChild(getNumChildren() - 1) : nullptr;
    if (getNumChildren() == 0 || std::abs(y - getSize().height) <= kDockSnap ||
        (last && y >= last->getPosition().y + last->getSize().height - kDockSnap)) {
        placeGhost(-1);
        return;
    }
    if (ghostIndex >= 0) {
        removeChild(ghost.get());
        s_lastMove_removeGhost = true;
    }
}

void KRFlowLayout::onDoDockComp(KRDoDockEvent& event) {
    KRDockingContext* context = event.getDockingContext();
    KRUIComponent* ghost = context ? context->m_ghostComp.get() : nullptr;
    if (!ghost || ghost->getParent() != this || !ghost->isVisible()) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    context->replaceGhostCompByMovingComp();
}
