// The final feature curves of the reference mesh (creases, then polygroup
// borders) and the feature vertices that the early denoising keeps still.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/topology/KRSubSelAlgo.h"
#include "framework/core/KRFlaggedIndexArray.h"
#include "framework3d/maps/KRMeshMaps.h"

#include <utility>

namespace {

bool mayHoldFeatures(int featureState, bool hasPolygroups, bool hasHardEdges, bool hasCurves) {
    switch (featureState) {
        case 1:
            return hasPolygroups || hasCurves;
        case 0:
            return hasHardEdges || hasPolygroups;
        default:
            return hasPolygroups;
    }
}

// A flagged-index view of bits the caller keeps alive.
KRFlaggedIndexArray<int> viewOf(KRBoolArray& bits) {
    KRFlaggedIndexArray<int> view;
    view.borrowBoolArray(&bits);
    return view;
}

}  // namespace

void KRRefMeshBuilder::extract_PGBorders_EdgeCrease_AsCurves(KRMesh& mesh, KRBoolArray& vertexFlags,
                                                             KRBoolArray& edgeFlags) {
    if (mesh.getMeshType() != kKRTriMeshType) {
        return;
    }
    const KRMeshMaps& maps = mesh.getMeshMaps();
    const bool hasPolygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId) != nullptr;
    const bool hasHardEdges = useHardEdges && maps.getHardEdges_AsEdge(true) != nullptr;
    if (!mayHoldFeatures(featureState, hasPolygroups, hasHardEdges, !extractedCurves.empty())) {
        return;
    }
    KRArray<KRRefMeshExtractedCurve> curves;
    KRBoolArray creases;
    if (useHardEdges) {
        extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, creases, false, true, kCurveRemap, false);
        edgeFlags = creases;
        chainsToCurves(curves, mesh, creases, KRRefMeshExtractedCurve::kCreaseFlag);
    }
    if (usePolygroups) {
        KRBoolArray borders;
        extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, borders, true, false, 0, false);
        edgeFlags.set(borders);
        // An edge that is both belongs to its crease curve only, so a border
        // curve ends where it meets a crease.
        if (useHardEdges) {
            borders.clear(creases);
        }
        chainsToCurves(curves, mesh, borders, KRRefMeshExtractedCurve::kPolygroupBorderFlag);
    }
    extractedCurves.swap(curves);
    featureState = 1;
    vertexFlags.resize(mesh.getNumVertices(), false);
    for (const KRRefMeshExtractedCurve& curve : extractedCurves) {
        for (const KRTopoItem& item : curve.items) {
            if (item.index >= 0 && item.index < vertexFlags.size()) {
                vertexFlags.setBit(item.index);
            }
        }
    }
}

void KRRefMeshBuilder::extract_PGBorders_EC_Borders_AsVtxFlags(KRMesh& mesh, KRBoolArray& vertexFlags) {
    if (mesh.getMeshType() != kKRTriMeshType) {
        return;
    }
    const KRMeshMaps& maps = mesh.getMeshMaps();
    if (usePolygroups && maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId) != nullptr) {
        KRBoolArray borders;
        extract_PGBorders_EC_MeshBorders_AsEdgeFlags(mesh, borders, true, false, 0, false);
        KRSubSelAlgo::convertEdgeSelToVertexSel(vertexFlags, viewOf(borders), mesh);
    }
    if (!useHardEdges) {
        return;
    }
    if (const KRBoolArray* perEdge = maps.getHardEdges_AsEdge(false)) {
        KRBoolArray bits(*perEdge);
        KRSubSelAlgo::convertEdgeSelToVertexSel(vertexFlags, viewOf(bits), mesh);
    } else if (const KRBoolArray* perUse = maps.getHardEdges_AsEdgeUse(false)) {
        KRBoolArray bits(*perUse);
        KRSubSelAlgo::convertEdgeUseSelToVertexSel(vertexFlags, viewOf(bits), mesh);
    }
}
