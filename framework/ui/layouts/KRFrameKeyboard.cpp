// The keyboard in a frame's window. Skinned controls are drawn in the
// frame's window and have no platform widget that the platform's focus chain
// could reach: the frame keeps the chain itself, over every control of its
// window that takes the focus, so that Tab reaches a button as it does a
// text, and Space or Return presses the button that holds the focus.

#include "framework/ui/layouts/KRFrame.h"

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kKeyF6 = kKRKey_F1 + 5;

// The controls that take the focus, in the tree's order.
void collectControls(KRUIComponent& component, std::vector<KRUIComponent*>& out) {
    for (int i = 0; i < component.getNumChildren(); ++i) {
        KRUIComponent* child = component.getChild(i);
        if (!child || !child->isVisible() || !child->isEnabled()) {
            continue;
        }
        if (child->takesKeyboardFocus()) {
            out.push_back(child);
        }
        collectControls(*child, out);
    }
}

bool hasOwnWidget(KRUIComponent& component) {
    KRUIComponent_NO* peer = component.getNativeObject();
    return peer && peer->isUsingSystemWindow();
}

// The index after (or before) `index` among `count`, round from the last to
// the first.
int nextRound(int index, int count, bool forward) { return (index + (forward ? 1 : count - 1)) % count; }

bool isInside(const KRUIComponent* component, const KRUIComponent* ancestor) {
    for (; component; component = component->getParent()) {
        if (component == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

KRUIComponent* KRFrame::getFocusedControl() {
    KRUIComponent* focused = KRUIComponentsInternal::s_focusComp.get();
    if (focused && focused != this && isInside(focused, this)) {
        return focused;
    }
    std::vector<KRUIComponent*> controls;
    collectControls(*this, controls);
    for (KRUIComponent* control : controls) {
        if (hasOwnWidget(*control) && control->hasFocus()) {
            return control;
        }
    }
    return nullptr;
}

void KRFrame::focusControl(KRUIComponent* control) {
    KRUIComponent* before = KRUIComponentsInternal::s_focusComp.get();
    if (hasOwnWidget(*control)) {
        control->requestFocus();
    } else {
        // The window's own widget takes the keys; the control shows it has
        // them.
        requestFocus();
        KRUIComponentsInternal::s_focusComp = control;
    }
    if (before && before != control) {
        before->askRepaint();
    }
    control->askRepaint();
}

bool KRFrame::moveKeyboardFocus(bool forward) {
    std::vector<KRUIComponent*> controls;
    collectControls(*this, controls);
    if (controls.empty()) {
        return false;
    }
    const auto at = std::find(controls.begin(), controls.end(), getFocusedControl());
    const int count = static_cast<int>(controls.size());
    int next = forward ? 0 : count - 1;
    if (at != controls.end()) {
        const int index = static_cast<int>(at - controls.begin());
        next = nextRound(index, count, forward);
    }
    focusControl(controls[static_cast<size_t>(next)]);
    return true;
}

void KRFrame::focusFirstControl() {
    std::vector<KRUIComponent*> controls;
    collectControls(*this, controls);
    if (controls.empty()) {
        requestFocus();
        return;
    }
    focusControl(controls.front());
}

// F6 and Shift+F6: the program's next (or previous) window, in the order
// the frames were made, round from the last to the first.
bool KRFrame::activateNextWindow(bool forward) {
    const KRUIComponent* root = getParent();
    std::vector<KRFrame*> windows;
    for (int i = 0; root && i < root->getNumChildren(); ++i) {
        auto* frame = dynamic_cast<KRFrame*>(root->getChild(i));
        if (frame && (frame == this || (frame->isVisible() && !frame->isPopUp()))) {
            windows.push_back(frame);
        }
    }
    const auto at = std::find(windows.begin(), windows.end(), this);
    if (windows.size() < 2 || at == windows.end()) {
        return false;
    }
    const int count = static_cast<int>(windows.size());
    const int index = static_cast<int>(at - windows.begin());
    KRFrame* next = windows[static_cast<size_t>(nextRound(index, count, forward))];
    next->bringToFront(true);
    if (!next->getFocusedControl()) {
        next->focusFirstControl();
    }
    return true;
}

void KRFrame::onKeyEvent(KRKeyEvent& event) {
    const KRModifierFlags modifiers = event.getModifiers();
    const bool down = event.getKeyEventType() == kKRKeyEvent_Down;
    if (down && event.getKeyCode() == kKeyF6) {
        event.consume();
        activateNextWindow((modifiers & kKRModifierShift) == 0);
        return;
    }
    // An editable text takes Tab itself: Ctrl+Tab, which it leaves to its
    // window, moves on from it.
    if (down && event.getKeyCode() == kKRKey_Tab && (modifiers & kKRModifierControl) != 0) {
        event.consume();
        moveKeyboardFocus((modifiers & kKRModifierShift) == 0);
        return;
    }
    KRUIComponent* focused = getFocusedControl();
    if (focused && !hasOwnWidget(*focused)) {
        focused->onKeyEvent(event);
    }
    if (event.isConsumed()) {
        return;
    }
    if (KRUIComponent* main = getMainComponent()) {
        main->onKeyEvent(event);
    }
}
