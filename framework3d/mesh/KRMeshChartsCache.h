#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework3d/mesh/KRMeshTopoCacheBase.h"

// The charts of a face storage (a mesh's faces or a UV set's): the groups of
// faces that hang together through shared edges. Every edge links all the
// faces that use it, so the faces around a non-manifold edge share a chart,
// while faces meeting only at a vertex do not. Charts are numbered in the
// order of their smallest face; each chart lists its faces ascending.
//
// Two derived answers are sub-caches filled on their first request: the
// chart of each vertex (with the vertices shared by several charts), and the
// boundary loops of every chart as vertex and edge cycles, cut at the
// vertices where a chart's border touches itself. A sub-cache counts as
// built when its array is not empty; both are emptied by clearCache(), so a
// rebuild of the charts always comes with fresh sub-caches.
//
// Out of memory while building leaves the charts (or the sub-cache being
// built) empty and the std::bad_alloc propagates.
class KRMeshChartsCache : public virtual KRMeshTopoCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshChartsCache() = default;
    // Everything, the owner included.
    KRMeshChartsCache(const KRMeshChartsCache& other) = default;
    KRMeshChartsCache& operator=(const KRMeshChartsCache&) = delete;
    ~KRMeshChartsCache() override;

    // ---- Cache contract ----
    // Groups the owner's faces into charts. Without an owner the cache only
    // becomes valid; an owner without faces leaves it empty and invalid.
    void build() override;
    // No chart and empty sub-caches, storage kept; invalid.
    void clearCache() override;
    // Frees every array; the valid flag does not change.
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void logCacheStatus() const override;
    // Content, flags and build time; the owner stays.
    void copy(const KRMeshChartsCache& other);
    void swap(KRMeshChartsCache& other);

    int getNumCharts() const { return static_cast<int>(chartsFaceBlocs.getNumBlocs()); }

    // ---- Chart of each vertex (built on first request) ----
    void buildByVtxSubCache() const;
    const KRArray<KRArray<int>>& getVtxIndicesByCharts() const;
    const KRArray<int>& getChartIdByVertex() const;
    int getNumVertexInMultipleChart() const;
    // out = the vertices of several charts, ascending.
    void getVerticesInMultipleCharts(KRArray<int>& out) const;

    // ---- Boundary loops (built on first request) ----
    // The charts must be built. Nothing without an owner.
    void buildBoundaryLoopsSubCache() const;
    int getTotalBoundaryLoopCount() const;
    // Vertex entries over all loops; 0 while the loops are not built.
    int getAllLoopsVertexCounter() const;

    // One block of faces per chart.
    KRArrayByBlocs<int> chartsFaceBlocs;
    KRArray<int> chartIdByFace;
    // Per chart, one block per boundary loop: its vertices, and in step with
    // them its edges (entry i runs from vertex i to vertex i + 1).
    mutable KRArray<KRArrayByBlocs<int>> boundaryLoopsAsVertices;
    mutable KRArray<KRArrayByBlocs<int>> boundaryLoopsAsEdges;
    // Per chart, the vertices of its faces, ascending.
    mutable KRArray<KRArray<int>> vtxIndicesByCharts;
    // Per vertex its chart; -1 when no face uses it, -2 when several charts
    // do.
    mutable KRArray<int> chartIdByVertex;
    mutable int numVertexInMultipleChart = 0;

private:
    void clearByVtxSubCache() const;
    void clearLoopsSubCache() const;
};
