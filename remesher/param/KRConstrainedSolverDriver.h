#pragma once

#include "remesher/param/KRConstrainedSolverEvents.h"

// The object a constrained solve consults in every rounding round: it may
// choose the unknowns to fix (or pass the choice back), change the system
// between rounds, and hears when the round's update is done. Every event
// does nothing by default.
template <typename T>
class KRConstrainedSolverDriver {
public:
    virtual void onChooseVarsToRound(KRChooseVarsToRoundEvent<T>& event);
    virtual void onStartRoundingVar(KRStartRoundingVarEvent<T>& event);
    virtual void onRoundingDone(KRRoundingDoneEvent<T>& event);

protected:
    // Drivers are destroyed through their own type, never through this one.
    KRConstrainedSolverDriver() = default;
    KRConstrainedSolverDriver(const KRConstrainedSolverDriver&) = default;
    KRConstrainedSolverDriver& operator=(const KRConstrainedSolverDriver&) = default;
    ~KRConstrainedSolverDriver() = default;
};

template <typename T>
void KRConstrainedSolverDriver<T>::onChooseVarsToRound(KRChooseVarsToRoundEvent<T>&) {}
template <typename T>
void KRConstrainedSolverDriver<T>::onStartRoundingVar(KRStartRoundingVarEvent<T>&) {}
template <typename T>
void KRConstrainedSolverDriver<T>::onRoundingDone(KRRoundingDoneEvent<T>&) {}
