// The advanced events manager driven with synthetic time stamps and direct
// timer ends: clicks, drags, double clicks, long and double keys, delivery
// order, the queue growing while it is delivered, and nested event loops.

#include "KRUITestEnv.h"

#include "framework/app/KRTimerEvents.h"
#include "framework/ui/KRAdvEventTimer.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Masks for the buttons held down, passed to mouse() as modifiers. They combine: kLeft | kRight is
// 0x300, both buttons down.
constexpr int kLeft = 0x100;
constexpr int kRight = 0x200;

// Logs every mouse and key event it receives, e.g. "a:CLICK LMB", "a:Move",
// "a:key3"; a hook can act on an event after it is logged.
class KRGestureLog : public KRUIComponent {
public:
    KRGestureLog(const char* name, std::vector<std::string>& log) : m_name(name), m_log(log) {}

    void onMouseMoveEvent(KRMouseEvent& event) override { record(event, m_name + ":Move"); }
    void onMouseButtonEvent(KRMouseEvent& event) override {
        record(event, m_name + ":" + KRMouseEvent::strMouseEvent(event.getType()) + " " +
                          KRMouseEvent::strMouseButton(event.getButton()));
    }
    void onKeyEvent(KRKeyEvent& event) override {
        // Key events are logged by their raw type number. In KeyGestures below, 1 is a down, 2 an
        // up, 3 a quick tap, 4 a double key, and 5 and 6 the start and end of a long press.
        m_log.push_back(m_name + ":key" + std::to_string(event.getKeyEventType()));
        if (m_consumeKeys) {
            event.consume();
        }
    }

    // Runs after the event is logged, so whatever the hook sends or queues appears later in the
    // log than the event that caused it.
    std::function<void(KRMouseEvent&)> m_hook;
    bool m_consumeKeys = false;

private:
    void record(KRMouseEvent& event, const std::string& text) {
        m_log.push_back(text);
        if (m_hook) {
            m_hook(event);
        }
    }

    std::string m_name;
    // Shared by both components of the fixture, so one list shows the order of delivery between
    // them as well as within each.
    std::vector<std::string>& m_log;
};

class KRAdvancedEventsMgrTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // The nested loop test runs a QEventLoop and QTimer shots, which need an application
        // object.
        ensureQtApplication();
        // The current manager is a static pointer. It is set aside and cleared so that initMgr
        // gives each test a manager of its own, with no pending presses or key records.
        m_saved = KRAdvancedEventsMgr::m_curMgr;
        KRAdvancedEventsMgr::m_curMgr = nullptr;
        KRAdvancedEventsMgr::initMgr();
        m_a = new KRGestureLog("a", m_log);
        m_b = new KRGestureLog("b", m_log);
        // Both components must hang in the tree, because the manager does not deliver to a
        // component outside it.
        root().addChild(m_a, -1);
        root().addChild(m_b, -1);
    }
    void TearDown() override {
        // A test that stopped inside a secondary loop would leave the nested manager current.
        // Leaving first brings the outer one back, and does nothing when no loop was entered.
        KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
        KRAdvancedEventsMgr::releaseMgr();
        // Only after the test's own manager is released, since releaseMgr works on the current
        // one.
        KRAdvancedEventsMgr::m_curMgr = m_saved;
        // The capture is static too and would otherwise carry over into the next test.
        KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
        m_a = nullptr;
        m_b = nullptr;
        KRUITest::TearDown();
    }

    // Reads the static pointer at each call, so it follows the swap made by a secondary loop; a
    // stored reference would not.
    static KRAdvancedEventsMgr& adv() { return *KRAdvancedEventsMgr::m_curMgr; }

    // Type and button are plain ints so that the tests can pass 0 as the button of a move. The
    // held mask tells which buttons are down at the event, so a release of the sole button passes
    // 0.
    static KRMouseEvent mouse(int type, int button, long long time, KRVec2i pos, int held) {
        KRMouseEvent event(static_cast<_KRMouseEventType>(type), static_cast<_KRMouseButtonType>(button), pos);
        event.setTimeStamp(time);
        event.setModifiers(held);
        return event;
    }
    // Takes the event by value, so the result shows whether the manager handed the consumption of
    // the delivered event back to the one it was given.
    static bool send(KRMouseEvent event, KRUIComponent* to) {
        event.setSource(to);
        KRAdvancedEventsMgr::m_curMgr->handleAdvancedMouseEvents(event, to);
        return event.isConsumed();
    }
    bool key(int type, int code, long long time, bool repeat = false) {
        KRKeyEvent event(code, static_cast<_KRKeyEventType>(type));
        event.setTimeStamp(time);
        event.setAutoRepeat(repeat);
        adv().handleAdvancedKeyEvents(event, m_a.get());
        return event.isConsumed();
    }
    // Ends the timer of one key record by hand with a chosen time stamp, so no test has to wait
    // for real time to pass.
    void endKeyTimer(int index, long long time) {
        KRNotifyTimerEvent tick;
        tick.setTimeStamp(time);
        adv().getLongKeyTimer(index)->onNotify(tick);
    }
    // Empties the log as well, so each expected string covers just the events since the previous
    // call.
    std::string takeLog() {
        std::string joined;
        for (const std::string& line : m_log) {
            joined += (joined.empty() ? "" : ", ") + line;
        }
        m_log.clear();
        return joined;
    }

    std::vector<std::string> m_log;
    KRCountedPtr<KRGestureLog> m_a;
    KRCountedPtr<KRGestureLog> m_b;

private:
    KRAdvancedEventsMgr* m_saved = nullptr;
};

// One step of a gesture on the left button of component a: press (p),
// release (r), the platform's double-click press (d), a move with the
// button held (m) or up (u), or the button timer's end (T).
struct Step {
    char kind;
    long long time;
    // The position is (x, 0), so the distance dragged is simply the difference in x. A timer step
    // ignores it.
    int x;
};

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
};

// A press becomes a click if it is released in under 200 ms without a drag. It becomes a drag when
// the pointer moves more than 18 pixels or the press gets 200 ms old. The synthesised event comes
// before the platform's event that caused it: START_DRAG before the Move, CLICK and END_DRAG
// before RELEASED.
TEST_F(KRAdvancedEventsMgrTest, GesturesOfOneButton) {
    const GestureCase cases[] = {
        {"release at 199 ms clicks", {{'p', 1000, 0}, {'r', 1199, 0}}, "a:PRESSED LMB, a:CLICK LMB, a:RELEASED LMB"},
        {"release at 200 ms does not", {{'p', 1000, 0}, {'r', 1200, 0}}, "a:PRESSED LMB, a:RELEASED LMB"},
        {"18 pixels is no drag",
         {{'p', 1000, 0}, {'m', 1050, 18}, {'r', 1100, 18}},
         "a:PRESSED LMB, a:Move, a:CLICK LMB, a:RELEASED LMB"},
        {"19 pixels drags",
         {{'p', 1000, 0}, {'m', 1050, 19}, {'r', 1100, 19}},
         "a:PRESSED LMB, a:START_DRAG LMB, a:Move, a:END_DRAG LMB, a:RELEASED LMB"},
        {"held until the timer",
         {{'p', 1000, 0}, {'T', 1200, 0}, {'r', 1500, 0}},
         "a:PRESSED LMB, a:START_DRAG LMB, a:END_DRAG LMB, a:RELEASED LMB"},
        {"a late move does the timer's work once",
         {{'p', 1000, 0}, {'m', 1250, 2}, {'T', 1260, 2}, {'r', 1300, 2}},
         "a:PRESSED LMB, a:START_DRAG LMB, a:Move, a:END_DRAG LMB, a:RELEASED LMB"},
        {"double click",
         {{'p', 1000, 0}, {'r', 1050, 0}, {'d', 1100, 0}, {'r', 1150, 0}},
         "a:PRESSED LMB, a:CLICK LMB, a:RELEASED LMB, a:DBL_CLICK LMB, a:RELEASED LMB"},
        {"double press held",
         {{'p', 1000, 0}, {'r', 1050, 0}, {'d', 1100, 0}, {'T', 1300, 0}, {'r', 1400, 0}},
         "a:PRESSED LMB, a:CLICK LMB, a:RELEASED LMB, a:START_DBL_DRAG LMB, a:END_DBL_DRAG LMB, a:RELEASED LMB"},
        {"double press moved is a plain drag",
         {{'p', 1000, 0}, {'r', 1050, 0}, {'d', 1100, 0}, {'m', 1120, 30}, {'r', 1150, 30}},
         "a:PRESSED LMB, a:CLICK LMB, a:RELEASED LMB, a:START_DRAG LMB, a:Move, a:END_DRAG LMB, a:RELEASED LMB"},
        {"a release never seen ends the gesture at the next move",
         {{'p', 1000, 0}, {'u', 1050, 3}},
         "a:PRESSED LMB, a:Move, a:CLICK LMB, a:Move"},
        {"a drag whose release was never seen",
         {{'p', 1000, 0}, {'m', 1020, 40}, {'u', 1050, 41}},
         "a:PRESSED LMB, a:START_DRAG LMB, a:Move, a:Move, a:END_DRAG LMB, a:Move"},
    };
    // The cases share one manager and each restarts its clock at 1000, so a case must leave
    // nothing pending for the next.
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            const KRVec2i pos(s.x, 0);
            switch (s.kind) {
                case 'p':
                    send(mouse(kKRMouseEvent_Pressed, 1, s.time, pos, kLeft), m_a.get());
                    break;
                case 'r':
                    send(mouse(kKRMouseEvent_Released, 1, s.time, pos, 0), m_a.get());
                    break;
                // The second press logs nothing by itself, as its meaning is still open. A quick
                // release makes it DBL_CLICK, the timer makes it START_DBL_DRAG, and a move of 30
                // pixels makes it a plain START_DRAG.
                case 'd':
                    send(mouse(kKRMouseEvent_DoubleClick, 1, s.time, pos, kLeft), m_a.get());
                    break;
                case 'm':
                    send(mouse(kKRMouseEvent_Move, 0, s.time, pos, kLeft), m_a.get());
                    break;
                // No button is held although the manager still has a press on record, so the
                // release was missed. One such move logs two Moves, with the CLICK or END_DRAG
                // that closes the gesture between them.
                case 'u':
                    send(mouse(kKRMouseEvent_Move, 0, s.time, pos, 0), m_a.get());
                    break;
                // In the late move case the press is 250 ms old at the move, so the move starts
                // the drag although it went only 2 pixels. The timer end at 1260 then finds a drag
                // under way and adds nothing.
                case 'T':
                    adv().onTimerEnded(s.time);
                    break;
            }
        }
        EXPECT_EQ(takeLog(), c.expected);
        EXPECT_EQ(adv().getButtonState(1), KRAdvancedEventsMgr::kIdle);
    }
}

TEST_F(KRAdvancedEventsMgrTest, OneTimerEndStartsTheDragOfEveryPendingButton) {
    send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(), kLeft), m_a.get());
    // This press is only 100 ms old when the timer ends at 1200, yet it starts its drag together
    // with the older one.
    send(mouse(kKRMouseEvent_Pressed, 2, 1100, KRVec2i(), kLeft | kRight), m_b.get());
    EXPECT_TRUE(adv().isBetweenPressedAndStartDrag(1));
    EXPECT_TRUE(adv().isBetweenPressedAndStartDrag(mouse(kKRMouseEvent_Move, 0, 1150, KRVec2i(), kLeft), 1));
    // The event's own question goes to the current manager.
    EXPECT_TRUE(mouse(kKRMouseEvent_Move, 0, 1150, KRVec2i(), kLeft).isBetweenPressedAndStartDrag(1));
    // With no button in the event's modifiers the answer is no, even though the manager itself
    // still has the press pending.
    EXPECT_FALSE(mouse(kKRMouseEvent_Move, 0, 1150, KRVec2i(), 0).isBetweenPressedAndStartDrag(1));
    adv().onTimerEnded(1200);
    EXPECT_EQ(takeLog(), "a:PRESSED LMB, b:PRESSED RMB, a:START_DRAG LMB, b:START_DRAG RMB");
    EXPECT_EQ(adv().getButtonState(1), KRAdvancedEventsMgr::kDragging);
    EXPECT_EQ(adv().getButtonState(2), KRAdvancedEventsMgr::kDragging);
    // Both buttons are already dragging, so a further timer end must not start them again.
    adv().onTimerEnded(1300);
    EXPECT_EQ(takeLog(), "");
}

TEST_F(KRAdvancedEventsMgrTest, SynthesisedEventsCarryThePressFields) {
    KRMouseEvent seen;
    m_a->m_hook = [&](KRMouseEvent& event) {
        if (event.getType() == kKRMouseEvent_DragStart) {
            // Copied out of the delivery so that its fields can be compared afterwards.
            seen = event;
        }
    };
    // The extra 0x4 is set at the press and absent from the move, so finding it later proves that
    // the modifiers come from the press.
    send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(5, 6), kLeft | 0x4), m_a.get());
    // The pointer goes from x 5 to 40, 35 pixels, which starts the drag. Position and time stamp
    // are the move's; press position and press modifiers are the press's.
    send(mouse(kKRMouseEvent_Move, 0, 1010, KRVec2i(40, 6), kLeft), m_a.get());
    EXPECT_EQ(seen.getPressPosition(), KRVec2i(5, 6));
    EXPECT_EQ(int(seen.getPressModifiers()), kLeft | 0x4);
    EXPECT_EQ(seen.getPosition(), KRVec2i(40, 6));
    EXPECT_EQ(seen.getTimeStamp(), 1010);
    EXPECT_EQ(seen.getButton(), kKRMouseButton_Left);
}

TEST_F(KRAdvancedEventsMgrTest, OnlyASoleDeliveredEventOfTheSameTypePassesItsConsumption) {
    m_a->m_hook = [](KRMouseEvent& event) { event.consume(); };
    EXPECT_TRUE(send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(), kLeft), m_a.get()));
    // A release after 50 ms delivers two events, CLICK and RELEASED, so its consumption is not
    // passed back although the hook consumed both. The press above delivered one event of its own
    // type.
    EXPECT_FALSE(send(mouse(kKRMouseEvent_Released, 1, 1050, KRVec2i(), 0), m_a.get()));
    takeLog();
    // Nothing reaches a component outside the tree, nor one that is gone.
    Ptr loose = new KRGestureLog("loose", m_log);
    send(mouse(kKRMouseEvent_Pressed, 1, 2000, KRVec2i(), kLeft), loose.get());
    EXPECT_EQ(takeLog(), "");
    // Queued without being fired, so that the component can go away between queueing and delivery.
    adv().pushEventInQueue(mouse(kKRMouseEvent_Move, 0, 2100, KRVec2i(), 0), m_b.get());
    root().removeChild(m_b.get());
    // Drops the fixture's own reference, so that the component is really gone and not just out of
    // the tree.
    m_b = nullptr;
    adv().fireMouseEventQueue();
    EXPECT_EQ(takeLog(), "");
}

TEST_F(KRAdvancedEventsMgrTest, APressWhoseComponentWentProducesNothing) {
    send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(), kLeft), m_b.get());
    root().removeChild(m_b.get());
    m_b = nullptr;
    takeLog();
    adv().onTimerEnded(1200);
    // The press went to b, which no longer exists, so the timer starts no drag and this release
    // produces neither a click nor an END_DRAG. Only the release itself reaches a.
    send(mouse(kKRMouseEvent_Released, 1, 1300, KRVec2i(), 0), m_a.get());
    EXPECT_EQ(takeLog(), "a:RELEASED LMB");
}

TEST_F(KRAdvancedEventsMgrTest, EventsQueuedWhileTheFullQueueIsDeliveredAreNotLost) {
    m_a->m_hook = [&](KRMouseEvent& event) {
        // The moves queued below come back through this hook. Reacting to the press alone keeps
        // each of them from queueing another twelve.
        if (event.getType() != kKRMouseEvent_Pressed) {
            return;
        }
        // More than the queue's reserved room, so it must grow under the
        // delivery; a release queued last must still come last.
        for (int i = 0; i < 12; ++i) {
            adv().pushEventInQueue(mouse(kKRMouseEvent_Move, 0, 1001 + i, KRVec2i(i, 0), kLeft), m_a.get());
        }
        adv().pushEventInQueue(mouse(kKRMouseEvent_Released, 1, 1020, KRVec2i(), 0), m_b.get());
        // Goes in ahead of the last queued event, so the release has to be pushed first. The
        // result is CLICK, then RELEASED.
        adv().pushEventInQueue_BeforeLast(mouse(kKRMouseEvent_Click, 1, 1020, KRVec2i(), 0), m_b.get());
    };
    send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(), kLeft), m_a.get());
    std::string expected = "a:PRESSED LMB";
    for (int i = 0; i < 12; ++i) {
        expected += ", a:Move";
    }
    expected += ", b:CLICK LMB, b:RELEASED LMB";
    EXPECT_EQ(takeLog(), expected);
}

TEST_F(KRAdvancedEventsMgrTest, ANestedEventLoopInTheMiddleOfADragLosesNoEvent) {
    bool nestedRan = false;
    m_a->m_hook = [&](KRMouseEvent& event) {
        // Only the first drag start opens the nested loop; the remaining events of the outer
        // gesture pass straight through.
        if (event.getType() != kKRMouseEvent_DragStart || nestedRan) {
            return;
        }
        nestedRan = true;
        KRAdvancedEventsMgr* outer = KRAdvancedEventsMgr::m_curMgr;
        // From here on the nested manager takes the events. Button 1 is still down in the outer
        // one, and b's press of the same button must not disturb that gesture.
        KRAdvancedEventsMgr::enterSecondaryLoopEvent();
        EXPECT_NE(KRAdvancedEventsMgr::m_curMgr, outer);
        QEventLoop loop;
        // Fires only once the loop below is running, so b's click is handled while a's START_DRAG
        // is still being delivered.
        QTimer::singleShot(0, [&] {
            send(mouse(kKRMouseEvent_Pressed, 1, 1100, KRVec2i(), kLeft), m_b.get());
            send(mouse(kKRMouseEvent_Released, 1, 1150, KRVec2i(), 0), m_b.get());
            loop.quit();
        });
        // Bounded even if the first shot never comes.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        // Must follow the loop and come before the hook returns, as the rest of a's gesture
        // belongs to the outer manager.
        KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
        EXPECT_EQ(KRAdvancedEventsMgr::m_curMgr, outer);
    };
    send(mouse(kKRMouseEvent_Pressed, 1, 1000, KRVec2i(), kLeft), m_a.get());
    // 30 pixels start the drag. The nested loop runs inside START_DRAG while this Move still
    // waits, which is why the log has b's whole click before a's first Move.
    send(mouse(kKRMouseEvent_Move, 0, 1020, KRVec2i(30, 0), kLeft), m_a.get());
    send(mouse(kKRMouseEvent_Move, 0, 1200, KRVec2i(35, 0), kLeft), m_a.get());
    send(mouse(kKRMouseEvent_Released, 1, 1250, KRVec2i(35, 0), 0), m_a.get());
    EXPECT_TRUE(nestedRan);
    EXPECT_EQ(
        takeLog(),
        "a:PRESSED LMB, a:START_DRAG LMB, b:PRESSED LMB, b:CLICK LMB, b:RELEASED LMB, a:Move, a:Move, a:END_DRAG LMB, "
        "a:RELEASED LMB");
}

TEST_F(KRAdvancedEventsMgrTest, OnlyOneLevelOfSecondaryLoopIsSwapped) {
    KRAdvancedEventsMgr* first = KRAdvancedEventsMgr::m_curMgr;
    // Leaving without having entered changes nothing.
    KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
    EXPECT_EQ(KRAdvancedEventsMgr::m_curMgr, first);
    KRAdvancedEventsMgr::enterSecondaryLoopEvent();
    KRAdvancedEventsMgr* nested = KRAdvancedEventsMgr::m_curMgr;
    // A second enter keeps the nested manager and is not counted, so the single leave below
    // already brings back the first one.
    KRAdvancedEventsMgr::enterSecondaryLoopEvent();
    EXPECT_EQ(KRAdvancedEventsMgr::m_curMgr, nested);
    EXPECT_TRUE(KRAdvancedEventsMgr::isInSecondaryLoopEvent());
    KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
    EXPECT_EQ(KRAdvancedEventsMgr::m_curMgr, first);
    KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
    EXPECT_EQ(KRAdvancedEventsMgr::m_curMgr, first);
    EXPECT_FALSE(KRAdvancedEventsMgr::isInSecondaryLoopEvent());
}

TEST_F(KRAdvancedEventsMgrTest, KeyGestures) {
    // A quick tap.
    key(kKRKeyEvent_Down, 'A', 1000);
    // 100 ms after the down: the tap, key3, is delivered before the up itself. The groups of this
    // test start 1000 ms apart so that a down is not taken for the second of a double key.
    key(kKRKeyEvent_Up, 'A', 1100);
    EXPECT_EQ(takeLog(), "a:key1, a:key3, a:key2");
    // Held for the delay: a long press, ended at the release.
    key(kKRKeyEvent_Down, 'B', 2000);
    // The timer ends 200 ms after the down and starts the long press; index 0 is the sole key
    // record at this point.
    endKeyTimer(0, 2200);
    EXPECT_EQ(adv().getLongKeyKind(0), KRAdvancedEventsMgr::kLongKeyStarted);
    key(kKRKeyEvent_Up, 'B', 2500);
    EXPECT_EQ(takeLog(), "a:key1, a:key5, a:key6, a:key2");
    // Two downs within 300 ms: the second is a double key.
    key(kKRKeyEvent_Down, 'C', 3000);
    key(kKRKeyEvent_Up, 'C', 3050);
    // 100 ms after the down of C. It counts as a double key although the key is another one, and
    // key4 then takes the place of the tap at the release.
    key(kKRKeyEvent_Down, 'D', 3100);
    EXPECT_EQ(adv().getLongKeyKind(0), KRAdvancedEventsMgr::kSecondKeyDown);
    key(kKRKeyEvent_Up, 'D', 3150);
    EXPECT_EQ(takeLog(), "a:key1, a:key3, a:key2, a:key1, a:key4, a:key2");
    // Auto-repeated: the first repeated down ends the record silently.
    key(kKRKeyEvent_Down, 'E', 4000);
    endKeyTimer(0, 4200);
    // An up marked as auto-repeat is passed on as key2 but does not end the long press, so no key6
    // is logged. The repeated down that follows drops the record, and the last up is again a bare
    // key2.
    key(kKRKeyEvent_Up, 'E', 4500, true);
    key(kKRKeyEvent_Down, 'E', 4500, true);
    key(kKRKeyEvent_Up, 'E', 4600);
    EXPECT_EQ(takeLog(), "a:key1, a:key5, a:key2, a:key1, a:key2");
    EXPECT_EQ(adv().getNumLongKeyDatas(), 0);
}

TEST_F(KRAdvancedEventsMgrTest, ALongKeyWaitsWhileTheMouseIsCapturedAndConsumptionPassesBack) {
    // While another component holds the mouse capture, the end of the key timer leaves the record
    // waiting instead of starting a long press.
    KRUIComponentsInternal::s_mouseCaptureComp = m_b.get();
    EXPECT_FALSE(adv().canStartLongKey(m_a.get()));
    key(kKRKeyEvent_Down, 'A', 1000);
    endKeyTimer(0, 1200);
    EXPECT_EQ(adv().getLongKeyKind(0), KRAdvancedEventsMgr::kKeyDownWaiting);
    KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
    m_a->m_consumeKeys = true;
    // The key was down for 500 ms but never became a long press, so the release still gives a tap.
    // It delivers two events and yet reports the consumption, unlike the mouse release that comes
    // with a click.
    EXPECT_TRUE(key(kKRKeyEvent_Up, 'A', 1500));
    EXPECT_EQ(takeLog(), "a:key1, a:key3, a:key2");
}

TEST_F(KRAdvancedEventsMgrTest, AKeyTimerOfTheOuterManagerIsIgnoredByTheNestedOne) {
    key(kKRKeyEvent_Down, 'A', 1000);
    // Fetched before the swap, because afterwards adv() answers with the nested manager.
    KRAdvKeyEventTimer* outerTimer = adv().getLongKeyTimer(0);
    KRAdvancedEventsMgr::enterSecondaryLoopEvent();
    KRNotifyTimerEvent tick;
    tick.setTimeStamp(1200);
    outerTimer->onNotify(tick);
    KRAdvancedEventsMgr::leaveSecondaryLoopEvent();
    // The notification arrived while the nested manager was current, so it neither started a long
    // press nor removed the outer record. The release below therefore still ends as a tap.
    EXPECT_EQ(adv().getLongKeyKind(0), KRAdvancedEventsMgr::kKeyDownWaiting);
    key(kKRKeyEvent_Up, 'A', 1100);
    EXPECT_EQ(takeLog(), "a:key1, a:key3, a:key2");
}

}  // namespace
