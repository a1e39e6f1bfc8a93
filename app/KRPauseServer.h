#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"

class KRBackInEventLoopEvent;
class KRDebugDrawItem;
class KRPauseWindow;

// Lets a developer watch a long computation step by step. Code under study
// calls doPause at each point of interest; the first call of a sequence
// opens the pause window and holds the computation in a nested event loop
// (the user interface stays alive) until a button of the window says how to
// go on: to the next pause point, without stopping, past a number of pause
// points, or to the end with no further pauses. The sequence ends, and the
// window hides, when the program is back in its main event loop.
//
// The nested loop waits for platform events rather than polling them, and a
// quit request of the application ends it: the pause points that follow
// then pass until the program is back in its main loop. Closing the window
// lets the computation run on, as Play does; the next sequence shows it
// again. Without a platform
// application there is nothing to wait for, and pause points pass.
//
// Main thread only; no lock.
class KRPauseServer {
public:
    enum Step {
        kIdle = 0,
        kStepping = 1,
        kPaused = 2,
        kNextRequested = 3,
        kRunning = 4,
        kFinished = 5,
    };

    // setPauseText(text) and the id, one pause point, then both emptied.
    // The count is passed on and has no effect.
    static void doPause(const KRStringC& id, const KRStringC& text, int n);
    static void doPause(int n);

    // The four ways on, called by the window's commands from inside the
    // nested loop.
    static void onNext();
    static void onPlay();
    // The next n pause points pass, the one after them stops; n <= 0 is
    // Play.
    static void onPlayN(int n);
    static void onFinish();

    // Paused, Next asked, running or finished: every repaint request then
    // paints at once.
    static bool isInPause() { return s_curStep > kStepping; }
    static int getCurStep() { return s_curStep; }
    // Ends the sequence: the window (and its frame) hidden, idle again.
    static void backInMainLoop(KRBackInEventLoopEvent& event);

    // Made and built on first use.
    static KRPauseWindow* getPauseWindow();
    static void setPauseText(const KRStringC& text);
    // Hiding makes no window.
    static void setPauseWindowVisible(bool visible);
    static void releasePauseWindow();

    static void setPauseId(const KRStringC& id) { s_pauseId = id; }
    static const KRStringC& getPauseId() { return s_pauseId; }

    // The list keeps the pointer (duplicates too); items flagged as owned
    // by the pause are deleted when it is emptied, after each pause point.
    static void addPauseItem(const KRDebugDrawItem* item);
    static int getNumPauseItem() { return static_cast<int>(s_pauseItems.size()); }
    static void releasePauseItems();

private:
    static void stopInNestedLoop();
    static void leaveNestedLoop(int step);

    static int s_curStep;
    static KRCountedPtr<KRPauseWindow> s_pauseWin;
    static KRStringC s_pauseId;
    static KRArray<KRDebugDrawItem*> s_pauseItems;
    static int s_playN_Counter;
    static int s_playN_Number;
};
