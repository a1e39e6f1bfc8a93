/*
 * Keeps the component selected in the debugger and the stop list, runs the commands of the
 * debugger window and turns components and events into the text lines shown there. The static
 * methods work on s_debuggerObject, so selection and stop list exist once for the whole program.
 * Selecting a component repaints the old and the new one and then tells the open window; events
 * reach that window through setLastEvent_ when their receiver is the selected component. Lines are
 * plain numbers that index the label tables, so a table and the switch or arithmetic that yields
 * its numbers must change together.
 */
#include "framework/ui/KRUIComponentTreeDebugger.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRClassType.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUICompTreeDebuggerContent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRFrame.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>

KRUIComponentTreeDebugger KRUIComponentTreeDebugger::s_debuggerObject;
// 0 stands for "no event shown yet": elapsedText replaces it with the time stamp of the first
// event it is given.
long long KRUIComponentTreeDebugger::refTimeStamp = 0;

// The index is the line number propertyValue switches on. From 9 on the labels come in groups of
// three, at 9, 12 and 15, which keySizeValue relies on when it divides the line number.
const char* const KRUIComponentTreeDebugger::s_propertyLabels[kNumPropertyLines] = {
    "Type",     "DbgString", "Visible", "Enabled", "Free",     "UseChildWin", "MustEraseBkGnd", "Pos",      "Size",
    "PrefSize", "  Locked",  "  Valid", "MinSize", "  Locked", "  Valid",     "MaxSize",        "  Locked", "  Valid",
};

// The index is the line number that mouseEventLine (0 to 11) and keyEventLine (12 to 17) answer.
// Moving a label without changing the numbers there would show values beside the wrong label.
const char* const KRUIComponentTreeDebugger::s_eventLabels[kNumEventLines] = {
    "MouseDown",         "MouseUp",
    "MouseButton",       "MouseClick",
    "MouseDblClick",     "MouseStartLCLick",
    "MouseEndLClick",    "MouseStartDblLClick",
    "MouseEndDblLClick", "MouseMove",
    "MouseEnter",        "MouseLeave",
    "KeyDown",           "KeyUp",
    "KeyTyped",          "KeyDblKey",
    "KeyStartLKey",      "KeyEndLKey",
};

// onExecuteCommand turns the position of an id in this table into a CommandIndex, so the order
// here, in s_commandTexts and in that enum must be the same.
const char* const KRUIComponentTreeDebugger::s_commandIds[kNumCommands] = {
    "uidbg-update-tree",          "uidbg-re-layout",      "uidbg-re-paint",      "uidbg-add-stop-comp",
    "uidbg-clear-stop-comp-list", "uidbg-comp-pref-size", "uidbg-comp-min-size", "uidbg-comp-max-size",
};

const char* const KRUIComponentTreeDebugger::s_commandTexts[kNumCommands] = {
    "Update Tree",     "Re-Layout",      "Re-Paint",      "Add Stop Comp",
    "Clear Stop List", "Comp Pref Size", "Comp Min Size", "Comp Max Size",
};

namespace {

// Positions in s_commandIds: "uidbg-re-paint" is at index 2, which is kRePaint. A new command
// needs an entry at the same place in both tables and here, and a larger kNumCommands.
enum CommandIndex : int {
    kUpdateTree,
    kReLayout,
    kRePaint,
    kAddStopComp,
    kClearStopList,
    kCompPrefSize,
    kCompMinSize,
    kCompMaxSize,
};

KRStringC boolText(bool value) { return KRStringC(value ? "TRUE" : "FALSE"); }

// The parameters are long long so that narrower coordinates widen at the call and always match the
// %lld in the format.
KRStringC pairText(long long first, long long second) {
    KRStringC text;
    text.printf("%lld, %lld", first, second);
    return text;
}

KRStringC flagPairText(bool width, bool height) { return boolText(width) + " / " + boolText(height); }

// Lines 9 to 17: three lines (size, fixed flags, valid flags) per key size,
// preferred first, then minimum and maximum.
KRStringC keySizeValue(KRUIComponent& component, int line) {
    static const KRKeySizeTypesEnum kinds[3] = {kKRKeySize_Preferred, kKRKeySize_Minimum, kKRKeySize_Maximum};
    const KRKeySizeTypesEnum kind = kinds[(line - 9) / 3];
    switch ((line - 9) % 3) {
        case 0: {
            // This read can compute a size that was not valid, so a "Valid" line asked for
            // afterwards tells the state after the computation.
            const KRPixSize size = component.getKeySize(kind);
            return pairText(size.width, size.height);
        }
        case 1:
            // The second argument is the axis: 0 for the width, 1 for the height.
            return flagPairText(component.isKeySizeFixed(kind, 0), component.isKeySizeFixed(kind, 1));
        default:
            return flagPairText(component.isKeySizeValid(kind, 0), component.isKeySizeValid(kind, 1));
    }
}

const char* buttonName(_KRMouseButtonType button) {
    switch (button) {
        case kKRMouseButton_Left:
            return "LEFT";
        case kKRMouseButton_Middle:
            return "MIDDLE";
        case kKRMouseButton_Right:
            return "RIGHT";
        // Never null, so mouseEventLine can append the result as it is; another button leaves
        // "DOWN " or "UP " with nothing behind it.
        default:
            return "";
    }
}

}  // namespace

// Goes through the tables by index, registering each text under the command's id before creating
// the command with that same id. A command the manager does not create is left out, so the array
// can be shorter than kNumCommands and later commands then move up.
KRArray<KRCommand*> KRUIComponentTreeDebugger::buildCommands() {
    KRArray<KRCommand*> made;
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    if (!commands) {
        return made;
    }
    for (int i = 0; i < kNumCommands; ++i) {
        KRResourceServer::addTextRsc_PRIVATE(s_commandIds[i], s_commandTexts[i]);
        if (KRCommand* command =
                commands->createCommand(this, KRStringC(s_commandIds[i]), KRStringC(s_commandIds[i]))) {
            made.push_back(command);
        }
    }
    return made;
}

// Answers whether the command is one of the debugger's, not whether it had an effect: a known
// command without a selected component still gives true. The two commands that need no selection
// are handled in a first switch, the others after the test for one.
bool KRUIComponentTreeDebugger::onExecuteCommand(const KRCommand* command, KRExecuteCommandEvent&) {
    if (!command) {
        return false;
    }
    const auto* found = std::find(s_commandIds, s_commandIds + kNumCommands, command->getId());
    if (found == s_commandIds + kNumCommands) {
        return false;
    }
    KRUIComponent* selected = m_selected.get();
    switch (found - s_commandIds) {
        case kClearStopList:
            m_stopList.clear();
            return true;
        case kUpdateTree:
            // The native objects are brought up to date before the tree view is filled again.
            // Without an open window both steps do nothing.
            updateWindowNativeObjects();
            if (KRUICompTreeDebuggerContent* window = getWindow()) {
                // Groups the changes made by the refill in one tree modification; the bracket
                // closes at the end of this block, before the command returns.
                KRAutoStartEndComponentTreeModif bracket;
                window->fillTreeView(true);
            }
            return true;
        default:
            break;
    }
    if (!selected) {
        return true;
    }
    // m_selected does not keep its component alive. The counted reference does, should the layout,
    // paint or size code called below drop the last other one.
    KRCountedPtr<KRUIComponent> hold = selected;
    // Receives sizes nobody reads: the size commands are run for the computation itself.
    KRPixSize ignored(0, 0);
    switch (found - s_commandIds) {
        case kReLayout:
            selected->layout();
            break;
        case kRePaint:
            selected->paintImmediatly();
            break;
        case kAddStopComp:
            addStopAtThisComponent(selected);
            break;
        case kCompPrefSize:
            selected->computeKeySize(ignored, kKRKeySize_Preferred, 3);
            break;
        case kCompMinSize:
            selected->computeKeySize(ignored, kKRKeySize_Minimum, 3);
            break;
        // kCompMaxSize is the one index left: 0 and 4 returned in the first switch, and 1, 2, 3, 5
        // and 6 have their cases above.
        default:
            selected->computeKeySize(ignored, kKRKeySize_Maximum, 3);
            break;
    }
    return true;
}

void KRUIComponentTreeDebugger::setLastEvent_(KRUIEvent& event, KRUIComponent* receiver) {
    KRUICompTreeDebuggerContent* window = KRUICompTreeDebuggerContent::getOpen();
    // The test for a null receiver is needed of its own: with nothing selected m_selected.get() is
    // null too, and the comparison alone would let a null receiver through.
    if (!window || !receiver || receiver != m_selected.get()) {
        return;
    }
    // The kind is found from the event's dynamic type; an event that is neither mouse nor key
    // leaves the window's texts as they are.
    if (const auto* mouse = dynamic_cast<const KRMouseEvent*>(&event)) {
        window->updateLastMouseEventText(*mouse, receiver);
    } else if (const auto* key = dynamic_cast<const KRKeyEvent*>(&event)) {
        window->updateLastKeyEventText(*key, receiver);
    }
}

// Null clears the selection. The window is not told here, which is the difference from
// selectComponent.
void KRUIComponentTreeDebugger::changeSelection(KRUIComponent* component) {
    KRSafeUICompPtr& selected = s_debuggerObject.m_selected;
    // Has to come before the assignment below, after which the previous component can no longer be
    // reached from here.
    if (KRUIComponent* previous = selected.get()) {
        previous->askRepaint();
    }
    selected = component;
    if (component) {
        component->askRepaint();
    }
}

void KRUIComponentTreeDebugger::selectComponent(KRUIComponent* component, bool expand) {
    // The selection changes first, so code run by showSelection already gets the new component
    // from getSelectedComponent.
    changeSelection(component);
    if (KRUICompTreeDebuggerContent* window = getWindow()) {
        window->showSelection(component, expand);
    }
}

void KRUIComponentTreeDebugger::addStopAtThisComponent(KRUIComponent* component) {
    // Refusing duplicates here is what lets rmvStopAtThisComponent stop after erasing one entry.
    if (!mustStopAtThisComponent(component)) {
        s_debuggerObject.m_stopList.push_back(component);
    }
}

void KRUIComponentTreeDebugger::rmvStopAtThisComponent(KRUIComponent* component) {
    KRArray<KRUIComponent*>& list = s_debuggerObject.m_stopList;
    const auto it = std::find(list.begin(), list.end(), component);
    // Removing a component that is not in the list does nothing.
    if (it != list.end()) {
        list.erase(it);
    }
}

void KRUIComponentTreeDebugger::clearStopAtThisComponentList() { s_debuggerObject.m_stopList.clear(); }

bool KRUIComponentTreeDebugger::mustStopAtThisComponent(KRUIComponent* component) {
    const KRArray<KRUIComponent*>& list = s_debuggerObject.m_stopList;
    // Compares addresses without touching the component; with an empty list the answer is false.
    return std::find(list.begin(), list.end(), component) != list.end();
}

KRUICompTreeDebuggerContent* KRUIComponentTreeDebugger::getWindow() { return KRUICompTreeDebuggerContent::getOpen(); }

void KRUIComponentTreeDebugger::updateWindowNativeObjects() {
    // Climbs two levels, from the content to its window and on to the window's parent, which gets
    // the request. A missing link at any step ends the method without one.
    KRUICompTreeDebuggerContent* content = getWindow();
    KRUIComponent* window = content ? content->getParent() : nullptr;
    KRUIComponent* parent = window ? window->getParent() : nullptr;
    if (!parent) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    parent->requestNativeObjectUpdate();
}

KRStringC KRUIComponentTreeDebugger::itemText(const KRUIComponent& component) {
    const KRClassType* type = component.getClassType();
    // A frame named by its title Log, of a class named KRFrame, reads "Log"[KRFrame] with the
    // quotes included. Without a name the brackets stand alone, and without a class type they are
    // empty.
    return nameOf(component) + "[" + (type ? type->getName() : "") + "]";
}

// A window's frame has no debug text of its own: its title tells the frames
// apart.
KRStringC KRUIComponentTreeDebugger::nameOf(const KRUIComponent& component) {
    // The debug text wins for frames as well; the title is a fallback.
    if (!component.getDebugString().empty()) {
        return component.getDebugString();
    }
    const auto* frame = dynamic_cast<const KRFrame*>(&component);
    const KRTextResource* title = frame ? frame->getTitle() : nullptr;
    // A missing or empty title gives an empty name rather than a pair of quotes with nothing
    // between them.
    if (!title || title->getText().empty()) {
        return KRStringC();
    }
    return KRStringC("\"") + title->getText().toUtf8() + "\"";
}

KRStringC KRUIComponentTreeDebugger::propertyValue(KRUIComponent& component, int line) {
    switch (line) {
        case 0: {
            const KRClassType* type = component.getClassType();
            return KRStringC(type ? type->getName() : "");
        }
        case 1:
            return component.getDebugString();
        case 2:
            return boolText(component.isVisible());
        case 3:
            return boolText(component.isEnabled());
        case 4:
            return boolText(component.isFree());
        case 5:
            return boolText(component.getUseChildWindow());
        case 6:
            return boolText(component.hasFlag(KRUIComponent::kFlagMustEraseBackground));
        case 7:
            return pairText(component.getPosition().x, component.getPosition().y);
        case 8:
            return pairText(component.getSize().width, component.getSize().height);
        default:
            return line >= 9 && line < kNumPropertyLines ? keySizeValue(component, line) : KRStringC();
    }
}

bool KRUIComponentTreeDebugger::mouseEventLine(const KRMouseEvent& event, int& line, KRStringC& value) {
    const char* button = buttonName(event.getButton());
    // Cleared before the switch, so enter and leave events, which set just the line, do not show
    // an older value. For a kind without a line the value is empty as well, but line keeps what
    // the caller had in it.
    value.clear();
    switch (event.getType()) {
        case kKRMouseEvent_Move:
        case kKRMouseEvent_Drag:
            line = 9;
            value.printf("(%d,%d)", event.getPosition().x, event.getPosition().y);
            // A drag shares the line of the moves and is told apart by its suffix, as in "(10,20)
            // DRAG".
            if (event.getType() == kKRMouseEvent_Drag) {
                value += " DRAG";
            }
            return true;
        case kKRMouseEvent_Enter:
            line = 10;
            return true;
        case kKRMouseEvent_Leave:
            line = 11;
            return true;
        case kKRMouseEvent_Pressed:
            line = 0;
            value = KRStringC("DOWN ") + button;
            return true;
        case kKRMouseEvent_Released:
            line = 1;
            value = KRStringC("UP ") + button;
            return true;
        case kKRMouseEvent_Click:
        case kKRMouseEvent_DoubleClick:
        case kKRMouseEvent_DragStart:
        case kKRMouseEvent_DragEnd:
        case kKRMouseEvent_DoubleDragStart:
        case kKRMouseEvent_DoubleDragEnd:
            line = 3 + (event.getType() - kKRMouseEvent_Click);
            value = button;
            return true;
        default:
            return false;
    }
}

bool KRUIComponentTreeDebugger::keyEventLine(const KRKeyEvent& event, int& line, KRStringC& value) {
    const int type = event.getKeyEventType();
    // Bounds the offset added below. A type outside the range returns before line or value is
    // touched.
    if (type < kKRKeyEvent_Down || type > kKRKeyEvent_LongKeyEnd) {
        return false;
    }
    line = 12 + (type - kKRKeyEvent_Down);
    value.printf("Code=%d", event.getKeyCode());
    KRStringC keyText;
    KRStringW::toUtf8(keyText, event.getKeyText());
    // With key code 65 and key text A the value reads "Code=65 Char=A".
    value += " Char=" + keyText;
    return true;
}

// The whole address, whatever the width of a pointer.
KRStringC KRUIComponentTreeDebugger::winText(const KRUIComponent* receiver) {
    KRStringC text;
    // PRIXPTR is the format that belongs to uintptr_t, so format and argument agree on 32-bit and
    // 64-bit builds. The receiver is not dereferenced, and null reads 0.
    text.printf("%" PRIXPTR, reinterpret_cast<std::uintptr_t>(receiver));
    return text;
}

// Time stamps are 64-bit: so is the difference written.
KRStringC KRUIComponentTreeDebugger::elapsedText(const KREvent& event, long long& reference) {
    // The first event becomes the reference and so reads "0 ms". With stamps 5000 and then 5250
    // the second call finds 5000 in the reference and gives "250 ms".
    if (reference == 0) {
        reference = event.getTimeStamp();
    }
    KRStringC text;
    text.printf("%lld ms", static_cast<long long>(event.getTimeStamp() - reference));
    return text;
}
