#include "KRMeshFeatureCurvesCache.h"

KR_TYPED_DEFINE(KRMeshFeatureCurvesCache, KRMeshCacheBase);

KRMeshFeatureCurvesCache::~KRMeshFeatureCurvesCache() = default;

void KRMeshFeatureCurvesCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshFeatureCurvesCache::clearCache() { flags = 0; }

void KRMeshFeatureCurvesCache::releaseMemory() {}

long long KRMeshFeatureCurvesCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshFeatureCurvesCache)) + getDynMemoryUsed(); }

long long KRMeshFeatureCurvesCache::getDynMemoryUsed() const { return 0; }

void KRMeshFeatureCurvesCache::copy(const KRMeshFeatureCurvesCache& other) { copyCacheState(other); }

void KRMeshFeatureCurvesCache::swap(KRMeshFeatureCurvesCache& other) { swapCacheState(other); }
