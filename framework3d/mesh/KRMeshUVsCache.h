#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMeshUVsCacheBase.h"

class KRMeshTopoCache;
class KRMeshUVs;

// Two per-item measures of a UV set, each computed on its first request:
// the length of every UV edge (in the order of the set's topology cache) and
// the area distortion of every face (its 3D area over its UV area; 1 keeps
// the size, more means the face is shrunk in UV).
//
// Each array is current when its size equals the set's count of UV edges or
// faces; the owning set frees both after a coordinate change and the
// distortion after a vertex move, so the next request recomputes them. A
// face without UV area (degenerate, or with no UV corners) gets the largest
// float instead of a division by zero.
class KRMeshUVsCache : public KRMeshUVsCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshUVsCache() = default;
    // Copies the measures; the copy measures no set.
    KRMeshUVsCache(const KRMeshUVsCache& other);
    KRMeshUVsCache& operator=(const KRMeshUVsCache&) = delete;
    ~KRMeshUVsCache() override;

    // ---- Cache contract ----
    // Marks the cache valid; the measures are computed by their getters.
    void build() override;
    void clearCache() override;
    // Frees both arrays; the valid bit stays.
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    // A whole-array move clears the cache; a listed move leaves it.
    void onAfterPointsValueModif(KRSetVerticesData& data) override;
    // Flags, build time and measures; each cache keeps the set it measures.
    void copy(const KRMeshUVsCache& other);
    void swap(KRMeshUVsCache& other);

    // ---- Measures (without a set: the arrays as they are, valid) ----
    const KRArray<float>& getEdgeLengths() const;
    bool isEdgeLengthsValid() const;
    void buildEdgeLengths(KRArray<float>& out) const;
    const KRArray<float>& getFacesAreaDisto() const;
    bool isFacesAreaDistoValid() const;
    void buildFacesAreaDisto(KRArray<float>& out) const;

    // What the owning set drops after a vertex move, and after a coordinate
    // change (storage freed).
    void dropFacesAreaDisto();
    void dropMeasures();

    // The measured set (not owned), set by the owner.
    KRMeshUVs* meshUVs = nullptr;
    mutable KRArray<float> edgeLengths;
    mutable KRArray<float> facesAreaDisto;

private:
    // The set's topology cache with its edges, the set following its mesh's
    // type first.
    const KRMeshTopoCache& uvTopoCache() const;
    // The set's face count; a set without corners has no faces.
    int numFacesOfSet() const;
};
