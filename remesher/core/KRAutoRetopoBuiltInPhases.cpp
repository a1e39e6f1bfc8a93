#include "KRAutoRetopoBuiltInPhases.h"

#include "ARA_SubMeshData.h"
#include "KRAutoRetopoAlgo.h"
#include "KRLogServer.h"
#include "KRRefMeshBuilder.h"

namespace {

KRPartOutcome phaseNotBuilt(const char* phase) {
    KRLogServer::userLog("Error : %s is not built into this engine yet\n", phase);
    return KRPartOutcome::kFailed;
}

}  // namespace

KRAutoRetopoBuiltInPhases& KRAutoRetopoBuiltInPhases::instance() {
    static KRAutoRetopoBuiltInPhases phases;
    return phases;
}

// The input is consumed: the engine hands the remesher a mesh of its own.
KRRunOutcome KRAutoRetopoBuiltInPhases::buildRefMeshForAlgo(KRAutoRetopoAlgo& algo, KRMesh& refMesh, KRMesh& input) {
    return algo.getRefMeshBuilder()->buildRefMeshForAlgo(refMesh, input, true) == KRRefMeshBuilder::BuildOutcome::kDone
               ? KRRunOutcome::kDone
               : KRRunOutcome::kAborted;
}

void KRAutoRetopoBuiltInPhases::cutRefMeshWithInterpolatingCurves(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    algo.getRefMeshBuilder()->cutRefMeshWithInterpolatingCurves(part);
}

void KRAutoRetopoBuiltInPhases::densifyAroundInterpConstraintIncompatibilities(KRAutoRetopoAlgo& algo,
                                                                              ARA_SubMeshData& part) {
    algo.getRefMeshBuilder()->densifyAroundInterpConstraintIncompatibilities(part);
}

void KRAutoRetopoBuiltInPhases::calcBaseTEL(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    algo.calcBaseTEL(part);
}

KRPartOutcome KRAutoRetopoBuiltInPhases::computeUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    return algo.computeUVs(part);
}

// The quad extraction and the mirroring are built in the meshing library,
// which links to this one: this library cannot call them. The engine gives
// its remesher the meshing library's phases (KRAutoRetopoMeshingPhases),
// which override these two; a remesher left on these phases says so.
KRPartOutcome KRAutoRetopoBuiltInPhases::computeMeshFromUVs(KRAutoRetopoAlgo&, ARA_SubMeshData&) {
    return phaseNotBuilt("the quad extraction pipeline");
}

// The remesher asks for it only with mirroring on; a run on these phases
// never gets that far with a part delivered, so nothing half mirrored is
// returned as a success.
void KRAutoRetopoBuiltInPhases::doFinalOuputMeshMirroring(KRAutoRetopoAlgo&) {
    phaseNotBuilt("the output mirroring");
}

void KRAutoRetopoBuiltInPhases::onChooseVarsToRound_InterpVF_AddEquationIterMethod(
    KRAutoRetopoAlgo&, ARA_SubMeshData&, KRChooseVarsToRoundEvent<double>&) {}

void KRAutoRetopoBuiltInPhases::onChooseVarsToRound_InterpVF_UseIntVarMethod(KRAutoRetopoAlgo&, ARA_SubMeshData&,
                                                                             KRChooseVarsToRoundEvent<double>&) {}

void KRAutoRetopoBuiltInPhases::onChooseVarsToRound_CalcUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData&,
                                                            KRChooseVarsToRoundEvent<double>& event) {
    algo.onChooseVarsToRound_CalcUVs(event);
}

