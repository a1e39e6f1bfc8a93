#pragma once

#include "framework/app/KREvent.h"

// One key frame of a component's animation: its time stamp is the tick's,
// the current time is the elapsed milliseconds since the start and the
// ratio that time over the duration.
class KRUIAnimKeyFrameEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    KRUIAnimKeyFrameEvent() = default;
    KRUIAnimKeyFrameEvent(const KRUIAnimKeyFrameEvent&) = default;
    KRUIAnimKeyFrameEvent& operator=(const KRUIAnimKeyFrameEvent&) = default;
    ~KRUIAnimKeyFrameEvent() override = default;

    float getRatio() const { return m_ratio; }
    void setRatio(float ratio) { m_ratio = ratio; }
    int getCurrentTime() const { return m_currentTime; }
    void setCurrentTime(int ms) { m_currentTime = ms; }

private:
    float m_ratio = 0.0f;
    int m_currentTime = 0;
};
