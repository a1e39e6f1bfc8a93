#pragma once

#include "framework/core/KRTyped.h"

// Root of every event of the framework and of the layers above it. An event
// is a small value: the sender builds it on its own stack, fills it, hands it
// by reference to its handlers one after another and destroys it. A handler
// that has dealt with the event marks it consumed for the rest of that send.
//
// The source is not owned: destroying an event never touches it.
class KREvent : public virtual KRTyped {
    KR_TYPED_DECLARE();

    // Stamp 0, no source, not consumed.
    KREvent() = default;
    // Stamp 0, the given source, not consumed.
    explicit KREvent(KRTyped* source) : m_source(source) {}
    // A copy keeps the stamp and the source and is never consumed: the
    // handlers of a new send start afresh.
    KREvent(const KREvent& other);
    KREvent& operator=(const KREvent& other);
    ~KREvent() override;

    // Time of the event as the sender chose to record it; no constructor
    // fills it.
    long long getTimeStamp() const { return m_timeStamp; }
    void setTimeStamp(long long stamp) { m_timeStamp = stamp; }

    // The object that sent the event (a parameter, a widget, a timer).
    KRTyped* getSource() const { return m_source; }
    void setSource(KRTyped* source) { m_source = source; }

    bool isConsumed() const { return m_consumed; }
    void consume() { m_consumed = true; }
    void unconsume() { m_consumed = false; }

private:
    long long m_timeStamp = 0;
    KRTyped* m_source = nullptr;
    bool m_consumed = false;
};
