#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"
#include "framework3d/mesh/KRMeshRenderCacheIDs.h"

// The mesh cache reserved for drawing: flat per-render-vertex arrays, index
// arrays and the graphics ids a drawing back end would fill from the mesh.
// The engine draws nothing, so the arrays stay empty; what remains is the
// bookkeeping the rest of the engine relies on: the cache is built and
// invalidated like every mesh cache, every change that could alter a drawing
// (positions, UVs, colours, visibility, topology) leaves it invalid, and it
// answers whether the mesh could show UVs and colours.
class KRMeshRenderCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshRenderCache() = default;
    // Same flags, build time, owner and content.
    KRMeshRenderCache(const KRMeshRenderCache& other) = default;
    KRMeshRenderCache& operator=(const KRMeshRenderCache&) = delete;
    ~KRMeshRenderCache() override;

    // ---- Cache contract ----
    // Marks the cache valid; nothing is computed.
    void build() override;
    // Empties the render arrays (storage kept), frees the two-edge vertices
    // and resets the back end's flags and counters.
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onAfterPointsValueModif(KRSetVerticesData& data) override;
    void onAfterUVsValueModif(KRSetUVCoordsData* data) override;
    // Only a cache that belongs to a mesh follows its colours.
    void onAfterColorsValueModif(const KRArray<int>* changed) override;
    void copy(const KRMeshRenderCache& other);
    void swap(KRMeshRenderCache& other);
    // The face visibility changed: the drawn faces are stale.
    void onVisibilityMapChanged();

    // ---- What the mesh could show ----
    // The mesh's current UV set has UV corners (the set first takes the
    // mesh's type).
    bool willHaveRenderUVs() const;
    // The mesh's colours are addressed per corner (per-corner or per-UV maps).
    bool willHaveRenderColors() const;

    // ---- Render arrays ----
    // Frees the index array and/or the per-vertex arrays.
    void releaseRenderArrays(bool indices, bool vertexArrays);
    const KRArray<unsigned int>& get2EdgeVerticesToDisplay() const { return twoEdgeVerticesToDisplay; }
    // Filling the arrays and the graphics buffers is a back end's work; the
    // engine has none, so these do nothing.
    void buildRenderArraysIfNeeded() {}
    void createVBOsForMapping() {}
    void fillRenderVerticesAndAttributes(KRVec3f*, KRVec3f*, KRVec2f*, KRColor4ub*, const unsigned int*) {}
    void updateVertexVBOIfNeeded() {}
    void updateColorVBOIfNeeded() {}
    void update2edgVerticesToDisplayCache() const {}

    KRArray<unsigned int> renderIndices;
    KRArray<KRVec3f> renderVertices;
    KRArray<KRVec3f> renderNormals;
    KRArray<KRVec2f> renderUVs;
    KRArray<KRColor4ub> renderColors;
    KRArray<unsigned int> renderEdgeIndices;
    KRMeshRenderCacheIDs renderIDs;
    KRArray<unsigned int> twoEdgeVerticesToDisplay;
    // The back end's state: how many vertices one render vertex stands for,
    // which buffers need refilling and how much the arrays hold.
    int verticesPerRenderVertex = 1;
    bool verticesVBONeedsUpdate = false;
    bool colorsVBONeedsUpdate = false;
    int numRenderTriangles = 0;
    int numRenderEdges = 0;

private:
    void resetBackEndState();
};
