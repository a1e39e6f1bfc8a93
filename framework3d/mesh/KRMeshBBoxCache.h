#pragma once

#include "KRMeshCacheBase.h"

// The bounding boxes of a mesh (all vertices, vertices of visible faces).
// For now it follows the cache contract only: a build computes no content.
class KRMeshBBoxCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshBBoxCache() = default;
    KRMeshBBoxCache(const KRMeshBBoxCache& other) = default;
    KRMeshBBoxCache& operator=(const KRMeshBBoxCache&) = delete;
    ~KRMeshBBoxCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshBBoxCache& other);
    void swap(KRMeshBBoxCache& other);
    // The face visibility changed: the visible-faces box is stale.
    void onVisibilityMapChanged() const;
};
