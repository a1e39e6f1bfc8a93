// The components manager: the bracket, the back-in-event-loop passes,
// frames and pop-ups, searches, and the shared UI state.

#include "KRUITestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIRootComponent.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QEvent>

#include <stdexcept>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

using KRUIComponentsMgrTest = KRUITest;

// Two levels are open here: the outer one by the direct call, the inner one by the guard. Hiding
// and showing the frame inside them must cost one update, made when the outer level closes and
// seeing only the last state.
TEST_F(KRUIComponentsMgrTest, NestedBracketsUpdateOnceWithTheFinalState) {
    Ptr frame = namedComponent("frame");
    root().addChild(frame, -1);
    mgr().startComponentTreeModif();
    EXPECT_TRUE(mgr().isInTreeModif());
    KRUITestLog::clear();
    {
        KRAutoStartEndComponentTreeModif inner;
        frame->setVisible(false);
        frame->setVisible(true);
        inner.endItNow();
        // The second call must do nothing, and neither must the guard's destructor after it. If
        // either closed a level again, it would end the outer bracket, and the check for
        // isInTreeModif() just after the block would fail.
        inner.endItNow();
    }
    EXPECT_TRUE(mgr().isInTreeModif());
    EXPECT_EQ(KRUITestLog::count("update:frame"), 0);
    mgr().endComponentTreeModif();
    EXPECT_FALSE(mgr().isInTreeModif());
    EXPECT_EQ(KRUITestLog::count("update:frame"), 1);
    EXPECT_TRUE(frame->isVisible());
    // Whatever the nesting, the manager's peer must have been told of as many ends as starts.
    EXPECT_EQ(mgrPeer().starts, mgrPeer().ends);
}

TEST_F(KRUIComponentsMgrTest, AGuardLeftByAnExceptionClosesItsLevel) {
    try {
        // Stack unwinding destroys the guard before the handler runs, and that destructor is what
        // closes the level. Without it the manager would stay in modification for good.
        KRAutoStartEndComponentTreeModif bracket;
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(mgr().isInTreeModif());
}

// A queued component outside the root's reach is updated by its own pass
// and repainted; one the root pass reached is not updated twice.
TEST_F(KRUIComponentsMgrTest, TheQueueUpdatesWhatTheRootPassDidNotReach) {
    Ptr detached = namedComponent("detached");
    Ptr attached = namedComponent("attached");
    root().addChild(attached, -1);
    // Work left over from addChild() is done now, before the log is cleared, so that the counts
    // below come from the bracket alone.
    mgr().validateAllLayouts(false);
    KRUITestLog::clear();
    {
        KRAutoStartEndComponentTreeModif bracket;
        // The flag is cleared so that the request on the next line comes from a component with no
        // update pending.
        detached->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        detached->requestNativeObjectUpdate();
        attached->requestNativeObjectUpdate();
    }
    EXPECT_EQ(KRUITestLog::count("update:detached"), 1);
    EXPECT_EQ(KRUITestLog::count("repaint:detached"), 1);
    EXPECT_EQ(KRUITestLog::count("update:attached"), 1);
    // Only the component updated by its own pass is asked to repaint; the attached one was served
    // by the root pass.
    EXPECT_EQ(KRUITestLog::count("repaint:attached"), 0);
}

TEST_F(KRUIComponentsMgrTest, ADeletedComponentLeavesTheQueues) {
    // The raw pointer owns nothing; `hold` has the only reference made here. The guard is declared
    // after `hold`, so it is destroyed first: the bracket closes while the component still lives,
    // and the component is deleted right after. The event loop pass below then runs with the
    // component already gone.
    KRUIComponent* gone = new KRUIComponent();
    {
        Ptr hold(gone);
        KRAutoStartEndComponentTreeModif bracket;
        gone->requestNativeObjectUpdate();
        gone->setPosition(KRVec2i(1, 1));
    }
    KRBackInEventLoopEvent event;
    mgr().backInEventLoop(event);  // ASan: nothing reads the dead component
    SUCCEED();
}

TEST_F(KRUIComponentsMgrTest, BackInEventLoopAfterAPaintEventAsksNoRepaint) {
    Ptr frame(new KRLoggingComponent("frame"));
    root().addChild(frame, -1);
    frame->invalidateLayout();
    // With a paint event as the platform event the pass still does the pending layout, once, but
    // asks for no repaint of the frame.
    QEvent paint(QEvent::Paint);
    KRBackInEventLoopEvent afterPaint;
    afterPaint.setPlatformEvent(&paint);
    KRUITestLog::clear();
    mgr().backInEventLoop(afterPaint);
    EXPECT_EQ(KRUITestLog::count("layout:frame"), 1);
    EXPECT_EQ(KRUITestLog::count("repaint:frame"), 0);

    // The same frame is made pending again, and this pass has no platform event. The log was not
    // cleared in between, so the count of 1 below also shows that the first pass added no repaint.
    frame->invalidateLayout();
    mgr().addComponentToLayout(frame);
    KRBackInEventLoopEvent plain;
    mgr().backInEventLoop(plain);
    EXPECT_EQ(KRUITestLog::count("repaint:frame"), 1);
    EXPECT_FALSE(mgr().isLayoutPending());
}

TEST_F(KRUIComponentsMgrTest, FloatingFramesAndPopUps) {
    Ptr content = namedComponent("content");
    // The frame takes its size from this preferred size, which is why 120 by 80 is expected of it
    // below.
    content->setKeySize(kKRKeySize_Preferred, KRPixSize(120, 80), true, false);
    KRFloatingFrame* frame = mgr().addInFloatingFrame(content, false, true);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), &root());
    EXPECT_EQ(frame->getMainComponent(), content.get());
    EXPECT_EQ(frame->getSize(), KRPixSize(120, 80));
    EXPECT_EQ(frame->getPosition(), KRVec2i(0, 0));
    EXPECT_TRUE(content->hasFlag(KRUIComponent::kFlagAttachedToRoot));
    EXPECT_EQ(mgr().componentIsInFloatingFrame(content), frame);
    EXPECT_EQ(mgr().findTopComponent(content), frame);
    // Null content gives no frame, only a null result.
    EXPECT_EQ(mgr().addInFloatingFrame(nullptr, true, true), nullptr);

    // Removing the only content of a floating frame removes the frame.
    EXPECT_TRUE(mgr().removeComponent(content));
    EXPECT_EQ(root().getNumChildren(), 0);
    // The content is in no frame any more, so a second removal reports false and changes nothing.
    EXPECT_FALSE(mgr().removeComponent(content));

    Ptr menu = namedComponent("menu");
    KRFrame* popUp = mgr().addInPopUpWindow(menu);
    EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, popUp);
    EXPECT_FALSE(popUp->hasFlag(KRUIComponent::kFlagAutoMouseCapture));
    KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(menu);
    EXPECT_TRUE(KRUIComponentsInternal::s_canCloseCurPopUpAtLeave);
    // The pop-up is an ancestor of `menu`, so this call leaves it open and the root keeps its one
    // child. The root does not lie inside the pop-up, so the same call with the root closes it.
    KRUIComponentsInternal::closeCurPopUpWindow_IfNotAncestor(menu);
    EXPECT_EQ(root().getNumChildren(), 1);
    KRUIComponentsInternal::closeCurPopUpWindow_IfNotAncestor(&root());
    EXPECT_EQ(root().getNumChildren(), 0);
    // The frame is gone: it is no longer the current pop-up.
    EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);
    // Closing also resets the permission to close at leave, so it does not carry over to the next
    // pop-up.
    EXPECT_FALSE(KRUIComponentsInternal::s_canCloseCurPopUpAtLeave);
}

TEST_F(KRUIComponentsMgrTest, SearchesById) {
    EXPECT_EQ(mgr().findComponent(KRStringC("root"), nullptr), &root());
    KRFloatingFrame* frame = new KRFloatingFrame();
    frame->setComponentId(KRStringC("tools"));
    root().addChild(frame, -1);
    // The inner component has the same id as the frame that holds it, to show which of them a
    // search returns: with no second argument it is the frame.
    Ptr inner = namedComponent("tools");
    frame->addChild(inner, -1);
    EXPECT_EQ(mgr().findComponent(KRStringC("tools"), nullptr), frame);
    // With `inner` as the second argument the result is null, although `inner` and its frame both
    // carry the id.
    EXPECT_EQ(mgr().findComponent(KRStringC("tools"), inner), nullptr);
    EXPECT_EQ(mgr().findComponent(KRStringC("none"), nullptr), nullptr);

    Ptr loose = namedComponent("loose");
    Ptr looseChild = namedComponent("looseChild");
    loose->addChild(looseChild, -1);
    // The tree under `loose` was never added to the root, so there is no top component to report,
    // just as for a null argument.
    EXPECT_EQ(mgr().findTopComponent(looseChild), nullptr);
    EXPECT_EQ(mgr().findTopComponent(nullptr), nullptr);
    mgr().removeAllFrames();
    EXPECT_EQ(root().getNumChildren(), 0);
}

TEST_F(KRUIComponentsMgrTest, TheRootStopsChildNotices) {
    KRUIComponent& r = root();
    Ptr frame = namedComponent("frame");
    r.addChild(frame, -1);
    // Layout and key size are brought up to date first. The checks below can then tell a notice
    // from the child apart from work that was pending before.
    mgr().validateAllLayouts(false);
    r.getKeySize(kKRKeySize_Minimum);
    frame->setVisible(false);
    frame->setKeySize(kKRKeySize_Preferred, KRPixSize(3, 3), false, false);
    // Hiding the child and changing its preferred size must neither drop the root's cached minimum
    // size nor mark the root for layout.
    EXPECT_TRUE(r.isKeySizeValid(kKRKeySize_Minimum, 0));
    EXPECT_FALSE(r.hasFlag(KRUIComponent::kFlagLayoutPending));
    EXPECT_TRUE(r.hasFlag(KRUIComponent::kFlagAttachedToRoot));
    // Asking twice must give the same peer, not a new one for each call.
    EXPECT_EQ(r.getNativeObject(), r.getNativeObject());
    r.requestNativeObjectUpdate();
    EXPECT_TRUE(r.updateNOIfNeeded());
    EXPECT_FALSE(r.hasFlag(KRUIComponent::kFlagPeerUpdatePending));
}

TEST_F(KRUIComponentsMgrTest, DefaultFontFollowsTheScalingFactor) {
    ensureQtApplication();
    // The factor multiplies a base of 12 pixels: 12 * 1.5 = 18 here, and 12 * 1.0 = 12 in the
    // second half.
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    KRUIComponentsInternal::initDefaultFont();
    ASSERT_NE(KRUIComponentsInternal::s_defaultFont, nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_defaultFont->getPixelSize(), 18);
    EXPECT_EQ(KRUIComponentsInternal::s_defaultFont->getFamily(), KRStringW(L"Segoe UI"));
    EXPECT_EQ(KRUIComponentsInternal::s_defaultFontHeight, KRUIComponentsInternal::s_defaultFont->getHeight());

    KRApplication app;
    app.setBackgroundMode(true);
    // A negative factor is not used as it stands: with the application in background mode,
    // initDefaultFont() replaces it with 1.0 before it sizes the font.
    KRUIComponentsInternal::s_UIScalingFactor = -1.0f;
    KRUIComponentsInternal::initDefaultFont();
    EXPECT_FLOAT_EQ(KRUIComponentsInternal::s_UIScalingFactor, 1.0f);
    EXPECT_EQ(KRUIComponentsInternal::s_defaultFont->getPixelSize(), 12);

    KRPixSize wide, narrow;
    KRUIComponent::getTextRectSize(wide, KRStringW(L"MMMM"));
    KRUIComponent::getTextRectSize(narrow, KRStringW(L"i"));
    // Text is compared only in relative terms, because real glyph widths depend on the fonts of
    // the machine.
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_GT(wide.height, 0);
    // The font is static state that would outlive the test, so it is released here.
    KRUIComponentsInternal::releaseDefaultFont();
}

}  // namespace
