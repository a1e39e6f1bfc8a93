// UV charts (islands): their faces, their state and the charts a selection
// touches.

#include "algo/editing/KRMeshUVTopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// The chart is not checked here: it must be a number the charts cache knows, from 0 to one less
// than its chart count.
KRStaticArray<const int> chartFaces(const KRMeshUVs& uvs, int chart) {
    return uvs.getChartsCache(true)->chartsFaceBlocs.getBloc(chart);
}

bool someFaceFlagged(const KRMeshUVs& uvs, int chart, const KRBoolArray& faceFlags) {
    for (const int f : chartFaces(uvs, chart)) {
        // One flagged face settles the answer, so the walk stops there; a chart without flagged
        // faces is walked to its end.
        if (krBitOrFalse(faceFlags, f)) {
            return true;
        }
    }
    return false;
}

// The faces the selection names, by its face channel or, in the space of its
// main channel, by its edges or else its vertices. False when it names none.
bool selectedFaces(KRBoolArray& faceFlags, const KRSelection& selection, const KRMesh& mesh) {
    // Faces are always looked up in the 3D channel, whatever the main channel is. They come first,
    // so edges and vertices count only when no face is selected.
    const KRFlaggedIndexArray<int>& faces = selection.getSelectedItems(kKRTopoItemFace, false);
    if (!faces.getIndexArray().empty()) {
        faceFlags = faces.getBoolArray();
        return true;
    }
    const bool uv = selection.isMainChannelOnUVs();
    // Edge and vertex indices mean different items in the mesh and in the UV set, so the
    // conversion to faces must use the topology of the channel they were read from.
    const KRMeshTopology& topology = _getWorkingTopology(mesh, uv);
    const KRFlaggedIndexArray<int>& edges = selection.getSelectedItems(kKRTopoItemEdge, uv);
    if (!edges.getIndexArray().empty()) {
        KRSubSelAlgo::convertEdgeSelToFaceSel(faceFlags, edges, topology);
        return true;
    }
    const KRFlaggedIndexArray<int>& vertices = selection.getSelectedItems(kKRTopoItemVertex, uv);
    if (!vertices.getIndexArray().empty()) {
        KRSubSelAlgo::convertVertexSelToFaceSel(faceFlags, vertices, topology);
        return true;
    }
    // faceFlags is left untouched in this case, and the caller has to go by the return value.
    return false;
}

}  // namespace

void KRMeshUVTopoAlgo::computeChartsFromMeshUVs(KRArrayByBlocs<int>& charts, const KRMeshUVs& uvs) {
    KRArray<int> chartOfFace;
    computeChartsFromMeshUVs(charts, chartOfFace, uvs);
}

void KRMeshUVTopoAlgo::computeChartsFromMeshUVs(KRArrayByBlocs<int>& charts, KRArray<int>& chartOfFace,
                                                const KRMeshUVs& uvs) {
    // The UV set itself is passed as the topology, so faces that share an edge in 3D but not in
    // the UVs, as across a seam, are not connected by that edge.
    KRMeshTopoAlgo::groupConnectedFaces_Manifold(charts, chartOfFace, uvs, nullptr);
}

bool KRMeshUVTopoAlgo::uvChartHasNoUVs(const KRArray<KRVec2f>& uvCoords, const KRArray<int>& uvVertices) {
    for (const int u : uvVertices) {
        if (!(uvCoords[u].x == 0.0f && uvCoords[u].y == 0.0f)) {
            return false;
        }
    }
    return true;
}

bool KRMeshUVTopoAlgo::uvChartHasNoUVs(const KRMeshUVs& uvs, int chart) {
    return uvChartHasNoUVs(uvs.getUVCoords(), uvs.getChartsCache(true)->getVtxIndicesByCharts()[chart]);
}

bool KRMeshUVTopoAlgo::uvChartIsSelected(const KRMeshUVs& uvs, int chart, const KRBoolArray& faceFlags) {
    return someFaceFlagged(uvs, chart, faceFlags);
}

bool KRMeshUVTopoAlgo::uvChartIsVisible(const KRMeshUVs& uvs, int chart) {
    const KRMesh* mesh = uvs.getMesh3D();
    // A missing mesh is turned into missing flags, which the overload reads as visible.
    return uvChartIsVisible(uvs, chart, mesh != nullptr ? mesh->getVisibilityMap() : nullptr);
}

bool KRMeshUVTopoAlgo::uvChartIsVisible(const KRMeshUVs& uvs, int chart, const KRBoolArray* visibleFaces) {
    if (uvs.getMesh3D() == nullptr || visibleFaces == nullptr) {
        return true;
    }
    // One visible face is enough: a chart counts as hidden only when none of its faces is flagged.
    return someFaceFlagged(uvs, chart, *visibleFaces);
}

void KRMeshUVTopoAlgo::selectUvChartFaces(KRBoolArray& faceFlags, const KRMeshUVs& uvs, int chart) {
    if (faceFlags.empty()) {
        // Only an empty array is sized, so calls for several charts on the same flags add up to
        // their union.
        faceFlags.assign(uvs.getNumFaces(), false);
    }
    for (const int f : chartFaces(uvs, chart)) {
        faceFlags.setBit(f);
    }
}

bool KRMeshUVTopoAlgo::getSelectedUVIslands(KRArray<int>& charts, const KRMesh& mesh, bool allVisibleWhenNone) {
    charts.clear();
    const KRMeshUVs& uvs = *mesh.getCurrentUVs();
    // Must precede the charts cache, since the grouping of corners into faces decides which faces
    // are connected.
    uvs.takeMeshTypeOfMesh();
    const int chartCount = uvs.getChartsCache(true)->getNumCharts();
    const KRSelection* selection = mesh.getMeshSelections().getCurrentSelection();
    KRBoolArray faceFlags;
    if (selection != nullptr && selectedFaces(faceFlags, *selection, mesh)) {
        charts.reserve(chartCount);
        // Each chart is tested once and in rising order, which keeps the result sorted and free of
        // duplicates.
        for (int chart = 0; chart < chartCount; ++chart) {
            if (uvChartIsSelected(uvs, chart, faceFlags)) {
                charts.push_back(chart);
            }
        }
    }
    // The fallback depends on the charts found, not on whether something is selected, so a
    // selection that touches no chart also ends in the visible ones.
    if (!allVisibleWhenNone || !charts.empty()) {
        return true;
    }
    for (int chart = 0; chart < chartCount; ++chart) {
        if (uvChartIsVisible(uvs, chart)) {
            charts.push_back(chart);
        }
    }
    return true;
}
