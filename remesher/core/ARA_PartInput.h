#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/KRAutoRetopoCurv.h"

class KRAutoRetopoAlgo;
class KRCurvatureDirAlgo;

// Who the part is and what it works on. Written by the record's
// construction (algo, curvatureDirAlgo) and by the split (partIndex,
// inputRefMesh, slot 0 of refMeshAtStep, curves); the pipeline stores the
// later step copies. Read by every phase.
//
// The owning pointers are freed by the record (ARA_SubMeshData), never
// here: this group is not copied on its own.
struct ARA_PartInput {
    static constexpr int kNumSteps = 5;

    ARA_PartInput() = default;
    ARA_PartInput(const ARA_PartInput&) = delete;
    ARA_PartInput& operator=(const ARA_PartInput&) = delete;

    // The remesher that owns the record.
    KRAutoRetopoAlgo* algo = nullptr;
    // The part's index in the remesher's part array, -1 until the split.
    int partIndex = -1;
    // The part mesh, owned. Every phase works on it; the builder's cut, the
    // densification and the UV solve modify it.
    KRMesh* inputRefMesh = nullptr;
    // Owned copies of the part mesh after the split (0), the local field
    // (1), the smooth field (2), the size field (3) and the UV solve (4).
    KRMesh* refMeshAtStep[kNumSteps] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    // The curve pieces lying on the part, shared; entries may be null.
    KRArray<KRCountedPtr<KRAutoRetopoCurv>> curves;
    // The part's local-field algorithm, owned; created with the record,
    // its options copied from the remesher's template by the split.
    KRCurvatureDirAlgo* curvatureDirAlgo = nullptr;
};
