#pragma once

#include "framework/app/KRProgressBarLevel.h"
#include "framework/app/KRProgressBarRefreshListener.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

#include <atomic>
#include <functional>

// The channel through which a long computation reports how far it has come
// and learns that it must stop.
//
// The bar is a stack of levels; element 0 is the root, the last one the
// current level. A phase opens a level inside the running step of its parent
// (startNewLevel), declares or starts its steps, opens child levels for the
// work inside a step, and closes its level when done (endCurrentLevel). Every
// call that moves progress stores the current level's ratio,
//     globalStart + globalSpan x stepsDone / stepsSum   (globalStart when stepsSum <= 0),
// as the global ratio. The global ratio is always a finite number in [0, 1]:
// a level ratio outside it is clamped, and one that is not a number (NaN
// sizes or sums) leaves the global ratio where it was.
//
// Opening a level from the idle bar (only the root on the stack) starts a
// run: abort request cleared, ratio 0, run clock and auto-abort deadline
// restarted. Closing the last level back to the root ends it: the clock
// stops, the listener gets one last forced refresh at the run's end, and the
// root text reads " last algo total time = %.3f s".
//
// The refresh listener is told about progress at most every 200 ms of
// application time (KRTimeServer's application clock) unless the ratio rose
// by more than 0.08 since the last refresh; level starts and the run's end
// are not throttled. While an abort is asked no refresh reaches it.
//
// Threads: the bar belongs to the thread running the computation, and the
// listener is called on it. Only mustAbort() and isAbortAsked() may be
// called from other threads (workers polling for an abort while the
// computation runs); the fields they read are atomic.
//
// Caller errors are memory-safe: endCurrentLevel with only the root left does
// nothing (the root is never popped), startNextStep() past the last declared
// step starts a step of size 0, and a child level opened under a level whose
// steps sum to 0 (or less) covers no share of the global scale.
class KRProgressBar {
public:
    // Levels deeper than this (the root counting as 1) get no step counter.
    static constexpr int kDefaultTextMaxLevel = 10;
    // The throttle of the listener's refreshes.
    static constexpr long long kRefreshIntervalMs = 200;
    static constexpr double kRefreshRatioJump = 0.08;

    // Idle: one root level, no listener, no auto-abort.
    KRProgressBar();
    ~KRProgressBar();

    KRProgressBar(const KRProgressBar&) = delete;
    KRProgressBar& operator=(const KRProgressBar&) = delete;

    // Deletes every level and pushes a new root; clears the abort request,
    // the last refresh time and the auto-abort activity and deadline. With
    // `full` also forgets the listener, the abort source, the text depth
    // (back to 10) and the auto-abort delay (back to 0). The global ratio,
    // the run clock and the last refreshed ratio are kept.
    void reset(bool full);

    // ---- Level stack and steps (on the current level) ----

    // Opens a child level whose steps sum to stepsSum, covering the running
    // step of the current level; starts a run when the bar is idle. The
    // listener is refreshed (not throttled) unless an abort is asked.
    void startNewLevel(float stepsSum);
    // Finishes the running step (startNextStep(0)) and closes the level;
    // closing the last level above the root ends the run.
    void endCurrentLevel();
    // Finishes the running step (its size added to stepsDone, capped at
    // stepsSum) and starts one of the given size; then text, ratio and a
    // throttled refresh.
    void startNextStep(float size);
    // Starts the next declared step.
    void startNextStep();
    // Appends a step size to the declaration.
    void declareStep(float size);
    // stepsSum = the sum of the declared sizes (0 when none); the next
    // startNextStep() starts the first declared step.
    void endDeclareSteps();
    // Starts the remaining declared steps one after another, ending with the
    // last one running; nothing without declared steps.
    void goToLastDeclaredStep();
    // Replaces stepsSum, recomputing nothing else.
    void changeStepsSum(float sum);
    // No step running, stepsDone = done (capped at stepsSum); then text,
    // ratio and a throttled refresh.
    void setProgressInCurrentLevel(float done);
    // Appends text to the current level's prefix and shows it as its text.
    void setNewLevelText(const KRStringC& text);

    // ---- Queries ----

    float getCurrentGlobalRatio() const { return m_globalRatio; }
    // While a run goes on, its time so far in seconds; otherwise the last
    // run's total time.
    float getCurrentGlobalTime() const;
    // The current level; null for an empty stack.
    KRProgressBarLevel* getCurLevel() const;
    // The level below the current one; null with fewer than two levels.
    KRProgressBarLevel* getCurLevelParent() const;
    // The number of levels, the root included.
    int getNumLevels() const { return static_cast<int>(m_levels.size()); }
    // The level at depth i (0 the root); null outside the stack.
    KRProgressBarLevel* getLevel(int i) const;
    // The current level's text; empty for an empty stack.
    const KRStringC& getCurrentText() const;
    void setTextMaxLevel(int depth) { m_textMaxLevel = depth; }
    int getTextMaxLevel() const { return m_textMaxLevel; }
    // A run goes on (its clock runs).
    bool isClockRunning() const { return m_clockRunning; }

    // ---- Listener ----

    // Not owned; null for none.
    void setRefreshListener(KRProgressBarRefreshListener* listener) { m_listener = listener; }
    KRProgressBarRefreshListener* getRefreshListener() const { return m_listener; }

    // ---- Refresh and abort ----

    // Refreshes the listener when `force`, when more than 200 ms passed since
    // the last refresh, or when the ratio rose by more than 0.08 since then;
    // never while an abort is asked.
    void updateWindowAndListeners(bool force);
    // updateWindowAndListeners(false) as a call for work that waits on
    // something else, such as a solve running on a worker thread; it answers
    // false once the run must abort, so that the waiting can stop.
    std::function<bool()> throttledRefresh() {
        return [this] {
            updateWindowAndListeners(false);
            return !mustAbort();
        };
    }
    // Asks every phase to stop; stays asked until the next run or reset.
    void askAbort();
    // Asks every run of the process to stop, whatever its bar, until
    // withdrawn: what a signal handler may call (one store to a lock-free
    // atomic flag, async-signal-safe). Every bar's isAbortAsked and
    // mustAbort answer true meanwhile, and no reset clears it.
    static void askEveryRunToStop();
    static void withdrawEveryRunStop();
    // The abort request alone, this bar's, its abort source's or every
    // run's (any thread).
    bool isAbortAsked() const {
        return m_abortAsked.load(std::memory_order_relaxed) || s_everyRunStop.load(std::memory_order_relaxed) ||
               (m_abortSource != nullptr && m_abortSource->isAbortAsked());
    }
    // The bar of work that runs on a thread of its own beside its run (one
    // part of a run remeshed while others are): it must also stop whenever
    // the run's bar must (isAbortAsked and mustAbort answer true while
    // source's do). Not owned, null for none; set before the work starts.
    void setAbortSource(const KRProgressBar* source) { m_abortSource = source; }
    // True once the auto-abort deadline (this bar's or its abort source's)
    // has passed when auto-abort is on, otherwise whether an abort was asked
    // (any thread).
    bool mustAbort() const;
    // Auto-abort after `seconds` without activity tick; 0, a negative value
    // or NaN turns it off. The delay in ms is the seconds x 1000 truncated
    // (saturated at the 64-bit range).
    void autoAbort_setDelay(float seconds);
    float getAutoAbortDelay() const { return m_autoAbortDelay; }
    long long getAutoAbortDelayMs() const { return m_autoAbortDelayMs.load(std::memory_order_relaxed); }
    // Records activity: the deadline moves to now + the delay.
    void autoAbort_PBarActivityTick();

private:
    void clearLevels();
    void pushRootLevel();
    void startRun(long long nowMs);
    // Step counter text, ratio and throttled refresh after a level's
    // progress moved.
    void afterProgressMoved(KRProgressBarLevel& level);
    void setGlobalRatio(float ratio);
    void refreshNow(long long nowMs);

    KRArray<KRProgressBarLevel*> m_levels;
    float m_globalRatio = 0.0f;
    // While a run goes on, its start in seconds of application time; after
    // it, its total time.
    double m_clock = 0.0;
    bool m_clockRunning = false;
    long long m_lastRefreshTime = 0;
    float m_lastRefreshRatio = 0.0f;
    std::atomic<bool> m_abortAsked{false};
    static std::atomic<bool> s_everyRunStop;
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the flag");
    const KRProgressBar* m_abortSource = nullptr;
    KRProgressBarRefreshListener* m_listener = nullptr;
    int m_textMaxLevel = kDefaultTextMaxLevel;
    float m_autoAbortDelay = 0.0f;
    std::atomic<long long> m_autoAbortDelayMs{0};
    long long m_lastActivityTime = 0;
    std::atomic<long long> m_autoAbortDeadline{0};
};
