#pragma once

#include "framework/core/KRArrayByBlocs.h"

class KRMesh;

// Indices grouped by a key in two allocations: the faces around each vertex
// of a mesh, the reference vertices closest to each of its faces. The passes
// that compare a coarse mesh with its reference look them up per vertex or
// per face.
class KRFaceGroups {
public:
    KRFaceGroups() = delete;

    // Bloc b lists, in order, the values whose key is b; negative keys are
    // left out.
    static KRArrayByBlocs<int> groupByKey(const KRArray<int>& keys, const KRArray<int>& values, int numKeys);
    // Bloc v lists the faces using vertex v, in face order, a face once for
    // each of its corners on v.
    static KRArrayByBlocs<int> facesOfVertices(const KRMesh& mesh);
    // The faces sharing a vertex with face f, f first, each once;
    // facesOfVertex is facesOfVertices(mesh).
    static KRArray<int> faceStar(const KRMesh& mesh, const KRArrayByBlocs<int>& facesOfVertex, int f);
};
