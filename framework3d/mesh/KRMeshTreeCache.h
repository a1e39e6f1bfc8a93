#pragma once

#include "KRMeshCacheBase.h"

// The bounding-box tree over a mesh's faces.
// For now it follows the cache contract only: a build computes no content.
class KRMeshTreeCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshTreeCache() = default;
    KRMeshTreeCache(const KRMeshTreeCache& other) = default;
    KRMeshTreeCache& operator=(const KRMeshTreeCache&) = delete;
    ~KRMeshTreeCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshTreeCache& other);
    void swap(KRMeshTreeCache& other);
};
