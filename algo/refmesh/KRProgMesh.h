#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

#include <atomic>

class KRBoolArray;
class KRMesh;
class KRMeshMaps;

// The compact triangle store the quadric decimation works on: flat arrays of
// corner vertices, positions, optional vertex colours, per-triangle polygon
// groups and hard-edge bits, optional UVs, one flag byte per triangle and per
// vertex, and singly linked lists from every vertex (and every UV) to its
// corners.
//
// Triangle t is corners 3t, 3t + 1, 3t + 2 in turning order. A collapse
// rewrites corner indices and clears flags in place; nothing is compacted
// until convertToMesh drops the inactive vertices and triangles. The
// hard-edge bit of corner k belongs to the edge use leaving corner k towards
// the next corner of its triangle.
//
// Neighbour queries empty their output first (getUVsFromOneVtx appends) and
// need the matching corner lists. Allocation failures propagate as
// std::bad_alloc. One store is used by one thread, except inside a
// decimation, whose threads each change only the neighbourhood they claimed.
class KRProgMesh {
public:
    static constexpr unsigned char TRI_CREASE_0 = 1;
    static constexpr unsigned char TRI_CREASE_1 = 2;
    static constexpr unsigned char TRI_CREASE_2 = 4;
    static constexpr unsigned char TRI_ACTIVE = 8;

    static constexpr unsigned char VTX_ACTIVE = 1;
    static constexpr unsigned char VTX_BORDER = 2;
    // Never moves and takes part in no collapse.
    static constexpr unsigned char VTX_FEATURE_CORNER = 4;
    // On a crease, group boundary or border: a collapse keeps its position.
    static constexpr unsigned char VTX_FEATURE_LINE = 8;
    static constexpr unsigned char VTX_UV_SEAM = 0x40;
    static constexpr unsigned char VTX_UV_SEAM_CORNER = 0x80;

    struct ConvertToMeshDatas {
        // When set, receives the old-to-new vertex numbering (-1: dropped).
        KRArray<int>* oldToNewVertices = nullptr;
    };

    KRProgMesh();
    virtual ~KRProgMesh();
    KRProgMesh(const KRProgMesh&) = delete;
    KRProgMesh& operator=(const KRProgMesh&) = delete;

    // Empties the geometry (capacity kept), frees the flags and the vertex
    // corner lists, clears the own maps; the two has-bools stay.
    void clear();

    // Copies the mesh (converted to triangles first unless it is a triangle
    // mesh). The mesh's data are not changed.
    bool buildFromMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases, bool keepUVs);
    // Takes the arrays of a triangle mesh where the modes allow (1: always, 2:
    // when the mesh owns the array, other values copy) and moves the asked
    // maps out of it. Any other mesh is converted into a temporary triangle
    // mesh without maps and stays as it is.
    bool buildFromMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors, bool keepGroups,
                            bool keepCreases, int, int);
    // The same for triangle meshes only: false, nothing changed, otherwise.
    bool buildFromTriMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases, bool keepUVs);
    bool buildFromTriMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors, bool keepGroups,
                               bool keepCreases, int, int);
    // Replaces the mesh's content by the active vertices and triangles, with
    // colours, groups, per-edge-use hard edges and UVs. The store keeps its
    // content (its active flags consolidated).
    void convertToMesh(KRMesh& mesh, ConvertToMeshDatas& datas);

    // Drops the inactive vertices and triangles from every array, keeping
    // the order of the others, and rebuilds the corner lists (those of the
    // UVs when they were built). The box stays. convertToMesh's numbering
    // stays that of the store as it was built.
    void compactActive();

    // TRI_ACTIVE plus the three crease bits 3t .. 3t + 2 of bits, for every
    // triangle t of flags.
    static void setEdgeCreaseTriFlagsFromBoolArray(KRArray<unsigned char>& flags, const KRBoolArray& bits);

    // ---- Corner lists ----
    // Each list runs from the vertex's highest corner to its lowest.
    void buildVtx2CornerCache();
    void releaseVtx2CornerCache();
    void buildVtx2CornerCache_OnUVs();
    void releaseVtx2CornerCache_OnUVs();

    // ---- Neighbour queries ----
    void getAdjCorners(KRArray<int>& out, int v) const;
    void getAdjCornersUV(KRArray<int>& out, int uv) const;
    // Distinct neighbours: per corner the next vertex, then the previous one.
    void getAdjVertices(KRArray<int>& out, int v) const;
    void getAdjCornersAndVertices(KRArray<int>& vertices, KRArray<int>& corners, int v) const;
    // Plus, per neighbour k, entries 2k and 2k + 1: the edge uses (or the
    // triangles) of the edge from v to it; -1 in the second slot across a
    // border edge.
    void getAdjCornersAndVerticesAndE2EU(KRArray<int>& vertices, KRArray<int>& corners, KRArray<int>& edgeUses,
                                         int v) const;
    void getAdjCornersAndVerticesAndE2F(KRArray<int>& vertices, KRArray<int>& corners, KRArray<int>& edgeTriangles,
                                        int v) const;
    void getAdjCornersUVAndUVs(KRArray<int>& uvs, KRArray<int>& corners, int uv) const;
    // Appends the UV of the first listed corner or, with all, the UV of every
    // listed corner not in out yet.
    void getUVsFromOneVtx(KRArray<int>& out, int, bool all, const KRArray<int>& corners) const;
    bool DEBUG_areAdjacent(int a, int b) const;

    // ---- Flags ----
    // VTX_UV_SEAM on the vertices of UV border UVs, VTX_UV_SEAM_CORNER where
    // such a border turns (or branches); needs the UV corner lists.
    void calcUVsOnBordersFlags();
    // VTX_ACTIVE on the three vertices of every active triangle.
    void consolidateVertexActiveFlags();
    // Every corner names one of the UV coordinates.
    bool hasValidCornerUVs() const;

    // ---- Box, maps, memory ----
    const KRBBox3f& getBBox() const { return boundingBox; }
    void buildBBoxCache();
    void buildMeshMaps();
    // Reserved bytes of every array plus the own maps; the first form adds
    // the store's own size.
    long long getMemoryUsed(bool) const;
    long long getDynMemoryUsed(bool) const;

    static int nextCorner(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
    static int prevCorner(int c) { return c % 3 == 0 ? c + 2 : c - 1; }
    int triangleCount() const { return static_cast<int>(cornerVertices.size() / 3); }
    int vertexCount() const { return static_cast<int>(vertexPositions.size()); }

    KRArray<int> cornerVertices;
    int activeTriangleCount = 0;
    KRArray<KRVec3f> vertexPositions;
    KRArray<KRColor4ub> vertexColors;
    KRArray<int> triangleGroups;
    bool hasTriangleGroups = false;
    bool hasEdgeCreases = false;
    KRArray<unsigned char> triangleFlags;
    KRMeshMaps* ownMaps = nullptr;
    KRArray<int> vertexFirstCorner;
    KRArray<int> cornerNextCorner;
    KRArray<unsigned char> vertexFlags;
    int unreferencedVertexCount = 0;
    // Read by the collapse threads without the queue lock: atomic.
    std::atomic<int> activeVertexCount{0};
    KRBBox3f boundingBox;
    KRArray<KRVec2f> uvPositions;
    KRArray<int> cornerUVs;
    KRArray<int> uvFirstCorner;
    KRArray<int> uvCornerNextCorner;
    // After a compaction, the vertex of the store as built that each vertex
    // was; empty before.
    KRArray<int> builtVertexOf;
    int builtVertexCount = 0;

private:
    // A triangle mesh whose corners all name one of its vertices.
    static bool isBuildableTriMesh(const KRMesh& mesh);
    // The state every build starts from: derived per-vertex data of an
    // earlier build would not match the new arrays.
    void resetDerivedData();
    // Counts, colour and group retention, triangle flags from the hard-edge
    // bits and the box: the common end of the triangle builds.
    void finishBuild(const KRBoolArray& creaseBits);
    void convertCornersToMesh(KRArray<int>& corners, KRArray<int>& groups, KRBoolArray& creases,
                              const KRArray<int>& oldToNew) const;
    void convertUVsToMesh(KRArray<int>& cornerUVsOut, KRArray<KRVec2f>& uvsOut) const;
    void applyVertexRemapToOwnMaps(KRArray<int>& oldToNew, int newCount);
    // compactActive's passes: the corners (and their UV corners) of the
    // active triangles, renumbered; the build numbers of the active
    // vertices. vertices is the count of those marked in vertexIndex.
    void keepActiveCorners(const KRArray<int>& vertexIndex, const KRArray<int>& triangleIndex);
    void keepBuiltVertices(const KRArray<int>& vertexIndex, int vertices);
    // Walks the corner list headed in first (linked through next) over
    // indices, appending distinct neighbours; with pairs also the edge uses
    // (triangles when asTriangles) of each neighbour's edge.
    static void walkNeighbours(KRArray<int>& neighbours, KRArray<int>* corners, KRArray<int>* pairs, bool asTriangles,
                               int first, const KRArray<int>& next, const KRArray<int>& indices);
    static void buildCornerLists(KRArray<int>& heads, KRArray<int>& links, long long headCount,
                                 const KRArray<int>& indices);
};
