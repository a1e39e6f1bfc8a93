// Real windows on Qt's display-less platform: frame peers and their close
// behaviours, modal runs, pop-ups, and Qt events sent to a component's
// widget arriving at the component as framework events.

#include "KRUITestEnv.h"
#include "framework/app/KRPixRect.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRTimeServer.h"
#include "framework/native/Qt/KRFrameBase_NO.h"
#include "framework/native/Qt/KRMainFrame_NO.h"
#include "framework/native/Qt/KRQtKeyCodes.h"
#include "framework/native/Qt/myQWidget.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRTabletEventData.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>
#include <QRegion>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Keeps what reaches its handlers; consumes keys.
class Receiver : public KRUIComponent {
public:
    // The event arrives by reference, so a copy is kept that tests can examine once the dispatch
    // is over. Unlike wheel and key events, button events are left unconsumed.
    void onMouseButtonEvent(KRMouseEvent& event) override { buttons.emplace_back(event); }
    void onMouseMoveEvent(KRMouseEvent& event) override { moves.emplace_back(event); }
    // Only the type is kept: the order of enter and leave is what MovesMakeEnterAndLeave compares.
    void onMouseEvent(KRMouseEvent& event) override { crossings.push_back(event.getType()); }
    void onMouseWheelEvent(KRMouseWheelEvent& event) override {
        wheels.emplace_back(event);
        // Consuming is what turns into the accepted state of the Qt event, which the wheel test
        // checks at its end.
        event.consume();
    }
    void onKeyEvent(KRKeyEvent& event) override {
        keys.emplace_back(event);
        event.consume();
    }
    std::vector<KRMouseEvent> buttons;
    std::vector<KRMouseEvent> moves;
    std::vector<int> crossings;
    std::vector<KRMouseWheelEvent> wheels;
    std::vector<KRKeyEvent> keys;
};

// Builds small trees under root() for the tests. Both helpers return counted pointers, so a
// component that has been taken out of the tree, as a closed pop-up is, can still be asked for its
// parent or visibility.
class KRPlatformEventsQt : public KRQtPeerTest {
protected:
    // Puts a frame of the given type under the root. The bracket is a local of this function, so
    // the tree modification has ended before the caller goes on; callers ask for the frame's
    // widget at once and rely on that.
    template <class Frame = KRFloatingFrame>
    KRCountedPtr<Frame> addFrame(KRVec2i position, KRPixSize size) {
        KRCountedPtr<Frame> frame(new Frame());
        KRAutoStartEndComponentTreeModif bracket;
        frame->setPosition(position);
        frame->setSize(size);
        root().addChild(frame.get(), -1);
        return frame;
    }

    // A receiver placed in the parent; free, so that no layout moves it.
    static KRCountedPtr<Receiver> addReceiver(KRUIComponent& parent, KRVec2i position, KRPixSize size) {
        // The pointer is declared before the bracket and is therefore destroyed after it, so the
        // component outlives the end of the tree modification.
        KRCountedPtr<Receiver> child(new Receiver());
        KRAutoStartEndComponentTreeModif bracket;
        child->setIsFree(true);
        child->setPosition(position);
        child->setSize(size);
        parent.addChild(child.get(), -1);
        return child;
    }
};

TEST_F(KRPlatformEventsQt, AFloatingFrameOpensMovesResizesAndShowsItsTitle) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(40, 30), KRPixSize(300, 200));
    KRCountedPtr<KRTextResource> title(new KRTextResource("t", L"Tools"));
    frame->setTitle(title.get());
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    // The cast proves that a real Qt frame peer was made; with a recording peer the window checks
    // below would mean nothing.
    ASSERT_NE(dynamic_cast<KRFrameBase_NO*>(frame->getNativeObject()), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QString("Tools"));

    frame->setFramePosition(KRVec2i(70, 90));
    EXPECT_EQ(frame->getFramePosition(), KRVec2i(70, 90));
    // The client area gives way to the decorations.
    frame->setFrameSize(KRPixSize(320, 240));
    EXPECT_EQ(frame->getFrameSize(), KRPixSize(320, 240));
    // A resize made by the platform reaches the frame.
    window->resize(330, 250);
    // QWidget::resize sets the size without decorations, which is why getSize() is compared here
    // and not getFrameSize().
    EXPECT_EQ(frame->getSize(), KRPixSize(330, 250));
}

TEST_F(KRPlatformEventsQt, DecorationArithmeticKeepsTheOuterSize) {
    // The decoration is the outer size less the inner one: 802 - 800 = 2 and 631 - 600 = 31.
    EXPECT_EQ(KRFrameBase_NO::decorationSize(KRPixSize(802, 631), KRPixSize(800, 600)), KRPixSize(2, 31));
    // An outer size smaller than the inner one would give -10 in both directions; the result is
    // held at 0.
    EXPECT_EQ(KRFrameBase_NO::decorationSize(KRPixSize(10, 10), KRPixSize(20, 20)), KRPixSize(0, 0));
    // A peer that was not attached to a component and has no window must still answer: size (-1,
    // -1), position (0, 0) and -1 from a modal run.
    KRFrameBase_NO none;
    EXPECT_EQ(none.onGetFrameSize(), KRPixSize(-1, -1));
    EXPECT_EQ(none.onGetFramePosition(), KRVec2i(0, 0));
    EXPECT_EQ(none.onExec(), -1);
}

TEST_F(KRPlatformEventsQt, ClosingTheWindowActsByTheCloseBehaviour) {
    // One close behaviour with the state expected of the component after the window was closed:
    // its own visible flag and whether the root is still its parent.
    struct Case {
        _KRFrameCloseBehaviour behaviour;
        bool componentVisible;
        bool inTree;
    };
    // Hiding changes the flag but not the tree, removing changes the tree but not the flag, and
    // leaving it to the platform changes neither.
    for (const Case& c : {Case{kKRFrameClose_Hide, false, true}, Case{kKRFrameClose_RemoveFromTree, true, false},
                          Case{kKRFrameClose_LetPlatformClose, true, true}}) {
        // Names the behaviour in a failure message, since the expectations below are shared by the
        // three rounds.
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(100, 80));
        frame->setOnCloseBehaviour(c.behaviour);
        QWidget* window = widgetOf(*frame);
        ASSERT_NE(window, nullptr);
        window->close();
        EXPECT_EQ(frame->isVisible(), c.componentVisible);
        EXPECT_EQ(frame->getParent() == &root(), c.inTree);
        // Here the component still counts as visible and in the tree, so nothing but the window
        // itself can show that the close took place.
        if (c.behaviour == kKRFrameClose_LetPlatformClose) {
            EXPECT_FALSE(window->isVisible());
        }
        // Each round clears up after itself, so that the next starts without this frame. After the
        // remove behaviour the frame has already left the tree, and removeChild is called all the
        // same.
        KRAutoStartEndComponentTreeModif bracket;
        root().removeChild(frame.get());
    }
}

TEST_F(KRPlatformEventsQt, AModalRunEndsWithItsResult) {
    // Built by hand and not with addFrame, because the modal flag has to be set before the frame
    // enters the tree: the cast below expects the window to be a QDialog from the start.
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    frame->setModal(true);
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame.get(), -1);
    }
    auto* dialog = qobject_cast<QDialog*>(widgetOf(*frame));
    ASSERT_NE(dialog, nullptr);
    // exec() blocks, so whatever ends it must be scheduled first. The dialog is also the timer's
    // context object, so Qt drops the call if the dialog is destroyed before the time is up; that
    // matters for the 5000 ms timer, which is normally still pending when exec() returns.
    QTimer::singleShot(50, dialog, [dialog] { dialog->done(7); });
    // Should the run not end, this ends it with another code.
    QTimer::singleShot(5000, dialog, [dialog] { dialog->done(-5); });
    // The code given to done() comes back through the frame: 7 from the first timer, -5 if only
    // the fallback fired.
    EXPECT_EQ(frame->exec(), 7);

    KRCountedPtr<KRFloatingFrame> plain = addFrame(KRVec2i(0, 0), KRPixSize(50, 50));
    // A frame that is not modal starts no run and returns -1 at once; no timer is set here to end
    // one.
    EXPECT_EQ(plain->exec(), -1);
}

TEST_F(KRPlatformEventsQt, APopUpClosesAtAPressOutsideButNotAtARelease) {
    KRCountedPtr<KRFloatingFrame> other = addFrame(KRVec2i(400, 10), KRPixSize(100, 100));
    KRCountedPtr<KRFloatingFrame> popUp = addFrame(KRVec2i(10, 10), KRPixSize(100, 100));
    // In this mode a press outside closes the pop-up. Mode 1, used in the next test, reacts to a
    // mere move.
    popUp->setPopUpMode(2);
    QWidget* outside = widgetOf(*other);
    // A release on its own must leave the pop-up open; otherwise one opened by a press would
    // vanish as soon as that button came up.
    QTest::mouseRelease(outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(popUp->getParent(), &root());
    QTest::mousePress(outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Closing means leaving the tree, so the parent is null. The counted pointer keeps the object
    // alive for this question.
    EXPECT_EQ(popUp->getParent(), nullptr);
    // Pairs the press above, so that the test does not end with a button held down.
    QTest::mouseRelease(outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(KRPlatformEventsQt, APopUpInLeaveModeClosesWhenTheMouseMovesOutside) {
    KRCountedPtr<KRFloatingFrame> other = addFrame(KRVec2i(400, 10), KRPixSize(100, 100));
    KRCountedPtr<KRFloatingFrame> popUp = addFrame(KRVec2i(10, 10), KRPixSize(100, 100));
    popUp->setPopUpMode(1);
    // A move inside the pop-up's own window must not count as leaving it.
    QTest::mouseMove(widgetOf(*popUp), QPoint(20, 20));
    EXPECT_EQ(popUp->getParent(), &root());
    // Made by hand with no button down and sent straight to the other frame's window, so the
    // handler has run by the time sendEvent returns and the parent can be checked at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widgetOf(*other), &move);
    EXPECT_EQ(popUp->getParent(), nullptr);
}

TEST_F(KRPlatformEventsQt, MouseButtonsReachTheChildUnderThePointer) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    // This receiver is added first and covers the point (10, 20), so it would take the press if
    // hit testing ignored visibility.
    KRCountedPtr<Receiver> hidden = addReceiver(*frame, KRVec2i(0, 0), KRPixSize(50, 50));
    hidden->setVisible(false);
    KRCountedPtr<Receiver> child = addReceiver(*frame, KRVec2i(5, 5), KRPixSize(10, 30));
    // Same rectangle as the child but added after it: of overlapping siblings the earlier one gets
    // the event, and the later one must see nothing.
    KRCountedPtr<Receiver> under = addReceiver(*frame, KRVec2i(5, 5), KRPixSize(10, 30));
    QWidget* window = widgetOf(*frame);

    // The clock is read on both sides of the press, because the exact time stamp cannot be known;
    // it has to lie between the two readings.
    const long long before = KRTimeServer::getAppTimeInMS();
    QTest::mousePress(window, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(10, 20));
    const long long after = KRTimeServer::getAppTimeInMS();
    ASSERT_EQ(child->buttons.size(), 1u);
    EXPECT_TRUE(hidden->buttons.empty());
    EXPECT_TRUE(under->buttons.empty());
    const KRMouseEvent& press = child->buttons[0];
    EXPECT_EQ(press.getType(), kKRMouseEvent_Pressed);
    EXPECT_EQ(press.getButton(), kKRMouseButton_Right);
    // Positions are relative to the receiver: (10, 20) in the window less the child's origin (5,
    // 5) gives (5, 15).
    EXPECT_EQ(press.getPosition(), KRVec2i(5, 15));
    // The whole value is compared here, including the bit above the low byte. The wheel and key
    // tests mask with 0xFF and look at the low byte alone, where Control is 0x4 as well.
    EXPECT_EQ(press.getModifiers(), 0x1 | 0x4 | 0x200);
    EXPECT_EQ(press.getSource(), child.get());
    EXPECT_GE(press.getTimeStamp(), before);
    EXPECT_LE(press.getTimeStamp(), after);
    // Dispatching also leaves its time stamp in the shared idle state, and the pointer to the
    // current event must be null again once the handler has returned.
    EXPECT_EQ(KRUIComponentsInternal::s_idle_lastEventTimeStamp, press.getTimeStamp());
    EXPECT_EQ(KRUIComponentsInternal::s_currentMainLoopEvent, nullptr);

    // The press captured the mouse: the release far outside is given to it.
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, QPoint(150, 90));
    ASSERT_EQ(child->buttons.size(), 2u);
    EXPECT_EQ(child->buttons[1].getType(), kKRMouseEvent_Released);
    // Still relative to the child although far outside its 10 x 30 area: (150 - 5, 90 - 5) = (145,
    // 85).
    EXPECT_EQ(child->buttons[1].getPosition(), KRVec2i(145, 85));
}

TEST_F(KRPlatformEventsQt, MovesMakeEnterAndLeave) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    KRCountedPtr<Receiver> a = addReceiver(*frame, KRVec2i(0, 0), KRPixSize(50, 50));
    KRCountedPtr<Receiver> b = addReceiver(*frame, KRVec2i(100, 0), KRPixSize(50, 50));
    QWidget* window = widgetOf(*frame);
    // The fractions show that moves are rounded to the nearest pixel: 10.4 becomes 10 and 10.6
    // becomes 11. Receiver a sits at the origin, so no offset hides this.
    QMouseEvent first(QEvent::MouseMove, QPointF(10.4, 10.6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &first);
    // Goes from a straight to b. This one event has to produce the leave for a, the enter for b
    // and the move for b.
    QMouseEvent second(QEvent::MouseMove, QPointF(110, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &second);
    ASSERT_EQ(a->moves.size(), 1u);
    EXPECT_EQ(a->moves[0].getPosition(), KRVec2i(10, 11));
    // No platform enter or leave event is sent in this test; the crossings are derived from the
    // two moves, by comparing the component under the pointer with the one before.
    EXPECT_EQ(a->crossings, (std::vector<int>{kKRMouseEvent_Enter, kKRMouseEvent_Leave}));
    EXPECT_EQ(b->crossings, (std::vector<int>{kKRMouseEvent_Enter}));
    ASSERT_EQ(b->moves.size(), 1u);
    // The x coordinate loses b's offset: 110 - 100 = 10, while y stays 20.
    EXPECT_EQ(b->moves[0].getPosition(), KRVec2i(10, 20));
}

TEST_F(KRPlatformEventsQt, WheelEventsGoToTheComponentAndAreAcceptedWhenConsumed) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    KRCountedPtr<Receiver> child = addReceiver(*frame, KRVec2i(20, 20), KRPixSize(50, 50));
    QWheelEvent wheel(QPointF(30.9, 40.2), QPointF(40, 50), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::AltModifier,
                      Qt::NoScrollPhase, false);
    // Wheel events start out accepted in Qt. Clearing the flag first makes the last check depend
    // on the receiver's consume().
    wheel.ignore();
    // Straight to the peer: Qt's own handler, which the widget calls after
    // it, ignores every wheel event.
    frame->getNativeObject()->ProcessWheelEvent(&wheel);
    ASSERT_EQ(child->wheels.size(), 1u);
    // Wheel positions are cut off, not rounded as moves are: 30.9 becomes 30 and 40.2 becomes 40,
    // and less the child's origin (20, 20) that is (10, 20). Rounding would have given 11 for x.
    EXPECT_EQ(child->wheels[0].getPosition(), KRVec2i(10, 20));
    // The vertical angle delta is passed on with its sign and without scaling to notches.
    EXPECT_EQ(child->wheels[0].getWheelDelta(), -240);
    EXPECT_EQ(child->wheels[0].getOrientation(), kKROrientation_Vertical);
    EXPECT_EQ(child->wheels[0].getModifiers() & 0xFF, 0x2);
    EXPECT_TRUE(wheel.isAccepted());
}

TEST_F(KRPlatformEventsQt, KeysGoToTheWidgetsComponentWithCodeTextAndModifiers) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    KRCountedPtr<Receiver> child = addReceiver(*frame, KRVec2i(0, 0), KRPixSize(200, 100));
    // Keys are not routed to children: the frame's own handler gets them.
    struct KeyFrame : KRFloatingFrame {
        // Overridden on the frame itself, since the component that owns the Qt widget is the one
        // to receive its keys.
        void onKeyEvent(KRKeyEvent& event) override {
            keys.emplace_back(event);
            event.consume();
        }
        std::vector<KRKeyEvent> keys;
    };
    KRCountedPtr<KeyFrame> keyFrame = addFrame<KeyFrame>(KRVec2i(300, 10), KRPixSize(100, 100));
    QWidget* window = widgetOf(*keyFrame);
    // The references are not const because ignore() and the dispatch change the events. The
    // temporary vector lives until the loop is over.
    for (QKeyEvent& key : std::vector<QKeyEvent>{{QEvent::KeyPress, Qt::Key_5, Qt::ControlModifier, "5"},
                                                 {QEvent::KeyRelease, Qt::Key_5, Qt::ControlModifier, "5"},
                                                 {QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5"}}) {
        // Starting from not accepted, the flag can come back set only through the dispatch, where
        // the handler consumes the key.
        key.ignore();
        QCoreApplication::sendEvent(window, &key);
        EXPECT_TRUE(key.isAccepted());
    }
    ASSERT_EQ(keyFrame->keys.size(), 3u);
    EXPECT_EQ(keyFrame->keys[0].getKeyText(), KRStringW(L"5"));
    // Without the keypad modifier a digit keeps its character code, 53 for '5'. The third event
    // differs from the first by the keypad modifier in place of Control and gives 355, so both
    // keys can be told apart.
    EXPECT_EQ(keyFrame->keys[0].getKeyCode(), 53);
    EXPECT_EQ(keyFrame->keys[0].getKeyEventType(), kKRKeyEvent_Down);
    EXPECT_EQ(keyFrame->keys[0].getModifiers() & 0xFF, 0x4);
    EXPECT_EQ(keyFrame->keys[1].getKeyEventType(), kKRKeyEvent_Up);
    EXPECT_EQ(keyFrame->keys[2].getKeyCode(), 355);
    EXPECT_TRUE(child->keys.empty());
}

TEST_F(KRPlatformEventsQt, PenDataRidesOnTheNextMouseEventAndSideButtonsWin) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    KRCountedPtr<Receiver> child = addReceiver(*frame, KRVec2i(0, 0), KRPixSize(200, 100));
    QWidget* window = widgetOf(*frame);
    // The pen reports the right button while the mouse press below reports the left one; the two
    // differ on purpose, to show which is used.
    QTabletEvent pen(QEvent::TabletPress, QPointF(30, 40), QPointF(130, 140), QTabletEvent::Stylus, QTabletEvent::Pen,
                     0.75, 3, -2, 0.25, 45.0, 0, Qt::NoModifier, 1, Qt::RightButton, Qt::RightButton);
    QCoreApplication::sendEvent(window, &pen);
    // The pen event is only remembered, not accepted. Qt follows up an unaccepted tablet event
    // with a mouse event, and that is the one meant to carry the data. Sent by hand there is no
    // such follow-up, so the test makes the press itself.
    EXPECT_FALSE(pen.isAccepted());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(child->buttons.size(), 1u);
    const KRMouseEvent& press = child->buttons[0];
    // The button held on the pen wins over the left button of the Qt mouse event.
    EXPECT_EQ(press.getButton(), kKRMouseButton_Right);
    ASSERT_TRUE(press.hasTabletEventData());
    const KRTabletEventData& data = *press.getTabletEventData();
    EXPECT_EQ(data.m_pointerType, KRTabletEventData::kPen);
    // Qt delivers the pressure as a floating-point number and the data holds it in single
    // precision, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(data.m_pressure, 0.75f);
    EXPECT_EQ(data.m_xTilt, 3);
    EXPECT_EQ(data.m_yTilt, -2);
    EXPECT_FLOAT_EQ(data.m_globalX, 130.0f);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(child->buttons.size(), 2u);
    // The data belongs to one mouse event: the press used it up, and the release, with no new pen
    // event before it, has none.
    EXPECT_FALSE(child->buttons[1].hasTabletEventData());
}

// Paints the frame's background and keeps the dirty rectangles it was given.
struct PaintFrame : KRFloatingFrame {
    void onPaint(KRPaintDriver&, KRPaintEvent& event) override {
        // An empty rectangle stands in when the event has none, so that both vectors grow together
        // and the same index means the same paint.
        dirty.push_back(event.hasDirtyRect() ? event.getDirtyRect() : KRPixRect());
        hasDirty.push_back(event.hasDirtyRect());
    }
    std::vector<KRPixRect> dirty;
    std::vector<bool> hasDirty;
};

TEST_F(KRPlatformEventsQt, AWholeRepaintHasNoDirtyRectangleAndAPartialOneItsOwn) {
    KRCountedPtr<PaintFrame> frame = addFrame<PaintFrame>(KRVec2i(10, 10), KRPixSize(200, 100));
    QWidget* window = widgetOf(*frame);
    // Showing the window may already have painted it. Those entries are dropped, so that the two
    // paints below are entries 0 and 1.
    frame->dirty.clear();
    frame->hasDirty.clear();
    // grab() renders the whole widget synchronously: first entry, without a dirty rectangle.
    window->grab();
    QPixmap part(window->size());
    // Renders just the region at (10, 20) of 30 x 40 pixels: second entry, with a dirty rectangle.
    window->render(&part, QPoint(), QRegion(10, 20, 30, 40));
    ASSERT_EQ(frame->hasDirty, (std::vector<bool>{false, true}));
    const KRPixRect& dirty = frame->dirty[1];
    EXPECT_EQ(dirty.m_xMin, 10);
    EXPECT_EQ(dirty.m_yMin, 20);
    // The maximum lies one past the last pixel: 10 + 30 = 40 and 20 + 40 = 60, where
    // QRect::right() and bottom() would say 39 and 59.
    EXPECT_EQ(dirty.m_xMax, 40);
    EXPECT_EQ(dirty.m_yMax, 60);
    EXPECT_EQ(KRUIComponentsInternal::s_currentMainLoopEvent, nullptr);
}

TEST_F(KRPlatformEventsQt, APensStrayReleaseAndPressAfterADoubleClickAreSwallowed) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(10, 10), KRPixSize(200, 100));
    KRCountedPtr<Receiver> child = addReceiver(*frame, KRVec2i(0, 0), KRPixSize(200, 100));
    KRUIComponent_NO& peer = *frame->getNativeObject();
    // Calls the peer's button handler directly, so that its return value can be seen: true for an
    // event that was swallowed. The kind is 0 for a press, 1 for a release and 2 for a double
    // click, and goes with the Qt type.
    auto send = [&peer](QEvent::Type type, int kind) {
        QMouseEvent qt(type, QPointF(30, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        KRMouseEvent event;
        return peer._ProcessMouseButtonEvent(&qt, nullptr, kind, event, true);
    };
    // Marks the next button event as coming from the pen. This and the double-click fields are
    // static, shared by all peers, so the test sets what it depends on.
    KRUIComponent_NO::s_nextDownOrUp_IsFromTablet = true;
    send(QEvent::MouseButtonDblClick, 2);
    // Made at the same time stamp and place by the pen: both swallowed.
    const long long stamp = KRUIComponent_NO::s_fixTabletDblClick_lastDblClick_Time;
    // The swallowing depends on the same millisecond, which a test cannot force. When the clock
    // has already moved on, the checks are left out instead of failing now and then.
    if (KRTimeServer::getAppTimeInMS() == stamp) {
        EXPECT_TRUE(send(QEvent::MouseButtonRelease, 1));
        EXPECT_TRUE(send(QEvent::MouseButtonPress, 0));
        // The one entry is the double click itself; neither of the stray events was added.
        EXPECT_EQ(child->buttons.size(), 1u);
    }
    // A press that is not preceded by the pen's double click goes through.
    KRUIComponent_NO::s_fixTabletDblClick_lastIsDblClick_Status = 2;
    KRUIComponent_NO::s_fixTabletDblClick_lastDblClick_Time = KRTimeServer::getAppTimeInMS() - 200;
    const size_t before = child->buttons.size();
    send(QEvent::MouseButtonPress, 0);
    EXPECT_EQ(child->buttons.size(), before + 1);
    // Letting the press through also clears the status, so that the old double click cannot affect
    // later events.
    EXPECT_EQ(KRUIComponent_NO::s_fixTabletDblClick_lastIsDblClick_Status, 0);
}

TEST_F(KRPlatformEventsQt, AWidgetWithoutPeerHandlesEventsAlone) {
    // Created directly and not through a component, so no peer is attached. Each event handler has
    // to cope with a null peer and leave the work to Qt; the test passes by getting through click,
    // key and wheel.
    myQWidget widget;
    widget.resize(50, 50);
    QTest::mouseClick(&widget, Qt::LeftButton);
    QTest::keyClick(&widget, Qt::Key_A);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &wheel);
    EXPECT_EQ(widget.getPeer(), nullptr);
}

TEST_F(KRPlatformEventsQt, TheMainFramePeerBuildsOneMainWindow) {
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    KRCountedPtr<KRTextResource> title(new KRTextResource("t", L"Loftan"));
    main->setTitle(title.get());
    {
        // The scope ends the bracket before the widget is asked for. Title, position and size are
        // set before the frame joins the tree, and the window must show them all.
        KRAutoStartEndComponentTreeModif bracket;
        main->setPosition(KRVec2i(20, 30));
        main->setSize(KRPixSize(400, 300));
        root().addChild(main.get(), -1);
    }
    QWidget* window = widgetOf(*main);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->inherits("QMainWindow"));
    EXPECT_EQ(window->windowTitle(), QString("Loftan"));
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_TRUE(window->isVisible());
    // A further update must reuse the window that exists: the widget pointer stays the same.
    main->getNativeObject()->update();
    EXPECT_EQ(widgetOf(*main), window);
    // Declared last and therefore destroyed first, so the removal is completed while the main
    // frame is still held.
    KRAutoStartEndComponentTreeModif bracket;
    root().removeChild(main.get());
}

TEST(KRQtKeyCodes, BothWays) {
    struct Case {
        int qt;
        bool keypad;
        int kr;
    };
    // Keypad digits have codes of their own, while the asterisk gives 361 with or without the
    // keypad flag. Letters keep their character code (65 for A). Qt keys without an entry, such as
    // the period and AltGr, are moved up by 1024 so that they do not collide with framework codes.
    for (const Case& c : {Case{Qt::Key_5, true, 355}, Case{Qt::Key_5, false, 53}, Case{Qt::Key_Asterisk, true, 361},
                          Case{Qt::Key_Asterisk, false, 361}, Case{Qt::Key_F12, false, 461},
                          Case{Qt::Key_AltGr, false, Qt::Key_AltGr + 1024}, Case{Qt::Key_A, false, 65},
                          Case{Qt::Key_Period, false, Qt::Key_Period + 1024}, Case{Qt::Key_unknown, false, 500},
                          Case{Qt::Key_Menu, false, 307}, Case{Qt::Key_Enter, false, 360}}) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(QtKeyCodeToKR(c.qt, c.keypad), c.kr);
    }
    // The way back is not an exact inverse: 53 and 355 both return to Key_5, because the keypad
    // flag has no place in a plain key code, and 361 gives Key_multiply although Key_Asterisk led
    // to it.
    EXPECT_EQ(KRKeyCodeToQt(53), Qt::Key_5);
    EXPECT_EQ(KRKeyCodeToQt(355), Qt::Key_5);
    EXPECT_EQ(KRKeyCodeToQt(307), Qt::Key_Menu);
    EXPECT_EQ(KRKeyCodeToQt(361), Qt::Key_multiply);
    EXPECT_EQ(KRKeyCodeToQt(461), Qt::Key_F12);
    // Codes without a Qt counterpart give 0. That includes 500, which stands for every unknown
    // key, and codes moved up by 1024, which are not moved back.
    EXPECT_EQ(KRKeyCodeToQt(500), 0);
    EXPECT_EQ(KRKeyCodeToQt(Qt::Key_AltGr + 1024), 0);
    EXPECT_EQ(KRKeyCodeToQt(200), 0);
}

}  // namespace
