// The paint recursion of a UI component and its repaint requests.

#include "framework/ui/KRUIComponent.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRUIShellHooks.h"

namespace {

// A clip that covers no pixel (no overlap, or rectangles that only touch)
// paints nothing.
bool coversNoPixel(const KRPixRect& clip) {
    // The maximum edges are exclusive: a clip from x = 100 to x = 100 is 0 pixels wide.
    return clip.m_isEmpty || clip.m_xMax <= clip.m_xMin || clip.m_yMax <= clip.m_yMin;
}

KRPixRect ownArea(const KRPixSize& size) {
    KRPixRect area;
    area.set(KRVec2i(0, 0), size);
    return area;
}

}  // namespace

void KRUIComponent::callComponentPaint_Rec(KRPaintDriver& driver, KRPaintEvent& event) {
    if (!isVisible()) {
        return;
    }
    KRAutoProtectFromDelete self(this);
    onPaint(driver, event);
    // Read after onPaint, so a clip that onPaint leaves set also bounds the children.
    const KRPixRect savedClip = driver.getCurClipSysWin();
    const bool hadClip = driver.hasClip();
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        KRUIComponent_NO* peer = child->getNativeObject();
        if ((peer && peer->mustStopRecursivePainting()) || !child->isVisible()) {
            continue;
        }
        const KRPixSize& size = child->getSize();
        if (size.width <= 0 || size.height <= 0) {
            continue;
        }
        const KRPixRect previousRect = driver.modifyRectRelativeToDcForChild(child->getPosition(), size);
        const KRPixRect previousDirty = event.modifyDirtyRectForChild(child->getPosition());
        if (event.hasDirtyRect()) {
            // The area starts at (0, 0), the child's own origin, so the dirty rectangle must
            // already be moved into the child's coordinates.
            event.setDirtyRect(event.getDirtyRect().intersectWith(ownArea(size)));
        }
        // Each child starts from the saved clip, not from the one its sibling left, or the clip
        // would shrink from child to child. With a saved clip of x 0 to 100, a child at 80 to 150
        // paints in 80 to 100.
        const KRPixRect clip =
            hadClip ? savedClip.intersectWith(driver.getRectRelativeToDC()) : driver.getRectRelativeToDC();
        if (!coversNoPixel(clip)) {
            driver.setClipSysWin(clip);
            child->callComponentPaint_Rec(driver, event);
        }
        // Restored even when the child was not painted, since both rectangles were moved before
        // the clip test.
        driver.setRectRelativeToDC(previousRect);
        event.setDirtyRect(previousDirty);
    }
    // The clip of the last painted child is still set here; it must go before onAfterPaintChildren
    // draws over the whole component.
    if (hadClip) {
        driver.setClipSysWin(savedClip);
    } else {
        driver.removeClip();
    }
    onAfterPaintChildren(driver);
}

void KRUIComponent::askRepaint() {
    // While a script plays or the program is paused, the paint happens at once instead of being
    // requested from the peer.
    if (KRUIShellHooks::playingScript() || KRUIShellHooks::inPause()) {
        paintImmediatly();
        return;
    }
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->onAskRepaint();
    }
}

void KRUIComponent::askPartialRepaint(const KRPixRect& rect) {
    if (KRUIShellHooks::playingScript()) {
        paintImmediatly();
    }
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->onAskPartialRepaint(rect);
    }
}

void KRUIComponent::paintImmediatly() {
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->onPaintImmediatly();
    }
}

// Only components with their own system window paint here; the others are passed through to reach
// windows deeper in the tree.
void KRUIComponent::paintImmediatlyRec() {
    KRAutoProtectFromDelete self(this);
    KRUIComponent_NO* peer = getNativeObject();
    if (peer && peer->isUsingSystemWindow()) {
        paintImmediatly();
    }
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        child->paintImmediatlyRec();
    }
}
