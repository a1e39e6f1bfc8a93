// Denoising of the reference mesh with its hard edges protected.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "algo/refmesh/KRDenoiseAlgo.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

namespace {

// The hard-edge algorithm's mode for a denoising mode; its default for the
// others.
int hardEdgeModeOf(int mode) {
    switch (mode) {
        case KRDenoiseAlgo::kModeBeforeCurves:
            return 1;
        case KRDenoiseAlgo::kModeWithCurves:
            return 3;
        default:
            return KRHardEdgeCurveAlgo().curveMode;
    }
}

// Extracts the hard-edge curves with the normals of degenerate triangles
// borrowed from their neighbours, so that a sliver does not make a crease.
void extractHardEdgeCurves(KRHardEdgeCurveAlgo& hardEdges, KRMesh& mesh) {
    KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    const int previousMode = triangles.autoFixDegeneratedNormalsMode;
    triangles.setAutoFixDegeneratedTrianglesNormalsMode(2, true);
    hardEdges.extractCurves();
    triangles.setAutoFixDegeneratedTrianglesNormalsMode(previousMode, false);
}

void fillExtractedCurves(KRArray<KRRefMeshExtractedCurve>& curves, const KRHardEdgeCurveAlgo& hardEdges,
                         const KRMesh& mesh) {
    const long long count = hardEdges.curveVertices.getNumBlocs();
    curves.resizeBySwap(count);
    for (long long i = 0; i < count; ++i) {
        KRRefMeshExtractedCurve& curve = curves[i];
        curve.points.clear();
        curve.items.clear();
        for (const int v : hardEdges.curveVertices.getBloc(i)) {
            curve.points.push_back(mesh.getPositions()[v]);
            curve.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
        }
        curve.curveType = hardEdges.curveStatus[i];
        curve.flags = KRRefMeshExtractedCurve::kAlongHardEdgesFlag;
    }
}

}  // namespace

void KRAutoRetopoAlgo::denoiseRefMesh(KRMesh& mesh, int mode, DenoiseRefMeshDatas& datas) {
    KRHardEdgeCurveAlgo hardEdges;
    hardEdges.setMesh(&mesh);
    hardEdges.setMinLengthFromMeshAreaAndQuadCount(datas.meshArea, datas.quadCount, datas.lowQuadCountClamp);
    hardEdges.hardEdgeAngle = datas.hardEdgeAngle;
    hardEdges.curveMode = hardEdgeModeOf(mode);
    hardEdges.excludedEdges = datas.hardEdgeInput;
    extractHardEdgeCurves(hardEdges, mesh);

    KRDenoiseAlgo denoise;
    denoise.setMesh(&mesh);
    denoise.mode = mode;
    denoise.zeroBorderWeights = datas.denoiseFlag;
    denoise.protectedVertices = datas.protectedVertices;
    denoise.protectedCurves = &hardEdges.curveVertices;
    denoise.passCount = datas.passCount;
    denoise.stopAsked = datas.stopAsked;
    denoise.denoiseMesh();

    if (mode == KRDenoiseAlgo::kModeWithCurves) {
        fillExtractedCurves(datas.extractedCurves, hardEdges, mesh);
    }
}

void KRAutoRetopoAlgo::doDenoisingAfterCalcVF(ARA_SubMeshData& part) { part.denoisedAfterCalcVF = true; }
