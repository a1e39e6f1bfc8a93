#pragma once

#include "KRConstrainedSolverEvents.h"
#include "KRPartOutcome.h"
#include "KRRunOutcome.h"

class KRAutoRetopoAlgo;
class KRMesh;
struct ARA_SubMeshData;

// The phases the remesher's run calls but does not compute itself: the
// reference-mesh build, the cut and densification of a part along its
// interpolating curves, the base target edge length, the local field, the
// smooth cross field, the UV cutting, the size field, the UV solve, the quad
// extraction, the final mirroring and the rounding drivers of the
// cross-field and UV solves.
//
// The remesher holds one implementation (not owned); a remesher without one
// fails its runs with a message instead of delivering anything. Each phase
// answers its KRPartOutcome.
class KRAutoRetopoPhases {
public:
    virtual ~KRAutoRetopoPhases() = default;

    // Fills refMesh from input; kDone, or the outcome the run returns.
    virtual KRRunOutcome buildRefMeshForAlgo(KRAutoRetopoAlgo& algo, KRMesh& refMesh, KRMesh& input) = 0;
    virtual void cutRefMeshWithInterpolatingCurves(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) = 0;
    virtual void densifyAroundInterpConstraintIncompatibilities(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) = 0;
    virtual void calcBaseTEL(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) = 0;
    // The local field of the part's curvature-direction algorithm: kFailed
    // when it has no usable radius.
    // By default the part's own curvature-direction algorithm computes it.
    virtual KRPartOutcome buildCurvaturesForRetopo(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, bool symmetry,
                                         bool followBorders);
    // By default the remesher's own smooth cross field.
    virtual KRPartOutcome computeSmoothVF(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part);
    // By default the remesher's own cut graph, UV topology and gradient
    // directions.
    virtual KRPartOutcome computeUVCutting(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part);
    // By default the remesher's own size field.
    virtual KRPartOutcome computeTEL(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part);
    virtual KRPartOutcome computeUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) = 0;
    // Builds the part's result mesh: kMissingInput without a usable integer
    // grid.
    virtual KRPartOutcome computeMeshFromUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) = 0;
    // Mirrors and welds the remesher's output mesh across its active axes.
    virtual void doFinalOuputMeshMirroring(KRAutoRetopoAlgo& algo) = 0;

    // ---- Rounding drivers ----
    // The cross-field rounding drivers default to the remesher's own.
    virtual void onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                                    KRChooseVarsToRoundEvent<double>& event);
    virtual void onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                              KRChooseVarsToRoundEvent<double>& event);
    virtual void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                                    KRChooseVarsToRoundEvent<double>& event) = 0;
    virtual void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                              KRChooseVarsToRoundEvent<double>& event) = 0;
    virtual void onChooseVarsToRound_MixVF_AddEquationIterMethod(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                                                 KRChooseVarsToRoundEvent<double>& event);
    virtual void onChooseVarsToRound_CalcUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                             KRChooseVarsToRoundEvent<double>& event) = 0;
    virtual void onRoundingDone_SmoothVF(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part,
                                         KRRoundingDoneEvent<double>& event);
};
