/*
 * Maps the steps of nested phases onto one ratio from 0 to 1 and passes it to a listener. Opening
 * a level fixes its start and span from the running step of its parent; later steps touch the
 * current level alone and go through afterProgressMoved to the global ratio and a throttled
 * refresh. Going from one level to two starts a run, and coming back to one ends it, so each
 * startNewLevel needs its endCurrentLevel. The abort flags and the deadline are atomics kept apart
 * from the stack, so that other threads can poll them.
 */
#include "framework/app/KRProgressBar.h"

#include "framework/core/KRTimeServer.h"

#include <climits>
#include <cmath>
#include <memory>

namespace {

// The root covers the whole global scale with one unit.
constexpr float kRootStepsSum = 1.0f;

long long saturatingAdd(long long a, long long b) {
    long long sum = 0;
    // An overflow needs two operands of the same sign, so the sign of b tells which end was
    // passed. A very long delay thus gives a deadline at the maximum instead of one wrapped into
    // the past.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    }
    return sum;
}

// Truncation toward zero with the cases the language leaves undefined made
// explicit: NaN gives 0, values beyond the range saturate.
long long truncToInt64(float value) {
    constexpr float kLimit = 9223372036854775808.0f;  // 2^63, exact in float
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 itself does not fit in a long long, so the test includes it; -2^63 does fit, so the
    // test below excludes it.
    if (value >= kLimit) {
        return LLONG_MAX;
    }
    if (value < -kLimit) {
        return LLONG_MIN;
    }
    return static_cast<long long>(value);
}

int truncToInt(float value) {
    const long long wide = truncToInt64(value);
    if (wide > INT_MAX) {
        return INT_MAX;
    }
    if (wide < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(wide);
}

float levelRatio(const KRProgressBarLevel& level) {
    // A NaN sum fails this test as well and gives globalStart. With start 0.2, span 0.4 and 1 of 4
    // steps done the result is 0.3.
    if (level.stepsSum > 0.0f) {
        return level.globalStart + level.globalSpan * level.stepsDone / level.stepsSum;
    }
    return level.globalStart;
}

bool isCountedSum(float stepsSum) {
    // NaN fails the first test; trunc keeps infinities, which stay counted
    // and are printed saturated.
    return stepsSum > 1.0f && std::trunc(stepsSum) == stepsSum;
}

}  // namespace

KRProgressBar::KRProgressBar() {
    m_levels.reserve(5);
    pushRootLevel();
}

KRProgressBar::~KRProgressBar() { clearLevels(); }

void KRProgressBar::clearLevels() {
    for (KRProgressBarLevel* level : m_levels) {
        delete level;
    }
    m_levels.clear();
}

void KRProgressBar::pushRootLevel() {
    std::unique_ptr<KRProgressBarLevel> root(new KRProgressBarLevel());
    // One running step of size 1 out of 1 lets the first child level cover the whole scale.
    root->stepSize = 1.0f;
    root->stepsSum = kRootStepsSum;
    root->globalSpan = 1.0f;
    // The unique_ptr keeps ownership until the push has succeeded, so a throwing push_back leaks
    // nothing.
    m_levels.push_back(root.get());
    root.release();
}

void KRProgressBar::reset(bool full) {
    if (full) {
        m_listener = nullptr;
        m_abortSource = nullptr;
        m_textMaxLevel = kDefaultTextMaxLevel;
        m_autoAbortDelay = 0.0f;
        m_autoAbortDelayMs.store(0, std::memory_order_relaxed);
    }
    m_abortAsked.store(false, std::memory_order_relaxed);
    m_lastActivityTime = 0;
    m_autoAbortDeadline.store(0, std::memory_order_relaxed);
    // Level pointers handed out earlier by getCurLevel or getLevel dangle from here on.
    clearLevels();
    m_lastRefreshTime = 0;
    pushRootLevel();
}

// ---- Level stack and steps ----

void KRProgressBar::startRun(long long nowMs) {
    KRProgressBarLevel& root = *m_levels[0];
    root.stepsDone = 0.0f;
    root.text.clear();
    m_globalRatio = 0.0f;
    m_lastRefreshRatio = 0.0f;
    m_abortAsked.store(false, std::memory_order_relaxed);
    m_lastActivityTime = nowMs;
    // Stored even when the delay is 0; mustAbort looks at the delay first, so such a deadline has
    // no effect.
    m_autoAbortDeadline.store(saturatingAdd(nowMs, m_autoAbortDelayMs.load(std::memory_order_relaxed)),
                              std::memory_order_relaxed);
    m_clock = KRTimeServer::getAppTimeInS();
    m_clockRunning = true;
}

void KRProgressBar::startNewLevel(float stepsSum) {
    if (m_levels.empty()) {
        pushRootLevel();
    }
    const long long nowMs = KRTimeServer::getAppTimeInMS();
    // Must come before the parent is read below, since startRun sets the root's stepsDone back to
    // 0.
    if (m_levels.size() == 1) {
        startRun(nowMs);
    }
    const KRProgressBarLevel& parent = *m_levels.back();
    std::unique_ptr<KRProgressBarLevel> level(new KRProgressBarLevel());
    level->stepsSum = stepsSum;
    level->integralSteps = isCountedSum(stepsSum);
    if (parent.stepsSum > 0.0f) {
        // For a parent with start 0.2, span 0.5, sum 4, 1 done and a running step of 2, the child
        // gets start 0.325 and span 0.25. Both stay fixed while the child is open.
        level->globalStart = parent.stepsDone * parent.globalSpan / parent.stepsSum + parent.globalStart;
        level->globalSpan = parent.globalSpan * parent.stepSize / parent.stepsSum;
    } else {
        // A parent without units has no step to share: the child sits at the
        // parent's position and moves nothing.
        level->globalStart = parent.globalStart;
        level->globalSpan = 0.0f;
    }
    level->prefixText = parent.text + " > ";
    level->text = level->prefixText;
    m_levels.push_back(level.get());
    KRProgressBarLevel& pushed = *level.release();

    setGlobalRatio(levelRatio(pushed));
    // refreshNow does not look at the abort request itself, so callers that bypass
    // updateWindowAndListeners must.
    if (!isAbortAsked()) {
        refreshNow(nowMs);
    }
}

void KRProgressBar::endCurrentLevel() {
    if (m_levels.size() <= 1) {
        return;
    }
    // Credits the level's last running step while the level still exists. The parent does not
    // advance here: its own running step counts only when the parent starts its next one.
    startNextStep(0.0f);
    delete m_levels.back();
    m_levels.pop_back();
    if (m_levels.size() > 1) {
        return;
    }

    KRProgressBarLevel& root = *m_levels[0];
    const double nowS = KRTimeServer::getAppTimeInS();
    m_clock = m_clockRunning ? nowS - m_clock : m_clock;
    m_clockRunning = false;
    // Puts the root at its end so that the last refresh reports a ratio of 1. Afterwards it
    // returns to 0 without a refresh, and the total time text is set only then, so the listener
    // does not see either in that call.
    root.stepsDone = 1.0f;
    setGlobalRatio(levelRatio(root));
    if (!isAbortAsked()) {
        refreshNow(KRTimeServer::getAppTimeInMS());
    }
    root.stepsDone = 0.0f;
    root.text.printf(" last algo total time = %.3f s", m_clock);
    setGlobalRatio(levelRatio(root));
}

void KRProgressBar::startNextStep(float size) {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    // The size added is that of the step now ending, so it is read before being overwritten. With
    // a sum of 10, 3 done and a running step of 5, startNextStep(4) gives 8 done; the next call
    // would reach 12 and is capped at 10.
    const float done = level->stepsDone + level->stepSize;
    level->stepSize = size;
    level->stepsDone = done > level->stepsSum ? level->stepsSum : done;
    afterProgressMoved(*level);
}

void KRProgressBar::startNextStep() {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    // Widened before the addition, so the index cannot overflow.
    const long long next = static_cast<long long>(level->declaredIndex) + 1;
    if (next < 0 || next >= level->declaredSteps.size()) {
        // More steps started than declared: the extra ones weigh nothing.
        startNextStep(0.0f);
        return;
    }
    level->declaredIndex = static_cast<int>(next);
    startNextStep(level->declaredSteps[next]);
}

void KRProgressBar::declareStep(float size) {
    if (KRProgressBarLevel* level = getCurLevel()) {
        level->declaredSteps.push_back(size);
    }
}

void KRProgressBar::endDeclareSteps() {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    float sum = 0.0f;
    for (float size : level->declaredSteps) {
        sum += size;
    }
    // Sizes 2, 3 and 5 give 10. integralSteps keeps the value startNewLevel chose, so the step
    // counter still depends on the sum passed there.
    level->stepsSum = sum;
    level->declaredIndex = -1;
}

void KRProgressBar::goToLastDeclaredStep() {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    // With three declared steps and index 0 this starts steps 1 and 2 and leaves 2 running. Each
    // start may refresh the listener.
    while (!level->declaredSteps.empty() && level->declaredIndex < level->declaredSteps.size() - 1) {
        ++level->declaredIndex;
        startNextStep(level->declaredSteps[level->declaredIndex]);
    }
}

void KRProgressBar::changeStepsSum(float sum) {
    if (KRProgressBarLevel* level = getCurLevel()) {
        // stepsDone is not capped here. With 8 done and a new sum of 5, the global ratio stays put
        // until the next step brings stepsDone down to 5.
        level->stepsSum = sum;
    }
}

void KRProgressBar::setProgressInCurrentLevel(float done) {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    // Without this the next startNextStep would add the old step on top of the position set here.
    // A child level opened in this state gets a span of 0.
    level->stepSize = 0.0f;
    level->stepsDone = done > level->stepsSum ? level->stepsSum : done;
    afterProgressMoved(*level);
}

void KRProgressBar::setNewLevelText(const KRStringC& text) {
    KRProgressBarLevel* level = getCurLevel();
    if (level == nullptr) {
        return;
    }
    // Repeated calls append to each other. Any step counter vanishes from the text until progress
    // moves again.
    level->prefixText += text;
    level->text = level->prefixText;
}

void KRProgressBar::afterProgressMoved(KRProgressBarLevel& level) {
    // Rebuilt from the prefix each time, so that counters such as " (3/10)" do not pile up.
    level.text = level.prefixText;
    if (m_levels.size() <= m_textMaxLevel && level.integralSteps) {
        level.text.appendPrintf(" (%d/%d)", truncToInt(level.stepsDone), truncToInt(level.stepsSum));
    }
    setGlobalRatio(levelRatio(level));
    if (!isAbortAsked()) {
        updateWindowAndListeners(false);
    }
}

void KRProgressBar::setGlobalRatio(float ratio) {
    // NaN would pass both comparisons of the clamp below, so it is stopped first.
    if (std::isnan(ratio)) {
        return;
    }
    m_globalRatio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

// ---- Queries ----

float KRProgressBar::getCurrentGlobalTime() const {
    const double seconds = m_clockRunning ? KRTimeServer::getAppTimeInS() - m_clock : m_clock;
    return static_cast<float>(seconds);
}

KRProgressBarLevel* KRProgressBar::getCurLevel() const { return m_levels.empty() ? nullptr : m_levels.back(); }

KRProgressBarLevel* KRProgressBar::getCurLevelParent() const {
    return m_levels.size() < 2 ? nullptr : m_levels[m_levels.size() - 2];
}

KRProgressBarLevel* KRProgressBar::getLevel(int i) const {
    return i < 0 || i >= m_levels.size() ? nullptr : m_levels[i];
}

const KRStringC& KRProgressBar::getCurrentText() const {
    const KRProgressBarLevel* level = getCurLevel();
    return level != nullptr ? level->text : KRStringC::s_emptyString;
}

// ---- Refresh and abort ----

void KRProgressBar::updateWindowAndListeners(bool force) {
    if (isAbortAsked()) {
        return;
    }
    const long long nowMs = KRTimeServer::getAppTimeInMS();
    const bool intervalPassed = nowMs > saturatingAdd(m_lastRefreshTime, kRefreshIntervalMs);
    // A ratio that went down is reported by the interval test only.
    const bool jumped = static_cast<double>(m_globalRatio - m_lastRefreshRatio) > kRefreshRatioJump;
    if (force || intervalPassed || jumped) {
        refreshNow(nowMs);
    }
}

void KRProgressBar::refreshNow(long long nowMs) {
    // Time and ratio are stamped before the call, so a listener that calls
    // updateWindowAndListeners(false) at once is throttled instead of recursing.
    m_lastRefreshTime = nowMs;
    m_lastRefreshRatio = m_globalRatio;
    if (m_listener != nullptr) {
        m_listener->onRefresh(*this);
    }
}

std::atomic<bool> KRProgressBar::s_everyRunStop{false};

// Relaxed order is enough, as the flag publishes no other data.
void KRProgressBar::askAbort() { m_abortAsked.store(true, std::memory_order_relaxed); }

void KRProgressBar::askEveryRunToStop() { s_everyRunStop.store(true, std::memory_order_relaxed); }

void KRProgressBar::withdrawEveryRunStop() { s_everyRunStop.store(false, std::memory_order_relaxed); }

bool KRProgressBar::mustAbort() const {
    // A passed deadline is seen here but not by isAbortAsked, so by itself it stops the work
    // without silencing the listener. With a delay of 5000 ms and the last tick at 12000, the
    // answer turns true at 17001.
    if (m_autoAbortDelayMs.load(std::memory_order_relaxed) > 0 &&
        KRTimeServer::getAppTimeInMS() > m_autoAbortDeadline.load(std::memory_order_relaxed)) {
        return true;
    }
    // Asking the source's mustAbort brings in its deadline too. The call follows the chain of
    // sources, which must therefore not form a loop.
    return isAbortAsked() || (m_abortSource != nullptr && m_abortSource->mustAbort());
}

void KRProgressBar::autoAbort_setDelay(float seconds) {
    m_autoAbortDelay = seconds;
    // 2.5 s gives 2500 ms, while 0.0004 s truncates to 0 and means off. The stored deadline does
    // not move here; the new delay enters it at the next tick or run start.
    m_autoAbortDelayMs.store(truncToInt64(seconds * 1000.0f), std::memory_order_relaxed);
}

void KRProgressBar::autoAbort_PBarActivityTick() {
    // Progress calls do not extend the deadline; within a run only this tick does.
    const long long nowMs = KRTimeServer::getAppTimeInMS();
    m_lastActivityTime = nowMs;
    m_autoAbortDeadline.store(saturatingAdd(nowMs, m_autoAbortDelayMs.load(std::memory_order_relaxed)),
                              std::memory_order_relaxed);
}
