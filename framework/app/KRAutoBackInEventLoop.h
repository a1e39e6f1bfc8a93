#pragma once

// The guard of one unit of user-interface work in the desktop program (a
// platform event handled, a menu action, a script line, the end of start-up).
// Guards nest on two independent levels (0 and 1); when the last open guard
// of a level ends, the application's backInEventLoop runs once with that
// guard's event. A guard opened and ended during that call does not start a
// second one. Made on the stack, main thread only; the engine's build has no
// such guard.
#if LOFTAN_DESKTOP

#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/core/KRArray.h"

class KRAutoBackInEventLoop {
public:
    explicit KRAutoBackInEventLoop(int level = 0);
    KRAutoBackInEventLoop(const KRAutoBackInEventLoop&) = delete;
    KRAutoBackInEventLoop& operator=(const KRAutoBackInEventLoop&) = delete;
    ~KRAutoBackInEventLoop();

    // Ends the guard now; later calls (and the destructor) do nothing.
    void endItNow();
    bool isEnded() const { return m_ended; }
    int getLevel() const { return m_level; }
    // The event handed to backInEventLoop; the opener may fill it.
    KRBackInEventLoopEvent& getEvent() { return m_event; }

    // The open guards of a level (0 or 1) and their list, oldest first.
    static int getOpenCount(int level);
    static const KRArray<KRAutoBackInEventLoop*>& getOpenGuards(int level);

private:
    bool m_ended = false;
    int m_level = 0;
    KRBackInEventLoopEvent m_event;
};

#endif
