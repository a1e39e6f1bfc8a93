// Peers made on demand, pending peer updates, the nearest system window,
// relative positions, focus and mouse capture.

#include "KRUITestEnv.h"

#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponentsInternal.h"

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Logs its capture notices.
class CaptureLogger : public KRUIComponent {
public:
    // The name becomes the debug string that both notices append, so a logger built with "a" logs
    // "gained:a" and "lost:a".
    explicit CaptureLogger(const char* name) { setDebugString(KRStringC(name)); }
    void onMouseCaptureGained() override { KRUITestLog::add("gained:" + getDebugString()); }
    void onMouseCaptureLost() override { KRUITestLog::add("lost:" + getDebugString()); }
};

using KRUIComponentNativePeer = KRUITest;

TEST_F(KRUIComponentNativePeer, PeersAreMadeOnceAndUpdatedWhenPending) {
    Ptr c = namedComponent("c");
    KRUIComponent_NO* peer = c->getNativeObject();
    ASSERT_NE(recordingPeer(*c), nullptr);
    // The peer is made by the first call and handed back by later ones, so two calls must give the
    // same pointer.
    EXPECT_EQ(c->getNativeObject(), peer);
    EXPECT_EQ(peer->getComponent(), c.get());

    // Outside a bracket a pending component's new peer updates at once.
    Ptr pending = namedComponent("pending");
    // The flag is raised by hand before getNativeObject is called, so the one update logged below
    // comes from that call, which also has to clear the flag.
    pending->setFlag(KRUIComponent::kFlagPeerUpdatePending, true);
    KRUITestLog::clear();
    pending->getNativeObject();
    EXPECT_EQ(KRUITestLog::count("update:pending"), 1);
    EXPECT_FALSE(pending->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
}

TEST_F(KRUIComponentNativePeer, RequestsInsideABracketQueueOnceAndRunAtItsClose) {
    Ptr frame = namedComponent("frame");
    root().addChild(frame, -1);
    Ptr child = namedComponent("child");
    frame->addChild(child, -1);
    // While the bracket is open, requests are only noted: updateNOIfNeeded and
    // updateNativeObjects_Rec both refuse with false, even for a pending component.
    mgr().startComponentTreeModif();
    KRUITestLog::clear();
    frame->requestNativeObjectUpdate();
    frame->requestNativeObjectUpdate();
    // The child is pending although the request was made on the frame, and it gets an update of
    // its own at the close.
    EXPECT_TRUE(child->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
    EXPECT_FALSE(frame->updateNOIfNeeded());
    EXPECT_FALSE(frame->updateNativeObjects_Rec());
    // Closing the bracket runs what was queued. The frame was asked twice but is updated once,
    // because the second request finds it already pending.
    mgr().endComponentTreeModif();
    EXPECT_EQ(KRUITestLog::count("update:frame"), 1);
    EXPECT_EQ(KRUITestLog::count("update:child"), 1);
    // The close used up the pending state, so there is nothing left to do and the answer is false.
    EXPECT_FALSE(frame->updateNOIfNeeded());

    // A component that is not pending keeps its pending descendants waiting.
    child->setFlag(KRUIComponent::kFlagPeerUpdatePending, true);
    KRUITestLog::clear();
    EXPECT_FALSE(frame->updateNativeObjects_Rec());
    EXPECT_TRUE(KRUITestLog::lines().empty());
    // Asked directly, the child does update. Its own flag decides here, not the state of its
    // parent.
    EXPECT_TRUE(child->updateNOIfNeeded());
    EXPECT_EQ(KRUITestLog::count("update:child"), 1);
}

TEST_F(KRUIComponentNativePeer, SystemWindowsAndRelativePositions) {
    Ptr frame = namedComponent("frame");
    Ptr panel = namedComponent("panel");
    Ptr button = namedComponent("button");
    frame->setPosition(KRVec2i(100, 100));
    panel->setPosition(KRVec2i(10, 20));
    button->setPosition(KRVec2i(3, 4));
    frame->addChild(panel, -1);
    panel->addChild(button, -1);
    // Only the frame is told to report a system window, so a search from the button has to climb
    // past the panel to reach it.
    recordingPeer(*frame)->systemWindow = true;

    KRVec2i offset;
    EXPECT_EQ(button->findFirstParentComponentWithSystemWindow(offset, false), frame.get());
    // The offset sums the positions passed on the way up: 3 + 10 and 4 + 20 give (13, 24). The
    // position of the window's own component, (100, 100), is left out.
    EXPECT_EQ(offset, KRVec2i(13, 24));
    // The flag says whether the component itself may be the answer. With true the frame finds
    // itself at offset (0, 0); with false it has no parent to try, and the result is null.
    EXPECT_EQ(frame->findFirstParentComponentWithSystemWindow(offset, true), frame.get());
    EXPECT_EQ(offset, KRVec2i(0, 0));
    EXPECT_EQ(frame->findFirstParentComponentWithSystemWindow(false), nullptr);

    KRVec2i at;
    EXPECT_TRUE(button->computeRelativePos(at, frame));
    EXPECT_EQ(at, KRVec2i(13, 24));
    EXPECT_TRUE(button->computeRelativePos(at, button));
    EXPECT_EQ(at, KRVec2i(0, 0));
    Ptr stranger = namedComponent("stranger");
    // The stranger is not an ancestor, so the climb runs off the top of the tree and fails. The
    // output is written all the same, with 3 + 10 + 100 and 4 + 20 + 100, so a caller must look at
    // the result before using the position.
    EXPECT_FALSE(button->computeRelativePos(at, stranger));
    EXPECT_EQ(at, KRVec2i(113, 124));
}

TEST_F(KRUIComponentNativePeer, FocusIsRecordedAndReleased) {
    Ptr a = namedComponent("a");
    Ptr b = namedComponent("b");
    EXPECT_TRUE(a->requestFocus());
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(KRUIComponentsInternal::s_focusComp.get(), a.get());
    // The focus passes to b without a having released it: s_focusComp holds one component, and the
    // latest request wins.
    EXPECT_TRUE(b->requestFocus());
    EXPECT_EQ(KRUIComponentsInternal::s_focusComp.get(), b.get());
    // Releasing the focus of a component that does not have it still forgets
    // the focused one.
    a->releaseFocus();
    EXPECT_EQ(KRUIComponentsInternal::s_focusComp.get(), nullptr);
    EXPECT_FALSE(a->hasFocus());
}

TEST_F(KRUIComponentNativePeer, CaptureMovesWithNotices) {
    Ptr a(new CaptureLogger("a"));
    Ptr b(new CaptureLogger("b"));
    KRUITestLog::clear();
    EXPECT_TRUE(a->captureMouse(KRCaptureMouseCaseEnum(0)));
    // A component that already holds the capture gets false, and no second notice: "gained:a"
    // appears once in the log.
    EXPECT_FALSE(a->captureMouse(KRCaptureMouseCaseEnum(0)));
    // Taking the capture from a is enough to send a its lost notice; a does not have to release
    // first.
    EXPECT_TRUE(b->captureMouse(KRCaptureMouseCaseEnum(0)));
    // By now b holds the capture, so a release asked by a must leave it alone.
    a->releaseMouseCapture(true, KRCaptureMouseCaseEnum(2));
    EXPECT_TRUE(b->isCapturingMouse());
    b->releaseMouseCapture(true, KRCaptureMouseCaseEnum(2));
    EXPECT_FALSE(b->isCapturingMouse());
    // The two kinds of notice are filtered apart, so the order within each kind is checked, but
    // not how gained and lost lines interleave.
    EXPECT_EQ(KRUITestLog::withPrefix("gained"), (std::vector<std::string>{"gained:a", "gained:b"}));
    EXPECT_EQ(KRUITestLog::withPrefix("lost"), (std::vector<std::string>{"lost:a", "lost:b"}));

    // Nobody holds it: a change to nobody notifies no one, forced or not.
    KRUITestLog::clear();
    KRUIComponentsInternal::changeMouseCaptureComp(nullptr, false, KRCaptureMouseCaseEnum(0));
    KRUIComponentsInternal::changeMouseCaptureComp(nullptr, true, KRCaptureMouseCaseEnum(0));
    EXPECT_TRUE(KRUITestLog::lines().empty());
}

TEST_F(KRUIComponentNativePeer, AWindowDoesNotTakeTheCaptureFromAComponentInside) {
    Ptr window(new CaptureLogger("window"));
    Ptr inside(new CaptureLogger("inside"));
    window->addChild(inside, -1);
    recordingPeer(*window)->systemWindow = true;
    inside->captureMouse(KRCaptureMouseCaseEnum(0));
    // The second argument forces the change. Without it a window cannot take the capture from a
    // component inside it, so the call leaves the holder as it was; with it, as below, the window
    // gets the capture.
    KRUIComponentsInternal::changeMouseCaptureComp(window, false, KRCaptureMouseCaseEnum(0));
    EXPECT_TRUE(inside->isCapturingMouse());
    KRUIComponentsInternal::changeMouseCaptureComp(window, true, KRCaptureMouseCaseEnum(0));
    EXPECT_TRUE(window->isCapturingMouse());
}

// Input leaves a component that is hidden or destroyed.
TEST_F(KRUIComponentNativePeer, HidingOrDestroyingMovesFocusAndCaptureOff) {
    Ptr panel = namedComponent("panel");
    Ptr field(new CaptureLogger("field"));
    panel->addChild(field, -1);
    field->requestFocus();
    field->captureMouse(KRCaptureMouseCaseEnum(0));
    KRUITestLog::clear();
    // Only the panel is hidden. The field keeps its own visible state but must lose focus and
    // capture, because it can no longer be seen through its parent.
    panel->setVisible(false);
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_focusComp.get(), nullptr);
    EXPECT_EQ(KRUITestLog::count("lost:field"), 1);
    EXPECT_EQ(KRUITestLog::count("unfocus:field"), 1);

    // This plain pointer holds no reference. It may be used while hold exists, and must not be
    // followed after the block.
    KRUIComponent* doomed = new CaptureLogger("doomed");
    {
        Ptr hold(doomed);
        doomed->requestFocus();
        doomed->captureMouse(KRCaptureMouseCaseEnum(0));
        // The component is now recorded in three statics: focus, capture and last mouse move.
        // Destroying it at the end of the block has to empty all three; one left behind would
        // point at freed memory or keep the component alive.
        KRUIComponentsInternal::setLastMouseMoveComponent(doomed, nullptr);
    }
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_focusComp.get(), nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_lastMouseMoveComponent.get(), nullptr);
}

}  // namespace
