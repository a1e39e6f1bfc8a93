/*
 * Carries a curve from the working reference mesh to a part mesh, storing both forms in the
 * mutable inputMeshCache so that const methods can fill it. The part step reads curveOnInputMesh,
 * which validateCurvOnInputMesh fills beforehand.
 */
#include "remesher/core/KRAutoRetopoCurv.h"

#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"

KR_TYPED_DEFINE(KRAutoRetopoCurv, KRTyped);

KRAutoRetopoCurv::KRAutoRetopoCurv(const KRAutoRetopoCurv& other) : KRTyped(other), KRCounted() {}

KRAutoRetopoCurv::~KRAutoRetopoCurv() = default;

bool KRAutoRetopoCurv::validateCurvOnInputMesh(const KRMesh& mesh, const KRCurvOnMesh& c) const {
    return inputMeshCache.validateCurveOnInputMesh(mesh, c);
}

void KRAutoRetopoCurv::validateCurveForCalcVF(ARA_SubMeshData& part) const {
    if (part.inputRefMesh == nullptr) {
        return;
    }
    inputMeshCache.validateApproxCurveOnOutputMesh(*part.inputRefMesh, inputMeshCache.curveOnInputMesh, curve.type);
}

// Without an inputRefMesh the validation does nothing, and the items already cached are returned.
const KRArray<KRTopoItem>& KRAutoRetopoCurv::partItems(ARA_SubMeshData& part) const {
    validateCurveForCalcVF(part);
    return inputMeshCache.approxCurveOnOutputMesh.items;
}
