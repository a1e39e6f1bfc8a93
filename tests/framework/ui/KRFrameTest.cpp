// Frames on recording peers: close behaviours, titles, placement without a
// platform window, floating and main frame peers.

#include "KRUITestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRTextResource.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"

namespace {

class KRFrameTest : public KRUITest {
protected:
    // Adds a new frame to the root and returns a counted pointer, so the frame stays alive for the
    // caller even when its close takes it out of the tree. The bracket ends with the function, so
    // the tree change is over before the test goes on.
    template <class Frame>
    KRCountedPtr<Frame> addFrame() {
        KRCountedPtr<Frame> frame(new Frame());
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame.get(), -1);
        return frame;
    }

    // Sends a close event as the platform window would and returns whether the frame handled it.
    // False means that the close is left to the platform.
    static bool closeRequest(KRFrame& frame) {
        KRFrameEvent close;
        close.setFrameEventType(kKRFrameEvent_Close);
        frame.onFrameEvent(close);
        return close.isHandled();
    }
};

// Runs one close per behaviour, each on a new frame and with a parameter that starts as true.
// Hiding keeps the frame in the tree, removing keeps its visible flag, and leaving the close to
// the platform changes neither. The value 7 matches no behaviour: the close counts as handled and
// the frame stays as it was. In all four cases the bound parameter ends as false.
TEST_F(KRFrameTest, EachCloseBehaviourActsAndTheBoundParamFollows) {
    struct Case {
        _KRFrameCloseBehaviour behaviour;
        bool handled;
        bool visible;
        bool inTree;
        bool paramAfter;
    };
    const Case cases[] = {
        {kKRFrameClose_Hide, true, false, true, false},
        {kKRFrameClose_RemoveFromTree, true, true, false, false},
        {kKRFrameClose_LetPlatformClose, false, true, true, false},
        {static_cast<_KRFrameCloseBehaviour>(7), true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        KRCountedPtr<KRFloatingFrame> frame = addFrame<KRFloatingFrame>();
        KRBoolParam open("open", true);
        frame->setOnCloseBehaviour(c.behaviour);
        frame->setParamBoundToFrame(&open);
        EXPECT_EQ(closeRequest(*frame), c.handled);
        EXPECT_EQ(frame->isVisible(), c.visible);
        // Compared with the root rather than with null, so a frame that ended up under another
        // parent would not pass as still in the tree.
        EXPECT_EQ(frame->getParent() == &root(), c.inTree);
        EXPECT_EQ(open.getValue(), c.paramAfter);
        KRAutoStartEndComponentTreeModif bracket;
        // After kKRFrameClose_RemoveFromTree the frame is already out, so here removeChild is also
        // called with a component that is no longer a child.
        root().removeChild(frame.get());
    }
}

TEST_F(KRFrameTest, QuittingLeavesTheBoundParamAndOtherFrameEventsDoNothing) {
    // The quit request is recorded in this application object, so it has to exist before the frame
    // is closed.
    KRApplication app;
    KRCountedPtr<KRFloatingFrame> frame = addFrame<KRFloatingFrame>();
    KRBoolParam open("open", true);
    frame->setParamBoundToFrame(&open);
    frame->setOnCloseBehaviour(kKRFrameClose_QuitApplication);

    // The event type is left unset; only a close event may lead to the quit request.
    KRFrameEvent other;
    frame->onFrameEvent(other);
    EXPECT_FALSE(app.isQuitRequested());

    EXPECT_TRUE(closeRequest(*frame));
    EXPECT_TRUE(app.isQuitRequested());
    // Quitting differs from the other behaviours here: the parameter stays true and the frame
    // stays under the root, so the open state is not lost by the program's end.
    EXPECT_TRUE(open.getValue());
    EXPECT_EQ(frame->getParent(), &root());
}

TEST_F(KRFrameTest, AFrameRemovedByItsCloseSurvivesTheHandlerWhileHeld) {
    // A plain pointer on purpose: a counted one would keep the frame alive and hide a use after
    // its release.
    KRFloatingFrame* frame = new KRFloatingFrame();
    {
        // The inner block ends the bracket before the close is sent, because the close changes the
        // tree itself.
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame, -1);
    }
    // Only the root holds it: the close removes and frees it after the
    // handler has returned, without touching freed memory on the way.
    KRFrameEvent close;
    close.setFrameEventType(kKRFrameEvent_Close);
    frame->onFrameEvent(close);
    // Only the root is looked at from here on; the frame pointer is dangling once the close has
    // returned.
    EXPECT_EQ(root().getNumChildren(), 0);
}

TEST_F(KRFrameTest, TheTitleIsCountedAndTheCopySharesIt) {
    KRCountedPtr<KRTextResource> first(new KRTextResource("t1", L"First"));
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    frame->setTitle(first.get());
    // One reference is held by the local pointer and one by the frame. The copy below adds a third
    // and gives it back when its block ends, and setting a null title releases the frame's own,
    // which leaves 1.
    EXPECT_EQ(first->getRefCount(), 2);
    {
        KRFloatingFrame copy(*frame);
        EXPECT_EQ(copy.getTitle(), first.get());
        EXPECT_EQ(first->getRefCount(), 3);
    }
    frame->setTitle(nullptr);
    EXPECT_EQ(first->getRefCount(), 1);
}

TEST_F(KRFrameTest, PlacementWithoutAPlatformWindowUsesTheComponentGeometry) {
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    // A new floating frame starts with this position and size.
    EXPECT_EQ(frame->getPosition(), KRVec2i(200, 200));
    EXPECT_EQ(frame->getSize(), KRPixSize(300, 200));
    frame->setSize(KRPixSize(100, 50));
    // Centring a 100 by 50 frame on (10, 10) would give (-40, -15); both coordinates are held at
    // 0, so the frame does not start off the screen's top left.
    frame->centerOnMousePos(KRVec2i(10, 10));
    EXPECT_EQ(frame->getPosition(), KRVec2i(0, 0));
    // Here nothing is clamped: 300 - 50 = 250 and 400 - 25 = 375.
    frame->centerOnMousePos(KRVec2i(300, 400));
    EXPECT_EQ(frame->getPosition(), KRVec2i(250, 375));

    // The free space is 300 - 100 = 200 across and 101 - 50 = 51 down. Half of it is 100 and 25.5,
    // and the fraction is dropped, which gives the offsets 100 and 25.
    frame->centerInRect(KRVec2i(10, 20), KRPixSize(300, 101), 0.5f, 0.5f, false, false);
    EXPECT_EQ(frame->getPosition(), KRVec2i(10 + 100, 20 + 25));
    // Without a platform window there is no border to add, so the frame size equals the
    // component's size.
    EXPECT_EQ(frame->getFrameSize(), KRPixSize(100, 50));
    // With no window to run, exec returns at once with -1 instead of waiting.
    EXPECT_EQ(frame->exec(), -1);
}

TEST_F(KRFrameTest, CentringInTheMainFrameUsesItsRectangle) {
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    EXPECT_EQ(main->getPosition(), KRVec2i(0, 0));
    EXPECT_EQ(main->getSize(), KRPixSize(-1, -1));
    main->setPosition(KRVec2i(100, 50));
    // The odd sizes check the rounding: (801 - 300) / 2 = 250.5 becomes 250 and (600 - 201) / 2 =
    // 199.5 becomes 199, each added to the main frame's position.
    main->setSize(KRPixSize(801, 600));
    mgr().setMainFrame(main.get());

    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    frame->setSize(KRPixSize(300, 201));
    frame->centerInMainFrame();
    EXPECT_EQ(frame->getPosition(), KRVec2i(100 + 250, 50 + 199));
    // The manager is shared through the fixture, so it must not go on pointing to a main frame
    // that this test is about to release.
    mgr().setMainFrame(nullptr);
}

TEST_F(KRFrameTest, CentringInTheMainFrameWithoutOneDoesNotCrash) {
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    frame->setSize(KRPixSize(300, 200));
    // With no main frame set, the screen takes the place of its rectangle, starting at (0, 0).
    frame->centerInMainFrame();
    const KRPixSize screen = mgr().getNativeObject()->getScreenSize();
    EXPECT_EQ(frame->getPosition(), KRVec2i((screen.width - 300) / 2, (screen.height - 200) / 2));
}

TEST_F(KRFrameTest, FloatingFramesTakeTheirChildsVisibilityAndHaveOnePeer) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame<KRFloatingFrame>();
    KRCountedPtr<KRUIComponent> child = namedComponent("child");
    frame->setMainComponent(child.get());
    KRUIComponent_NO* peer = frame->getNativeObject();
    // Asking again returns the same peer; a second one would mean two platform windows for one
    // frame.
    EXPECT_EQ(frame->getNativeObject(), peer);
    // The visibility is changed on the child alone, and the frame has to follow in both
    // directions.
    child->setVisible(false);
    EXPECT_FALSE(frame->isVisible());
    child->setVisible(true);
    EXPECT_TRUE(frame->isVisible());
    KRAutoStartEndComponentTreeModif bracket;
    root().removeChild(frame.get());
}

}  // namespace

// The frames keep their own stacking order: a frame noted later lies in
// front; only a visible floating frame in front that overlaps covers one.
TEST_F(KRFrameTest, AFrameBroughtToTheFrontCoversTheOnesItOverlaps) {
    KRCountedPtr<KRMainFrame> main = addFrame<KRMainFrame>();
    main->setPosition(KRVec2i(0, 0));
    main->setSize(KRPixSize(800, 600));
    // Each call puts its frame in front of those placed before, because noteBroughtToFront comes
    // last. Every placed frame is 200 by 100 and is kept on top of the main frame.
    auto place = [this, &main](KRVec2i at) {
        KRCountedPtr<KRFloatingFrame> frame = addFrame<KRFloatingFrame>();
        frame->setOnTopOf(main.get());
        frame->setPosition(at);
        frame->setSize(KRPixSize(200, 100));
        frame->noteBroughtToFront();
        return frame;
    };
    // back covers x 100 to 300 and y 100 to 200, middle x 250 to 450 and y 150 to 250, so they
    // share a 50 by 50 area. apart starts at (500, 400) and meets neither.
    KRCountedPtr<KRFloatingFrame> back = place(KRVec2i(100, 100));
    KRCountedPtr<KRFloatingFrame> middle = place(KRVec2i(250, 150));
    KRCountedPtr<KRFloatingFrame> apart = place(KRVec2i(500, 400));
    EXPECT_LT(back->getFrontOrder(), middle->getFrontOrder());
    // The argument is a frame to leave out of the search: with null the front one is apart, and
    // without apart it is middle.
    EXPECT_EQ(KRFrame::findFrontFloatingFrame(nullptr), apart.get());
    EXPECT_EQ(KRFrame::findFrontFloatingFrame(apart.get()), middle.get());

    EXPECT_TRUE(back->isCoveredByFrameInFront());
    EXPECT_FALSE(middle->isCoveredByFrameInFront());
    EXPECT_FALSE(apart->isCoveredByFrameInFront());
    // The main frame they are kept above lies below them all, noted or
    // not, and covers nothing.
    main->noteBroughtToFront();
    // The main frame now has the latest front order, yet order alone is not enough: middle stays
    // uncovered, while the floating frames still cover the main frame.
    EXPECT_FALSE(middle->isCoveredByFrameInFront());
    EXPECT_TRUE(main->isCoveredByFrameInFront());
    // Frames that only touch do not cover each other.
    middle->setPosition(KRVec2i(300, 100));
    // back ends at x = 100 + 200 = 300, exactly where middle now starts, so no pixel is shared. At
    // 299 they share one column, and that is enough to cover.
    EXPECT_FALSE(back->isCoveredByFrameInFront());
    middle->setPosition(KRVec2i(299, 100));
    EXPECT_TRUE(back->isCoveredByFrameInFront());

    // Brought to the front, the back one covers the other; a hidden frame
    // covers nothing.
    middle->setPosition(KRVec2i(250, 150));
    back->bringToFront(true);
    EXPECT_FALSE(back->isCoveredByFrameInFront());
    EXPECT_TRUE(middle->isCoveredByFrameInFront());
    back->setVisible(false);
    EXPECT_FALSE(middle->isCoveredByFrameInFront());
    // back has the highest front order but is hidden, so the search passes over it to apart, which
    // was placed after middle.
    EXPECT_EQ(KRFrame::findFrontFloatingFrame(nullptr), apart.get());
}
