/*
 * Drives a progress bar through nested levels and steps and checks the level data, the global
 * ratio, the text and the ratios a listener recorded. A level maps its done/sum quotient onto the
 * part of the range [0, 1] that its parent's running step covers, so the expected ratios can be
 * worked out by hand. Time is a counter of whole seconds that moves when a test advances it, which
 * makes the throttling, run time and deadline checks repeatable. The last two tests poll the bar
 * from worker threads while the test's own thread asks for the abort.
 */
#include "framework/app/KRProgressBar.h"

#include "framework/app/KRProgressBarServer.h"
#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr std::time_t kStart = 1700000000;
// A plain function serves as the clock and can carry no state, so the counter lives at file scope.
// SetUp puts it back to kStart, otherwise the seconds advanced by one test would leak into the
// next.
std::time_t s_fakeNow = kStart;

std::time_t fakeClock() { return s_fakeNow; }

// Records the ratio of every refresh; optionally asks the bar to abort, as
// the engine driver's listener does when the host answers false.
class RecordingListener : public KRProgressBarRefreshListener {
public:
    // The ratio is recorded before the abort is asked, so the refresh that triggers an abort still
    // shows up in the list.
    void onRefresh(KRProgressBar& bar) override {
        ratios.push_back(bar.getCurrentGlobalRatio());
        if (abortOnRefresh) {
            bar.askAbort();
        }
    }

    std::vector<float> ratios;
    bool abortOnRefresh = false;
};

// The application clock runs on a fake second counter started at kStart; the
// real clock is put back afterwards.
class KRProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRTimeServer::resetForTesting();
        s_fakeNow = kStart;
        KRTimeServer::setClockSource(&fakeClock);
        KRTimeServer::InitTimeServer();
        bar.setRefreshListener(&listener);
    }
    void TearDown() override { KRTimeServer::resetForTesting(); }

    static void advanceSeconds(int seconds) { s_fakeNow += seconds; }

    const KRProgressBarLevel& cur() const { return *bar.getCurLevel(); }

    KRProgressBar bar;
    RecordingListener listener;
};

bool isUnitRatio(float r) { return std::isfinite(r) && r >= 0.0f && r <= 1.0f; }

}  // namespace

TEST_F(KRProgressBarTest, NewBarIsIdleWithOneRootLevel) {
    KRProgressBar fresh;
    ASSERT_EQ(fresh.getNumLevels(), 1);
    const KRProgressBarLevel& root = *fresh.getCurLevel();
    // The root behaves like one running step of size 1 out of 1 over the whole range, so the first
    // level opened on it gets the span 1 * 1 / 1 = 1.
    EXPECT_EQ(root.stepsDone, 0.0f);
    EXPECT_EQ(root.stepSize, 1.0f);
    EXPECT_EQ(root.stepsSum, 1.0f);
    EXPECT_EQ(root.globalStart, 0.0f);
    EXPECT_EQ(root.globalSpan, 1.0f);
    EXPECT_FALSE(root.integralSteps);
    EXPECT_EQ(fresh.getCurLevelParent(), nullptr);
    EXPECT_EQ(fresh.getCurrentGlobalRatio(), 0.0f);
    EXPECT_EQ(fresh.getTextMaxLevel(), 10);
    EXPECT_EQ(fresh.getRefreshListener(), nullptr);
    EXPECT_FALSE(fresh.isClockRunning());
    EXPECT_FALSE(fresh.mustAbort());
    EXPECT_EQ(KRProgressBarServer::m_curPBar.getNumLevels(), 1);
}

TEST_F(KRProgressBarTest, WorkedRunOfDeclaredAndCountedSteps) {
    bar.startNewLevel(1);  // level A
    bar.declareStep(0.1f);
    bar.declareStep(0.9f);
    bar.endDeclareSteps();
    // In float, 0.1f + 0.9f rounds to exactly 1.0f, so the exact comparison holds. Index -1 means
    // that no declared step has started yet.
    EXPECT_EQ(cur().stepsSum, 1.0f);
    EXPECT_EQ(cur().declaredIndex, -1);

    bar.startNextStep();
    EXPECT_EQ(cur().stepSize, 0.1f);
    EXPECT_EQ(bar.getCurrentGlobalRatio(), 0.0f);
    EXPECT_EQ(bar.getCurrentText(), " > ");

    bar.startNewLevel(4);  // level B covers A's first step
    EXPECT_FLOAT_EQ(cur().globalStart, 0.0f);
    EXPECT_FLOAT_EQ(cur().globalSpan, 0.1f);
    EXPECT_TRUE(cur().integralSteps);
    // Each call first finishes the running step and then starts its own, so three calls leave 2
    // units done and a third running: 0 + 0.1 * 2 / 4 = 0.05. The text counter shows the done
    // units, not the running one.
    bar.startNextStep(1);
    bar.startNextStep(1);
    bar.startNextStep(1);
    EXPECT_EQ(cur().stepsDone, 2.0f);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.05f);
    EXPECT_EQ(bar.getCurrentText(), " >  >  (2/4)");

    // Closing B finishes its running third unit, 0.1 * 3 / 4 = 0.075, but does not fill in the
    // fourth. The ratio keeps B's last value until A itself moves, when A's first step counts as
    // done and gives 0.1.
    bar.endCurrentLevel();
    EXPECT_EQ(bar.getNumLevels(), 2);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.075f);

    bar.startNextStep();
    EXPECT_FLOAT_EQ(cur().stepsDone, 0.1f);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.1f);

    bar.endCurrentLevel();
    EXPECT_EQ(bar.getNumLevels(), 1);
    EXPECT_EQ(bar.getCurrentGlobalRatio(), 0.0f);

    // The clock never moved: level starts (0, 0), the jump to 0.1, the jump
    // to 1 as A finishes, and the forced refresh of the run's end.
    const std::vector<float> expected = {0.0f, 0.0f, 0.1f, 1.0f, 1.0f};
    // The ratios 0.05 and 0.075 are missing because neither lies more than 0.08 above the last
    // reported 0. The size is asserted first so that the loop can't index past the shorter list.
    ASSERT_EQ(listener.ratios.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(listener.ratios[i], expected[i]) << "refresh " << i;
    }
}

// A sum has to be both whole and above one: 2.5 fails the first condition, -3 the second, and 1
// sits just on the excluded boundary. The counter in the text must agree with the flag.
TEST_F(KRProgressBarTest, OnlyWholeSumsAboveOneAreCounted) {
    const struct {
        float sum;
        bool counted;
    } cases[] = {
        {3.0f, true},
        {2.0f, true},
        {2.5f, false},
        {1.0f, false},
        {0.0f, false},
        {-3.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        bar.reset(false);
        bar.startNewLevel(c.sum);
        EXPECT_EQ(cur().integralSteps, c.counted) << c.sum;
        bar.startNextStep(1);
        const bool hasCounter = bar.getCurrentText().find('(') != std::string::npos;
        EXPECT_EQ(hasCounter, c.counted) << c.sum;
    }
}

TEST_F(KRProgressBarTest, StepsBeyondTheSumStopAtTheEndOfTheLevel) {
    bar.startNewLevel(2);
    bar.startNextStep(1);
    bar.startNewLevel(3);  // covers [0, 0.5]
    bar.startNextStep(2);
    bar.startNextStep(2);
    bar.startNextStep(2);
    // The steps ask for 2 + 2 = 4 units out of 3, so the done amount is cut to 3 and the ratio
    // ends at 0.5 * 3 / 3 = 0.5, the end of the parent's running step.
    EXPECT_EQ(cur().stepsDone, 3.0f);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.5f);

    bar.setProgressInCurrentLevel(7);
    EXPECT_EQ(cur().stepsDone, 3.0f);
    EXPECT_EQ(cur().stepSize, 0.0f);
    bar.setProgressInCurrentLevel(1.5f);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.25f);
}

TEST_F(KRProgressBarTest, EmptyDeclarationLeavesTheLevelAtItsStart) {
    bar.startNewLevel(4);
    bar.startNextStep(1);
    bar.startNextStep(1);  // second quarter runs: [0.25, 0.5]
    bar.startNewLevel(1);
    // Closing a declaration that holds no steps replaces the opening sum of 1 with 0. There is
    // then no quotient to form, and the ratio has to stay at the level's start, 0.25.
    bar.endDeclareSteps();
    EXPECT_EQ(cur().stepsSum, 0.0f);
    bar.startNextStep(1);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.25f);
}

// A parent whose steps sum to nothing (or to a negative or undefined sum)
// gives its child no share: the child stays where the parent is and the
// global ratio stays a number in [0, 1].
TEST_F(KRProgressBarTest, ChildOfALevelWithoutUnitsCoversNoShare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float parentSums[] = {0.0f, -2.0f, nan};
    for (float parentSum : parentSums) {
        bar.reset(false);
        listener.ratios.clear();
        bar.startNewLevel(2);
        bar.startNextStep(1);
        bar.startNewLevel(1);  // covers [0, 0.5]
        bar.startNextStep(0.5f);
        // The sum changes while a step of 0.5 is running, so the next call has to finish that step
        // against a sum that gives no usable quotient.
        bar.changeStepsSum(parentSum);
        bar.startNextStep(0.5f);

        bar.startNewLevel(5);
        EXPECT_FLOAT_EQ(cur().globalStart, 0.0f) << parentSum;
        EXPECT_EQ(cur().globalSpan, 0.0f) << parentSum;
        bar.startNextStep(3);
        bar.startNextStep(3);
        EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.0f) << parentSum;
        bar.endCurrentLevel();
        bar.endCurrentLevel();
        bar.endCurrentLevel();
        for (float r : listener.ratios) {
            EXPECT_TRUE(isUnitRatio(r)) << parentSum << " gave " << r;
        }
    }
}

TEST_F(KRProgressBarTest, GlobalRatioStaysAFiniteNumberInTheUnitRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    bar.startNewLevel(4);
    bar.startNextStep(1);
    bar.startNextStep(1);
    bar.startNextStep(nan);  // finishes the second quarter
    const float before = bar.getCurrentGlobalRatio();
    ASSERT_FLOAT_EQ(before, 0.5f);

    // Progress that is no number leaves the ratio where it was.
    bar.startNextStep(1);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), before);
    bar.setProgressInCurrentLevel(nan);
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), before);

    bar.reset(false);
    bar.startNewLevel(1);
    bar.setProgressInCurrentLevel(1);
    bar.changeStepsSum(0.25f);  // done is now 4 times the sum
    // A step of size 0 adds no progress; the quotient 1 / 0.25 = 4 has to be cut to 1. The
    // negative progress below is cut at the other end, to 0.
    bar.startNextStep(0);
    EXPECT_EQ(bar.getCurrentGlobalRatio(), 1.0f);
    bar.setProgressInCurrentLevel(-3);
    EXPECT_EQ(bar.getCurrentGlobalRatio(), 0.0f);
    // An infinite sum with an infinite done amount gives inf / inf, which is NaN unless caught.
    // The sum still counts as whole and above one, hence the closing bracket of a counter.
    bar.startNewLevel(inf);
    bar.startNextStep(inf);
    bar.startNextStep(1);
    EXPECT_TRUE(isUnitRatio(bar.getCurrentGlobalRatio()));
    EXPECT_EQ(bar.getCurrentText().substr(bar.getCurrentText().size() - 1), ")");

    for (float r : listener.ratios) {
        EXPECT_TRUE(isUnitRatio(r)) << r;
    }
}

TEST_F(KRProgressBarTest, DeclaredStepsRunInOrderAndExtraStepsWeighNothing) {
    bar.startNewLevel(1);
    for (float size : {1.0f, 2.0f, 5.0f}) {
        bar.declareStep(size);
    }
    bar.endDeclareSteps();
    EXPECT_EQ(cur().stepsSum, 8.0f);
    EXPECT_FALSE(cur().integralSteps);  // the level was opened with a sum of 1

    bar.goToLastDeclaredStep();
    EXPECT_EQ(cur().declaredIndex, 2);
    EXPECT_EQ(cur().stepsDone, 3.0f);
    EXPECT_EQ(cur().stepSize, 5.0f);

    bar.startNextStep();  // past the declaration
    EXPECT_EQ(cur().declaredIndex, 2);
    EXPECT_EQ(cur().stepsDone, 8.0f);
    EXPECT_EQ(cur().stepSize, 0.0f);
    // With the declaration used up, a second jump must not rewind to the last declared step, which
    // would set the done amount back to 3.
    bar.goToLastDeclaredStep();
    EXPECT_EQ(cur().stepsDone, 8.0f);

    // Without declared steps nothing moves.
    bar.startNewLevel(3);
    bar.goToLastDeclaredStep();
    EXPECT_EQ(cur().stepsDone, 0.0f);
    EXPECT_EQ(cur().stepSize, 0.0f);
}

TEST_F(KRProgressBarTest, LevelTextsCarryThePrefixAndTheCounterUpToTheTextDepth) {
    // The root counts as depth 1, so a limit of 2 gives a counter to the first opened level and
    // none to the one inside it.
    bar.setTextMaxLevel(2);
    bar.startNewLevel(3);  // depth 2
    bar.setNewLevelText("Mesh");
    bar.startNextStep(1);
    bar.startNextStep(1);
    EXPECT_EQ(bar.getCurrentText(), " > Mesh (1/3)");

    bar.startNewLevel(4);  // depth 3: no counter
    EXPECT_EQ(cur().prefixText, " > Mesh (1/3) > ");
    bar.setNewLevelText("Field");
    bar.startNextStep(1);
    bar.startNextStep(1);
    EXPECT_TRUE(cur().integralSteps);
    EXPECT_EQ(bar.getCurrentText(), " > Mesh (1/3) > Field");
}

TEST_F(KRProgressBarTest, ReachingTheRootEndsTheRunWithItsTotalTime) {
    bar.startNewLevel(1);
    EXPECT_TRUE(bar.isClockRunning());
    advanceSeconds(2);
    EXPECT_EQ(bar.getCurrentGlobalTime(), 2.0f);
    bar.startNewLevel(2);
    advanceSeconds(1);
    bar.endCurrentLevel();
    EXPECT_TRUE(bar.isClockRunning());
    bar.endCurrentLevel();
    EXPECT_FALSE(bar.isClockRunning());

    advanceSeconds(5);
    EXPECT_EQ(bar.getCurrentGlobalTime(), 3.0f);
    EXPECT_EQ(bar.getCurrentText(), " last algo total time = 3.000 s");
    // The bar itself reads 0 again, while the listener's last value is 1: the final refresh is
    // sent before the ratio falls back.
    EXPECT_EQ(bar.getCurrentGlobalRatio(), 0.0f);
    ASSERT_FALSE(listener.ratios.empty());
    EXPECT_EQ(listener.ratios.back(), 1.0f);

    // Closing the root is a caller error that changes nothing.
    const size_t refreshes = listener.ratios.size();
    bar.endCurrentLevel();
    EXPECT_EQ(bar.getNumLevels(), 1);
    EXPECT_EQ(listener.ratios.size(), refreshes);
}

// The ratio moves twice within one second of the application clock: only a
// rise of more than 0.08 since the last refresh reaches the listener.
TEST_F(KRProgressBarTest, RefreshesAreThrottledByTimeAndRatioJump) {
    const struct {
        float step;
        size_t refreshesAfterStart;
    } cases[] = {{0.03f, 0}, {0.05f, 1}, {0.1f, 2}};
    for (const auto& c : cases) {
        bar.reset(false);
        listener.ratios.clear();
        bar.startNewLevel(1);
        ASSERT_EQ(listener.ratios.size(), 1u);
        // For 0.03 the values 0.03 and 0.06 both stay within 0.08 of the reported 0. For 0.05 the
        // second value, 0.1, passes it. For 0.1 both count, since 0.2 is again 0.1 above the last
        // report.
        bar.setProgressInCurrentLevel(c.step);
        bar.setProgressInCurrentLevel(2 * c.step);
        EXPECT_EQ(listener.ratios.size(), 1 + c.refreshesAfterStart) << c.step;
    }

    // A fall is reported once the clock has moved on past the interval.
    bar.setProgressInCurrentLevel(0.5f);
    const size_t before = listener.ratios.size();
    bar.setProgressInCurrentLevel(0.1f);
    EXPECT_EQ(listener.ratios.size(), before);
    advanceSeconds(1);
    bar.setProgressInCurrentLevel(0.05f);
    ASSERT_EQ(listener.ratios.size(), before + 1);
    EXPECT_FLOAT_EQ(listener.ratios.back(), 0.05f);

    bar.updateWindowAndListeners(false);
    EXPECT_EQ(listener.ratios.size(), before + 1);
    bar.updateWindowAndListeners(true);
    EXPECT_EQ(listener.ratios.size(), before + 2);
}

TEST_F(KRProgressBarTest, AnAskedAbortSilencesTheListenerUntilTheNextRun) {
    listener.abortOnRefresh = true;
    bar.startNewLevel(2);
    ASSERT_EQ(listener.ratios.size(), 1u);
    EXPECT_TRUE(bar.mustAbort());
    EXPECT_TRUE(bar.isAbortAsked());

    listener.abortOnRefresh = false;
    bar.startNextStep(1);
    bar.startNewLevel(1);
    bar.startNextStep(1);
    bar.updateWindowAndListeners(true);
    bar.endCurrentLevel();
    EXPECT_FLOAT_EQ(bar.getCurrentGlobalRatio(), 0.5f);
    bar.endCurrentLevel();
    // Even the forced refresh and the one at the end of the run were held back, and reaching the
    // root does not clear the request.
    EXPECT_EQ(listener.ratios.size(), 1u);
    EXPECT_TRUE(bar.mustAbort());
    // The call for waiting work refreshes nothing and says to stop waiting.
    EXPECT_FALSE(bar.throttledRefresh()());
    EXPECT_EQ(listener.ratios.size(), 1u);

    bar.startNewLevel(1);
    EXPECT_FALSE(bar.mustAbort());
    EXPECT_EQ(listener.ratios.size(), 2u);
    EXPECT_TRUE(bar.throttledRefresh()());
}

TEST_F(KRProgressBarTest, AutoAbortFiresOnceTheDeadlineHasPassed) {
    bar.autoAbort_setDelay(0.5f);
    EXPECT_EQ(bar.getAutoAbortDelayMs(), 500);
    bar.autoAbort_PBarActivityTick();
    EXPECT_FALSE(bar.mustAbort());
    advanceSeconds(1);
    EXPECT_TRUE(bar.mustAbort());
    // A passed deadline makes the bar stop without counting as a request; the next tick moves the
    // deadline on and lifts the stop.
    EXPECT_FALSE(bar.isAbortAsked());
    bar.autoAbort_PBarActivityTick();
    EXPECT_FALSE(bar.mustAbort());

    // A new run restarts the deadline.
    advanceSeconds(1);
    bar.startNewLevel(1);
    EXPECT_FALSE(bar.mustAbort());

    bar.autoAbort_setDelay(0);
    advanceSeconds(10);
    EXPECT_FALSE(bar.mustAbort());
    bar.askAbort();
    EXPECT_TRUE(bar.mustAbort());
}

TEST_F(KRProgressBarTest, AutoAbortDelayConversionIsDefinedForEveryValue) {
    const struct {
        float seconds;
        long long ms;
        bool firesAfterAnHour;
    } cases[] = {
        {0.5f, 500, true},
        {2.25f, 2250, true},
        {0.0f, 0, false},
        {-1.0f, -1000, false},
        {std::numeric_limits<float>::quiet_NaN(), 0, false},
        {1e30f, LLONG_MAX, false},
        {std::numeric_limits<float>::infinity(), LLONG_MAX, false},
    };
    for (const auto& c : cases) {
        // The delay is seconds times 1000, with NaN taken as 0 and values too large for long long
        // held at LLONG_MAX. Adding that maximum to the current time would overflow, so the huge
        // delays check that the deadline does not wrap into the past.
        bar.autoAbort_setDelay(c.seconds);
        EXPECT_EQ(bar.getAutoAbortDelayMs(), c.ms) << c.seconds;
        bar.autoAbort_PBarActivityTick();
        advanceSeconds(3600);
        EXPECT_EQ(bar.mustAbort(), c.firesAfterAnHour) << c.seconds;
    }
}

TEST_F(KRProgressBarTest, ResetKeepsOrForgetsTheOwnersSettings) {
    for (bool full : {false, true}) {
        bar.setRefreshListener(&listener);
        bar.setTextMaxLevel(5);
        bar.autoAbort_setDelay(2);
        bar.startNewLevel(3);
        bar.startNewLevel(2);
        bar.askAbort();

        bar.reset(full);
        EXPECT_EQ(bar.getNumLevels(), 1);
        EXPECT_EQ(bar.getCurLevel()->stepsSum, 1.0f);
        // A request belongs to the run and is dropped by both kinds of reset; the listener, text
        // depth and delay survive the partial one.
        EXPECT_FALSE(bar.isAbortAsked());
        EXPECT_EQ(bar.getRefreshListener(), full ? nullptr : &listener);
        EXPECT_EQ(bar.getTextMaxLevel(), full ? 10 : 5);
        EXPECT_EQ(bar.getAutoAbortDelay(), full ? 0.0f : 2.0f);
        EXPECT_EQ(bar.getAutoAbortDelayMs(), full ? 0 : 2000);
    }
}

// A part's bar on a worker stops when the run's bar must (asked or past
// its deadline), keeps its own request to itself, and a full reset forgets
// the source.
TEST_F(KRProgressBarTest, ABarStopsWithItsAbortSource) {
    KRProgressBar part;
    part.setAbortSource(&bar);
    part.startNewLevel(1);
    EXPECT_FALSE(part.mustAbort());
    std::atomic<bool> stopped{false};
    std::thread worker([&part, &stopped] {
        while (!part.mustAbort()) {
            std::this_thread::yield();
        }
        stopped = part.isAbortAsked();
    });
    bar.askAbort();
    // The join has to come before the reset below: a worker that had not yet polled would find the
    // request gone and loop forever.
    worker.join();
    EXPECT_TRUE(stopped.load());

    bar.reset(false);
    // The part reads its source at each query and keeps no copy, so clearing the source frees the
    // part at once.
    EXPECT_FALSE(part.mustAbort());
    part.askAbort();
    EXPECT_FALSE(bar.mustAbort()) << "the source hears nothing of the part's request";
    part.reset(false);
    bar.autoAbort_setDelay(0.5f);
    bar.autoAbort_PBarActivityTick();
    advanceSeconds(1);
    EXPECT_TRUE(part.mustAbort()) << "the source's deadline passed";
    EXPECT_FALSE(part.isAbortAsked());
    part.reset(true);
    EXPECT_FALSE(part.mustAbort());
}

TEST_F(KRProgressBarTest, WorkerThreadsSeeAnAbortAskedByTheOwner) {
    bar.startNewLevel(1);
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([this, &started] {
            ++started;
            while (!bar.mustAbort()) {
                std::this_thread::yield();
            }
        });
    }
    // Waits until the three threads are running, so the request reaches them while they poll and
    // not before they start.
    while (started.load() < 3) {
        std::this_thread::yield();
    }
    bar.askAbort();
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_TRUE(bar.mustAbort());
}
