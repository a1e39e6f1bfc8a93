#pragma once

#include "framework/core/KRStringC.h"

// Times the frames of one OpenGL view. A frame runs from startPaintView to
// stopPaintView; beforePaintChildren marks the moment the view's own drawing
// is done and its children's begins. Durations are summed over a reporting
// period and, at most every 0.4 s (with more than 40 frames) or every
// 0.7 s, folded into smoothed averages (0.8 for the new period, 0.2 for the
// old average), whose inverses are written as "%d fps (BPC:%d fps)" into the
// application's "fps-param" string parameter when the application has one.
//
// The rates shown always make sense: an average never falls below one
// microsecond (a rate never above a million), and a period without any
// beforePaintChildren keeps the before-children average it had instead of
// decaying it towards zero. A stop without a start, or a before-children
// mark outside a frame, is not a frame and changes nothing.
//
// Every operation has a form that takes the time ("now", application time
// in seconds) for tests; the others read KRTimeServer::getAppTimeInS.
class KRFPSCounter {
public:
    KRFPSCounter() = default;

    void startPaintView();
    void startPaintView(double now);
    void beforePaintChildren();
    void beforePaintChildren(double now);
    // Ends the frame and reports when a report is due.
    void stopPaintView();
    void stopPaintView(double now);

    bool isPainting() const { return m_painting; }
    float getLastPaintDuration() const { return m_lastPaintDuration; }
    float getAvgPaintDuration() const { return m_avgPaintDuration; }
    float getFps() const { return m_fps; }
    float getLastBeforeChildrenDuration() const { return m_lastBeforeChildrenDuration; }
    float getAvgBeforeChildrenDuration() const { return m_avgBeforeChildrenDuration; }
    float getFpsBeforeChildren() const { return m_fpsBeforeChildren; }
    int getPaintCount() const { return m_paintCount; }
    double getLastReportTime() const { return m_lastReportTime; }

    // The text of a report: both rates truncated to integers.
    static KRStringC reportText(float fps, float fpsBeforeChildren);

    static constexpr float kMinAverageDuration = 1e-6f;

private:
    bool reportIsDue(double now) const;
    void report(double now);

    double m_paintStartTime = 0.0;
    bool m_painting = false;
    float m_lastPaintDuration = 0.0f;
    float m_avgPaintDuration = 0.06f;
    float m_fps = 1.0f / 0.06f;
    float m_sumPaintDuration = 0.0f;
    int m_paintCount = 0;
    float m_lastBeforeChildrenDuration = 0.0f;
    float m_avgBeforeChildrenDuration = 0.04f;
    float m_fpsBeforeChildren = 25.0f;
    float m_sumBeforeChildrenDuration = 0.0f;
    int m_beforeChildrenCount = 0;
    double m_lastReportTime = 0.0;
};
