#pragma once

#include "ARA_SubMeshData.h"
#include "KRAutoRetopoAlgo.h"
#include "KRAutoRetopoPhases.h"
#include "KRMesh.h"

// The remesher phases that the tests and benchmarks of the fields do not
// run, as no-ops; the local field, the cross field and its rounding keep the
// remesher's own. Header only: the remesher's tests and benchmarks include
// it, the support library itself does not link the remesher.
class KRFieldPhasesOnly : public KRAutoRetopoPhases {
public:
    KRRunOutcome buildRefMeshForAlgo(KRAutoRetopoAlgo&, KRMesh&, KRMesh&) override { return {}; }
    void cutRefMeshWithInterpolatingCurves(KRAutoRetopoAlgo&, ARA_SubMeshData&) override {}
    void densifyAroundInterpConstraintIncompatibilities(KRAutoRetopoAlgo&, ARA_SubMeshData&) override {}
    void calcBaseTEL(KRAutoRetopoAlgo&, ARA_SubMeshData&) override {}
    KRPartOutcome computeUVCutting(KRAutoRetopoAlgo&, ARA_SubMeshData&) override { return {}; }
    KRPartOutcome computeTEL(KRAutoRetopoAlgo&, ARA_SubMeshData&) override { return {}; }
    KRPartOutcome computeUVs(KRAutoRetopoAlgo&, ARA_SubMeshData&) override { return {}; }
    KRPartOutcome computeMeshFromUVs(KRAutoRetopoAlgo&, ARA_SubMeshData&) override { return {}; }
    void doFinalOuputMeshMirroring(KRAutoRetopoAlgo&) override {}
    void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRAutoRetopoAlgo&, ARA_SubMeshData&,
                                                            KRChooseVarsToRoundEvent<double>&) override {}
    void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRAutoRetopoAlgo&, ARA_SubMeshData&,
                                                      KRChooseVarsToRoundEvent<double>&) override {}
    void onChooseVarsToRound_CalcUVs(KRAutoRetopoAlgo&, ARA_SubMeshData&, KRChooseVarsToRoundEvent<double>&) override {}
};
