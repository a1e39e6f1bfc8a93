#pragma once

#include "framework/params/KRParamListener.h"

// The framework's preferences, made in the parameter manager's main pool:
// three bool preferences that switch diagnostic log channels,
//   "log-rsc-auto-gen"  channel 20
//   "log-cmd-creation"  channel 21
//   "log-cmd-deletion"  channel 22
// Each starts as its channel is; once the preference file is loaded, a
// stored value reaches onValueChanged and switches the channel. The
// singleton s_prefs lives from the framework's initialisation to its release.
class KRFmkPrefs : public virtual KRParamListener {
public:
    static KRFmkPrefs* s_prefs;
    // Creates the singleton when there is none.
    static void initFmkPrefs();
    // Deletes the singleton when there is one.
    static void releaseFmkPrefs();

    KRFmkPrefs() = default;
    KRFmkPrefs(const KRFmkPrefs&) = delete;
    KRFmkPrefs& operator=(const KRFmkPrefs&) = delete;
    // Stops listening to the main pool's parameters, so that none keeps a
    // pointer to a deleted listener.
    ~KRFmkPrefs() override;

    // Creates the three preferences in the order above, this object
    // listening; nothing without a parameter manager. The desktop build
    // first registers their display texts ("Log Rsc Auto Gen", "Log Command
    // Creation", "Log Command Deletion") as their labels.
    void createPreferences();
    // Nothing to release: the pool holds the preferences.
    void releasePreferences() {}
    // No preference window in this build.
    void buildPrefWindowPanels() {}

    // One of the three preferences switches its channel to its new value;
    // any other parameter is ignored.
    void onValueChanged(KRParamValueChangedEvent& event) override;
};
