#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/scene/KRCutMeshCurvesCache.h"

class KRCurvOnMesh;
class KRMesh;

// The projection and the conversion of the curves-on-mesh algorithm in the
// form the cut-mesh curves cache calls them, and their installation into the
// cache, which the 3D framework's start-up does.
class KRCurvOnMeshCacheAlgorithms {
public:
    KRCurvOnMeshCacheAlgorithms() = delete;

    // Appends the projection of the curve's points, with its point tags, onto
    // the mesh.
    static void project(KRCurvOnMesh& out, const KRCurvOnMesh& curve, const KRMesh& mesh,
                        const KRCutMeshCurvesCache::ProjectOptions& options);
    // Appends the contiguous curves of a curve lying on the mesh.
    static void convert(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve, const KRMesh& mesh,
                        const KRCutMeshCurvesCache::ConvertOptions& options);
    // Installs both into the cache; false removes them.
    static void install(bool on);
};
