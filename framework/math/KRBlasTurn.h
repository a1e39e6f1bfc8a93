#pragma once

#include <functional>

// CHOLMOD's supernodal factorisation and solves call the system's BLAS and
// LAPACK, whose serial OpenBLAS build gives wrong results when two threads
// call it at once (its work buffers are shared): solves running side by
// side would give factors that depend on their timing. The numeric work of
// the process's solves, real and complex alike, therefore takes turns, one
// factorisation or solve at a time; the analysis (the AMD or METIS
// ordering) calls no BLAS and runs outside the turn.
//
// A turn is held from construction (once held()) to destruction.
class KRBlasTurn {
public:
    // Waits for the turn while keepWaiting (null or empty: always) answers
    // true, asking it about every kAskIntervalMs.
    explicit KRBlasTurn(const std::function<bool()>* keepWaiting);
    ~KRBlasTurn();
    KRBlasTurn(const KRBlasTurn&) = delete;
    KRBlasTurn& operator=(const KRBlasTurn&) = delete;

    // False when the waiting was given up.
    bool held() const { return m_held; }

    static constexpr int kAskIntervalMs = 10;

private:
    bool m_held = false;
};
