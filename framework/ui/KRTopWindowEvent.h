#pragma once

#include "framework/app/KREvent.h"

// A notice to a top window about its window. Kinds sent by the input
// dispatch: 1 move started, 2 move ended, 3 moved, 4 resize started,
// 5 resize ended, 6 resized; the top windows also know 12 hide and 13 show.
// The second value is -1 for all of these.
class KRTopWindowEvent : public virtual KREvent {
    KR_TYPED_DECLARE();

    static constexpr int kMoveStarted = 1;
    static constexpr int kMoveEnded = 2;
    static constexpr int kMoved = 3;
    static constexpr int kResizeStarted = 4;
    static constexpr int kResizeEnded = 5;
    static constexpr int kResized = 6;

    KRTopWindowEvent() = default;
    explicit KRTopWindowEvent(int kind, int value = -1) : m_kind(kind), m_value(value) {}
    KRTopWindowEvent(const KRTopWindowEvent& other) = default;
    KRTopWindowEvent& operator=(const KRTopWindowEvent& other) = default;
    ~KRTopWindowEvent() override = default;

    int getKind() const { return m_kind; }
    int getValue() const { return m_value; }

private:
    int m_kind = 0;
    int m_value = -1;
};
