#pragma once

#include "framework3d/mesh/KR3DShapeCache.h"

class KRMesh;

// Base of the caches a mesh owns. mesh is the owner (not owned), set by the
// mesh right after it creates the cache and before every build.
class KRMeshCacheBase : public KR3DShapeCache {
    KR_TYPED_DECLARE();

public:
    KRMeshCacheBase() = default;
    KRMeshCacheBase(const KRMeshCacheBase&) = default;
    KRMeshCacheBase& operator=(const KRMeshCacheBase&) = default;
    ~KRMeshCacheBase() override;

    void clear() override { clearCache(); }

    KRMesh* mesh = nullptr;
};
