#pragma once

#include "KRArray.h"
#include "KRBoolArray.h"

class KRMesh;
class KRMeshUVs;

// How a mesh's UV sets relate to its 3D topology (static functions, no
// state).
class KRMeshUVTopoAlgo {
public:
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
};
