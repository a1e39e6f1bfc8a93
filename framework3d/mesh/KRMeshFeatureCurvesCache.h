#pragma once

#include "KRMeshCacheBase.h"

// The feature curves of a mesh (hard edges, polygroup borders, mesh border, symmetry plane).
// For now it follows the cache contract only: a build computes no content.
class KRMeshFeatureCurvesCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshFeatureCurvesCache() = default;
    KRMeshFeatureCurvesCache(const KRMeshFeatureCurvesCache& other) = default;
    KRMeshFeatureCurvesCache& operator=(const KRMeshFeatureCurvesCache&) = delete;
    ~KRMeshFeatureCurvesCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshFeatureCurvesCache& other);
    void swap(KRMeshFeatureCurvesCache& other);
};
