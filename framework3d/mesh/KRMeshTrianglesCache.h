#pragma once

#include "KRMeshCacheBase.h"

// The triangulation of a mesh's faces with triangle normals and areas.
// For now it follows the cache contract only: a build computes no content.
class KRMeshTrianglesCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshTrianglesCache() = default;
    KRMeshTrianglesCache(const KRMeshTrianglesCache& other) = default;
    KRMeshTrianglesCache& operator=(const KRMeshTrianglesCache&) = delete;
    ~KRMeshTrianglesCache() override;

    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void copy(const KRMeshTrianglesCache& other);
    void swap(KRMeshTrianglesCache& other);
};
