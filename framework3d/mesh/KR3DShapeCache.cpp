/*
 * Supplies the neutral defaults of a mesh data cache: hooks around value edits do nothing, while a
 * plain clear and a topological edit both end in clearCache().
 */
#include "framework3d/mesh/KR3DShapeCache.h"

#include "framework/core/KRTimeServer.h"

#include <utility>

KR_TYPED_DEFINE_ABSTRACT(KR3DShapeCache, KRTyped);

KR3DShapeCache::~KR3DShapeCache() = default;

void KR3DShapeCache::clear() { clearCache(); }

void KR3DShapeCache::logCacheStatus() const {}

void KR3DShapeCache::onBeforePointsValueModif(KRSetVerticesData&) {}

void KR3DShapeCache::onAfterPointsValueModif(KRSetVerticesData&) {}

void KR3DShapeCache::onBeforeUVsValueModif(KRSetUVCoordsData*) {}

void KR3DShapeCache::onAfterUVsValueModif(KRSetUVCoordsData*) {}

void KR3DShapeCache::onBeforeColorsValueModif(const KRArray<int>*) {}

void KR3DShapeCache::onAfterColorsValueModif(const KRArray<int>*) {}

void KR3DShapeCache::onApplyMeshTopoModif(KRMeshTopoModifData&) { clearCache(); }

// Carries only the flags and the time. The concrete cache must copy its tables as well, or the
// valid bit would vouch for content it does not hold.
void KR3DShapeCache::copyCacheState(const KR3DShapeCache& other) {
    flags = other.flags;
    buildTime = other.buildTime;
}

void KR3DShapeCache::swapCacheState(KR3DShapeCache& other) {
    std::swap(flags, other.flags);
    std::swap(buildTime, other.buildTime);
}

KRCacheBuildTimer::KRCacheBuildTimer(float& buildTime)
    : m_buildTime(buildTime), m_start(KRTimeServer::getAppTimeInS()) {}

// Subtracts before narrowing to float, so a large clock value does not swallow a short build time.
KRCacheBuildTimer::~KRCacheBuildTimer() { m_buildTime = static_cast<float>(KRTimeServer::getAppTimeInS() - m_start); }
