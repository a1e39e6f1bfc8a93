/*
 * Supplies the default phases by forwarding each call to the object that does the work, with no
 * state kept here. The local field goes to the part's own curvature algorithm, and the other
 * phases go to the remesher. Outcomes are returned unchanged, so a failure reaches the caller as
 * it was reported.
 */
#include "KRAutoRetopoPhases.h"

#include "ARA_SubMeshData.h"
#include "KRAutoRetopoAlgo.h"
#include "KRCurvatureDirAlgo.h"

// The part's curvatureDirAlgo must be set before this phase, as it is dereferenced without a test;
// the remesher argument is not used.
KRPartOutcome KRAutoRetopoPhases::buildCurvaturesForRetopo(KRAutoRetopoAlgo&, ARA_SubMeshData& part, bool symmetry,
                                                 bool followBorders) {
    return part.curvatureDirAlgo->buildCurvaturesForRetopo(symmetry, followBorders);
}

KRPartOutcome KRAutoRetopoPhases::computeSmoothVF(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    return algo.computeSmoothVF(part);
}

KRPartOutcome KRAutoRetopoPhases::computeUVCutting(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    return algo.computeUVCutting(part);
}

KRPartOutcome KRAutoRetopoPhases::computeTEL(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) { return algo.computeTEL(part); }

// The rounding drivers drop the part and pass on only the event, by reference, so the remesher's
// handler works on the caller's own event object.
void KRAutoRetopoPhases::onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData&,
                                                                            KRChooseVarsToRoundEvent<double>& event) {
    algo.onChooseVarsToRound_SmoothVF_AddEquationIterMethod(event);
}

void KRAutoRetopoPhases::onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData&,
                                                                      KRChooseVarsToRoundEvent<double>& event) {
    algo.onChooseVarsToRound_SmoothVF_UseIntVarMethod(event);
}

void KRAutoRetopoPhases::onChooseVarsToRound_MixVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData&,
                                                                         KRChooseVarsToRoundEvent<double>& event) {
    algo.onChooseVarsToRound_MixVF_AddEquationIterMethod(event);
}

void KRAutoRetopoPhases::onRoundingDone_SmoothVF(KRAutoRetopoAlgo& algo, ARA_SubMeshData&,
                                                 KRRoundingDoneEvent<double>& event) {
    algo.onRoundingDone_SmoothVF(event);
}
