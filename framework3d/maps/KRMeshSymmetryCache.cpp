#include "KRMeshSymmetryCache.h"

#include <utility>

KR_TYPED_DEFINE(KRMeshSymmetryCache, KRMeshCacheBase);

KRMeshSymmetryCache::~KRMeshSymmetryCache() { releaseMemory(); }

void KRMeshSymmetryCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
}

void KRMeshSymmetryCache::clear() { clearCache(); }

void KRMeshSymmetryCache::clearCache() { flags = 0; }

void KRMeshSymmetryCache::releaseMemory() {}

long long KRMeshSymmetryCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshSymmetryCache)) + getDynMemoryUsed();
}

long long KRMeshSymmetryCache::getDynMemoryUsed() const { return 0; }

void KRMeshSymmetryCache::onApplyMeshTopoModif(KRMeshTopoModifData&) { clear(); }

void KRMeshSymmetryCache::copy(const KRMeshSymmetryCache& other) {
    copyCacheState(other);
    symmetryEnabled = other.symmetryEnabled;
}

void KRMeshSymmetryCache::copyInputs(const KRMeshSymmetryCache& other, bool) {
    symmetryEnabled = other.symmetryEnabled;
}

void KRMeshSymmetryCache::swap(KRMeshSymmetryCache& other) {
    swapCacheState(other);
    std::swap(symmetryEnabled, other.symmetryEnabled);
}

bool KRMeshSymmetryCache::checkCacheIntegrity(bool) const { return true; }
