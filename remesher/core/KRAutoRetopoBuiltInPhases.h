#pragma once

#include "KRAutoRetopoPhases.h"

// The phases the engine's remesher runs: the reference-mesh builder's
// pipeline and per-part operations, the remesher's own members for the
// phases that are built (the cross field, the cut graph and the size field
// through the seam's defaults), and a logged failure of the part for each
// phase that is not built yet, so a run says where it stopped instead of
// delivering a mesh the missing phase would have made. The quad extraction
// and the output mirroring live in the meshing library, above this one: its
// subclass KRAutoRetopoMeshingPhases provides them, and the engine gives that
// subclass to its remesher.
class KRAutoRetopoBuiltInPhases : public KRAutoRetopoPhases {
public:
    // The one instance every built-in remesher uses; it holds no state.
    static KRAutoRetopoBuiltInPhases& instance();

    KRRunOutcome buildRefMeshForAlgo(KRAutoRetopoAlgo& algo, KRMesh& refMesh, KRMesh& input) override;
    void cutRefMeshWithInterpolatingCurves(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    void densifyAroundInterpConstraintIncompatibilities(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    void calcBaseTEL(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    KRPartOutcome computeUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    KRPartOutcome computeMeshFromUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    void doFinalOuputMeshMirroring(KRAutoRetopoAlgo& algo) override;

    // Drivers of solves not built leave the choice to the solver's own
    // greedy rounding.
    void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                            KRChooseVarsToRoundEvent<double>& event) override;
    void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                      KRChooseVarsToRoundEvent<double>& event) override;
    void onChooseVarsToRound_CalcUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                     KRChooseVarsToRoundEvent<double>& event) override;
};
