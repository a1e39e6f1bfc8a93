#pragma once

#include "KRAutoRetopoBuiltInPhases.h"

class KRAutoRetopoRunner;

// The built-in phases with the quad extraction and the output mirroring of
// this library. The remesher core cannot call them (this library links to
// the core, not the other way), so its built-in phases fail a part there;
// the engine hands this class to its built-in remesher instead.
class KRAutoRetopoMeshingPhases : public KRAutoRetopoBuiltInPhases {
public:
    // The one instance; it holds no state.
    static KRAutoRetopoMeshingPhases& instance();
    // Gives runner these phases when it is the built-in remesher still on
    // the core's built-in phases; any other remesher, or one given phases
    // of its own, is left alone.
    static void installInto(KRAutoRetopoRunner& runner);

    KRPartOutcome computeMeshFromUVs(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) override;
    void doFinalOuputMeshMirroring(KRAutoRetopoAlgo& algo) override;
};
