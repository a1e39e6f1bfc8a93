#pragma once

#include "framework/core/KRArrayByBlocs.h"

class KRAutoRetopoAlgo;
class KRMesh;
class KRMeshTopoCache;
class KRMeshUVs;
struct ARA_SubMeshData;

// Small queries shared by the UV cutting, the gradient directions and the
// size field of a part.
class KRUVCutServer {
public:
    KRUVCutServer() = delete;

    // The part is its own mirror image: symmetry is on and the part mesh's
    // symmetry cache found one.
    static bool isSymmetricPart(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part);
    // The mesh's current UV set, set 0 made current when there is none.
    static KRMeshUVs& partUVs(KRMesh& mesh);
    // The end of edge e that is not v.
    static int otherEnd(const KRArray<int>& edgeVertices, int e, int v) {
        return edgeVertices[2 * e] == v ? edgeVertices[2 * e + 1] : edgeVertices[2 * e];
    }
    // Vertex v has an edge with a single use.
    static bool isBorderVertex(const KRMeshTopoCache& topo, int v);
    // The face of the use of an edge with exactly two uses that is not
    // face; -1 for any other edge or when neither use lies in face.
    static int otherFace(const KRArrayByBlocs<int>& edgeCorners, int edge, int face);
    // Every triangle of the mirrored half whose mirror face exists takes both
    // target edge lengths of that face.
    static void copyTELFromMirrorFaces(ARA_SubMeshData& part);
};
