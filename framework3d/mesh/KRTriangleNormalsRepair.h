#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;

// The repair of the normals of degenerate triangles, which the triangles
// cache runs after computing its normals. KRHardEdgeCurveAlgo, the feature
// work on sharp edges, builds on it. The mesh is never owned; only its caches
// are built.
class KRTriangleNormalsRepair {
public:
    KRTriangleNormalsRepair() = default;

    void setMesh(KRMesh* target) { mesh = target; }

    // Triangle meshes only (otherwise 0, nothing changed). A triangle is
    // degenerate when its area value is at most max(1e-8 x mesh area, 1e-12).
    // In mode 2 the normals of degenerate triangles are replaced, in sweeps (at
    // most 20), by normals borrowed from their neighbours across two-use
    // edges; any other mode changes nothing. Answers the number of triangles
    // repaired (0 when some were still degenerate after the last sweep).
    // triangleFlags is not read.
    int fixDegeneratedTrianglesNormals(KRArray<KRVec3f>& normals, const KRArray<float>& areas, int mode,
                                       const KRBoolArray* triangleFlags);

    KRMesh* mesh = nullptr;

protected:
    // max(1e-8 x mesh area, 1e-12): the area value at or below which a
    // triangle is degenerate.
    float degenerateAreaThreshold() const;

private:
    struct Neighbour {
        int triangle;
        float sharedEdgeLength;
    };

    void collectNeighbours(int t, const KRBoolArray& flagged, KRArray<Neighbour>& good, KRArray<Neighbour>& bad) const;
    static bool chooseNormal(KRVec3f& out, const KRArray<KRVec3f>& normals, KRArray<Neighbour>& good,
                             const KRArray<Neighbour>& bad);
};
