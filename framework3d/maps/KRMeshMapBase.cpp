#include "KRMeshMapBase.h"

KR_TYPED_DEFINE_ABSTRACT(KRMeshMapBase, KRTyped);

KRMeshMapBase::~KRMeshMapBase() = default;

float KRMeshMapBase::getRealMinValue() const {
    if (realMinValue == 0.0f && realMaxValue == 0.0f) {
        computeRealMinMaxValues();
    }
    return realMinValue;
}
