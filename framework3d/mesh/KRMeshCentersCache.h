#pragma once

#include "KRMeshCacheBase.h"

// The face and edge centres, lengths and angles of a mesh.
// For now it follows the cache contract only: a build computes no content.
class KRMeshCentersCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshCentersCache() = default;
    KRMeshCentersCache(const KRMeshCentersCache& other) = default;
    KRMeshCentersCache& operator=(const KRMeshCentersCache&) = delete;
    ~KRMeshCentersCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshCentersCache& other);
    void swap(KRMeshCentersCache& other);
};
