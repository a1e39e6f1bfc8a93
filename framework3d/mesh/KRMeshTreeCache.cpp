#include "KRMeshTreeCache.h"

KR_TYPED_DEFINE(KRMeshTreeCache, KRMeshCacheBase);

KRMeshTreeCache::~KRMeshTreeCache() = default;

void KRMeshTreeCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshTreeCache::clearCache() { flags = 0; }

void KRMeshTreeCache::releaseMemory() {}

long long KRMeshTreeCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshTreeCache)) + getDynMemoryUsed(); }

long long KRMeshTreeCache::getDynMemoryUsed() const { return 0; }

void KRMeshTreeCache::copy(const KRMeshTreeCache& other) { copyCacheState(other); }

void KRMeshTreeCache::swap(KRMeshTreeCache& other) { swapCacheState(other); }
