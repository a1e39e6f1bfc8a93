#pragma once

#include "framework/math/KRUVsMathsMesh.h"

class KRMesh;

// Hands a triangle mesh and its current UV set to the UV-space measures of
// the math layer (KRUVsMaths), which cannot see mesh types: the views point
// into the mesh's arrays and stay valid until the mesh changes.
class KRMeshUVsMathsView {
public:
    KRMeshUVsMathsView() = delete;

    // The current UV set first takes the mesh's type, so that its corners are
    // read with the mesh's layout. With faceNormals the normals cache is built
    // when needed and its face normals are viewed too (the gradients and the
    // single-precision Jacobian read them).
    static KRUVsMathsMesh fromMesh(const KRMesh& mesh, bool faceNormals);
};
