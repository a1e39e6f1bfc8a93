/*
 * Turns raw mouse and key events into clicks, double clicks, drags, typed, double and long keys,
 * and delivers them together with the raw events. A press sets its button's state and starts a
 * one-shot timer; a release, a far enough move or the tick then decides the gesture. The handlers
 * put events in a queue, and the fire methods deliver it in order to components attached to the
 * root. A component's handler may re-enter that delivery, so items are marked and components held.
 * initMgr must come before the secondary-loop calls, which swap the current manager.
 */
#include "framework/ui/KRAdvancedEventsMgr.h"

#include "framework/app/KRModifierFlags.h"
#include "framework/ui/KRAdvEventTimer.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsInternal.h"

KRAdvancedEventsMgr* KRAdvancedEventsMgr::m_curMgr = nullptr;
KRAdvancedEventsMgr* KRAdvancedEventsMgr::m_savedMgr = nullptr;
bool KRAdvancedEventsMgr::s_isFiringMouseEventQueue = false;

namespace {

constexpr int kReservedMouseQueue = 10;

bool isAttached(KRUIComponent* component) {
    return component != nullptr && component->hasFlag(KRUIComponent::kFlagAttachedToRoot);
}

// The squares are 64-bit so that long distances do not overflow, and the caller compares with a
// squared threshold, so no root is needed: (0, 0) to (3, 4) gives 25.
long long squaredDistance(const KRVec2i& a, const KRVec2i& b) {
    const long long dx = a.x - b.x;
    const long long dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Each manager owns its timers, so the one made for a secondary loop starts with no gesture of the
// outer loop pending.
KRAdvancedEventsMgr::KRAdvancedEventsMgr() {
    for (KRAdvEventTimer*& timer : m_timers) {
        timer = new KRAdvEventTimer();
    }
    m_mouseQueue.reserve(kReservedMouseQueue);
}

KRAdvancedEventsMgr::~KRAdvancedEventsMgr() {
    for (KRAdvEventTimer* timer : m_timers) {
        delete timer;
    }
    // deleteLongKey frees the record and its timer; going from the back moves no other entry.
    while (!m_longKeys.empty()) {
        deleteLongKey(m_longKeys.size() - 1);
    }
}

// ---- Lifecycle ---------------------------------------------------------

void KRAdvancedEventsMgr::initMgr() {
    if (m_curMgr == nullptr) {
        m_curMgr = new KRAdvancedEventsMgr();
    }
}

void KRAdvancedEventsMgr::releaseMgr() {
    delete m_curMgr;
    m_curMgr = nullptr;
}

// Just one manager can be set aside: while one is saved, a further enter keeps the secondary
// manager already in use.
void KRAdvancedEventsMgr::enterSecondaryLoopEvent() {
    if (m_savedMgr != nullptr) {
        return;
    }
    m_savedMgr = m_curMgr;
    m_curMgr = new KRAdvancedEventsMgr();
}

void KRAdvancedEventsMgr::leaveSecondaryLoopEvent() {
    if (m_savedMgr == nullptr) {
        return;
    }
    // The secondary manager goes with its timers, records and queued events; the saved one resumes
    // with the button states it had.
    delete m_curMgr;
    m_curMgr = m_savedMgr;
    m_savedMgr = nullptr;
}

// ---- Mouse -------------------------------------------------------------

bool KRAdvancedEventsMgr::isTimerRunning(int index) const { return m_timers[index]->isRunning(); }

// Keeps the position, modifiers and time of from, and takes the press data from the button's last
// stored press, so a drag start tells both where the pointer is and where it went down. The button
// must be 1 to 3, as it indexes m_pressEvents.
KRMouseEvent KRAdvancedEventsMgr::synthesise(const KRMouseEvent& from, int type, int button) const {
    KRMouseEvent made(from);
    made.setType(static_cast<_KRMouseEventType>(type));
    made.setButton(static_cast<_KRMouseButtonType>(button));
    made.setPressModifiers(m_pressEvents[button - 1].getPressModifiers());
    made.setPressPosition(m_pressEvents[button - 1].getPressPosition());
    return made;
}

bool KRAdvancedEventsMgr::handleAdvancedMouseEvents(KRMouseEvent& event, KRUIComponent* component) {
    // A timer tick carries no pointer data, so onTimerEnded builds its events from this last
    // position and these modifiers.
    m_lastEvent.setPosition(event.getPosition());
    m_lastEvent.setModifiers(event.getModifiers());
    switch (event.getType()) {
        case kKRMouseEvent_Move:
        case kKRMouseEvent_Drag:
            handleMove(event, component);
            break;
        case kKRMouseEvent_Pressed:
            handlePress(event, component);
            break;
        case kKRMouseEvent_Released:
            handleRelease(event, component);
            break;
        case kKRMouseEvent_DoubleClick:
            handleDoublePress(event, component);
            break;
        default:
            break;
    }
    // The caller's event is marked consumed only if it was alone in the queue. A release that also
    // produced a click makes two items, so consuming either of them does not consume the raw
    // event. This must be worked out before firing, which empties the queue.
    const bool sole = m_mouseQueue.size() == 1 && m_mouseQueue[0].m_event.getType() == event.getType();
    bool soleConsumed = false;
    fireMouseEventQueue(&soleConsumed);
    if (sole && soleConsumed) {
        event.consume();
    }
    return true;
}

// Resets the button to idle and returns the event type that closes its gesture, or None if there
// was none. The dragging states need no stopTimer, because they are entered by the one-shot tick
// or by a move that stops the timer.
int KRAdvancedEventsMgr::endGesture(int index) {
    int type = kKRMouseEvent_None;
    switch (m_buttonStates[index]) {
        case kPressed:
            stopTimer(index);
            type = kKRMouseEvent_Click;
            break;
        case kDoublePressed:
            stopTimer(index);
            type = kKRMouseEvent_DoubleClick;
            break;
        case kDragging:
            type = kKRMouseEvent_DragEnd;
            break;
        case kDoubleDragging:
            type = kKRMouseEvent_DoubleDragEnd;
            break;
        default:
            break;
    }
    m_buttonStates[index] = kIdle;
    return type;
}

void KRAdvancedEventsMgr::handleMove(KRMouseEvent& event, KRUIComponent* component) {
    for (int b = 1; b <= 3; ++b) {
        const int i = b - 1;
        // When the delay has passed, the press becomes a drag before this move is queued; whether
        // the button is still down is left to a later move.
        if (isTimerRunning(i) && event.getTimeStamp() - m_pressTimeStamps[i] >= m_clickDelay) {
            // The tick is late: its work is done now and the tick itself
            // will find nothing pending.
            onTimerEnded(event.getTimeStamp());
            m_timers[i]->stopTimer();
            continue;
        }
        if (KRModifierFlags::isMouseButtonDown(event.getModifiers(), b)) {
            const long long threshold = static_cast<long long>(kDragThreshold) * kDragThreshold;
            // With a threshold of 4, a move by (3, 3) gives 18 against 16 and starts a drag, while
            // (4, 0) gives 16 and does not. A running timer means the press is undecided; after a
            // double press a far move also starts a plain drag, and the double drag comes from the
            // tick.
            if (isTimerRunning(i) && squaredDistance(event.getPosition(), m_pressEvents[i].getPosition()) > threshold) {
                pushEventInQueue(synthesise(event, kKRMouseEvent_DragStart, b), component);
                m_buttonStates[i] = kDragging;
                stopTimer(i);
            }
            continue;
        }
        // The button is up but its release never came (it went up outside
        // every window): end its gesture here.
        const int type = endGesture(i);
        if (type == kKRMouseEvent_None) {
            continue;
        }
        // The component gets a move with no button first, then the end of the gesture, and the raw
        // event after both.
        KRMouseEvent move = synthesise(event, kKRMouseEvent_Move, b);
        move.setButton(kKRMouseButton_None);
        pushEventInQueue(move, component);
        pushEventInQueue(synthesise(event, type, b), component);
    }
    pushEventInQueue(event, component);
    for (int i = 0; i < 3; ++i) {
        // Moves over the pressed component are kept while the press is undecided, for
        // replaySavedMouseMoveEvents. The move that starts a drag is not kept, since stopTimer has
        // already cleared the press component.
        if (m_buttonStates[i] == kPressed && m_pressComponents[i].get() == component && component != nullptr) {
            m_savedMoves[i].push_back(event);
        }
    }
}

void KRAdvancedEventsMgr::handlePress(KRMouseEvent& event, KRUIComponent* component) {
    event.setPressModifiers(event.getModifiers());
    event.setPressPosition(event.getPosition());
    const int b = event.getButton();
    if (isButton(b)) {
        // stopTimer has to come before startTimer, because it clears the press component that
        // startTimer sets.
        stopTimer(b - 1);
        m_buttonStates[b - 1] = kPressed;
        startTimer(event, component);
        // Stored after the press modifiers and position were filled in above, because synthesise
        // reads them from this copy.
        m_pressEvents[b - 1] = event;
    }
    pushEventInQueue(event, component);
}

void KRAdvancedEventsMgr::handleRelease(KRMouseEvent& event, KRUIComponent* component) {
    const int b = event.getButton();
    if (!isButton(b)) {
        event.setPressModifiers(event.getModifiers());
        event.setPressPosition(event.getPosition());
        pushEventInQueue(event, component);
        return;
    }
    const int i = b - 1;
    int type = endGesture(i);
    // A press held for the delay is no click, even when its timer's tick
    // was not delivered.
    if (type == kKRMouseEvent_Click && event.getTimeStamp() - m_pressTimeStamps[i] >= m_clickDelay) {
        type = kKRMouseEvent_None;
    }
    if (type != kKRMouseEvent_None) {
        // The click or drag end is queued ahead of the raw release.
        pushEventInQueue(synthesise(event, type, b), component);
    }
    event.setPressModifiers(m_pressEvents[i].getPressModifiers());
    event.setPressPosition(m_pressEvents[i].getPressPosition());
    pushEventInQueue(event, component);
}

// Queues nothing: the double click is delivered when the release ends the gesture, or a double
// drag starts if the tick comes first.
void KRAdvancedEventsMgr::handleDoublePress(KRMouseEvent& event, KRUIComponent* component) {
    const int b = event.getButton();
    if (!isButton(b)) {
        return;
    }
    stopTimer(b - 1);
    m_buttonStates[b - 1] = kDoublePressed;
    startTimer(event, component);
}

// Goes by the event's modifiers and the running timer, so a double press counts too; the overload
// below asks for the plain pressed state.
bool KRAdvancedEventsMgr::isBetweenPressedAndStartDrag(const KRMouseEvent& event, int button) {
    if (!isButton(button)) {
        return false;
    }
    return KRModifierFlags::isMouseButtonDown(event.getModifiers(), button) && isTimerRunning(button - 1);
}

bool KRAdvancedEventsMgr::isBetweenPressedAndStartDrag(int button) const { return getButtonState(button) == kPressed; }

// The result refers to the live list, which the button's next press clears; a caller that runs
// handlers must copy it. The static empty list keeps the reference valid for an event without a
// tracked button.
const KRArray<KRMouseEvent>& KRAdvancedEventsMgr::getSavedMouseMoveEvents(const KRMouseEvent& event) const {
    static const KRArray<KRMouseEvent> none;
    const int b = event.getButton();
    return isButton(b) ? m_savedMoves[b - 1] : none;
}

void KRAdvancedEventsMgr::replaySavedMouseMoveEvents(const KRMouseEvent& event) {
    auto* source = dynamic_cast<KRUIComponent*>(event.getSource());
    if (source == nullptr) {
        return;
    }
    // A copy: a handler may press again and clear the saved moves.
    KRArray<KRMouseEvent> moves = getSavedMouseMoveEvents(event);
    // Keeps the source alive while its handlers run, as one of them may release it.
    const KRCountedPtr<KRUIComponent> hold(source);
    for (KRMouseEvent& move : moves) {
        if (move.getSource() == event.getSource()) {
            source->signalMouseMoveEvent(move);
        }
    }
}

// Shows the source a move at the place and with the modifiers of the press, sent directly and not
// through the queue.
void KRAdvancedEventsMgr::simulateMoveEventAtClickStart(const KRMouseEvent& event) {
    auto* source = dynamic_cast<KRUIComponent*>(event.getSource());
    if (source == nullptr) {
        return;
    }
    KRMouseEvent move(event);
    move.setType(kKRMouseEvent_Move);
    move.setPosition(event.getPressPosition());
    move.setModifiers(event.getPressModifiers());
    source->signalMouseMoveEvent(move);
}

bool KRAdvancedEventsMgr::canStartLongKey(KRUIComponent* component) const {
    return component != nullptr && KRUIComponentsInternal::s_mouseCaptureComp.get() == nullptr;
}

void KRAdvancedEventsMgr::pushEventInQueue(const KRMouseEvent& event, KRUIComponent* component) {
    KRMouseEventQueueItem item;
    item.m_event = event;
    item.m_component = component;
    m_mouseQueue.push_back(item);
}

// Keeps the last item last: A, B with X added becomes A, X, B. An empty queue has no last item to
// insert before, so the event is simply appended.
void KRAdvancedEventsMgr::pushEventInQueue_BeforeLast(const KRMouseEvent& event, KRUIComponent* component) {
    if (m_mouseQueue.empty()) {
        pushEventInQueue(event, component);
        return;
    }
    KRMouseEventQueueItem item;
    item.m_event = event;
    item.m_component = component;
    m_mouseQueue.insert(m_mouseQueue.end() - 1, item);
}

void KRAdvancedEventsMgr::fireMouseEventQueue(bool* soleConsumed) {
    // A delivery nested inside another leaves the outer one's mark as it was.
    const bool outerFiring = s_isFiringMouseEventQueue;
    s_isFiringMouseEventQueue = true;
    int delivered = 0;
    bool lastConsumed = false;
    // The size is read again after each delivery: a handler may queue more
    // (and the queue may grow, so nothing of an item is used by reference).
    for (long long i = 0; i < m_mouseQueue.size(); ++i) {
        // A component that has gone reads as null here and its event is dropped.
        if (m_mouseQueue[i].m_fired || m_mouseQueue[i].m_component.get() == nullptr) {
            continue;
        }
        // Marked before the handler runs, so that a nested delivery skips this item. A nested call
        // also empties the queue, so an index is good only after the size test.
        m_mouseQueue[i].m_fired = true;
        const KRCountedPtr<KRUIComponent> component(m_mouseQueue[i].m_component.get());
        if (!isAttached(component.get())) {
            continue;
        }
        // The handler works on a copy, whose consumed mark is read after the call even if the
        // queue has changed meanwhile.
        KRMouseEvent copy(m_mouseQueue[i].m_event);
        component->signalMouseEvent_Dispatch(copy);
        ++delivered;
        lastConsumed = copy.isConsumed();
    }
    s_isFiringMouseEventQueue = outerFiring;
    clearMouseEventQueue();
    if (soleConsumed != nullptr) {
        *soleConsumed = delivered == 1 && lastConsumed;
    }
}

void KRAdvancedEventsMgr::clearMouseEventQueue() { m_mouseQueue.clear(); }

void KRAdvancedEventsMgr::startTimer(const KRMouseEvent& event, KRUIComponent* component) {
    const int b = event.getButton();
    if (!isButton(b)) {
        return;
    }
    const int i = b - 1;
    // handleMove and handleRelease measure the delay from this stamp, which covers a tick that
    // comes late or not at all.
    m_pressTimeStamps[i] = event.getTimeStamp();
    m_timers[i]->setInterval(static_cast<int>(m_clickDelay));
    m_timers[i]->setOneShot(true);
    m_timers[i]->startTimer();
    // A non-null press component marks the press as pending for onTimerEnded; the moves saved for
    // the previous press are dropped with it.
    m_pressComponents[i] = component;
    m_savedMoves[i].clear();
}

void KRAdvancedEventsMgr::stopTimer(int index) {
    if (index < 0 || index > 2) {
        return;
    }
    m_timers[index]->stopTimer();
    // Clearing the component makes a tick that still arrives pass over this button.
    m_pressComponents[index] = nullptr;
}

// The tick does not say which button it belongs to, so all three are visited and those without a
// pending press component are skipped.
void KRAdvancedEventsMgr::onTimerEnded(long long timeStamp) {
    KRMouseEvent event;
    event.setPosition(m_lastEvent.getPosition());
    event.setModifiers(m_lastEvent.getModifiers());
    event.setTimeStamp(timeStamp);
    for (int b = 1; b <= 3; ++b) {
        const int i = b - 1;
        KRUIComponent* component = m_pressComponents[i].get();
        // Cleared before delivery, so that a tick arriving inside a handler does not handle the
        // same press again.
        m_pressComponents[i] = nullptr;
        if (component == nullptr) {
            continue;
        }
        // Held: delivering the queue may let the component go.
        const KRCountedPtr<KRUIComponent> hold(component);
        int type = kKRMouseEvent_None;
        // A press held until the tick starts a drag even if the pointer has not moved.
        if (m_buttonStates[i] == kPressed) {
            m_buttonStates[i] = kDragging;
            type = kKRMouseEvent_DragStart;
        } else if (m_buttonStates[i] == kDoublePressed) {
            m_buttonStates[i] = kDoubleDragging;
            type = kKRMouseEvent_DoubleDragStart;
        }
        if (type != kKRMouseEvent_None) {
            KRMouseEvent start = synthesise(event, type, b);
            // The event was built from scratch above and has no source yet, unlike those
            // synthesised from a real event.
            start.setSource(component);
            pushEventInQueue(start, component);
        }
        // Delivered before the next button is looked at, so a handler's changes to that button are
        // seen.
        fireMouseEventQueue();
    }
}

// ---- Keys --------------------------------------------------------------

bool KRAdvancedEventsMgr::handleAdvancedKeyEvents(KRKeyEvent& event, KRUIComponent* component) {
    // Copies everything but the type, which the key-up branch sets once it knows what the key
    // became.
    KRKeyEvent derived;
    derived.setTimeStamp(event.getTimeStamp());
    derived.setModifiers(event.getModifiers());
    derived.setKeyText(event.getKeyText());
    derived.setKeyCode(event.getKeyCode());
    derived.setAutoRepeat(event.isAutoRepeat());
    derived.setSource(event.getSource());
    const int code = event.getKeyCode();
    if (event.getKeyEventType() == kKRKeyEvent_Down) {
        // An earlier record of the same key goes first, so a key code has at most one record.
        if (findLongKeyDataByKeyCode(code) >= 0) {
            removeLongKeyDatasByKeyCode(code);
        }
        if (!event.isAutoRepeat()) {
            const long long stamp = event.getTimeStamp();
            // The stamp moves only on a first down. With a delay of 300, downs at 1000, 1200 and
            // 1400 give first, second and first again, as 1400 is measured from 1000. A stamp
            // earlier than the last one also counts as a first down.
            if (stamp < m_lastKeyDownTime || stamp - m_lastKeyDownTime >= m_doubleKeyDelay) {
                m_lastKeyDownTime = stamp;
                startKeyTimer(event, component, kKeyDownWaiting);
            } else {
                startKeyTimer(event, component, kSecondKeyDown);
            }
        }
        pushKeyEventInQueue(event, component);
    } else if (event.getKeyEventType() == kKRKeyEvent_Up) {
        const int index = findLongKeyDataByKeyCode(code);
        const int kind = index >= 0 ? m_longKeys[index]->m_kind : 0;
        // A repeated up of a key still waiting is typed again; the other
        // kinds end only at the real release.
        const bool ends =
            kind == kKeyDownWaiting || ((kind == kSecondKeyDown || kind == kLongKeyStarted) && !event.isAutoRepeat());
        if (ends) {
            // After a repeated up the record stays, so that the next up of the waiting key is
            // typed as well.
            if (!event.isAutoRepeat()) {
                removeLongKeyDatasByKeyCode(code);
            }
            derived.setKeyEventType(kind == kKeyDownWaiting  ? kKRKeyEvent_Typed
                                    : kind == kSecondKeyDown ? kKRKeyEvent_DoubleKey
                                                             : kKRKeyEvent_LongKeyEnd);
            pushKeyEventInQueue(derived, component);
        }
        pushKeyEventInQueue(event, component);
    }
    // Unlike for the mouse, one consumed event among those delivered is enough to consume the raw
    // key event.
    bool consumed = false;
    fireKeyEventQueue(consumed);
    if (consumed) {
        event.consume();
    }
    return true;
}

// The list owns the record and its timer until deleteLongKey frees both. The event is copied
// because the tick later needs its key code and text. The delay is the one that also separates a
// click from a held press.
void KRAdvancedEventsMgr::startKeyTimer(const KRKeyEvent& event, KRUIComponent* component, int kind) {
    auto* record = new __LongKeyEventData();
    record->m_timer = new KRAdvKeyEventTimer();
    record->m_component = component;
    record->m_event = event;
    record->m_kind = kind;
    record->m_timer->setInterval(static_cast<int>(m_clickDelay));
    record->m_timer->setOneShot(true);
    record->m_timer->startTimer();
    m_longKeys.push_back(record);
}

void KRAdvancedEventsMgr::stopKeyTimer(const KRKeyEvent& event) { removeLongKeyDatasByKeyCode(event.getKeyCode()); }

void KRAdvancedEventsMgr::deleteLongKey(long long index) {
    __LongKeyEventData* record = m_longKeys[index];
    // Taken out of the list before it is freed, so the list holds no dangling pointer.
    m_longKeys.erase(m_longKeys.begin() + index);
    delete record->m_timer;
    delete record;
}

void KRAdvancedEventsMgr::removeLongKeyDatasByKeyCode(int keyCode) {
    // Runs backwards, because erasing an entry shifts the ones after it and a forward loop would
    // skip one.
    for (long long i = m_longKeys.size() - 1; i >= 0; --i) {
        if (m_longKeys[i]->m_event.getKeyCode() == keyCode) {
            deleteLongKey(i);
        }
    }
}

int KRAdvancedEventsMgr::findLongKeyDataByKeyCode(int keyCode) const {
    for (long long i = 0; i < m_longKeys.size(); ++i) {
        if (m_longKeys[i]->m_event.getKeyCode() == keyCode) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int KRAdvancedEventsMgr::findLongKeyDataByTimer(const KRAdvKeyEventTimer* timer) const {
    for (long long i = 0; i < m_longKeys.size(); ++i) {
        if (m_longKeys[i]->m_timer == timer) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KRAdvancedEventsMgr::pushKeyEventInQueue(const KRKeyEvent& event, KRUIComponent* component) {
    KRKeyEventQueueItem item;
    item.m_event = event;
    item.m_component = component;
    m_keyQueue.push_back(item);
}

void KRAdvancedEventsMgr::fireKeyEventQueue(bool& consumed) {
    consumed = false;
    for (long long i = 0; i < m_keyQueue.size(); ++i) {
        if (m_keyQueue[i].m_fired || m_keyQueue[i].m_component.get() == nullptr) {
            continue;
        }
        // Marked before delivery for the same reason as in the mouse queue: a handler may re-enter
        // this method.
        m_keyQueue[i].m_fired = true;
        const KRCountedPtr<KRUIComponent> component(m_keyQueue[i].m_component.get());
        if (!isAttached(component.get())) {
            continue;
        }
        KRKeyEvent copy(m_keyQueue[i].m_event);
        component->signalKeyEvent(copy);
        consumed = consumed || copy.isConsumed();
    }
    m_keyQueue.clear();
}

void KRAdvancedEventsMgr::onKeyTimerEnded(KRAdvKeyEventTimer* timer, long long timeStamp) {
    const int index = findLongKeyDataByTimer(timer);
    if (index < 0) {
        return;
    }
    __LongKeyEventData* record = m_longKeys[index];
    KRUIComponent* component = record->m_component.get();
    // If the component is gone or the mouse is captured, no long key starts and the record keeps
    // its kind, so a later up still ends it as a waiting or second key.
    if (component == nullptr || KRUIComponentsInternal::s_mouseCaptureComp.get() != nullptr) {
        return;
    }
    // A second key down that is held stays a double key and does not become a long one. The record
    // must not be used after the queue is fired, since a handler may lead to its deletion.
    if (record->m_kind == kKeyDownWaiting) {
        record->m_kind = kLongKeyStarted;
        KRKeyEvent start(record->m_event.getKeyCode(), kKRKeyEvent_LongKeyStart);
        start.setKeyText(record->m_event.getKeyText());
        start.setTimeStamp(timeStamp);
        pushKeyEventInQueue(start, component);
    }
    // No raw event stands behind a tick, so the consumed result is not passed on.
    bool consumed = false;
    fireKeyEventQueue(consumed);
}
