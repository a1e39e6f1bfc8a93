#pragma once

#include "KRMeshTopoCacheBase.h"

// The charts (edge-connected face groups) of a face storage and their boundary loops.
// For now it follows the cache contract only: a build computes no content.
class KRMeshChartsCache : public virtual KRMeshTopoCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshChartsCache() = default;
    KRMeshChartsCache(const KRMeshChartsCache& other) = default;
    KRMeshChartsCache& operator=(const KRMeshChartsCache&) = delete;
    ~KRMeshChartsCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshChartsCache& other);
    void swap(KRMeshChartsCache& other);
};
