#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

#include <cmath>

// The rounding choices of the constrained solver: the nearest integer of a
// value, and the budgeted choice of several integer unknowns per round.
// Positions are positions in the solver's integerVars; with cast
// coefficients (one step per position) a value is rounded to the nearest
// multiple of its step.

// Halves away from zero: 2.5 gives 3, -2.5 gives -3.
template <typename T>
T roundHalfAwayFromZero(T v) {
    return v >= T(0) ? std::trunc(v + T(0.5)) : std::trunc(v - T(0.5));
}

// The rounding of position p's unknown in x, in steps, and its error in steps.
template <typename T>
void roundPosition(T& rounded, T& error, const KRArray<T>& x, const KRArray<int>& integerVars,
                   const KRArray<T>& integerCastCoefs, long long p) {
    const T step = integerCastCoefs.empty() ? T(1) : integerCastCoefs[p];
    const T v = x[integerVars[p]] / step;
    const T r = roundHalfAwayFromZero(v);
    error = std::fabs(v - r);
    rounded = r * step;
}

template <typename T>
void chooseRoundingPosition(KRArray<int>& chosenVars, KRArray<T>& chosenValues, KRBoolArray& roundedFlags, long long p,
                            T value) {
    chosenVars.push_back(static_cast<int>(p));
    chosenValues.push_back(value);
    roundedFlags.setBit(p);
}

// One sweep in ascending order over the unmarked positions: each whose error
// is below threshold is added to total and chosen, unless total then exceeds
// maxTotal, which ends the sweep (the error stays counted).
template <typename T>
void addAllUnderMaximum(KRArray<int>& chosenVars, KRArray<T>& chosenValues, const KRArray<T>& x,
                        const KRArray<int>& integerVars, const KRArray<T>& integerCastCoefs, KRBoolArray& roundedFlags,
                        T maxTotal, T threshold, T& total) {
    for (long long p = 0; p < integerVars.size(); ++p) {
        if (roundedFlags.getBit(p)) {
            continue;
        }
        T rounded;
        T error;
        roundPosition(rounded, error, x, integerVars, integerCastCoefs, p);
        if (!(error < threshold)) {
            continue;
        }
        total += error;
        if (total > maxTotal) {
            return;
        }
        chooseRoundingPosition(chosenVars, chosenValues, roundedFlags, p, rounded);
    }
}

// Several unknowns per round within the budget maxError of summed rounding
// errors: on the first call of a solve (state 0) sweeps with rising
// thresholds, then greedily the unmarked position of least error (the first
// on ties, NaN never) while the budget holds. At least one position is
// chosen while one is left; state keeps the last threshold or error.
template <typename T>
void findMultiMinRoundingError(KRArray<int>& chosenVars, KRArray<T>& chosenValues, const KRArray<T>& x,
                               const KRArray<int>& integerVars, const KRArray<T>& integerCastCoefs,
                               KRBoolArray& roundedFlags, T maxError, T& state) {
    chosenVars.clear();
    chosenValues.clear();
    chosenVars.reserve(integerVars.size() / 4);
    chosenValues.reserve(integerVars.size() / 4);
    T total = T(0);
    if (state == T(0)) {
        const T fractions[] = {T(1e-5), T(1e-4), T(1e-3), T(0.01), T(0.05)};
        for (int s = 0; s < 5; ++s) {
            if (s > 0 && !(total < maxError)) {
                break;
            }
            addAllUnderMaximum(chosenVars, chosenValues, x, integerVars, integerCastCoefs, roundedFlags, maxError,
                               fractions[s] * maxError, total);
            state = fractions[s] * maxError;
        }
    }
    while (chosenVars.size() < integerVars.size()) {
        long long best = -1;
        T bestRounded = T(0);
        T bestError = T(0);
        for (long long p = 0; p < integerVars.size(); ++p) {
            if (roundedFlags.getBit(p)) {
                continue;
            }
            T rounded;
            T error;
            roundPosition(rounded, error, x, integerVars, integerCastCoefs, p);
            if (!std::isnan(error) && (best < 0 || error < bestError)) {
                best = p;
                bestRounded = rounded;
                bestError = error;
            }
        }
        if (best < 0) {
            return;
        }
        total += bestError;
        if (total > maxError) {
            if (chosenVars.empty()) {
                chooseRoundingPosition(chosenVars, chosenValues, roundedFlags, best, bestRounded);
            }
            state = bestError;
            return;
        }
        chooseRoundingPosition(chosenVars, chosenValues, roundedFlags, best, bestRounded);
    }
}
