/*
 * Measures how long paints take and publishes the result as a frame rate. Durations are summed
 * between startPaintView and stopPaintView, with beforePaintChildren timing the part that precedes
 * the children; outside such a pair the calls are ignored. Once enough time has passed,
 * stopPaintView smooths the sums into averages, writes the text to a string parameter and starts a
 * new period.
 */
#include "framework/ui/KRFPSCounter.h"

#include "framework/core/KRStringW.h"
#include "framework/core/KRTimeServer.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRStringParam.h"

#include <algorithm>

namespace {

constexpr float kNewPeriodWeight = 0.8f;
const char* const kFpsParamId = "fps-param";

// The smoothed duration of a period, never below the floor, so that its
// inverse stays a finite rate whatever the frames measured.
float smoothed(float periodSum, int count, float previous) {
    // With a previous average of 0.010 s and a period of 0.020 s this gives 0.8 * 0.020 + 0.2 *
    // 0.010 = 0.018 s, about 55 fps if the floor is lower. The count must not be zero.
    const float period = periodSum / static_cast<float>(count);
    const float average = kNewPeriodWeight * period + (1.0f - kNewPeriodWeight) * previous;
    return std::max(average, KRFPSCounter::kMinAverageDuration);
}

// Durations from a clock that went back (a test clock, a restart) count as 0.
float elapsedSince(double start, double now) { return static_cast<float>(std::max(0.0, now - start)); }

KRStringParam* applicationFpsParam() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    // Null without a pool, or when the id is absent or names a parameter of another type; the
    // report then updates its figures but publishes no text.
    return pool ? dynamic_cast<KRStringParam*>(pool->findParam(KRStringC(kFpsParamId))) : nullptr;
}

}  // namespace

void KRFPSCounter::startPaintView() { startPaintView(KRTimeServer::getAppTimeInS()); }

void KRFPSCounter::startPaintView(double now) {
    m_paintStartTime = now;
    m_painting = true;
}

void KRFPSCounter::beforePaintChildren() { beforePaintChildren(KRTimeServer::getAppTimeInS()); }

void KRFPSCounter::beforePaintChildren(double now) {
    if (!m_painting) {
        return;
    }
    const float d = elapsedSince(m_paintStartTime, now);
    m_lastBeforeChildrenDuration = d;
    m_sumBeforeChildrenDuration += d;
    ++m_beforeChildrenCount;
}

void KRFPSCounter::stopPaintView() { stopPaintView(KRTimeServer::getAppTimeInS()); }

void KRFPSCounter::stopPaintView(double now) {
    if (!m_painting) {
        return;
    }
    const float d = elapsedSince(m_paintStartTime, now);
    m_painting = false;
    ++m_paintCount;
    m_paintStartTime = d;
    m_lastPaintDuration = d;
    m_sumPaintDuration += d;
    if (reportIsDue(now)) {
        report(now);
    }
}

// More than 0.7 s is enough by itself; more than 0.4 s also needs at least 41 paints.
bool KRFPSCounter::reportIsDue(double now) const {
    const double e = now - m_lastReportTime;
    return e > 0.7 || (e > 0.4 && m_paintCount > 40);
}

void KRFPSCounter::report(double now) {
    m_lastReportTime = now;
    m_avgPaintDuration = smoothed(m_sumPaintDuration, m_paintCount, m_avgPaintDuration);
    // The inverse of the time spent painting, not of the interval between frames, so idle time
    // does not lower it.
    m_fps = 1.0f / m_avgPaintDuration;
    if (m_beforeChildrenCount > 0) {
        m_avgBeforeChildrenDuration = smoothed(m_sumBeforeChildrenDuration, m_paintCount, m_avgBeforeChildrenDuration);
        m_fpsBeforeChildren = 1.0f / m_avgBeforeChildrenDuration;
    }
    if (KRStringParam* param = applicationFpsParam()) {
        KRStringW text;
        text.convertFrom(reportText(m_fps, m_fpsBeforeChildren));
        param->setValue(text, nullptr);
    }
    m_sumPaintDuration = 0.0f;
    m_paintCount = 0;
    m_sumBeforeChildrenDuration = 0.0f;
    m_beforeChildrenCount = 0;
}

KRStringC KRFPSCounter::reportText(float fps, float fpsBeforeChildren) {
    return KRStringC::SPrintf("%d fps (BPC:%d fps)", static_cast<int>(fps), static_cast<int>(fpsBeforeChildren));
}
