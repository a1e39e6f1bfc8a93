#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRLocalPointModifInvalidFlags.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

class KRBoolArray;

// The triangulation of a mesh's faces, one unit normal and one area value per
// triangle, and the mesh's total area.
//
// Triangle numbering, which every reader relies on:
// - triangle mesh: triangle t is face t (corners 3t .. 3t+2), and nothing is
//   stored in triangles;
// - quad mesh: face f gives triangles 2f and 2f+1;
// - n-gon mesh: face f with k corners starting at corner c gives the k - 2
//   triangles c - 2f .. c - 2f + k - 3 (while every face has at least two
//   corners; readers guard against malformed faces).
// triangles holds corner indices (not vertex indices), three per triangle.
//
// build() triangulates; normals and areas are computed on first use by the
// readers, which follow one pattern (makeNormalsCurrent()). The degenerate
// repair borrows a usable normal for zero-area triangles of triangle meshes
// when the automatic repair mode is set.
class KRMeshTrianglesCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    // stateFlags bits.
    static constexpr int kNormalsAndAreasBuilt = 0x8;
    static constexpr int kDegenerateNormalsFixed = 0x10;

    KRMeshTrianglesCache() = default;
    KRMeshTrianglesCache(const KRMeshTrianglesCache& other);
    KRMeshTrianglesCache& operator=(const KRMeshTrianglesCache&) = delete;
    ~KRMeshTrianglesCache() override;

    // ---- Cache contract ----
    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    // A listed move of a triangle mesh keeps the cache: the moved vertices
    // join the pending change, applied at the next read. Any other move
    // clears it.
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Takes other's triangulation, normals, areas and state (not the repair
    // mode), and shares other's pending change so that the copied normals are
    // refreshed like other's would be. Out of memory: this cache is left
    // cleared and the failure propagates.
    void copy(const KRMeshTrianglesCache& other);
    // Exchanges everything but the repair mode.
    void swap(KRMeshTrianglesCache& other);

    // ---- Triangles ----
    int getNumTriangles() const;
    // The first triangle of a face and its triangle count (k - 2 corners, 0
    // for fewer than three); false when the face's triangles do not lie in
    // the stored numbering (malformed faces before it).
    bool getFaceTriangles(int face, int& first, int& count) const;
    // The three corners of triangle t.
    void getTriangleCorners(int t, int corners[3]) const;

    // ---- Normals and areas ----
    // Builds the normals and areas when they are not built (the readers'
    // entry point).
    void makeNormalsCurrent() const;
    void buildTriangleNormalsAndArea() const;
    // Applies the pending local change of the positions, if any.
    void updateTriangleNormalsAndArea() const;
    // Half the sum of the area values (0 without triangles).
    void updateMeshArea() const;
    // The mesh area, computed first when needed.
    float getMeshArea() const;
    // Hands the normals and areas to the caller (exchange); the cache keeps
    // the triangulation and computes them again on next use.
    void extractTriangleNormalsAndArea(KRArray<KRVec3f>& normals, KRArray<float>& areas) const;

    // ---- Degenerate-normal repair ----
    void fixDegeneratedTrianglesNormals_internal(int mode, const KRBoolArray* triangleFlags) const;
    // Runs the repair unless it already ran after the last full computation.
    void fixDegeneratedTrianglesNormals_oneShot(int mode, const KRBoolArray* triangleFlags) const;
    // Stores the automatic repair mode. With now, normals already built are
    // repaired at once (modes 1 and 2) unless that mode already ran on them;
    // normals not built yet get the repair at their full computation.
    void setAutoFixDegeneratedTrianglesNormalsMode(int mode, bool now);

    // Triples of corner indices; empty for a triangle mesh.
    KRArray<int> triangles;
    mutable KRArray<KRVec3f> triangleNormals;
    // The local position change not yet applied to the normals and areas.
    mutable KRCountedPtr<KRLocalPointModifInvalidFlags> pendingPointModif;
    // Per triangle the length of the cross product of its two edges from its
    // first corner: twice its area.
    mutable KRArray<float> triangleAreas;
    mutable int stateFlags = 0;
    // -1 while not computed.
    mutable float meshArea = -1.0f;
    int autoFixDegeneratedNormalsMode = 0;

private:
    void triangulateQuads();
    void triangulateNGons();
    void computeTriangleNormal(int t, const int* corners) const;
    void resetContent();
};
