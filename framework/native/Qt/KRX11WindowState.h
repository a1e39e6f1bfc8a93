#pragma once

class QWidget;

// What X window managers read of a window and Qt sets no interface for: the
// task bar and pager states of EWMH. On any platform other than X11 (the
// display-less one of the tests) every call does nothing.
class KRX11WindowState {
public:
    // Keeps the window out of task bars and pagers: the states go into the
    // window's _NET_WM_STATE, which a window manager reads when it maps the
    // window (Qt merges its own states into them). For a window made but
    // not mapped yet, from its show event; calling it again changes
    // nothing.
    static void skipTaskbarAndPager(QWidget& window);
};
