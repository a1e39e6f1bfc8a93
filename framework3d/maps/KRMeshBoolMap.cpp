#include "KRMeshBoolMap.h"

KR_TYPED_DEFINE(KRMeshBoolMap, KRMeshMapBase);

KRMeshBoolMap::~KRMeshBoolMap() = default;

void KRMeshBoolMap::computeRealMinMaxValues() const {
    const long long set = flags.getNumberOfBitSet();
    realMinValue = (!flags.empty() && set == flags.size()) ? 1.0f : 0.0f;
    realMaxValue = set > 0 ? 1.0f : 0.0f;
}
