#pragma once

// The one installed implementation of a hooks interface: a lower layer
// declares what it needs of a layer above it as an interface deriving from
// KRInstalledHooks<that interface>, the layer above installs its
// implementation, and the lower one reaches it through get(). Not owned;
// null until installed and after removal. Main thread only.
template <typename Hooks>
class KRInstalledHooks {
public:
    // The installed hooks, null when none are.
    static Hooks* get() { return s_installed; }
    // Installs hooks (null removes them); answers the previous ones.
    static Hooks* install(Hooks* hooks) {
        Hooks* previous = s_installed;
        s_installed = hooks;
        return previous;
    }

private:
    static inline Hooks* s_installed = nullptr;
};
