#pragma once

// Opens one level of the components manager's tree-modification bracket for
// a scope: peer updates asked inside it run once, when the outermost level
// closes. Each guard closes its level exactly once, at endItNow() or at its
// destruction (also when the scope is left by an exception). Without a
// components manager it does nothing.
class KRAutoStartEndComponentTreeModif {
public:
    KRAutoStartEndComponentTreeModif();
    ~KRAutoStartEndComponentTreeModif();
    KRAutoStartEndComponentTreeModif(const KRAutoStartEndComponentTreeModif&) = delete;
    KRAutoStartEndComponentTreeModif& operator=(const KRAutoStartEndComponentTreeModif&) = delete;

    // Closes the level now; the destructor then closes nothing.
    void endItNow();

private:
    bool m_ended = false;
};
