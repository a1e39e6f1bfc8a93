#pragma once

#include "KRMeshCacheBase.h"

// The face, corner and smooth normals of a mesh.
// For now it follows the cache contract only: a build computes no content.
class KRMeshNormalsCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshNormalsCache() = default;
    KRMeshNormalsCache(const KRMeshNormalsCache& other) = default;
    KRMeshNormalsCache& operator=(const KRMeshNormalsCache&) = delete;
    ~KRMeshNormalsCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshNormalsCache& other);
    void swap(KRMeshNormalsCache& other);
    // Drops the smooth normals so that they are rebuilt, split at the hard
    // edges, on next use.
    void invalidateSmoothNormals();
    // 1 when the normals were installed as given data (loaded from a file).
    int getNormalsMode() const { return normalsMode; }

private:
    int normalsMode = 0;
};
