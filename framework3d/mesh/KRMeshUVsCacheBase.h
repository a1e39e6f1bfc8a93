#pragma once

#include "framework3d/mesh/KR3DShapeCache.h"

// Base of the caches a UV set owns. The concrete cache names the set it
// measures; this base adds nothing to the cache contract.
class KRMeshUVsCacheBase : public KR3DShapeCache {
    KR_TYPED_DECLARE();

public:
    KRMeshUVsCacheBase() = default;
    KRMeshUVsCacheBase(const KRMeshUVsCacheBase&) = default;
    KRMeshUVsCacheBase& operator=(const KRMeshUVsCacheBase&) = default;
    ~KRMeshUVsCacheBase() override;
};
