// The 3D window's model: areas to redraw, OpenGL use, sharing groups and
// their links when windows go, render-context ids, and the frame-rate
// counter's periods, averages and report text.

#include "KRUITestEnv.h"
#include "framework/core/KRClassType.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRFPSCounter.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/KRWindow3DMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using Window = KRCountedPtr<KRWindow3D>;

// Tests the 3D window's bookkeeping and the frame-rate counter by calling them directly and
// reading back their state. Sharing windows form a flat group: each sharer points at one root, the
// root lists its sharers, and joining, copying and destroying must keep both sides in step. The
// counter is handed its times as arguments, so the results do not depend on a real clock. A frame
// runs from startPaintView through an optional beforePaintChildren to stopPaintView, where a
// report may fall due and reset the frame count.
class KRWindow3DTest : public KRUITest {};

TEST_F(KRWindow3DTest, StartsAsAnOpenGLWindowOfItsOwn) {
    Window window(new KRWindow3D());
    EXPECT_TRUE(window->isUsingOpenGL());
    EXPECT_TRUE(window->hasFlag(KRUIComponent::kFlagInWindow3D));
    EXPECT_FALSE(window->canBeDrawnInWindow3D());
    EXPECT_FALSE(window->setUseChildWindow(true));
    EXPECT_FALSE(window->hasFlag(KRUIComponent::kFlagUseChildWindow));
    EXPECT_TRUE(window->getScaleNeedsUpdate());
    EXPECT_EQ(window->getRenderContextId(), -1);
    // Made by its registered name.
    KRTyped* built = KRClassType::createInstanceOf("KRWindow3D", *KRUIComponent::getClassTypeStatic());
    EXPECT_NE(dynamic_cast<KRWindow3D*>(built), nullptr);
    // createInstanceOf returned a raw pointer that no counted pointer took over, so it is deleted
    // by hand.
    delete built;
    // A parent holding a 3D window cannot be drawn in one.
    KRCountedPtr<KRUIComponent> parent(new KRUIComponent());
    parent->addChild(window.get(), -1);
    EXPECT_FALSE(parent->canBeDrawnInWindow3D());
}

TEST_F(KRWindow3DTest, InvalidAreasWaitUntilTheRedraw) {
    Window window(new KRWindow3D());
    window->invalidateRect(KRVec2i(1, 2), KRPixSize(3, 4));
    window->invalidateRect(KRVec2i(5, 5), KRPixSize(0, 4));
    ASSERT_EQ(window->getInvalidRects().size(), 2);
    // The maximum is origin plus size: 1 + 3 = 4 across and 2 + 4 = 6 down.
    EXPECT_EQ(window->getInvalidRects()[0].m_xMax, 4);
    EXPECT_EQ(window->getInvalidRects()[0].m_yMax, 6);
    EXPECT_TRUE(window->getInvalidRects()[1].m_isEmpty) << "a size that is not positive gives an empty rectangle";

    // Marking the whole window also drops the rectangles listed so far, as they are covered by it.
    window->invalidateWholeWindow();
    EXPECT_TRUE(window->isWholeWindowInvalid());
    EXPECT_TRUE(window->getInvalidRects().empty());
    window->invalidateRect(KRVec2i(0, 0), KRPixSize(2, 2));
    EXPECT_TRUE(window->getInvalidRects().empty()) << "the whole window already waits";

    // Starting the redraw clears the whole-window mark, so the next rectangle is recorded again;
    // ending it empties the list.
    window->invalidate_StartRedraw();
    EXPECT_FALSE(window->isWholeWindowInvalid());
    window->invalidateRect(KRVec2i(0, 0), KRPixSize(2, 2));
    EXPECT_EQ(window->getInvalidRects().size(), 1);
    window->invalidate_EndRedraw();
    EXPECT_TRUE(window->getInvalidRects().empty());
}

TEST_F(KRWindow3DTest, OpenGLUseFollowsTheSubtreeOnlyOnAChange) {
    Window window(new KRWindow3D());
    KRCountedPtr<KRUIComponent> child = namedComponent("child");
    KRCountedPtr<KRUIComponent> grandChild = namedComponent("grandChild");
    window->addChild(child.get(), -1);
    child->addChild(grandChild.get(), -1);
    // The flag reached a component two levels down, added after its parent was already in the
    // window. The checks below depend on it being set at this point.
    ASSERT_TRUE(grandChild->hasFlag(KRUIComponent::kFlagInWindow3D));

    window->useOpengGL(false);
    EXPECT_FALSE(window->isUsingOpenGL());
    EXPECT_FALSE(window->hasFlag(KRUIComponent::kFlagInWindow3D));
    EXPECT_FALSE(child->hasFlag(KRUIComponent::kFlagInWindow3D));
    EXPECT_FALSE(grandChild->hasFlag(KRUIComponent::kFlagInWindow3D));

    // The same value again changes nothing, even a flag set by hand.
    grandChild->setFlag(KRUIComponent::kFlagInWindow3D, true);
    window->useOpengGL(false);
    EXPECT_TRUE(grandChild->hasFlag(KRUIComponent::kFlagInWindow3D));

    window->useOpengGL(true);
    // grandChild would prove nothing here, as it has carried the flag since it was set by hand.
    EXPECT_TRUE(child->hasFlag(KRUIComponent::kFlagInWindow3D));
}

TEST_F(KRWindow3DTest, SharingGroupsPointAtOneRoot) {
    Window a(new KRWindow3D()), b(new KRWindow3D()), c(new KRWindow3D()), d(new KRWindow3D());
    a->shareObjectsWithWindow(c.get());
    b->shareObjectsWithWindow(c.get());
    EXPECT_EQ(a->getSharedObjectsWindow(), c.get());
    EXPECT_EQ(b->getSharedObjectsWindow(), c.get());
    // The sharers are listed in the order they joined, which matters when the root goes, as the
    // first one then takes its place.
    ASSERT_EQ(c->getSharingWindows().size(), 2);
    EXPECT_EQ(c->getSharingWindows()[0], a.get());
    EXPECT_EQ(c->getSharingWindows()[1], b.get());

    // Sharing with a member of a group joins its root.
    Window e(new KRWindow3D());
    // a is itself a sharer of c, so e is linked to c and not to a; the group stays one level deep.
    e->shareObjectsWithWindow(a.get());
    EXPECT_EQ(e->getSharedObjectsWindow(), c.get());

    // A root that joins another group brings its sharers along.
    c->shareObjectsWithWindow(d.get());
    EXPECT_EQ(c->getSharedObjectsWindow(), d.get());
    EXPECT_TRUE(c->getSharingWindows().empty());
    for (KRWindow3D* w : {a.get(), b.get(), e.get()}) {
        EXPECT_EQ(w->getSharedObjectsWindow(), d.get());
    }
    // c itself plus the three sharers it brought along, a, b and e, make 4.
    EXPECT_EQ(d->getSharingWindows().size(), 4);

    // Within its own group, or with itself: no cycle, no duplicate.
    d->shareObjectsWithWindow(a.get());
    a->shareObjectsWithWindow(d.get());
    a->shareObjectsWithWindow(a.get());
    // d was asked to share with its own sharer a; following that would have made the two point at
    // each other, so d stays the root.
    EXPECT_EQ(d->getSharedObjectsWindow(), nullptr);
    EXPECT_EQ(d->getSharingWindows().size(), 4);
    // Null is ignored and is no way to leave a group.
    a->shareObjectsWithWindow(nullptr);
    EXPECT_EQ(a->getSharedObjectsWindow(), d.get());
}

TEST_F(KRWindow3DTest, AWindowThatGoesLeavesNoDanglingLink) {
    Window root(new KRWindow3D()), a(new KRWindow3D()), b(new KRWindow3D());
    a->shareObjectsWithWindow(root.get());
    b->shareObjectsWithWindow(root.get());

    // The root goes: its first sharer takes over.
    root = nullptr;
    EXPECT_EQ(a->getSharedObjectsWindow(), nullptr);
    // a joined before b, so a becomes the root and b is linked to it.
    EXPECT_EQ(b->getSharedObjectsWindow(), a.get());
    ASSERT_EQ(a->getSharingWindows().size(), 1);
    EXPECT_EQ(a->getSharingWindows()[0], b.get());

    // A member goes: the root forgets it.
    b = nullptr;
    EXPECT_TRUE(a->getSharingWindows().empty());
    Window c(new KRWindow3D());
    // The window that took over behaves as a full root and accepts new sharers.
    c->shareObjectsWithWindow(a.get());
    EXPECT_EQ(c->getSharedObjectsWindow(), a.get());
}

TEST_F(KRWindow3DTest, ACopyJoinsTheGroupWithACounterOfItsOwn) {
    Window root(new KRWindow3D()), member(new KRWindow3D()), lone(new KRWindow3D());
    member->shareObjectsWithWindow(root.get());
    // The member gets a context id and a waiting rectangle, so the checks can tell what a copy
    // takes over: the rectangle, but not the id.
    member->onGLContextCreated();
    member->invalidateRect(KRVec2i(0, 0), KRPixSize(1, 1));
    Window copyOfMember(new KRWindow3D(*member));
    // Copying a root gives another sharer of that root, not a second root.
    Window copyOfRoot(new KRWindow3D(*root));
    Window copyOfLone(new KRWindow3D(*lone));
    EXPECT_EQ(copyOfMember->getSharedObjectsWindow(), root.get());
    EXPECT_EQ(copyOfRoot->getSharedObjectsWindow(), root.get());
    // The member and the two copies make 3; the copy of the lone window belongs to no group.
    EXPECT_EQ(root->getSharingWindows().size(), 3);
    EXPECT_EQ(copyOfLone->getSharedObjectsWindow(), nullptr);
    EXPECT_TRUE(lone->getSharingWindows().empty());
    EXPECT_EQ(copyOfMember->getRenderContextId(), -1);
    EXPECT_EQ(copyOfMember->getInvalidRects().size(), 1);
    EXPECT_NE(&copyOfMember->getFPSCounter(), &member->getFPSCounter());
    member->onGLContextDeleted();
    copyOfMember = nullptr;
    copyOfRoot = nullptr;
    // Destroying both copies takes them off the root's list, 3 - 2 = 1, and leaves the member.
    EXPECT_EQ(root->getSharingWindows().size(), 1);
}

TEST_F(KRWindow3DTest, ANewContextTakesANewIdAndGivesTheFormerBack) {
    KRWindow3DMgr& mgr3D = KRWindow3DMgr::m_mgr;
    const unsigned int before = mgr3D.getNumRenderContextIds();
    {
        Window window(new KRWindow3D());
        window->onGLContextCreated();
        const int first = window->getRenderContextId();
        // No deletion is reported in between. The new id differs from the first, so it is taken
        // before the old one is returned.
        window->onGLContextCreated();
        EXPECT_NE(window->getRenderContextId(), first);
        window->onGLContextCreated();
        EXPECT_EQ(window->getRenderContextId(), first) << "the id given back is reused by the next context";
        // The window alternates between two ids, first, second, first, so the count never needs to
        // grow by more than 2.
        EXPECT_LE(mgr3D.getNumRenderContextIds(), before + 2);
    }
    EXPECT_EQ(mgr3D.getNumRenderContextIds(), before) << "the destructor gives the last id back";
}

TEST_F(KRWindow3DTest, RealSizeIsTheComponentSizeWithoutAWidget) {
    Window window(new KRWindow3D());
    window->setSize(KRPixSize(30, 20));
    EXPECT_EQ(window->getRealSize(), KRPixSize(30, 20));
    EXPECT_TRUE(window->getScaleNeedsUpdate()) << "no OpenGL widget to ask yet";
}

// ---- Frame-rate counter ---------------------------------------------------------

// Runs frames of the given duration, each starting where the last ended.
double runFrames(KRFPSCounter& counter, double start, int count, double duration) {
    // Carries the end of one frame over as the start of the next: 3 frames of 0.5 from 1.0 return
    // 2.5.
    double now = start;
    for (int i = 0; i < count; ++i) {
        counter.startPaintView(now);
        now += duration;
        counter.stopPaintView(now);
    }
    return now;
}

TEST(KRFPSCounterTest, StartsWithItsInitialFigures) {
    KRFPSCounter counter;
    EXPECT_FALSE(counter.isPainting());
    EXPECT_FLOAT_EQ(counter.getAvgPaintDuration(), 0.06f);
    // Rates are the reciprocal of the average durations: 1 / 0.06 is about 16.7 and 1 / 0.04 is
    // 25.
    EXPECT_EQ(counter.getFps(), 1.0f / 0.06f);
    EXPECT_FLOAT_EQ(counter.getAvgBeforeChildrenDuration(), 0.04f);
    EXPECT_FLOAT_EQ(counter.getFpsBeforeChildren(), 25.0f);
}

TEST(KRFPSCounterTest, ReportsAfterFortyFramesOrAfterAPause) {
    struct Case {
        const char* what;
        int frames;
        double lastEnd;  // end of the last frame, after a report at 0
        bool reported;
    };
    // The rows sit on either side of two limits. 41 frames are reported once 0.5 s have passed,
    // but not 40 frames, nor 41 in 0.4 s; a single frame is reported at 0.75 s, but not at 0.7 s.
    const Case cases[] = {
        {"40 frames in 0.5 s", 40, 0.5, false}, {"41 frames in 0.5 s", 41, 0.5, true},
        {"41 frames in 0.4 s", 41, 0.4, false}, {"1 frame after 0.75 s", 1, 0.75, true},
        {"1 frame after 0.7 s", 1, 0.7, false},
    };
    for (const Case& c : cases) {
        KRFPSCounter counter;
        const double duration = 0.001;
        // All frames but the last are packed into the first milliseconds, 40 of them ending at
        // about 0.04 s, so only the last frame can bring a report.
        runFrames(counter, 0.0, c.frames - 1, duration);
        counter.startPaintView(c.lastEnd - duration);
        counter.stopPaintView(c.lastEnd);
        // Exact comparison works because the report time is the very value passed to
        // stopPaintView.
        EXPECT_EQ(counter.getLastReportTime() == c.lastEnd, c.reported) << c.what;
        // A report sets the count back to 0, with the reporting frame included; otherwise every
        // frame is still counted.
        EXPECT_EQ(counter.getPaintCount(), c.reported ? 0 : c.frames) << c.what;
    }
}

TEST(KRFPSCounterTest, TheFirstReportAveragesWithTheInitialDurations) {
    KRFPSCounter counter;
    counter.startPaintView(1.0);
    counter.beforePaintChildren(1.005);
    // The frame ends 1.01 s after time 0, past the pause limit, so this one frame is enough for a
    // report.
    counter.stopPaintView(1.01);
    EXPECT_FLOAT_EQ(counter.getLastPaintDuration(), 0.01f);
    EXPECT_FLOAT_EQ(counter.getLastBeforeChildrenDuration(), 0.005f);
    const float oldWeight = 1.0f - 0.8f;
    // The new duration weighs 0.8 and the old average 0.2: 0.008 + 0.012 = 0.02 s, or 50 fps.
    // Before the children it is 0.004 + 0.008 = 0.012 s.
    const float avg = 0.8f * 0.01f + oldWeight * 0.06f;
    EXPECT_NEAR(counter.getAvgPaintDuration(), avg, 1e-6);
    EXPECT_NEAR(counter.getFps(), 1.0f / avg, 1e-2);
    EXPECT_NEAR(counter.getAvgBeforeChildrenDuration(), 0.8f * 0.005f + oldWeight * 0.04f, 1e-6);
}

// Reads "A fps (BPC:B fps)" back; false for any other text.
bool parseReport(const KRStringC& text, int& fps, int& bpc) {
    char tail = 0;
    // sscanf counts conversions and does not report a mismatch after the last one, so the closing
    // bracket is read as a character and compared. A rate printed as "inf" or "nan" fails at %d.
    return std::sscanf(text.c_str(), "%d fps (BPC:%d fps%c", &fps, &bpc, &tail) == 3 && tail == ')';
}

TEST(KRFPSCounterTest, RatesStaySensibleWhateverTheFrames) {
    struct Case {
        const char* what;
        double duration;
        bool markChildren;
    };
    // Instant frames would make the average 0 and the rate infinite; a
    // counter whose before-children mark is never set would decay its
    // average towards 0 the same way.
    const Case cases[] = {
        {"instant frames", 0.0, false},
        {"instant frames with marks", 0.0, true},
        {"busy 1 ms frames", 0.001, false},
        {"slow frames", 2.0, true},
    };
    for (const Case& c : cases) {
        KRFPSCounter counter;
        double now = 0.0;
        // An average keeping 0.2 of its old value each time would shrink to 0 in float long before
        // 500 reports, so a missing lower bound would show.
        for (int i = 0; i < 500; ++i) {
            counter.startPaintView(now);
            if (c.markChildren) {
                counter.beforePaintChildren(now + c.duration / 2);
            }
            now += c.duration;
            counter.stopPaintView(now);
            now += 0.75;  // every frame is reported
        }
        for (float rate : {counter.getFps(), counter.getFpsBeforeChildren()}) {
            EXPECT_TRUE(std::isfinite(rate)) << c.what;
            EXPECT_GE(rate, 0.0f) << c.what;
            // The smallest average duration caps the rate at its reciprocal; the factor leaves
            // room for float rounding.
            EXPECT_LE(rate, 1.0f / KRFPSCounter::kMinAverageDuration * 1.0001f) << c.what;
        }
        if (!c.markChildren) {
            EXPECT_FLOAT_EQ(counter.getFpsBeforeChildren(), 25.0f) << c.what << ": never measured, never changed";
        }
        int fps = -1, bpc = -1;
        ASSERT_TRUE(parseReport(KRFPSCounter::reportText(counter.getFps(), counter.getFpsBeforeChildren()), fps, bpc));
        EXPECT_GE(fps, 0) << c.what;
        EXPECT_GE(bpc, 0) << c.what;
    }
}

TEST(KRFPSCounterTest, MarksOutsideAFrameAreNoFrames) {
    KRFPSCounter counter;
    // Neither call has a startPaintView before it, so both must be ignored: no frame counted, no
    // report made, although 5.0 is well past the pause limit.
    counter.stopPaintView(5.0);
    counter.beforePaintChildren(5.0);
    EXPECT_EQ(counter.getPaintCount(), 0);
    EXPECT_EQ(counter.getLastReportTime(), 0.0);
    EXPECT_FLOAT_EQ(counter.getLastBeforeChildrenDuration(), 0.0f);
    // A clock that goes back counts as an instant frame.
    counter.startPaintView(3.0);
    counter.stopPaintView(2.0);
    EXPECT_EQ(counter.getLastPaintDuration(), 0.0f);
}

TEST(KRFPSCounterTest, ReportTextShowsWholeRates) {
    // Fractions are cut off, not rounded: 59.9 shows as 59 and 0.5 as 0.
    EXPECT_EQ(KRFPSCounter::reportText(59.9f, 25.0f), KRStringC("59 fps (BPC:25 fps)"));
    EXPECT_EQ(KRFPSCounter::reportText(0.5f, 1e6f), KRStringC("0 fps (BPC:1000000 fps)"));
}

TEST(KRFPSCounterTest, TheReportGoesToTheApplicationsFrameRateParam) {
    KRFPSCounter counter;
    runFrames(counter, 0.0, 1, 1.0);  // no parameter manager: nowhere to go
    KRParamMgr::initSingleton();
    // The counter is never given this parameter, so the text can only arrive if it finds it
    // through the manager's main pool.
    KRStringParam* param = KRParamMgr::s_mgr->getMainPool().createStringParam(nullptr, KRStringC("fps-param"));
    ASSERT_NE(param, nullptr);
    // The earlier report was at 1.0 and this frame ends at 2.01, so a new one is due after a
    // single frame.
    runFrames(counter, 2.0, 1, 0.01);
    int fps = -1, bpc = -1;
    KRStringC text;
    param->getValueAsStringC(text);
    EXPECT_TRUE(parseReport(text, fps, bpc)) << text.c_str();
    EXPECT_GT(fps, 0);
    // No beforePaintChildren call was made, so this rate is still the initial 25.
    EXPECT_EQ(bpc, 25);
    // Takes the manager out again, so later tests do not find the one made here.
    KRParamMgr::releaseSingleton();
}

}  // namespace
