#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMeshTopology.h"

// A bare face storage for tests: any vertex count (also one no positions
// back), faces set directly, and no owner hooks, so its caches change only
// when the test says so (a face replacement leaves them as they were).
class KRMeshTestTopology : public KRMeshTopology {
public:
    KRMeshTestTopology() = default;
    KRMeshTestTopology(int vertices, const KRArray<int>& faceStarts, const KRArray<int>& corners,
                       _KRMeshType type = kKRNGonMeshType) {
        setFaces(vertices, faceStarts, corners, type);
    }

    int getNumVertices() const override { return numVertices; }

    // Replaces the faces (n-gons with faceStarts; quads and triangles from
    // the corners alone, faceStarts unused) and clears the caches.
    void setFaces(int vertices, const KRArray<int>& faceStarts, const KRArray<int>& corners, _KRMeshType type) {
        numVertices = vertices;
        KRArray<int> starts(faceStarts);
        KRArray<int> indices(corners);
        if (type == kKRQuadMeshType) {
            swapQuads(indices);
        } else if (type == kKRTriMeshType) {
            swapTriangles(indices);
        } else {
            swapFaces(starts, indices);
        }
        clearCaches();
    }

    int numVertices = 0;
};
