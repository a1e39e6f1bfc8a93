#include "KRMeshRenderCache.h"

KR_TYPED_DEFINE(KRMeshRenderCache, KRMeshCacheBase);

KRMeshRenderCache::~KRMeshRenderCache() = default;

void KRMeshRenderCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshRenderCache::clearCache() { flags = 0; }

void KRMeshRenderCache::releaseMemory() {}

long long KRMeshRenderCache::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshRenderCache)) + getDynMemoryUsed(); }

long long KRMeshRenderCache::getDynMemoryUsed() const { return 0; }

void KRMeshRenderCache::copy(const KRMeshRenderCache& other) { copyCacheState(other); }

void KRMeshRenderCache::swap(KRMeshRenderCache& other) { swapCacheState(other); }

void KRMeshRenderCache::onVisibilityMapChanged() { clearCache(); }
