#pragma once

#include "framework/core/KRInstalledHooks.h"

// What the component tree needs of the program shell, which lies above it:
// whether a replay script is being played and whether the debug stepper holds
// the program in a pause. In both cases a repaint request paints at once, so
// that the screen follows each step. The shell installs its implementation
// at start-up; until then (and in tests that install none) neither holds.
class KRUIShellHooks : public KRInstalledHooks<const KRUIShellHooks> {
public:
    virtual ~KRUIShellHooks() = default;

    virtual bool isPlayingScript() const = 0;
    virtual bool isInPause() const = 0;

    // The installed answers, false without hooks.
    static bool playingScript();
    static bool inPause();
};
