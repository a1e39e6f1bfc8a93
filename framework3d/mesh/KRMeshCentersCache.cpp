#include "KRMeshCentersCache.h"

KR_TYPED_DEFINE(KRMeshCentersCache, KRMeshCacheBase);

KRMeshCentersCache::~KRMeshCentersCache() = default;

void KRMeshCentersCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshCentersCache::clearCache() { flags = 0; }

void KRMeshCentersCache::releaseMemory() {}

long long KRMeshCentersCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshCentersCache)) + getDynMemoryUsed(); }

long long KRMeshCentersCache::getDynMemoryUsed() const { return 0; }

void KRMeshCentersCache::copy(const KRMeshCentersCache& other) { copyCacheState(other); }

void KRMeshCentersCache::swap(KRMeshCentersCache& other) { swapCacheState(other); }
