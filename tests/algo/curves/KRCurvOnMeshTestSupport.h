#pragma once

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"

// The way the guide curves of a run reach the conversion: projected with a
// vertex snap of a 3000th of the box diagonal, converted with a snap distance
// of 1e-6 of it.
inline KRArray<KRContiguousCurvOnMesh> projectAndConvert(const KRMesh& mesh, const KRArray<KRVec3f>& polyline,
                                                         const KRArray<int>& indices = KRArray<int>()) {
    const float diagonal = mesh.getBBox().getDiameter();
    KRCurvOnMeshAlgo::ProjectOptions options{true, true, (diagonal / 3000) * (diagonal / 3000), true};
    KRCurvOnMesh projected;
    KRCurvOnMeshAlgo::projectCurveOnMesh(projected, polyline, indices, mesh, options);
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, projected);
    return out;
}
