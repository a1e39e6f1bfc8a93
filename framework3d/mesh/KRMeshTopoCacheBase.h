#pragma once

#include "framework3d/mesh/KR3DShapeCache.h"

class KRMeshTopology;

// Base of the caches a face storage owns (its topology and charts caches).
// topology is the owner (not owned), set by the owner after creation and by
// the getters before every build.
class KRMeshTopoCacheBase : public virtual KR3DShapeCache {
    KR_TYPED_DECLARE();

public:
    KRMeshTopoCacheBase() = default;
    KRMeshTopoCacheBase(const KRMeshTopoCacheBase&) = default;
    KRMeshTopoCacheBase& operator=(const KRMeshTopoCacheBase&) = default;
    ~KRMeshTopoCacheBase() override;

    void clear() override { clearCache(); }

    KRMeshTopology* topology = nullptr;
};
