#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework3d/mesh/KRMeshTopoCacheBase.h"

class KRMeshTopology;
struct KRTopoItem;

// The adjacency cache of a face storage (a mesh's faces or a UV set's): from
// the corner-to-vertex array it derives the undirected edges and the incidence
// tables every algorithm walks. The numbering rules are shared conventions of
// the whole engine:
// - edge e is the vertex pair (edges[2e], edges[2e+1]), smaller index first;
//   edges are numbered by increasing smaller end, and edges sharing their
//   smaller end v in the order in which v's corners (ascending) first meet
//   them, a corner's outgoing pair before its incoming pair;
// - fae[c] is the edge from corner c's vertex to the next corner's vertex, -1
//   for a degenerate pair (two equal vertices) or an invalid vertex;
// - every block of e2c, v2c and v2e is ascending.
// Tables are built by linear counting sorts, never by sorting or hashing.
//
// The fields are public: algorithms read them directly after making the cache
// valid (or after the preparation calls for the subsets they need).
//
// A corner whose vertex index is negative or not below the vertex count
// belongs to no v2c bloc and gets no edge, so a build on bad indices reads and
// writes nothing out of bounds (checkTopoIntegrity is the check). A table is
// taken as built when its size matches the owner's current counts.
//
// Out of memory during a build, a builder, a preparation call or a copy
// leaves the cache invalid with its tables in their empty form, and the
// std::bad_alloc propagates; a sub-result that fails drops only its own bit
// and list. releaseMemory() also leaves the cache invalid.
//
// The lookups build nothing and check no index: indices must be in range for
// the tables they read.
class KRMeshTopoCache : public virtual KRMeshTopoCacheBase {
    KR_TYPED_DECLARE();

public:
    static constexpr int kBorderAndNMFEdgesFlag = 0x10;
    static constexpr int kBorderVerticesFlag = 0x20;
    static constexpr int kFreeVerticesFlag = 0x40;
    static constexpr int kVisibleEdgesFlag = 0x80;

    KRMeshTopoCache();
    KRMeshTopoCache(const KRMeshTopoCache& other);
    KRMeshTopoCache& operator=(const KRMeshTopoCache&) = delete;
    ~KRMeshTopoCache() override;

    // ---- Cache contract ----
    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void logCacheStatus() const override;
    // Takes every array, table, count and flag of other; topology stays.
    void copy(const KRMeshTopoCache& other);
    void swap(KRMeshTopoCache& other);

    // ---- Builders (from the topology's current faces; no validity check) ----
    void build_v2c() const;
    void build_c2f() const;
    void build_fae() const;
    void build_edges_e2c() const;
    // The vertex-to-edge table of any edge list of vertex pairs; every vertex
    // index must be below numVertices.
    static void build_v2e(KRArrayByBlocs<int>& v2e, int numVertices, const KRArray<int>& edges);
    static void build_v2v(KRArray<int>& v2v, const KRArrayByBlocs<int>& v2e, const KRArray<int>& edges);

    // ---- Sub-results (each sets its flag bit) ----
    void updateBorderAndNMFEdges() const;
    void updateBorderVertices() const;
    void updateFreeVertices() const;
    void updateVisibleEdges() const;
    void buildBorderVerticesFlags(KRBoolArray& flags) const;
    void isBorderEdge_prepareForCalls() const;
    void isBorderVertex_prepareForCalls() const;
    // Faces with 3, 4 and other corner counts; counted once until clearCache.
    void getFaceStats(int& numTriangles, int& numQuads, int& numNGons) const;

    // ---- Owner hooks ----
    void onVisibilityMapChanged() const;
    void onReleaseNGonDatasForQuadOrTriMeshType();
    void onBuildNGonDatasForQuadOrTriMeshType();

    // ---- Lookups (nothing is built; -1 when nothing matches) ----
    int findEdgeFrom2Faces(int f1, int f2) const;
    int findFaceFrom2Edges(int e1, int e2) const;
    // For an edge with exactly two corners, the face of the corner that is not
    // in face; -1 for any other edge or when face is neither of its two.
    int getOtherFace_MM(int edge, int face) const;
    int findFaceFromVertexAndEdge(int v, int e) const;
    int findFaceFrom2Vertex(int va, int vb) const;
    int findFaceFrom3Vertex(int va, int vb, int vc) const;
    int findCommonFace(const KRTopoItem& a, const KRTopoItem& b) const;
    int findVertexFromEdgeAndFace(int e, int f) const;
    int findOtherAdjBorderEdge(int v, int e) const;
    int findAdjBorderEdgeCCW(int v, int& corner) const;
    int findAdjBorderEdgeCW(int v, int& corner, const KRMeshTopology& topology) const;
    void findAdjBorderEdges(KRArray<int>& out, int v) const;
    void findAdjBorderEdges(KRArray<int>& outEdges, KRArray<int>& outVertices, int v) const;
    void getOneFaceAsEdges(KRStaticArray<const int>& out, int f) const;
    const KRArray<int>& getOrFillCornerToFace(KRArray<int>& scratch) const;
    static int findEdgeFrom2Vertices(int va, int vb, const KRArray<int>& edges, const KRArrayByBlocs<int>& v2e);
    static void findCommonEdgesFrom2Points(KRArray<int>& out, int va, int vb, const KRArray<int>& edges,
                                           const KRArrayByBlocs<int>& v2e);
    static int findCommonEdgeFrom2Faces_TriMesh(int f1, int f2, const KRArray<int>& fae,
                                                const KRArrayByBlocs<int>& e2c);

    // ---- Tables (see the class comment) ----
    // corner -> face, n-gon topologies only.
    mutable KRArray<int> c2f;
    mutable KRArray<int> edges;
    mutable int numEdges = 0;
    mutable KRArray<int> fae;
    mutable KRArrayByBlocs<int> e2c;
    mutable KRArrayByBlocs<int> v2c;
    mutable KRArrayByBlocs<int> v2e;
    // Parallel to v2e's items: the other end of each edge; filled by users
    // with build_v2v when they find it empty.
    mutable KRArray<int> v2v;
    mutable KRArray<int> borderEdges;
    mutable KRArray<int> nmfEdges;
    mutable KRArray<int> borderVertices;
    mutable KRArray<int> freeVertices;
    mutable KRBoolArray visibleEdgeFlags;
    mutable int numVisibleEdges = 0;
    mutable int numQuads = -1;
    mutable int numTriangles = -1;
    mutable int numNGons = -1;

private:
    // The const builders and updaters keep their flag bits up to date.
    int& mutableFlags() const { return const_cast<KRMeshTopoCache*>(this)->flags; }
    // The owner's counts; 0 without an owner (a negative vertex count too).
    int ownerVertexCount() const;
    int ownerCornerCount() const;
    bool isNGonOwner() const;
    // A table is taken as built when it matches the owner's current counts,
    // so that no walk reads past a table made for other faces.
    bool has_v2c() const;
    bool has_c2f() const;
    bool has_fae() const;
    bool has_edges_e2c() const;
    bool has_v2e() const;
    void ensure_v2c() const;
    void ensure_c2f() const;
    void ensure_fae() const;
    void ensure_edges_e2c() const;
    // Back to the invalid, empty form; storage kept.
    void resetTables() const;
    // Corner range of face f within the owner's corners ([0, 0) when f is not
    // a face of the owner).
    void getFaceCorners(int f, int& begin, int& end) const;
    // Face of corner c, -1 for a corner outside every face.
    int getCornerFace(int c) const;
    // The edge use c leaves its vertex by (its fae entry) when it is a border
    // edge, else -1.
    int borderEdgeOfCorner(int c) const;
    bool isBorderEdge(int e) const { return e2c.getBlocSize(e) == 1; }
    bool faceHasVertex(int f, int v) const;
};
