#pragma once

#include "framework/core/KRArray.h"
#include "framework/ui/KRAdvEventQueueItem.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRSafeUICompPtr.h"

class KRAdvEventTimer;
class KRAdvKeyEventTimer;
class KRUIComponent;

// Turns the platform's raw input into the gestures components work with: a
// click when a button is released within the click delay, a drag start when
// the mouse moves more than the drag threshold from the press or the button
// is held for the click delay, a drag end at the release, the double-click
// forms of these, and for keys typed, double key and the start and end of a
// long press. Each incoming event and the events derived from it are queued
// and then delivered in order to their components.
//
// One manager is current for the whole program (m_curMgr); a nested event
// loop swaps in a fresh one and gives the outer one back when it ends, with
// its pending gestures untouched. Main thread only. Gesture timing uses the
// events' time stamps (application milliseconds).
class KRAdvancedEventsMgr {
public:
    static constexpr long long kClickDelay = 200;
    static constexpr int kDragThreshold = 18;
    static constexpr long long kDoubleKeyDelay = 300;

    // Per-button states.
    enum ButtonState : int {
        kIdle = 0,
        kPressed = 1,
        kDragging = 3,
        kDoublePressed = 4,
        kDoubleDragging = 5,
    };
    // Kinds of a pending key record.
    enum LongKeyKind : int {
        kKeyDownWaiting = 1,
        kLongKeyStarted = 7,
        kSecondKeyDown = 8,
    };

    KRAdvancedEventsMgr();
    KRAdvancedEventsMgr(const KRAdvancedEventsMgr&) = delete;
    KRAdvancedEventsMgr& operator=(const KRAdvancedEventsMgr&) = delete;
    // Deletes the timers, the queued items and the pending key records.
    ~KRAdvancedEventsMgr();

    static KRAdvancedEventsMgr* m_curMgr;
    static KRAdvancedEventsMgr* m_savedMgr;
    static bool s_isFiringMouseEventQueue;

    // Makes the current manager when there is none.
    static void initMgr();
    // Deletes the current manager.
    static void releaseMgr();
    // Puts the current manager aside for a nested loop and installs a new
    // one; only one level is swapped (a second enter does nothing).
    static void enterSecondaryLoopEvent();
    // Deletes the nested loop's manager and gives the saved one back;
    // nothing when none is saved.
    static void leaveSecondaryLoopEvent();
    static bool isInSecondaryLoopEvent() { return m_savedMgr != nullptr; }

    // One raw press, release, double-click press or move aimed at the
    // component, then the queue delivered. The event is consumed when it
    // alone was delivered (with its own type) and came back consumed.
    // Always true.
    bool handleAdvancedMouseEvents(KRMouseEvent& event, KRUIComponent* component);
    // One key down or up, then the key queue delivered; the event is
    // consumed when any delivered key event was. Always true.
    bool handleAdvancedKeyEvents(KRKeyEvent& event, KRUIComponent* component);

    // Whether the event holds the button and the button's timer runs.
    bool isBetweenPressedAndStartDrag(const KRMouseEvent& event, int button);
    // Whether the button is pressed and its gesture not yet decided.
    bool isBetweenPressedAndStartDrag(int button) const;
    // The moves the press component received while the event's button was
    // pressed and undecided.
    const KRArray<KRMouseEvent>& getSavedMouseMoveEvents(const KRMouseEvent& event) const;
    // Sends those of them that came from the event's source to it, in
    // order.
    void replaySavedMouseMoveEvents(const KRMouseEvent& event);
    // Sends the event's source a move at the event's press position with
    // its press modifiers.
    void simulateMoveEventAtClickStart(const KRMouseEvent& event);
    bool canStartLongClick(KRUIComponent*) const { return true; }
    // A component is given and none holds the mouse capture.
    bool canStartLongKey(KRUIComponent* component) const;
    void fixCaptureIssueInTimer(KRMouseEvent&) {}

    // Appends a copy of the event for the component. The queue grows even
    // while it is being delivered: delivery works on a copy of each item.
    void pushEventInQueue(const KRMouseEvent& event, KRUIComponent* component);
    // The same, before the last item (appended to an empty queue).
    void pushEventInQueue_BeforeLast(const KRMouseEvent& event, KRUIComponent* component);
    // Delivers, in order, every item not yet delivered whose component
    // exists and is attached under the root, then empties the queue; the
    // consumed state of the one delivered copy when exactly one was
    // delivered (else false) goes to `soleConsumed` when given.
    void fireMouseEventQueue(bool* soleConsumed = nullptr);
    void clearMouseEventQueue();

    // Starts the one-shot timer of the event's button (nothing for button
    // 0), remembering the press time and component.
    void startTimer(const KRMouseEvent& event, KRUIComponent* component);
    // Stops the timer of button index + 1 and forgets its press component;
    // nothing for an index outside 0 to 2.
    void stopTimer(int index);

    void startKeyTimer(const KRKeyEvent& event, KRUIComponent* component, int kind);
    void stopKeyTimer(const KRKeyEvent& event);
    void removeLongKeyDatasByKeyCode(int keyCode);
    // Indices into the key records; -1 when none.
    int findLongKeyDataByKeyCode(int keyCode) const;
    int findLongKeyDataByTimer(const KRAdvKeyEventTimer* timer) const;
    void pushKeyEventInQueue(const KRKeyEvent& event, KRUIComponent* component);
    // Delivers the key queue; `consumed` tells whether any delivered copy
    // came back consumed.
    void fireKeyEventQueue(bool& consumed);

    // A button timer ended (or a late move noticed the delay): every
    // pending press becomes a drag start, or a double-drag start after a
    // double-click press.
    void onTimerEnded(long long timeStamp);
    // A key timer ended: a key still down becomes a long press, unless its
    // component went or a component holds the mouse capture.
    void onKeyTimerEnded(KRAdvKeyEventTimer* timer, long long timeStamp);

    int getButtonState(int button) const { return isButton(button) ? m_buttonStates[button - 1] : kIdle; }
    int getLongKeyKind(int index) const { return m_longKeys[index]->m_kind; }
    KRAdvKeyEventTimer* getLongKeyTimer(int index) const { return m_longKeys[index]->m_timer; }
    long long getNumLongKeyDatas() const { return m_longKeys.size(); }
    KRAdvEventTimer* getButtonTimer(int button) const { return isButton(button) ? m_timers[button - 1] : nullptr; }

private:
    struct __LongKeyEventData {
        int m_kind = 0;
        KRAdvKeyEventTimer* m_timer = nullptr;
        KRSafeUICompPtr m_component;
        KRKeyEvent m_event;
    };

    static bool isButton(int button) { return button >= 1 && button <= 3; }
    bool isTimerRunning(int index) const;
    // An event made from `from` of that type for button b, with b's press
    // fields.
    KRMouseEvent synthesise(const KRMouseEvent& from, int type, int button) const;
    // The button's gesture ends (its release came, or it was found up):
    // the type to report (none for an idle button), the button idle.
    int endGesture(int index);
    void handleMove(KRMouseEvent& event, KRUIComponent* component);
    void handlePress(KRMouseEvent& event, KRUIComponent* component);
    void handleRelease(KRMouseEvent& event, KRUIComponent* component);
    void handleDoublePress(KRMouseEvent& event, KRUIComponent* component);
    void deleteLongKey(long long index);

    long long m_clickDelay = kClickDelay;
    long long m_pressTimeStamps[3] = {0, 0, 0};
    int m_buttonStates[3] = {kIdle, kIdle, kIdle};
    KRAdvEventTimer* m_timers[3] = {nullptr, nullptr, nullptr};
    KRSafeUICompPtr m_pressComponents[3];
    KRArray<KRMouseEvent> m_savedMoves[3];
    KRMouseEvent m_lastEvent;
    KRMouseEvent m_pressEvents[3];
    KRArray<KRMouseEventQueueItem> m_mouseQueue;
    long long m_doubleKeyDelay = kDoubleKeyDelay;
    KRArray<__LongKeyEventData*> m_longKeys;
    long long m_lastKeyDownTime = 0;
    KRArray<KRKeyEventQueueItem> m_keyQueue;
};
