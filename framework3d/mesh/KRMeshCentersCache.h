#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRLocalPointModifInvalidFlags.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

// Per-item measures of a mesh: face and edge centres, edge lengths, dihedral
// edge angles, corner angles, corner cotangents (triangle meshes only) and
// vertex angle defects, all in radians.
//
// build() computes nothing: each array is computed in full by its getter when
// its length is not its item count, and kept until a change makes it stale.
// After a listed vertex move the complete arrays keep their values and take a
// pending record of the moved vertices; their next request recomputes only
// the items around those vertices (face centres of quad meshes, defects and
// cotangents are recomputed in full). Any other vertex move and every
// topological edit clear the cache.
//
// Items are numbered as everywhere in the mesh; edges are the topology
// cache's, which the edge arrays build first when needed.
class KRMeshCentersCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshCentersCache() = default;
    // A copy has no owner; its getters return the arrays as they are.
    KRMeshCentersCache(const KRMeshCentersCache& other);
    KRMeshCentersCache& operator=(const KRMeshCentersCache&) = delete;
    ~KRMeshCentersCache() override;

    // ---- Cache contract ----
    void build() override;
    void clearCache() override;
    // Frees the arrays' storage; pending records and the valid flag stay.
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Takes other's arrays, flags and times, and shares other's pending
    // records so that the copied arrays are refreshed like other's would be.
    // Out of memory: nothing is taken, this cache is cleared and the failure
    // propagates.
    void copy(const KRMeshCentersCache& other);
    void swap(KRMeshCentersCache& other);

    // ---- Getters (computed or refreshed on request) ----
    const KRArray<KRVec3f>& getFaceCenters() const;
    const KRArray<KRVec3f>& getEdgeCenters() const;
    const KRArray<float>& getEdgeLengths() const;
    const KRArray<float>& getEdgeAngles() const;
    const KRArray<float>& getCornerAngles() const;
    // Empty for any mesh but a triangle mesh.
    const KRArray<float>& getCornersCotan() const;
    const KRArray<float>& getVertexAngleDefects() const;

    // True without an owner, otherwise whether the array has its item count
    // (pending records are not looked at).
    bool isFaceCentersValid() const;
    bool isEdgeCentersValid() const;
    bool isEdgeLengthsValid() const;
    bool isEdgeAnglesValid() const;
    bool isCornerAnglesValid() const;
    bool isCornersCotanValid() const;
    bool isVertexAngleDefectsValid() const;

    // ---- Full computations into the given array ----
    void buildFaceCenters(KRArray<KRVec3f>& out) const;
    void buildEdgeCenters(KRArray<KRVec3f>& out) const;
    void buildEdgeLengths(KRArray<float>& out) const;
    // 0 for border and non-manifold edges.
    void buildEdgeAngles(KRArray<float>& out) const;
    void buildCornerAngles(KRArray<float>& out) const;
    // 2 pi minus the corner angles of the vertex; 0 on the border.
    void buildVertexAngleDefects(KRArray<float>& out) const;
    // Per corner of a triangle mesh cos/sin of its angle, 100000 for an angle
    // below 1e-5; empty for other meshes.
    static void buildCornersCotan(KRArray<float>& out, const KRMesh& mesh);

    mutable KRArray<KRVec3f> faceCenters;
    mutable KRArray<KRVec3f> edgeCenters;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> faceCentersPending;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> edgeCentersPending;
    mutable KRArray<float> edgeLengths;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> edgeLengthsPending;
    mutable KRArray<float> edgeAngles;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> edgeAnglesPending;
    mutable KRArray<float> cornerAngles;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> cornerAnglesPending;
    mutable KRArray<float> vertexAngleDefects;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> vertexAngleDefectsPending;
    mutable KRArray<float> cornersCotan;
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> cornersCotanPending;
    mutable float faceCentersBuildTime = 0.0f;
    mutable float edgeCentersBuildTime = 0.0f;
    mutable float edgeLengthsBuildTime = 0.0f;
    mutable float edgeAnglesBuildTime = 0.0f;
    mutable float cornerAnglesBuildTime = 0.0f;
    mutable float cornersCotanBuildTime = 0.0f;
    mutable float vertexAngleDefectsBuildTime = 0.0f;

private:
    long long getNumEdges() const;
    void refreshFaceCenters(KRLocalPointModifInvalidFlags& record) const;
    void refreshEdgeCenters(KRLocalPointModifInvalidFlags& record) const;
    void refreshEdgeLengths(KRLocalPointModifInvalidFlags& record) const;
    void refreshEdgeAngles(KRLocalPointModifInvalidFlags& record) const;
    void refreshCornerAngles(KRLocalPointModifInvalidFlags& record) const;
    void releasePendingRecords();
};
