#include "KRMeshTrianglesCache.h"

KR_TYPED_DEFINE(KRMeshTrianglesCache, KRMeshCacheBase);

KRMeshTrianglesCache::~KRMeshTrianglesCache() = default;

void KRMeshTrianglesCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshTrianglesCache::clearCache() { flags = 0; }

void KRMeshTrianglesCache::releaseMemory() {}

long long KRMeshTrianglesCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshTrianglesCache)) + getDynMemoryUsed(); }

long long KRMeshTrianglesCache::getDynMemoryUsed() const { return 0; }

void KRMeshTrianglesCache::copy(const KRMeshTrianglesCache& other) { copyCacheState(other); }

void KRMeshTrianglesCache::swap(KRMeshTrianglesCache& other) { swapCacheState(other); }
