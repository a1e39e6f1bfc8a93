// Input dispatch on a tree of recording peers: automatic capture, the
// current pop-up, Ctrl+Alt hot-key assignment and moves, the key chain and
// the notices of a main frame's move or resize.

#include "KRUITestEnv.h"

#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIInputHooks.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <set>

// The tree knows a main frame by its registered class name only; the real
// class lies in the frames layer.
namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// The exact pair of modifiers that both the hot-key assignment and the component move ask for.
constexpr KRModifierFlags kCtrlAlt = kKRModifierControl | kKRModifierAlt;

// Logs what reaches its handlers; can consume keys, refuse or accept a
// move, and run an action when it gains the capture.
class InputComponent : public KRUIComponent {
public:
    explicit InputComponent(const char* name) { setDebugString(KRStringC(name)); }

    // When set, the key event is consumed after it is logged, which must stop the rest of the key
    // chain.
    bool consumeKeys = false;
    bool acceptsMove = false;
    // A plain function pointer, so a lambda given here cannot capture; it gets the component as
    // its argument instead.
    void (*onCapture)(InputComponent*) = nullptr;

    void onMouseEvent(KRMouseEvent& e) override { log("mouse", e.getType()); }
    void onMouseMoveEvent(KRMouseEvent& e) override { log("move", e.getType()); }
    void onMouseButtonEvent(KRMouseEvent& e) override { log("button", e.getType()); }
    void onMouseWheelEvent(KRMouseWheelEvent&) override { log("wheel", 0); }
    void onKeyEvent(KRKeyEvent& e) override {
        log("key", e.getKeyCode());
        if (consumeKeys) {
            e.consume();
        }
    }
    void onMouseCaptureGained() override {
        if (onCapture) {
            onCapture(this);
        }
    }
    // Logs its own answer as 0 or 1. Only an accepted move sets the docking context, and that
    // context is what makes isInMovingContext() true for the events that follow.
    bool startMoveComp(KRMouseEvent&, bool) override {
        log("startMove", acceptsMove);
        if (acceptsMove) {
            KRUIComponentsInternal::s_dockingContext = fakeContext();
        }
        return acceptsMove;
    }
    void doMoveComp(KRMouseEvent& e) override { log("doMove", e.getType()); }
    // Clearing the context is what ends the move for the dispatch; otherwise later events would
    // still be taken as part of it.
    void endMoveComp() override {
        log("endMove", 0);
        KRUIComponentsInternal::s_dockingContext = nullptr;
    }

    // The dispatch only asks whether a move runs; it never looks inside the
    // context.
    static KRDockingContext* fakeContext() {
        // Only the address matters: it is not null and stays valid for the whole run. The pointer
        // must never be dereferenced, since no docking context lies behind it.
        static int token;
        return reinterpret_cast<KRDockingContext*>(&token);
    }

private:
    // Writes name, handler and number, as in "widget:button:6" for a press. The number is the enum
    // value of the event type or the key code, so the expected lines in the tests depend on those
    // values.
    void log(const char* what, int value) {
        KRUITestLog::add(getDebugString() + ":" + what + ":" + KRStringC::SPrintf("%d", value));
    }
};

// Records every call of the layers above; the components listed in
// topWindows are top windows, those in hotKeyTargets stand for an object.
class RecordingHooks : public KRUIInputHooks {
public:
    // Set by startDefineHotKeyStep() and cleared by onKeyEvent_DefHotKeyStep(), so one assignment
    // lasts for exactly one key here. A test may also set it directly.
    bool defining = false;
    bool stackConsumes = false;
    // Plain addresses used for lookup only: they keep nothing alive, so a test has to take a
    // component out before it dies.
    std::set<const KRUIComponent*> topWindows;
    std::set<const KRUIComponent*> hotKeyTargets;

    // Logged for each recorded event; handled() drops these lines, and a test that cares counts
    // them separately.
    void recordEvent(KRUIEvent&, KRUIComponent* c) override { add("record", c); }
    bool isDefiningHotKey() const override { return defining; }
    void onKeyEvent_DefHotKeyStep(KRKeyEvent&) override {
        KRUITestLog::add("defineStep");
        defining = false;
    }
    void startDefineHotKeyStep(KRUIComponent* c, KRExecutiveLayerObject*) override {
        add("startDefine", c);
        defining = true;
    }
    void doHotKeyEvent(KRKeyEvent&) override { KRUITestLog::add("hotKeys"); }
    void dispatchKeyEventToHandlerStack(KRKeyEvent& e) override {
        KRUITestLog::add("handlerStack");
        if (stackConsumes) {
            e.consume();
        }
    }
    // The answer alone marks a target. The object stays null even for a listed component, which is
    // enough because startDefineHotKeyStep() here ignores it.
    bool findHotKeyTarget(KRUIComponent* c, KRExecutiveLayerObject*& object) override {
        object = nullptr;
        return hotKeyTargets.count(c) != 0;
    }
    // Logs "tw:name:kind:value" for a listed component. For others it returns false and logs
    // nothing, so a test sees only the notices to windows it has registered.
    bool sendTopWindowEvent(KRUIComponent* c, KRTopWindowEvent& e) override {
        if (!topWindows.count(c)) {
            return false;
        }
        KRUITestLog::add("tw:" + c->getDebugString() + KRStringC::SPrintf(":%d:%d", e.getKind(), e.getValue()));
        return true;
    }

private:
    static void add(const char* what, KRUIComponent* c) {
        KRUITestLog::add(KRStringC(what) + ":" + c->getDebugString());
    }
};

// Puts one attached InputComponent under the root and records what the dispatch does with it and
// with the hooks. Tests send events straight to a component's signal functions and compare the
// log, in order, with the lines they expect.
class KRUIComponentInputTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // install() returns the hooks that were active before; they are kept so that TearDown can
        // put them back.
        m_previousHooks = KRUIInputHooks::install(&hooks);
        widget = new InputComponent("widget");
        root().addChild(widget.get(), -1);
        // Adding the widget has already written lines, which would otherwise precede those of the
        // test.
        KRUITestLog::clear();
    }
    void TearDown() override {
        // A test that stops in the middle of a move leaves the fake context behind. It is cleared
        // first, before anything else is taken down.
        KRUIComponentsInternal::s_dockingContext = nullptr;
        // The recording hooks are a member of the fixture, so they must be uninstalled before the
        // fixture is destroyed.
        KRUIInputHooks::install(m_previousHooks);
        // Gives up the fixture's own reference before the base class takes the environment down.
        widget = nullptr;
        KRUITest::TearDown();
    }

    // The position is the same in every event: these tests depend on type, button and modifiers,
    // not on where the mouse is.
    static KRMouseEvent mouse(_KRMouseEventType type, _KRMouseButtonType button = kKRMouseButton_Left,
                              KRModifierFlags modifiers = 0) {
        KRMouseEvent e(type, button, KRVec2i(3, 4));
        e.setModifiers(modifiers);
        return e;
    }

    // What reached the handlers and the hooks, and the repaints asked,
    // without the recording lines and the peers' tree bookkeeping.
    static std::vector<std::string> handled() {
        std::vector<std::string> out;
        for (const std::string& line : KRUITestLog::lines()) {
            // rfind with position 0 can match only at the start of the line, so this drops lines
            // by prefix and keeps one that merely contains such a word.
            if (line.rfind("record:", 0) != 0 && line.rfind("reparented:", 0) != 0 && line.rfind("update:", 0) != 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    RecordingHooks hooks;
    KRCountedPtr<InputComponent> widget;

private:
    KRUIInputHooks* m_previousHooks = nullptr;
};

using Lines = std::vector<std::string>;

// The press makes the widget capture the mouse and marks the capture as taken by a press; the
// release then gives it back. The handler gets both events, logged as types 6 and 7.
TEST_F(KRUIComponentInputTest, APressTakesTheCaptureAndItsReleaseGivesItBack) {
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed);
    widget->signalMouseEvent_Dispatch(press);
    EXPECT_TRUE(widget->isCapturingMouse());
    EXPECT_TRUE(widget->hasFlag(KRUIComponent::kFlagCaptureByPress));
    KRMouseEvent release = mouse(kKRMouseEvent_Released);
    widget->signalMouseEvent_Dispatch(release);
    EXPECT_FALSE(widget->isCapturingMouse());
    EXPECT_EQ(handled(), (Lines{"widget:button:6", "widget:button:7"}));
    // handled() filters the recording lines out, so they are counted here: one for the press and
    // one for the release.
    EXPECT_EQ(KRUITestLog::count("record:widget"), 2);
}

TEST_F(KRUIComponentInputTest, WithoutAutoCaptureTheCaptureStaysWhereItWas) {
    Ptr other = namedComponent("other");
    root().addChild(other, -1);
    // Another component holds the capture beforehand, so the test can tell a capture left alone
    // from one taken and then released.
    other->captureMouse(KRCaptureMouseCaseEnum(0));
    KRUITestLog::clear();
    // Without this flag the press neither takes the capture nor sets kFlagCaptureByPress, and so
    // the release has nothing to give back. The handler still receives both events.
    widget->setFlag(KRUIComponent::kFlagAutoMouseCapture, false);
    for (_KRMouseEventType type : {kKRMouseEvent_Pressed, kKRMouseEvent_Released}) {
        KRMouseEvent e = mouse(type);
        widget->signalMouseEvent_Dispatch(e);
    }
    EXPECT_TRUE(other->isCapturingMouse());
    EXPECT_FALSE(widget->hasFlag(KRUIComponent::kFlagCaptureByPress));
    EXPECT_EQ(handled(), (Lines{"widget:button:6", "widget:button:7"}));
}

// Enter and Leave go to the general mouse handler, Move and Drag to the move handler, and clicks
// and the start and end of a drag to the button handler. Comparing the whole log also proves that
// no second handler is called.
TEST_F(KRUIComponentInputTest, TheDispatchRoutesEachTypeToItsEntry) {
    const struct {
        _KRMouseEventType type;
        const char* line;
    } cases[] = {
        {kKRMouseEvent_Enter, "widget:mouse:1"},       {kKRMouseEvent_Leave, "widget:mouse:2"},
        {kKRMouseEvent_Move, "widget:move:3"},         {kKRMouseEvent_Drag, "widget:move:4"},
        {kKRMouseEvent_Click, "widget:button:8"},      {kKRMouseEvent_DoubleClick, "widget:button:9"},
        {kKRMouseEvent_DragStart, "widget:button:10"}, {kKRMouseEvent_DragEnd, "widget:button:11"},
    };
    for (const auto& c : cases) {
        KRUITestLog::clear();
        KRMouseEvent e = mouse(c.type);
        widget->signalMouseEvent_Dispatch(e);
        EXPECT_EQ(handled(), (Lines{c.line})) << c.type;
    }
}

// A component that leaves the tree when it gains the capture gets nothing
// more of the press; one that nobody else holds survives the dispatch.
TEST_F(KRUIComponentInputTest, AComponentDetachedByItsCaptureReceivesNothing) {
    // The widget removes itself from the tree in the middle of the dispatch. The fixture still
    // holds it, so the checks below may use it.
    widget->onCapture = [](InputComponent* c) { c->getParent()->removeChild(c); };
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed);
    widget->signalMouseEvent_Dispatch(press);
    EXPECT_EQ(handled(), Lines{});
    EXPECT_FALSE(widget->hasFlag(KRUIComponent::kFlagAttachedToRoot));

    // A stack object with no counted reference: whatever the dispatch holds for the time of the
    // call must be let go without deleting it, so the count is back at 0. It was never in the
    // tree, so the press does not reach its handler.
    InputComponent loose("loose");
    KRMouseEvent again = mouse(kKRMouseEvent_Pressed);
    loose.signalMouseEvent_Dispatch(again);
    EXPECT_EQ(loose.getRefCount(), 0);
    EXPECT_EQ(handled(), Lines{});
    // Gives up any capture the press left on this stack object, before it goes out of scope.
    loose.releaseMouseCapture(false, KRCaptureMouseCaseEnum(2));
}

TEST_F(KRUIComponentInputTest, APressOutsideAPopUpClosesItAndGoesNoFurther) {
    KRCountedPtr<KRFrame> popUp(new KRFrame());
    popUp->setDebugString("popup");
    Ptr inside(new InputComponent("inside"));
    popUp->addChild(inside, -1);
    root().addChild(popUp.get(), -1);
    // In mode 2 a press outside closes the pop-up. Mode 1, used in the next test, closes it on a
    // move outside.
    popUp->setPopUpMode(2);
    EXPECT_FALSE(popUp->hasFlag(KRUIComponent::kFlagAutoMouseCapture));
    KRUITestLog::clear();

    KRMouseEvent inPress = mouse(kKRMouseEvent_Pressed);
    inside->signalMouseEvent_Dispatch(inPress);
    // A press on a child of the pop-up counts as inside: it is delivered normally and the pop-up
    // stays.
    EXPECT_EQ(handled(), (Lines{"inside:button:6"}));

    KRUITestLog::clear();
    KRMouseEvent release = mouse(kKRMouseEvent_Released);
    // A release outside is swallowed but closes nothing; only the press does that in this mode.
    widget->signalMouseButtonEvent(release);
    EXPECT_EQ(handled(), Lines{});
    EXPECT_EQ(popUp->getParent(), &root());

    KRMouseEvent press = mouse(kKRMouseEvent_Pressed);
    widget->signalMouseButtonEvent(press);
    // The one line comes from the closing pop-up. The widget is missing because the press that
    // closes a pop-up is not passed on.
    EXPECT_EQ(handled(), (Lines{"repaint:popup"}));
    EXPECT_EQ(popUp->getParent(), nullptr);

    // Closed, though still held: it is no longer offered anything.
    KRUITestLog::clear();
    // The test's pointer keeps the frame alive, but it is no longer the current pop-up, so the
    // same press now reaches the widget.
    KRMouseEvent next = mouse(kKRMouseEvent_Pressed);
    widget->signalMouseButtonEvent(next);
    EXPECT_EQ(handled(), (Lines{"widget:button:6"}));
    EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);
}

TEST_F(KRUIComponentInputTest, AMoveOutsideAPopUpInLeaveModeClosesIt) {
    KRCountedPtr<KRFrame> popUp(new KRFrame());
    popUp->setDebugString("popup");
    root().addChild(popUp.get(), -1);
    popUp->setPopUpMode(1);
    KRUITestLog::clear();
    KRMouseWheelEvent wheel;
    // The wheel is no move: it passes through to the widget and leaves the pop-up open.
    widget->signalMouseWheelEvent(wheel);
    EXPECT_EQ(handled(), (Lines{"widget:wheel:0"}));
    EXPECT_EQ(popUp->getParent(), &root());

    KRUITestLog::clear();
    KRMouseEvent move = mouse(kKRMouseEvent_Move);
    widget->signalMouseMoveEvent(move);
    // The move that closes the pop-up is used up by it, so the widget logs nothing.
    EXPECT_EQ(handled(), (Lines{"repaint:popup"}));
    EXPECT_EQ(popUp->getParent(), nullptr);
}

// The click must be a left click with Control and Alt, and without Shift. The extra bits 0x8 and
// 0x100 in the second case do not prevent the assignment, so the modifiers are not compared for
// plain equality.
TEST_F(KRUIComponentInputTest, CtrlAltLeftClickOnATargetStartsAssigningAHotKey) {
    hooks.hotKeyTargets.insert(widget.get());
    const struct {
        _KRMouseButtonType button;
        KRModifierFlags modifiers;
        bool assigns;
    } cases[] = {
        {kKRMouseButton_Left, kCtrlAlt, true},
        {kKRMouseButton_Left, kCtrlAlt | 0x8 | 0x100, true},
        {kKRMouseButton_Left, kCtrlAlt | kKRModifierShift, false},
        {kKRMouseButton_Left, kKRModifierControl, false},
        {kKRMouseButton_Right, kCtrlAlt, false},
    };
    for (const auto& c : cases) {
        KRUITestLog::clear();
        // A case that assigns leaves the hooks in the defining state; without this reset the next
        // case would start from it.
        hooks.defining = false;
        KRMouseEvent click = mouse(kKRMouseEvent_Click, c.button, c.modifiers);
        widget->signalMouseEvent_Dispatch(click);
        // A click that starts an assignment is consumed and never reaches the widget; one that
        // does not is delivered as an ordinary click.
        EXPECT_EQ(click.isConsumed(), c.assigns);
        EXPECT_EQ(handled(), c.assigns ? Lines{"startDefine:widget"} : Lines{"widget:button:8"}) << c.modifiers;
    }
    // With no target registered, even the right button and modifiers give an ordinary click.
    hooks.hotKeyTargets.clear();
    KRUITestLog::clear();
    KRMouseEvent click = mouse(kKRMouseEvent_Click, kKRMouseButton_Left, kCtrlAlt);
    widget->signalMouseButtonEvent(click);
    EXPECT_EQ(handled(), (Lines{"widget:button:8"}));
}

// Neither the widget, the handler stack nor the hot keys see the key, so a key chosen for an
// assignment cannot trigger anything on its way.
TEST_F(KRUIComponentInputTest, AKeyWhileAHotKeyIsAssignedGoesOnlyToTheAssignment) {
    hooks.defining = true;
    KRKeyEvent key(65, kKRKeyEvent_Down);
    widget->signalKeyEvent(key);
    EXPECT_EQ(handled(), (Lines{"defineStep"}));
}

// The order is component, handler stack, hot keys. Each step runs only if the event has not been
// consumed by the one before.
TEST_F(KRUIComponentInputTest, KeysGoDownTheChainUntilOneConsumesThem) {
    const struct {
        bool componentConsumes;
        bool stackConsumes;
        Lines expected;
    } cases[] = {
        {false, false, {"widget:key:65", "handlerStack", "hotKeys"}},
        {false, true, {"widget:key:65", "handlerStack"}},
        {true, false, {"widget:key:65"}},
    };
    for (const auto& c : cases) {
        KRUITestLog::clear();
        widget->consumeKeys = c.componentConsumes;
        hooks.stackConsumes = c.stackConsumes;
        // A new event for each case, because a consumed one would stay consumed.
        KRKeyEvent key(65, kKRKeyEvent_Down);
        widget->signalKeyEvent(key);
        EXPECT_EQ(handled(), c.expected);
    }
}

TEST_F(KRUIComponentInputTest, ACtrlAltDragMovesAComponentThatAcceptsIt) {
    // The component is asked first. When it refuses, the drag start goes on to its button handler
    // and no repaint is asked.
    KRMouseEvent refused = mouse(kKRMouseEvent_DragStart, kKRMouseButton_Left, kCtrlAlt);
    widget->signalMouseButtonEvent(refused);
    EXPECT_EQ(handled(), (Lines{"widget:startMove:0", "widget:button:10"}));

    KRUITestLog::clear();
    widget->acceptsMove = true;
    KRMouseEvent start = mouse(kKRMouseEvent_DragStart, kKRMouseButton_Left, kCtrlAlt);
    widget->signalMouseButtonEvent(start);
    EXPECT_TRUE(start.isConsumed());
    // The move holds the capture, so the drag events keep coming to this component until the end.
    EXPECT_TRUE(widget->isCapturingMouse());
    EXPECT_TRUE(KRUIComponent::isInMovingContext());

    KRMouseEvent drag = mouse(kKRMouseEvent_Drag);
    widget->signalMouseMoveEvent(drag);
    // Another button pressed during the move is still delivered to the button handler and does not
    // end the move.
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed, kKRMouseButton_Right);
    widget->signalMouseButtonEvent(press);
    // The drag end ends the move whatever the modifiers are.
    KRMouseEvent end = mouse(kKRMouseEvent_DragEnd, kKRMouseButton_Left, kKRModifierShift);
    widget->signalMouseButtonEvent(end);
    // The start, the single step and the end of the move ask one repaint each. The drag and the
    // drag end show up as doMove and endMove instead of reaching the ordinary handlers.
    EXPECT_EQ(handled(), (Lines{"widget:startMove:1", "repaint:widget", "widget:doMove:4", "repaint:widget",
                                "widget:button:6", "widget:endMove:0", "repaint:widget"}));
    EXPECT_FALSE(widget->isCapturingMouse());
    EXPECT_FALSE(KRUIComponent::isInMovingContext());
}

// The frame is told once that a move begins (kind 1), while its content hears of every change
// (kind 3). The end (kind 2) is sent with the next mouse move, before the widget gets that move.
TEST_F(KRUIComponentInputTest, AMainFrameMoveIsAnnouncedAndEndsAtTheNextMouseMove) {
    KRCountedPtr<KRMainFrame> first(new KRMainFrame());
    KRCountedPtr<KRMainFrame> second(new KRMainFrame());
    first->setDebugString("first");
    second->setDebugString("second");
    Ptr content = namedComponent("content");
    first->addChild(content, -1);
    // The casts give the list a single element type, since two of the pointers are to KRMainFrame.
    for (KRUIComponent* c :
         {static_cast<KRUIComponent*>(first.get()), static_cast<KRUIComponent*>(second.get()), content.get()}) {
        hooks.topWindows.insert(c);
    }
    root().addChild(first.get(), -1);
    root().addChild(second.get(), -1);
    KRUITestLog::clear();

    first->signalChangePosition(KRVec2i(10, 10));
    first->signalChangePosition(KRVec2i(12, 10));
    // A click does not finish the frame's move: in the log it stands before the end notice.
    KRMouseEvent click = mouse(kKRMouseEvent_Click);
    widget->signalMouseButtonEvent(click);
    KRMouseEvent move = mouse(kKRMouseEvent_Move);
    widget->signalMouseMoveEvent(move);
    EXPECT_EQ(handled(), (Lines{"tw:content:3:-1", "tw:first:1:-1", "tw:content:3:-1", "widget:button:8",
                                "tw:first:2:-1", "widget:move:3"}));
    EXPECT_EQ(first->getPosition(), KRVec2i(12, 10));

    KRUITestLog::clear();
    // A resize follows the same pattern with its own kinds: 6 for the content, 4 for the start and
    // 5 for the end.
    first->signalChangeSize(KRPixSize(300, 200));
    EXPECT_EQ(first->getSize(), KRPixSize(300, 200));
    // Only one frame is under way at a time. A change on the second frame first sends the first
    // one its end notice (kind 5) and then starts its own (kind 1).
    second->signalChangePosition(KRVec2i(0, 0));
    // Entering a component also counts as mouse movement here, so it ends the second frame's move.
    KRMouseEvent enter = mouse(kKRMouseEvent_Enter);
    widget->signalMouseEvent_Dispatch(enter);
    EXPECT_EQ(handled(), (Lines{"tw:content:6:-1", "repaint:first", "tw:first:4:-1", "tw:first:5:-1", "tw:second:1:-1",
                                "tw:second:2:-1", "widget:mouse:1"}));
}

TEST_F(KRUIComponentInputTest, ADeletedMainFrameGetsNoEndNotice) {
    KRCountedPtr<KRMainFrame> frame(new KRMainFrame());
    frame->setDebugString("frame");
    hooks.topWindows.insert(frame.get());
    // Starts a resize that no mouse movement has ended yet, so the frame is deleted with its end
    // still due.
    frame->signalChangeSize(KRPixSize(50, 40));
    // The set stores a bare address, so it is emptied before the frame goes.
    hooks.topWindows.clear();
    frame = nullptr;
    KRUITestLog::clear();
    KRMouseEvent move = mouse(kKRMouseEvent_Move);
    widget->signalMouseMoveEvent(move);
    EXPECT_EQ(handled(), (Lines{"widget:move:3"}));
}

}  // namespace
