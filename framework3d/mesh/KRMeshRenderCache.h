#pragma once

#include "KRMeshCacheBase.h"

// The arrays a drawing back end reads (the engine draws nothing).
// For now it follows the cache contract only: a build computes no content.
class KRMeshRenderCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshRenderCache() = default;
    KRMeshRenderCache(const KRMeshRenderCache& other) = default;
    KRMeshRenderCache& operator=(const KRMeshRenderCache&) = delete;
    ~KRMeshRenderCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshRenderCache& other);
    void swap(KRMeshRenderCache& other);
    // The face visibility changed: the drawn faces are stale.
    void onVisibilityMapChanged();
};
