/*
 * Each answer tests for installed hooks first, so without a shell both read false.
 */
#include "framework/ui/KRUIShellHooks.h"

bool KRUIShellHooks::playingScript() { return get() && get()->isPlayingScript(); }

bool KRUIShellHooks::inPause() { return get() && get()->isInPause(); }
