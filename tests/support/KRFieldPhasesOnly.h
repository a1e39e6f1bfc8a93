#pragma once

#include "remesher/core/KRAutoRetopoAlgo.h"

// The remesher of the tests and benchmarks that call the field phases one by
// one. The rounds of a UV solve go to the solver's own greedy rounding
// unless uvRoundingHandler is set, then to the remesher's UV rounding
// handler as in a run. Header only: the remesher's tests and benchmarks
// include it, the support library itself does not link the remesher.
class KRFieldPhasesOnly : public KRAutoRetopoAlgo {
public:
    bool uvRoundingHandler = false;

    void onChooseVarsToRound_CalcUVs(KRChooseVarsToRoundEvent<double>& event) override {
        if (uvRoundingHandler) {
            KRAutoRetopoAlgo::onChooseVarsToRound_CalcUVs(event);
        }
    }
};
