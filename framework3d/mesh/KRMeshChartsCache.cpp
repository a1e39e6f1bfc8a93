#include "KRMeshChartsCache.h"

KR_TYPED_DEFINE(KRMeshChartsCache, KRMeshTopoCacheBase);

KRMeshChartsCache::~KRMeshChartsCache() = default;

void KRMeshChartsCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshChartsCache::clearCache() { flags = 0; }

void KRMeshChartsCache::releaseMemory() {}

long long KRMeshChartsCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshChartsCache)) + getDynMemoryUsed(); }

long long KRMeshChartsCache::getDynMemoryUsed() const { return 0; }

void KRMeshChartsCache::copy(const KRMeshChartsCache& other) { copyCacheState(other); }

void KRMeshChartsCache::swap(KRMeshChartsCache& other) { swapCacheState(other); }
