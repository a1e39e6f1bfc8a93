#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRTyped.h"

class KRMeshTopoModifData;
class KRSetUVCoordsData;
class KRSetVerticesData;

// The common base of every cache of derived mesh data (boxes, adjacency,
// centres, normals, triangles, trees, charts, feature curves, render buffers,
// UV adjacency). The owner creates its caches once, keeps them for life and
// asks for them through getters that build an invalid cache on request.
//
// Contract:
// - bit 0x1 of flags marks the main content valid; bits from 0x10 up belong to
//   the concrete cache (sub-results computed on first demand).
// - clearCache() drops the content and clears bit 0x1 but keeps the storage;
//   only releaseMemory() frees it.
// - Memory is counted by capacity; getMemoryUsed() is the object size plus
//   getDynMemoryUsed().
// - Out of memory while building: the cache resets itself to invalid and the
//   std::bad_alloc propagates; a cache is never left valid with partial tables.
// - A cache is used by one thread at a time, even for const queries, which may
//   fill sub-results.
class KR3DShapeCache : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    static constexpr int kValidFlag = 0x1;

    KR3DShapeCache() = default;
    KR3DShapeCache(const KR3DShapeCache&) = default;
    KR3DShapeCache& operator=(const KR3DShapeCache&) = default;
    ~KR3DShapeCache() override;

    // Recomputes the main content from the owner's data and leaves the cache
    // valid.
    virtual void build() = 0;
    // The reset users call; clearCache() unless a cache needs more.
    virtual void clear();
    virtual void clearCache() = 0;
    virtual void releaseMemory() = 0;
    virtual bool isValid() const { return (flags & kValidFlag) != 0; }
    virtual long long getMemoryUsed() const = 0;
    virtual long long getDynMemoryUsed() const = 0;
    // Writes nothing: kept so that owners can ask every cache the same way.
    virtual void logCacheStatus() const;
    virtual void onBeforePointsValueModif(KRSetVerticesData& data);
    virtual void onAfterPointsValueModif(KRSetVerticesData& data);
    virtual void onBeforeUVsValueModif(KRSetUVCoordsData* data);
    virtual void onAfterUVsValueModif(KRSetUVCoordsData* data);
    virtual void onBeforeColorsValueModif(const KRArray<int>* changed);
    virtual void onAfterColorsValueModif(const KRArray<int>* changed);
    // After a topological edit of the owner: a cache that cannot follow the
    // edit simply becomes invalid.
    virtual void onApplyMeshTopoModif(KRMeshTopoModifData& edit);

    int flags = 0;
    // Seconds taken by the last build, at the application clock's resolution.
    float buildTime = 0.0f;

protected:
    void copyCacheState(const KR3DShapeCache& other);
    void swapCacheState(KR3DShapeCache& other);
};

// Times one build: stores the elapsed application time into buildTime when
// the build scope ends, also when it ends by an exception.
class KRCacheBuildTimer {
public:
    explicit KRCacheBuildTimer(float& buildTime);
    ~KRCacheBuildTimer();
    KRCacheBuildTimer(const KRCacheBuildTimer&) = delete;
    KRCacheBuildTimer& operator=(const KRCacheBuildTimer&) = delete;

private:
    float& m_buildTime;
    double m_start;
};
