#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

struct KRTopoItem;

// One node of the face tree. Nodes are linked by their index in the tree's
// node array, so the links stay right while the array grows.
// An inner node holds its two children (the first always before the second
// in the array); a leaf holds a non-empty range [begin, end) of the tree's
// face order. A node is a leaf exactly when its second word is smaller than
// its first. -1 is an empty link.
struct KRMeshTreeNode {
    long long firstChildOrEnd = -1;
    long long secondChildOrBegin = -1;
    KRBBox3f box;

    bool isLeaf() const { return secondChildOrBegin < firstChildOrEnd; }
};

// A tree of axis-aligned boxes over the faces of a mesh, each inner node with
// two children, to find the faces near a point. Built by splitting the face
// set at the middle of the longest axis of the current box until a few faces
// remain; vertex moves refit the boxes instead of rebuilding. While the tree
// is valid its root box is the box of the mesh's vertices.
class KRMeshTreeCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    // Snapping of a projected point to a corner's vertex.
    struct SnapData {
        // 0 or more: every corner is examined and the last one within reach
        // is taken; negative: the first one within reach.
        float cornerScanAll = -1.0f;
        // Squared distance below which a corner's vertex is taken; negative:
        // never snap.
        float vertexSnapDistSq = -1.0f;
    };

    KRMeshTreeCache() = default;
    // A copy has no owner.
    KRMeshTreeCache(const KRMeshTreeCache& other);
    KRMeshTreeCache& operator=(const KRMeshTreeCache&) = delete;
    ~KRMeshTreeCache() override;

    // ---- Cache contract ----
    // Out of memory: the node reservation retries with coarser leaves; when
    // even the coarsest fails, or memory runs out while splitting, the cache
    // is left invalid and the failure propagates.
    void build() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    // Refits every box to the current positions (a leaf box only grows) and
    // takes the new box of the vertices as root box.
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Takes other's tree. Out of memory: this cache is cleared and the
    // failure propagates.
    void copy(const KRMeshTreeCache& other);
    void swap(KRMeshTreeCache& other);

    // ---- Build steps ----
    // Entry f of faceBoxes is the box of face f's vertices, entry f of
    // faceIndices is f; false for an unknown mesh type.
    bool buildFacesBBoxAndIndices(KRArray<KRBBox3f>& faceBoxes, KRArray<int>& faceIndices) const;
    // The union of the boxes of faceIndices[start .. end).
    static void computeBBox_V3(KRBBox3f& box, const KRArray<KRBBox3f>& faceBoxes, const KRArray<int>& faceIndices,
                               int start, int end);
    // Moves the nodes into storage of capacity nodes, keeping count of them.
    bool modifyNodesCapacity(int count, int capacity);
    void minimizeNodesSpace();
    void reserveMoreNodes();

    // ---- Queries (the tree must be built) ----
    // Brings up to date what the projections read besides the tree (the
    // mesh's face or triangle normals), which they would otherwise build on
    // first use: after it, projections may run on several threads at once
    // while nobody changes the mesh.
    void prepareForParallelQueries() const;
    // The closest point of the mesh to point within maxDistance (negative:
    // the default radius, a fortieth of the mesh box diagonal): its face, the
    // face's first triangle, the point and its distance. Nothing found: face
    // and triangle -1, distance the radius.
    void projectPointOnMesh(int& face, int& triangle, KRVec3f& position, float& distance, const KRVec3f& point,
                            float maxDistance) const;
    // Whether projectPointOnMesh with maxDistance finds a face, answered at
    // the first face closer than maxDistance instead of the closest one.
    bool hasFaceWithin(const KRVec3f& point, float maxDistance) const;
    // The faces whose boxes meet box (every face with a point in it among
    // them), in the tree's order: a question about a region visits the
    // faces near it, not the whole mesh. None without a tree.
    KRArray<int> facesMeetingBox(const KRBBox3f& box) const;
    // The same over the faces of one chart, with the default radius.
    void projectPointOnMeshChart(int& face, int& triangle, KRVec3f& position, float& distance, const KRVec3f& point,
                                 int chart) const;
    // The projection with the default radius as a face item, or a vertex item
    // after snapping; kind 0, index -1 when nothing is found.
    void projectPointOnMesh(KRTopoItem& item, KRVec3f& position, float& distance, const KRVec3f& point,
                            SnapData& snap) const;
    // Chooses between the face and one of its corners' vertices for a point on
    // it. scratch is not used.
    static void snapPointOnMesh(const KRMesh& mesh, KRTopoItem& item, KRVec3f& scratch, const KRVec3f& position,
                                int face, SnapData& snap);
    // The box of the face's ancestor at depth level (the root box at 0, the
    // leaf's box below its depth); empty when the face is not found.
    KRBBox3f getBBoxAtLevel(int face, int level) const;
    // One group per subtree at depth level (and per shallower leaf), numbered
    // in visiting order; count is the number of groups.
    void buildPolyGroupsAtLevel(KRArray<int>& groups, int& count, int level) const;

    KRArray<KRMeshTreeNode> treeNodes;
    KRArray<int> treeFaceIndices;
    KRBBox3f rootBox;
    KRArray<int> splitScratch;
    KRArray<int> straddleScratch;
    int minFacesPerSide = 2;
    int maxFacesUnsplit = 10;
    int maxFacesPerLeaf = 5;
    // -1 when there is no tree.
    long long rootNode = -1;

private:
    struct PendingSplit {
        long long parent;
        bool asSecondChild;
        int begin;
        int end;
        KRBBox3f box;
    };

    bool reserveBuildStorage(int faces);
    void buildTree(const KRArray<KRBBox3f>& faceBoxes);
    long long appendNode(const KRBBox3f& box);
    int partition(const KRArray<KRBBox3f>& faceBoxes, const KRBBox3f& box, int begin, int end);
    bool cutRange(const KRArray<KRBBox3f>& faceBoxes, const KRBBox3f& box, int begin, int end, int& middle);
};

// The closest point of triangle a b c (normal: its normal) to point, and its
// distance; the largest float as distance, position unchanged, for a
// degenerate triangle or a zero normal.
void projectPointOnTriangle(KRVec3f& position, float& distance, const KRVec3f& point, const KRVec3f& a,
                            const KRVec3f& b, const KRVec3f& c, const KRVec3f& normal);
