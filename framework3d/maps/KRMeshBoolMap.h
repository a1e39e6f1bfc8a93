#pragma once

#include "KRBoolArray.h"
#include "KRMeshMapBase.h"

// Skeleton: replaced by the full boolean map.
class KRMeshBoolMap : public KRMeshMapBase {
    KR_TYPED_DECLARE();

public:
    ~KRMeshBoolMap() override;
    int getSize() const override { return static_cast<int>(flags.size()); }
    void computeRealMinMaxValues() const override;

    KRBoolArray flags;
};
