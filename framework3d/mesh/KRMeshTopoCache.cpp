#include "KRMeshTopoCache.h"
#include "KRMeshTopology.h"
#include "KRTopoItem.h"

KR_TYPED_DEFINE(KRMeshTopoCache, KRMeshTopoCacheBase);

KRMeshTopoCache::KRMeshTopoCache() {}
KRMeshTopoCache::KRMeshTopoCache(const KRMeshTopoCache& o) : KRTyped(o), KR3DShapeCache(o), KRMeshTopoCacheBase(o) {}
KRMeshTopoCache::~KRMeshTopoCache() {}
void KRMeshTopoCache::build() { flags |= 1; }
void KRMeshTopoCache::clearCache() { flags = 0; }
void KRMeshTopoCache::releaseMemory() {}
long long KRMeshTopoCache::getMemoryUsed() const { return 0; }
long long KRMeshTopoCache::getDynMemoryUsed() const { return 0; }
void KRMeshTopoCache::logCacheStatus() const {}
void KRMeshTopoCache::copy(const KRMeshTopoCache&) {}
void KRMeshTopoCache::swap(KRMeshTopoCache&) {}
void KRMeshTopoCache::updateVisibleEdges() const {}
void KRMeshTopoCache::onBuildNGonDatasForQuadOrTriMeshType() {}
void KRMeshTopoCache::onReleaseNGonDatasForQuadOrTriMeshType() {}
void KRMeshTopoCache::onVisibilityMapChanged() const {}
int KRMeshTopoCache::findEdgeFrom2Vertices(int, int, const KRArray<int>&, const KRArrayByBlocs<int>&) { return -1; }
