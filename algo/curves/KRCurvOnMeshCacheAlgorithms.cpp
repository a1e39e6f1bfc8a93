/*
 * Adapts the curves-on-mesh algorithm to the function signatures of the cut-mesh curves cache.
 * Each adapter translates the cache's options into the algorithm's own form and lets it fill the
 * caller's output, and the installer hands both adapters to the cache as function pointers.
 */
#include "algo/curves/KRCurvOnMeshCacheAlgorithms.h"

#include "algo/curves/KRCurvOnMeshAlgo.h"

void KRCurvOnMeshCacheAlgorithms::project(KRCurvOnMesh& out, const KRCurvOnMesh& curve, const KRMesh& mesh,
                                          const KRCutMeshCurvesCache::ProjectOptions& options) {
    KRCurvOnMeshAlgo::ProjectOptions projection{options.keepProjectedPositions, options.snapToFaceVertex,
                                                options.sqrSnapDist, options.fourthSwitch};
    KRCurvOnMeshAlgo::projectCurveOnMesh(out, curve.points, curve.pointTags, mesh, projection);
}

void KRCurvOnMeshCacheAlgorithms::convert(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve,
                                          const KRMesh& mesh, const KRCutMeshCurvesCache::ConvertOptions& options) {
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    algo.setSnapDist3DFromBBox(options.snapFactor, options.snapMinimum);
    algo.keepFacePoints = options.facePointSwitch;
    algo.convertToContiguousCurves(out, curve);
}

void KRCurvOnMeshCacheAlgorithms::install(bool on) {
    // Null pointers stand for no algorithm, so both are set or removed together.
    KRCutMeshCurvesCache::installCurveAlgorithms(on ? &project : nullptr, on ? &convert : nullptr);
}
