#include "KRMeshNormalsCache.h"

KR_TYPED_DEFINE(KRMeshNormalsCache, KRMeshCacheBase);

KRMeshNormalsCache::~KRMeshNormalsCache() = default;

void KRMeshNormalsCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshNormalsCache::clearCache() { flags = 0; }

void KRMeshNormalsCache::releaseMemory() {}

long long KRMeshNormalsCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshNormalsCache)) + getDynMemoryUsed(); }

long long KRMeshNormalsCache::getDynMemoryUsed() const { return 0; }

void KRMeshNormalsCache::copy(const KRMeshNormalsCache& other) { copyCacheState(other); }

void KRMeshNormalsCache::swap(KRMeshNormalsCache& other) { swapCacheState(other); }

void KRMeshNormalsCache::invalidateSmoothNormals() {}
