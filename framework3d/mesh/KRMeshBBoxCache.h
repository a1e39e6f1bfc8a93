#pragma once

#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

// The bounding box of every vertex position of a mesh and, computed on first
// demand, the box of the vertices of its visible faces (for scene boxes that
// count visible parts only). Holds no heap storage.
//
// Any vertex move or topological edit clears both boxes (a stale box is worse
// than a rebuild, which is one linear pass), and so does clearCache(); a
// change of the visibility map drops the visible-faces box alone.
class KRMeshBBoxCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    static constexpr int kVisibleFacesBBoxFlag = 0x10;

    KRMeshBBoxCache() = default;
    KRMeshBBoxCache(const KRMeshBBoxCache& other) = default;
    KRMeshBBoxCache& operator=(const KRMeshBBoxCache&) = delete;
    ~KRMeshBBoxCache() override;

    // ---- Cache contract ----
    // Valid with an empty box when there is no owner or no vertex.
    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Take or exchange both boxes, the flags and the build time; the owner
    // stays.
    void copy(const KRMeshBBoxCache& other);
    void swap(KRMeshBBoxCache& other);

    // ---- Visible-faces box ----
    // Computed when bit 0x10 is clear; the cache must be valid (the box of a
    // mesh without visibility map is bbox).
    const KRBBox3f& getVisibleFacesBBox() const;
    // Computes visibleFacesBBox; bit 0x10 is left to the caller.
    void updateVisibleFacesBBoxSubCache() const;
    // The face visibility changed: the visible-faces box is stale.
    void onVisibilityMapChanged() const;

    KRBBox3f bbox;
    mutable KRBBox3f visibleFacesBBox;

private:
    int& mutableFlags() const { return const_cast<KRMeshBBoxCache*>(this)->flags; }
};
