// Component animations: key frames within the duration, the end, one
// animation per component, names, and a timer ended inside its own tick.

#include "KRUITestEnv.h"

#include "framework/core/KRTimeServer.h"
#include "framework/ui/KRStartUIAnimOptions.h"
#include "framework/ui/KRUIAnimKeyFrameEvent.h"
#include "framework/ui/KRUICompAnimTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// The application clock counts whole seconds: the tests move it by hand.
std::time_t s_now = 1000;
// SetUp hands this function to KRTimeServer, so time stands still in a test until tick() raises
// s_now.
std::time_t testClock() { return s_now; }

// Stands in for a component with its own key frame handler. It does not call the base handler, so
// a frame leaves its trace in frames and nowhere else.
class AnimatedComponent : public KRUIComponent {
public:
    explicit AnimatedComponent(const char* name) { setDebugString(KRStringC(name)); }
    // Ends the animation from inside the key frame that reaches this time.
    int endAtTime = -1;
    // One pair of elapsed milliseconds and ratio for each key frame, in order of arrival.
    std::vector<std::pair<int, float>> frames;
    void onAnimationKeyFrameEvent(KRUIAnimKeyFrameEvent& e) override {
        // The frame is recorded before the animation may end, so the frame that ends it is in the
        // list too.
        frames.emplace_back(e.getCurrentTime(), e.getRatio());
        if (e.getCurrentTime() == endAtTime) {
            endAnimation();
        }
    }
};

// Runs the animation timers without waiting: SetUp installs a clock moved by hand, and tick()
// sends a timer its notification directly.
class KRUIComponentAnimationTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // s_now is shared by all tests in this file, so each one has to start again from the same
        // second.
        s_now = 1000;
        KRTimeServer::setClockSource(&testClock);
    }
    void TearDown() override {
        // Ended timers may still be waiting for their deletion. They are freed here so that none
        // is carried into the next test.
        KRUICompAnimTimer::deleteRetiredTimers();
        KRTimeServer::resetForTesting();
        KRUITest::TearDown();
    }

    // The duration is in milliseconds, while a tick advances one second: with 2000 the first tick
    // stands at 1000, half way. A duration of -1 means the animation has no end of its own.
    static KRStartUIAnimOptions options(int duration, const char* name = "") {
        KRStartUIAnimOptions o;
        o.duration = duration;
        o.name = name;
        return o;
    }
    // One tick of the animation at index, one second later.
    static void tick(int index) {
        // The clock moves before the event is stamped, so the event and the time server agree on
        // the time. The index counts running timers only: once one ends, those behind it move down
        // by one.
        ++s_now;
        KRNotifyTimerEvent e;
        e.setTimeStamp(s_now);
        KRUICompAnimTimer::s_animTimers[index]->signalNotify(e);
    }
};

// Started at second 1000 with 2000 ms, the ticks see 1000, 2000 and 3000 ms elapsed. The first two
// give the ratios 0.5 and 1.0; the third is past the duration and ends the animation without a
// frame.
TEST_F(KRUIComponentAnimationTest, KeyFramesRunToTheDurationAndTheNextTickEndsIt) {
    AnimatedComponent c("c");
    KRStartUIAnimOptions o = options(2000);
    ASSERT_TRUE(c.startAnimation(o));
    EXPECT_TRUE(c.hasFlag(KRUIComponent::kFlagAnimationRunning));
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers[0]->getInterval(), 25);
    tick(0);
    tick(0);
    // Reaching the ratio 1.0 does not remove the timer yet, so index 0 is still valid for the
    // third tick.
    ASSERT_EQ(KRUICompAnimTimer::s_animTimers.size(), 1);
    tick(0);
    EXPECT_EQ(c.frames, (std::vector<std::pair<int, float>>{{1000, 0.5f}, {2000, 1.0f}}));
    EXPECT_FALSE(c.hasFlag(KRUIComponent::kFlagAnimationRunning));
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers.size(), 0);
    // Nothing runs any more, which endAnimation() reports by returning false.
    EXPECT_FALSE(c.endAnimation());
}

TEST_F(KRUIComponentAnimationTest, ASecondStartIsRefusedAndTheFirstKeepsItsOptions) {
    AnimatedComponent c("c");
    KRStartUIAnimOptions first = options(3000, "first");
    KRStartUIAnimOptions second = options(1000, "second");
    ASSERT_TRUE(c.startAnimation(first));
    EXPECT_FALSE(c.startAnimation(second));
    tick(0);
    KRUIAnimKeyFrameEvent info;
    // The query succeeds only for the name of the running animation, and after one tick of 3000 ms
    // it reports 1000 and one third.
    EXPECT_TRUE(c.getCurrentAnimTimeInfo("first", info));
    EXPECT_EQ(info.getCurrentTime(), 1000);
    EXPECT_FLOAT_EQ(info.getRatio(), 1.0f / 3.0f);
    KRUIAnimKeyFrameEvent untouched;
    // A marker value: if a refused query wrote to the event, -7 would be lost.
    untouched.setCurrentTime(-7);
    EXPECT_FALSE(c.getCurrentAnimTimeInfo("second", untouched));
    // Names are compared whole, so a mere prefix of "first" does not match.
    EXPECT_FALSE(c.getCurrentAnimTimeInfo("firs", untouched));
    EXPECT_EQ(untouched.getCurrentTime(), -7);
    EXPECT_TRUE(c.endAnimation());
}

TEST_F(KRUIComponentAnimationTest, EndingOneAnimationKeepsTheOthersInOrder) {
    AnimatedComponent a("a"), b("b"), c("c");
    // Timers are listed in order of start, so a, b and c stand at 0, 1 and 2 until b ends and c
    // moves to 1.
    for (AnimatedComponent* x : {&a, &b, &c}) {
        KRStartUIAnimOptions o = options(-1);
        ASSERT_TRUE(x->startAnimation(o));
    }
    EXPECT_TRUE(b.endAnimation());
    ASSERT_EQ(KRUICompAnimTimer::s_animTimers.size(), 2);
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers[0]->getComponent(), &a);
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers[1]->getComponent(), &c);
    // Without a duration the timer tracks no time: every frame says 0.
    tick(1);
    tick(1);
    EXPECT_EQ(c.frames, (std::vector<std::pair<int, float>>{{0, 0.0f}, {0, 0.0f}}));
    EXPECT_TRUE(a.hasFlag(KRUIComponent::kFlagAnimationRunning));
    // No duration will end these two, so the test ends them itself.
    a.endAnimation();
    c.endAnimation();
}

TEST_F(KRUIComponentAnimationTest, ADeletedComponentEndsItsAnimation) {
    auto* c = new AnimatedComponent("c");
    KRCountedPtr<KRUIComponent> hold(c);
    KRStartUIAnimOptions o = options(5000);
    ASSERT_TRUE(c->startAnimation(o));
    // This drops the only counted reference, which deletes the component; c must not be used after
    // it.
    hold = nullptr;
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers.size(), 0);
}

TEST_F(KRUIComponentAnimationTest, ACopyOfAnAnimatedComponentCanRunItsOwn) {
    AnimatedComponent c("c");
    KRStartUIAnimOptions o = options(3000);
    ASSERT_TRUE(c.startAnimation(o));
    // The copy takes neither the running flag nor the timer, so the rule of one animation per
    // component does not stop it from starting.
    AnimatedComponent copy(c);
    EXPECT_FALSE(copy.hasFlag(KRUIComponent::kFlagAnimationRunning));
    EXPECT_TRUE(copy.startAnimation(o));
    EXPECT_TRUE(copy.endAnimation());
    // The timer of the original was started first and keeps index 0 after the copy's timer has
    // gone.
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers[0]->getComponent(), &c);
    c.endAnimation();
}

TEST_F(KRUIComponentAnimationTest, TheDefaultKeyFrameAsksARepaint) {
    Ptr c = namedComponent("plain");
    root().addChild(c, -1);
    KRStartUIAnimOptions o = options(4000);
    ASSERT_TRUE(c->startAnimation(o));
    // Cleared after the start, so that the count covers the repaint asked by the tick alone.
    KRUITestLog::clear();
    tick(0);
    EXPECT_EQ(KRUITestLog::count("repaint:plain"), 1);
    c->endAnimation();
}

// A timer ended from inside its own tick (by its key frame, or by its
// duration) lives until the tick has returned: with a platform application,
// until the event loop runs again. The sanitizer build catches a use after
// free.
TEST_F(KRUIComponentAnimationTest, ATimerEndedInsideItsOwnTickIsFreedAfterIt) {
    // With an application present, the deletion of an ended timer is left to the event loop.
    ensureQtApplication();
    AnimatedComponent byFrame("byFrame"), byDuration("byDuration");
    // byFrame ends itself at its first frame, long before its 9000 ms. byDuration has 500 ms, less
    // than one tick, so its first tick is already too late for a frame.
    byFrame.endAtTime = 1000;
    KRStartUIAnimOptions long_ = options(9000);
    KRStartUIAnimOptions short_ = options(500);
    ASSERT_TRUE(byFrame.startAnimation(long_));
    ASSERT_TRUE(byDuration.startAnimation(short_));
    tick(0);
    EXPECT_FALSE(byFrame.hasFlag(KRUIComponent::kFlagAnimationRunning));
    ASSERT_EQ(KRUICompAnimTimer::s_animTimers.size(), 1);
    // byFrame left the list during the previous tick, so index 0 is now byDuration, which sees
    // 2000 ms elapsed against 500.
    tick(0);
    EXPECT_FALSE(byDuration.hasFlag(KRUIComponent::kFlagAnimationRunning));
    EXPECT_EQ(KRUICompAnimTimer::s_animTimers.size(), 0);
    EXPECT_EQ(byDuration.frames.size(), 0u);
    QElapsedTimer limit;
    limit.start();
    // Keeps the event loop turning for 200 ms, so that the postponed deletions happen while the
    // test still runs.
    while (limit.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace
