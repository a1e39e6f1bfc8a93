/*
 * Puts a shared phases object in place of the built-in one in a runner's algorithm; its phase
 * calls are forwarded to that algorithm's own methods.
 */
#include "KRAutoRetopoMeshingPhases.h"

#include "KRAutoRetopoAlgo.h"
#include "KRAutoRetopoAlgoRunner.h"

KRAutoRetopoMeshingPhases& KRAutoRetopoMeshingPhases::instance() {
    static KRAutoRetopoMeshingPhases phases;
    return phases;
}

void KRAutoRetopoMeshingPhases::installInto(KRAutoRetopoRunner& runner) {
    auto* builtIn = dynamic_cast<KRAutoRetopoAlgoRunner*>(&runner);
    // A runner of another type, or one whose phases were already replaced, keeps what it has.
    if (builtIn == nullptr || builtIn->getAlgo().getPhases() != &KRAutoRetopoBuiltInPhases::instance()) {
        return;
    }
    builtIn->getAlgo().setPhases(&instance());
}

KRPartOutcome KRAutoRetopoMeshingPhases::computeMeshFromUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    return algo.computeMeshFromUVs(part);
}

void KRAutoRetopoMeshingPhases::doFinalOuputMeshMirroring(KRAutoRetopoAlgo& algo) { algo.doFinalOuputMeshMirroring(); }
