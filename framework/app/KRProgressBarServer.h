#pragma once

#include "framework/app/KRProgressBar.h"

// Holder of the process-wide default progress bar (static service).
class KRProgressBarServer {
public:
    KRProgressBarServer() = delete;

    // The bar of the algorithms that are given none. Built when the library
    // loads, destroyed at exit; like every bar it belongs to the thread that
    // runs the computation.
    static KRProgressBar m_curPBar;
};
