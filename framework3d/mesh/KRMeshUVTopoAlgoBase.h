#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;
class KRMeshUVs;

// The seams and UV borders of a mesh's UV sets as 3D edges, which the UV set
// keeps for its mesh; KRMeshUVTopoAlgo adds the UV charts and the UV
// topologies rebuilt from seams. Static functions, no state. A function
// taking a mesh alone works on its current UV set, which must exist.
class KRMeshUVTopoAlgoBase {
public:
    KRMeshUVTopoAlgoBase() = delete;

    // ---- Seams and borders ----
    // The seams of the mesh's current UV set: a mesh edge is a seam when one
    // of its uses lies on a UV border edge (a UV edge with one use) while the
    // mesh edge itself has more than one use, so mesh borders are never seams.
    // flags gets one flag per mesh edge; list, when given, the flagged edges
    // in ascending order. Builds the topology caches it reads.
    static void computeSeamEdgesFromMeshUVs(KRBoolArray& flags, KRArray<int>* list, const KRMesh& mesh);
    // The same for one given UV set of the mesh, current or not. A set whose
    // corners do not run parallel to the mesh's has no seams.
    static void computeSeamEdgesFromMeshUVs(KRBoolArray& flags, KRArray<int>* list, const KRMesh& mesh,
                                            const KRMeshUVs& uvs);
    // flags reset to the mesh's edge count, then every 3D edge under a UV
    // border edge set, mesh borders included. flags is left as given when
    // the set has no coordinates or no UV border edge.
    static void computeUVBordersAs3DEdges(KRBoolArray& flags, const KRMesh& mesh);
};
