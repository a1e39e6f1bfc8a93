// Which frame lies in front of which. The platform gives no portable way to
// ask for the stacking order of a program's windows, so the frames keep
// their own: each time a window is shown, pressed or activated it comes to
// the front, as it does on the screen (a window manager raises a window it
// activates; without one the peer raises a window that is pressed).

#include "framework/ui/layouts/KRFrame.h"

#include "framework/app/KRPixRect.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

namespace {

long long s_lastFrontOrder = 0;

KRPixRect screenRect(const KRUIComponent& frame) {
    KRPixRect rect;
    rect.set(frame.getPosition(), frame.getSize());
    return rect;
}

bool overlap(const KRPixRect& a, const KRPixRect& b) {
    return !a.m_isEmpty && !b.m_isEmpty && a.m_xMin < b.m_xMax && b.m_xMin < a.m_xMax && a.m_yMin < b.m_yMax &&
           b.m_yMin < a.m_yMax;
}

}  // namespace

void KRFrame::noteBroughtToFront() { m_frontOrder = ++s_lastFrontOrder; }

void KRFrame::bringToFront(bool activate) {
    if (KRUIComponent_NO* peer = getHeldNativeObject() ? getNativeObject() : nullptr) {
        peer->raise();
        if (activate) {
            peer->activateWindow();
        }
    }
    noteBroughtToFront();
}

// A window kept above another lies in front of it whatever the order.
bool KRFrame::liesInFrontOf(const KRFrame& other) const {
    if (getOnTopOf() == &other) {
        return true;
    }
    if (other.getOnTopOf() == this) {
        return false;
    }
    return m_frontOrder > other.m_frontOrder;
}

bool KRFrame::isCoveredByFrameInFront() const {
    const KRUIComponent* root = getParent();
    if (!root || !isVisible()) {
        return false;
    }
    const KRPixRect mine = screenRect(*this);
    for (int i = 0; i < root->getNumChildren(); ++i) {
        const auto* other = dynamic_cast<const KRFloatingFrame*>(root->getChild(i));
        if (other && other != this && other->isVisible() && other->liesInFrontOf(*this) &&
            overlap(mine, screenRect(*other))) {
            return true;
        }
    }
    return false;
}

KRFrame* KRFrame::findFrontFloatingFrame(const KRUIComponent* except) {
    const KRUIComponent* root = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getRootComponent() : nullptr;
    KRFrame* front = nullptr;
    for (int i = 0; root && i < root->getNumChildren(); ++i) {
        auto* frame = dynamic_cast<KRFloatingFrame*>(root->getChild(i));
        if (!frame || frame == except || !frame->isVisible() || frame->isPopUp()) {
            continue;
        }
        if (!front || frame->getFrontOrder() > front->getFrontOrder()) {
            front = frame;
        }
    }
    return front;
}
