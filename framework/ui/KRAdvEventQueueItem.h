#pragma once

#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRSafeUICompPtr.h"

// An event waiting in one of the advanced events manager's queues: a copy
// of the event, whether it was already delivered (a nested event loop inside
// a handler re-enters the queue) and the component it is for, which turns
// null when that component goes.
struct KRMouseEventQueueItem {
    KRMouseEvent m_event;
    bool m_fired = false;
    KRSafeUICompPtr m_component;
};

struct KRKeyEventQueueItem {
    KRKeyEvent m_event;
    bool m_fired = false;
    KRSafeUICompPtr m_component;
};
