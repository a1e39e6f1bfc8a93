// The paint recursion with a recording driver, and the repaint requests.

#include "KRUITestEnv.h"

#include "framework/ui/KRUIShellHooks.h"

#include <string>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;
using Lines = std::vector<std::string>;

// Returns a plain pointer: the parent holds the child, so the pointer is good for as long as the
// child stays in that parent.
KRLoggingComponent* add(KRUIComponent& parent, const char* name, KRVec2i position, KRPixSize size) {
    KRLoggingComponent* child = new KRLoggingComponent(name, position, size);
    parent.addChild(child, -1);
    return child;
}

using KRUIComponentPaint = KRUITest;

// Each child painted with the driver on its rectangle (system-window
// coordinates), clipped to it and to its parent's clip, its dirty rectangle
// moved into its coordinates and cut to it; the parent's state back for
// onAfterPaintChildren.
TEST_F(KRUIComponentPaint, ChildrenArePaintedInTheirRectangleAndClip) {
    Ptr window(new KRLoggingComponent("window", KRVec2i(), KRPixSize(100, 100)));
    KRLoggingComponent* panel = add(*window, "panel", KRVec2i(10, 20), KRPixSize(50, 40));
    // In window coordinates this starts at 10 + 40, 20 + 30 and covers 50,50-80,80. The panel ends
    // at 60,60, so the clip becomes 50,50-60,60 while the rectangle keeps its full size.
    add(*panel, "inner", KRVec2i(40, 30), KRPixSize(30, 30));    // sticks out of the panel
    add(*panel, "outside", KRVec2i(60, 0), KRPixSize(10, 10));   // wholly beyond its right edge
    // It starts at x = 10 + 50 = 60, exactly where the panel ends. Right and bottom edges are
    // exclusive, so the intersection is empty and the child is not painted.
    add(*panel, "touching", KRVec2i(50, 0), KRPixSize(10, 10));  // only touches it
    add(*window, "flat", KRVec2i(0, 0), KRPixSize(0, 10));
    KRLoggingComponent* hidden = add(*window, "hidden", KRVec2i(0, 0), KRPixSize(10, 10));
    // Visible itself, but it must be skipped along with its hidden parent.
    add(*hidden, "underHidden", KRVec2i(0, 0), KRPixSize(5, 5));
    hidden->setVisible(false);
    KRLoggingComponent* ownWindow = add(*window, "ownWindow", KRVec2i(0, 0), KRPixSize(10, 10));
    // A child with its own system window is left out of its parent's pass, so it must not appear
    // in the log below.
    recordingPeer(*ownWindow)->systemWindow = true;

    KRRecordingPaintDriver driver(KRPixSize(100, 100));
    KRPaintEvent event;
    event.setHasDirtyRect(true);
    KRPixRect dirty;
    dirty.set(KRVec2i(0, 0), KRPixSize(30, 30));
    event.setDirtyRect(dirty);
    KRUITestLog::clear();
    window->callComponentPaint_Rec(driver, event);

    // The dirty rectangle 0,0-30,30 moved by the panel's (10, 20) is -10,-20 to 20,10, cut to
    // 0,0-20,10. Moved again by (40, 30) it misses the inner child, which is painted all the same
    // with an empty one. The "line" entries show where a component's own origin lands in the
    // window.
    const Lines expected = {
        "paint:window rect=0,0-100,100 clip=none dirty=0,0-30,30",
        "line:0,0-1,1",
        "paint:panel rect=10,20-60,60 clip=10,20-60,60 dirty=0,0-20,10",
        "line:10,20-11,21",
        "paint:inner rect=50,50-80,80 clip=50,50-60,60 dirty=empty",
        "line:50,50-51,51",
        "after:inner rect=50,50-80,80 clip=50,50-60,60",
        "after:panel rect=10,20-60,60 clip=10,20-60,60",
        "after:window rect=0,0-100,100 clip=none",
    };
    EXPECT_EQ(KRUITestLog::lines(), expected);
    // The pass started without a clip and has to end without one, and the event must get back the
    // dirty rectangle that was changed for the children.
    EXPECT_FALSE(driver.hasClip());
    EXPECT_EQ(KRRecordingPaintDriver::describe(event.getDirtyRect()), "0,0-30,30");
}

TEST_F(KRUIComponentPaint, AClippedPassEndsWithItsClip) {
    Ptr window(new KRLoggingComponent("window", KRVec2i(), KRPixSize(100, 100)));
    add(*window, "child", KRVec2i(5, 5), KRPixSize(50, 50));
    KRRecordingPaintDriver driver(KRPixSize(100, 100));
    KRPixRect clip;
    clip.set(KRVec2i(0, 0), KRPixSize(20, 20));
    driver.setClipSysWin(clip);
    KRPaintEvent event;
    KRUITestLog::clear();
    window->callComponentPaint_Rec(driver, event);
    // The child's 5,5-55,55 is cut by the caller's 0,0-20,20 to 5,5-20,20. An event without a
    // dirty rectangle passes none on, which differs from the empty one above.
    EXPECT_EQ(KRUITestLog::withPrefix("paint:child"), Lines{"paint:child rect=5,5-55,55 clip=5,5-20,20 dirty=none"});
    ASSERT_TRUE(driver.hasClip());
    EXPECT_EQ(KRRecordingPaintDriver::describe(driver.getCurClipSysWin()), "0,0-20,20");

    // Hiding the component the pass starts from silences the whole pass, not just its children.
    window->setVisible(false);
    KRUITestLog::clear();
    window->callComponentPaint_Rec(driver, event);
    EXPECT_TRUE(KRUITestLog::lines().empty());
}

// Lets the test switch the replay and pause answers while the hooks stay installed.
class ReplayAndPause : public KRUIShellHooks {
public:
    bool playing = false;
    bool paused = false;
    bool isPlayingScript() const override { return playing; }
    bool isInPause() const override { return paused; }
};

TEST_F(KRUIComponentPaint, RepaintRequestsPaintAtOnceWhileReplayingOrPaused) {
    Ptr c(new KRLoggingComponent("c"));
    ReplayAndPause hooks;
    // These hooks live on the test's stack, so the previous ones must be put back before it
    // returns. The checks in between are EXPECTs, which do not leave the function, so the last
    // line is reached even when one fails.
    const KRUIShellHooks* previous = KRUIShellHooks::install(&hooks);
    KRPixRect part;
    part.set(KRVec2i(1, 1), KRPixSize(2, 2));

    KRUITestLog::clear();
    c->askRepaint();
    c->askPartialRepaint(part);
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"repaint:c", "partialRepaint:c"}));

    hooks.playing = true;
    KRUITestLog::clear();
    c->askRepaint();
    c->askPartialRepaint(part);
    // One paintNow belongs to the full request and the other to the partial one, which also still
    // logs its partialRepaint.
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"paintNow:c", "paintNow:c", "partialRepaint:c"}));

    hooks.playing = false;
    hooks.paused = true;
    KRUITestLog::clear();
    c->askRepaint();
    c->askPartialRepaint(part);
    // A pause differs from a replay: the full request paints at once, but the partial one stays an
    // ordinary request, so there is one paintNow instead of two.
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"paintNow:c", "partialRepaint:c"}));
    KRUIShellHooks::install(previous);
}

TEST_F(KRUIComponentPaint, PaintImmediatlyRecReachesOnlyComponentsWithAWindow) {
    Ptr window(new KRLoggingComponent("window", KRVec2i(), KRPixSize(10, 10)));
    KRLoggingComponent* plain = add(*window, "plain", KRVec2i(), KRPixSize(5, 5));
    KRLoggingComponent* view = add(*plain, "view", KRVec2i(), KRPixSize(5, 5));
    recordingPeer(*window)->systemWindow = true;
    recordingPeer(*view)->systemWindow = true;
    KRUITestLog::clear();
    window->paintImmediatlyRec();
    // The plain component is passed over but does not end the recursion, so the view below it is
    // still reached.
    EXPECT_EQ(KRUITestLog::withPrefix("paintNow"), (Lines{"paintNow:window", "paintNow:view"}));
}

}  // namespace
