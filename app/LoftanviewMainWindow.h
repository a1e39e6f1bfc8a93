#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec2i.h"

class KRMainFrame;
class KRSMenuListener;
class KRUIComponent;

// The window a normal start opens: the main frame titled with the product
// name, with a menu bar of a "File" menu ("Quit") and a "Windows" menu that
// lists every registered top-window class (its switch parameter, checked
// while the window is open, or the command that opens one more window).
// Closing it ends the event loop. Its place and size are auto-saved
// preferences ("main-window-pos", "main-window-size"), like a top window's,
// written when a move or resize of it ends, and only when it is no longer
// where this copy put it: a copy that never moved its window leaves the place
// another copy saved.
class LoftanviewMainWindow {
public:
    static constexpr KRPixSize kDefaultSize{1000, 700};
    // The smallest the window may be made: its menus stay readable.
    static constexpr KRPixSize kMinimumSize{320, 240};
    // What a window manager's frame may add to the window's width and
    // height: the window opens no larger than the screen less this.
    static constexpr KRPixSize kDecorationRoom{16, 48};

    // The place and size preferences, in the main pool, before the
    // preferences are loaded (a loaded file then fills them).
    static void buildParams();
    // The main frame, registered as the components manager's main frame,
    // at its remembered place and size (centred on the primary screen the
    // first time); null without a components manager.
    static KRCountedPtr<KRMainFrame> create(KRSMenuListener* menuListener);
    // Remembers the main frame's place and size in the preferences when they
    // differ from where this copy last put or remembered it (nothing without
    // a main frame or while it is minimised to nothing).
    static void storePlaceIfMoved();
    // A notice that the main frame's move or resize ended; true when it was
    // about the main frame (its place is then remembered if it moved).
    static bool onGeometryChangeEnded(const KRUIComponent* component, int kind);

    // The remembered place; x -1000 when never placed.
    static KRVec2i getRememberedPos();
    // The remembered size, never below the minimum.
    static KRPixSize getRememberedSize();
};
