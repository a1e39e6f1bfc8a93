#include "remesher/core/ARA_SubMeshData.h"

#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRCurvatureDirAlgo.h"

// Every group is built before the local-field algorithm is given the record.
ARA_SubMeshData::ARA_SubMeshData(KRAutoRetopoAlgo* owner) {
    algo = owner;
    curvatureDirAlgo = new KRCurvatureDirAlgo(owner, this, owner != nullptr ? owner->progressBar.runBar() : nullptr);
}

ARA_SubMeshData::ARA_SubMeshData(const ARA_SubMeshData& other) : ARA_SubMeshData(other.algo) {}

// The groups free their arrays after this body; the owned pointers of
// ARA_PartInput are freed here, the local-field algorithm first.
ARA_SubMeshData::~ARA_SubMeshData() {
    delete curvatureDirAlgo;
    delete inputRefMesh;
    for (KRMesh*& copy : refMeshAtStep) {
        delete copy;
        copy = nullptr;
    }
}

KRMesh* ARA_SubMeshData::getRefMeshForAlgoStep(int s) const {
    if (s < 0 || s >= kNumSteps) {
        return nullptr;
    }
    return refMeshAtStep[s];
}

void ARA_SubMeshData::storeRefMeshCopyAtStep(int s) {
    if (s < 0 || s >= kNumSteps || inputRefMesh == nullptr) {
        return;
    }
    delete refMeshAtStep[s];
    refMeshAtStep[s] = nullptr;
    refMeshAtStep[s] = new KRMesh(*inputRefMesh);
}
