#pragma once

#include "framework/core/KRArray.h"

// The events a constrained solve sends its driver in every rounding round.
// One choose event is reused for all rounds of a solve; the start and done
// events point to it.

template <typename T>
struct KRChooseVarsToRoundEvent {
    // 0 for the first rounding round.
    int round = 0;
    KRArray<T>* solution = nullptr;
    // Values fixed in all earlier rounds.
    int numRoundedValues = 0;
    // Earlier rounds whose systemChanged was set.
    int numSystemChangedRounds = 0;
    // Positions in the solver's integerVars of the unknowns to fix now, and
    // the value of each.
    KRArray<int> chosenVars;
    KRArray<T> chosenValues;
    // Unknowns whose equations the driver changed in this round (keepGoing
    // solves); owned by the driver.
    KRArray<int>* touchedUnknowns = nullptr;
    // 1 the driver's choice stands, 2 stop the solve, other values let the
    // solver choose.
    int result = 0;
    bool systemChanged = false;
    // False forces a direct solve after this round.
    bool allowIterativeUpdate = true;
    // False replaces a local conjugate-gradient update by a full one.
    bool allowLocalUpdate = true;
    // The chosen positions stay selectable in later rounds.
    bool keepChosenUnmarked = false;
    // The solve ends after this round.
    bool lastRound = false;
    void* userData = nullptr;

    // The state every round starts from.
    void resetForRound() {
        chosenVars.clear();
        chosenValues.clear();
        touchedUnknowns = nullptr;
        result = 0;
        systemChanged = false;
        allowIterativeUpdate = true;
        allowLocalUpdate = true;
        keepChosenUnmarked = false;
    }
};

template <typename T>
struct KRStartRoundingVarEvent {
    KRChooseVarsToRoundEvent<T>* chooseEvent = nullptr;
};

template <typename T>
struct KRRoundingDoneEvent {
    KRChooseVarsToRoundEvent<T>* chooseEvent = nullptr;
    // The round was eligible for an iterative update and the period allowed it.
    bool iterativePlanned = false;
    // Updated by conjugate gradients (else by a direct solve).
    bool iterativeUpdate = false;
    bool localUpdate = false;
    // The outputs of the last conjugate-gradient solve of this solve.
    int cgIterations = 0;
    T cgInitialDelta = T(0);
    T cgFinalDelta = T(0);
    int cgInitialSupport = 0;
    int cgFinalSupport = 0;
    // After a local update: the unknowns it may have changed (its last
    // support; the unknowns fixed in the round are in chooseEvent's
    // chosenVars), valid until the next round's update. Null when the update
    // may have changed every unknown.
    const KRArray<int>* updatedUnknowns = nullptr;
};
