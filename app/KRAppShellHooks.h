#pragma once

#include "framework/ui/KRUIShellHooks.h"

// The program's answers to what the component tree asks of the shell:
// whether the replay recorder is playing a script back and whether a pause
// point holds the program. Stateless: the shell installs the one instance
// for its whole run.
class KRAppShellHooks : public KRUIShellHooks {
public:
    bool isPlayingScript() const override;
    bool isInPause() const override;

    static const KRAppShellHooks& instance();
};
