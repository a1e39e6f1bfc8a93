#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRIncrFlagArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"

// The feature curves of a mesh, along which moved points snap: chains of
// feature edges, an edge being a feature edge when it lies on a polygroup
// boundary, is a hard edge, lies on the mesh border or on the symmetry plane
// (each source only while its setting is on, see
// KRMeshSceneHooks::FeatureCurveSources).
//
// Besides the edge flags it holds, per vertex, the nearest feature vertex (an
// end of a feature edge) and the nearest branch vertex (a feature vertex with
// more than two feature edges) by path length along the mesh edges, the
// label that reaches a vertex first winning ties; -1 where none is reachable.
// The maps are public: the snapping code reads them directly.
//
// Any vertex move or topological edit clears the cache (its maps follow the
// edge lengths); a change of the settings is caught by
// _checkBuiltWithFlagsAndRebuildIfNeeded(). The queries read the maps as they
// stand: get the cache through KRMesh::getFeatureCurvesCache(true).
class KRMeshFeatureCurvesCache : public KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    // builtWithFlags bits.
    static constexpr int kPolygroupsSource = 1;
    static constexpr int kHardEdgesSource = 2;
    static constexpr int kMeshBorderSource = 4;
    static constexpr int kSymmetryPlaneSource = 8;

    KRMeshFeatureCurvesCache() = default;
    // No owner and builtWithFlags 0, then copy(other).
    KRMeshFeatureCurvesCache(const KRMeshFeatureCurvesCache& other);
    KRMeshFeatureCurvesCache& operator=(const KRMeshFeatureCurvesCache&) = delete;
    ~KRMeshFeatureCurvesCache() override;

    // ---- Cache contract ----
    void build() override;
    // Empties the maps (storage kept); builtWithFlags stays.
    void clearCache() override;
    // Frees the maps' storage; the valid flag and builtWithFlags stay.
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onAfterPointsValueModif(KRSetVerticesData& move) override;
    // Take or exchange the flags, build time and the three maps (not
    // builtWithFlags, not the owner).
    void copy(const KRMeshFeatureCurvesCache& other);
    void swap(KRMeshFeatureCurvesCache& other);

    // ---- Maps ----
    // Computes the maps and builtWithFlags from the settings and the owner.
    void _buildMaps() const;
    // Recomputes the maps when the sources in force differ from
    // builtWithFlags.
    void _checkBuiltWithFlagsAndRebuildIfNeeded() const;

    // ---- Curves through a vertex or an edge ----
    // Appends to halves[0] and halves[1] the two half-curves leaving vertex
    // along its feature edges (excludedVertex, unless -1, is not followed).
    // A half-curve runs from feature edge to feature edge and stops before a
    // vertex already walked, and at a branching, which it includes.
    // Nothing for a vertex with no or more than two such feature edges.
    void extract2FeatureCurvesFromVertex(KRArray<int>* halves, int vertex, int excludedVertex) const;
    // Appends the first half reversed, vertex, then the second half;
    // vertexPosition (when given) receives the first half's length.
    void extractFeatureCurveFromVertex(KRArray<int>& out, int vertex, int* vertexPosition) const;
    // The half-curves leaving the second and the first end of a feature edge
    // away from each other; nothing for an edge that is no feature edge.
    void extract2FeatureCurvesFromEdge(KRArray<int>* halves, int edge) const;
    // Appends the first half reversed, then the second: a curve through the
    // edge. splitPosition (when given) receives the first half's length.
    void extractFeatureCurveFromEdge(KRArray<int>& out, int edge, int* splitPosition) const;

    // ---- Nearest point ----
    // The point of the feature edges around the nearest feature vertices of
    // the face's corners that is closest to p, nearer than maxDistance: point
    // and its edge; edge -1 (point untouched) when none. The first form
    // takes the face as a triangle, the second by the mesh type.
    void getNearestPointOnFeatureCurves_TriMesh(KRVec3f& point, int& edge, const KRVec3f& p, int face,
                                                float maxDistance) const;
    void getNearestPointOnFeatureCurves_NGonMesh(KRVec3f& point, int& edge, const KRVec3f& p, int face,
                                                 float maxDistance) const;

    mutable KRArray<int> nearestFeatureVertex;
    mutable KRArray<int> nearestBranchVertex;
    mutable KRBoolArray featureEdges;
    mutable int builtWithFlags = 0;

private:
    int sourcesInForce() const;
    bool isFeatureVertex(int v) const;
    void walkHalfCurve(KRArray<int>& half, int previous, int start) const;
    void nearestPointAroundCorners(KRVec3f& point, int& edge, const KRVec3f& p, int firstCorner, int endCorner,
                                   float maxDistance) const;

    // Vertices walked by the current half-curve query, cleared in constant
    // time per query.
    mutable KRIncrFlagArray<unsigned int> m_walked;
};
