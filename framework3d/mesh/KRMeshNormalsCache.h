#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

class KRMesh;

// The normals of a mesh: one unit normal per face, one per corner, and the
// smooth (split) normals attached to corners, shared by the corners of a
// vertex that lie on one smooth side of the surface and split across hard
// edges and sharp angles.
//
// A triangle mesh stores no face or corner normals here: its face normals are
// the triangles cache's, which that cache refreshes locally after listed
// vertex moves.
//
// Smooth normals may also be installed as data (loaded from a file or given
// by the host): they survive vertex moves and clears until
// invalidateSmoothNormals(), releaseMemory() or a topological edit they
// cannot follow. Installed indices are always checked: every corner names a
// normal of the installed array.
class KRMeshNormalsCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    // cacheDataFlags bit: normalIndices and normals were installed as data.
    static constexpr int kGivenNormals = 0x1;

    KRMeshNormalsCache() = default;
    KRMeshNormalsCache(const KRMeshNormalsCache& other);
    KRMeshNormalsCache& operator=(const KRMeshNormalsCache&) = delete;
    ~KRMeshNormalsCache() override;

    // ---- Cache contract ----
    void build() override;
    // Keeps installed smooth normals.
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Installed normals follow an edit that only removes faces, and survive
    // one that keeps both the face and the corner numbering; anything else
    // drops them.
    void onApplyMeshTopoModif(KRMeshTopoModifData& edit) override;
    // Takes other's normals, installed state and times (not
    // badNormalIndicesFlags). Out of memory: nothing is taken, this cache is
    // reset to invalid (keeping its own installed normals) and the failure
    // propagates.
    void copy(const KRMeshNormalsCache& other);
    void swap(KRMeshNormalsCache& other);

    // ---- Face and corner normals ----
    const KRArray<KRVec3f>& getFaceNormals() const;
    void buildFaceNormals() const;
    const KRArray<KRVec3f>& getCornerNormals() const;
    void buildCornerNormals() const;

    // ---- Smooth normals ----
    // Both build the smooth normals first when the index count is not the
    // corner count. The cache must have its owner.
    const KRArray<KRVec3f>& getNormals() const;
    const KRArray<int>& getNormalIndices() const;
    void buildSmoothNormals() const;
    // Installs per-corner indices and their normals (exchanged with the
    // caller's arrays). Refused, false and nothing exchanged, unless there is
    // one index per corner of the owner and every index names one of the
    // given normals.
    bool swapIndexedNormalsAsData(KRArray<int>& indices, KRArray<KRVec3f>& normals);
    void setCacheDataFlags(bool given) { cacheDataFlags = given ? kGivenNormals : 0; }
    // Drops the smooth normals (installed ones too) so that they are rebuilt,
    // split at the hard edges, on next use.
    void invalidateSmoothNormals();
    // 1 when the normals were installed as given data.
    int getNormalsMode() const { return cacheDataFlags; }
    void setBadNormalIndicesFlags(unsigned char value) { badNormalIndicesFlags = value; }
    // Unless force is false and the flag is known: 2 when some index is
    // negative, 1 otherwise.
    void updateBadNormalIndicesFlags(bool force) const;

    // ---- Averages (unit; zero for an empty block) ----
    static KRVec3f getAverageVtxNormal_TriMesh(int vertex, const KRArrayByBlocs<int>& vertexToCorners,
                                               const KRArray<KRVec3f>& triangleNormals);
    static KRVec3f getAverageEdgNormal_TriMesh(int edge, const KRArrayByBlocs<int>& edgeToCorners,
                                               const KRArray<KRVec3f>& triangleNormals);
    static KRVec3f getAverageVtxNormal_FromCornerNormals(int vertex, const KRArrayByBlocs<int>& vertexToCorners,
                                                         const KRArray<KRVec3f>& cornerNormals);

    // n-gon and quad meshes only.
    mutable KRArray<KRVec3f> faceNormals;
    mutable KRArray<KRVec3f> cornerNormals;
    int cacheDataFlags = 0;
    // Per corner, the index of its smooth normal in normals.
    mutable KRArray<int> normalIndices;
    mutable KRArray<KRVec3f> normals;
    // 0 unknown, 1 no negative index, 2 some negative index.
    mutable unsigned char badNormalIndicesFlags = 1;
    mutable float faceNormalsBuildTime = 0.0f;
    mutable float cornerNormalsBuildTime = 0.0f;
    mutable float normalsBuildTime = 0.0f;

private:
    bool remapGivenNormals(KRMeshTopoModifData& edit);
    void resetTimes() const;
};

// Gives the corners of the vertex that have no normal index (the corners of
// the other fans of a non-manifold vertex) one shared new normal (1, 0, 0).
void fixMinusOneNormalIndicesAroundVertex(KRArray<int>& normalIndices, KRArray<KRVec3f>& normals, const KRMesh& mesh,
                                          int vertex);
