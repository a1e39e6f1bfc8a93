#include "KRMeshBBoxCache.h"

KR_TYPED_DEFINE(KRMeshBBoxCache, KRMeshCacheBase);

KRMeshBBoxCache::~KRMeshBBoxCache() = default;

void KRMeshBBoxCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshBBoxCache::clearCache() { flags = 0; }

void KRMeshBBoxCache::releaseMemory() {}

long long KRMeshBBoxCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshBBoxCache)) + getDynMemoryUsed(); }

long long KRMeshBBoxCache::getDynMemoryUsed() const { return 0; }

void KRMeshBBoxCache::copy(const KRMeshBBoxCache& other) { copyCacheState(other); }

void KRMeshBBoxCache::swap(KRMeshBBoxCache& other) { swapCacheState(other); }

void KRMeshBBoxCache::onVisibilityMapChanged() const {}
