#pragma once

#include "framework/core/KRArray.h"

struct ARA_SubMeshData;
class KRMesh;
class KRMeshChartsCache;

// The set-up of the meshing block of a part record for one extraction run.
class KRMeshingBlockServer {
public:
    // Points the cached pointers of the block at the part mesh, its current
    // UV set (given the mesh's face kind) and its topology cache (built when
    // not valid). False, with the pointers cleared, when the part mesh is not
    // a triangle mesh with one UV corner per corner.
    static bool cachePartMeshPointers(ARA_SubMeshData& part);
    static void clearPartMeshPointers(ARA_SubMeshData& part);
    // The face count of a mesh of any face kind.
    static int getPartTriangleCount(const KRMesh& mesh);
    // The number of polygons the store reserves room for: area x 1.2 /
    // baseTEL^2 with a known base length, else 10000; never more than
    // twice the part's quad target.
    static int getExpectedPolygonCount(const ARA_SubMeshData& part);
    // The part mesh's per-triangle areas (twice the triangle areas, from its
    // triangles cache), made current first.
    static const KRArray<float>& getCurrentTriangleAreas(const ARA_SubMeshData& part);
    // The remesher's progress bar asks the run to stop (never without a bar).
    static bool mustAbort(const ARA_SubMeshData& part);
    // The same after letting the bar refresh its listener: a host hears of
    // the run, and can ask it to stop, only on a refresh, which a phase that
    // moves no step for long would otherwise never give.
    static bool refreshAndMustAbort(const ARA_SubMeshData& part);
    // The mesh's charts cache with its boundary loops built afresh.
    static const KRMeshChartsCache& getBoundaryLoops(const KRMesh& mesh);
};
