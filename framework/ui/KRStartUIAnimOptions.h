#pragma once

#include "framework/core/KRStringC.h"

// How a component's animation runs: its total duration (ms; -1 for none,
// the animation then runs until ended), the time between key frames (ms)
// and a name it can be asked about.
struct KRStartUIAnimOptions {
    int duration = -1;
    int interval = 25;
    KRStringC name;
};
