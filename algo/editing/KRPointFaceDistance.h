#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

#include <algorithm>
#include <cfloat>

class KRMesh;
class KRMeshTreeCache;

// Distances from a point to a coarse mesh's faces as readers and hosts see
// them: the passes that compare the result with its reference (the feature
// snap, the diagonals, the border overhangs) measure the same surface.
class KRPointFaceDistance {
public:
    KRPointFaceDistance() = delete;

    // To triangle a b c; a flat one is measured by its edges.
    static float toTriangle(const KRVec3f& point, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c);

    // To the nearest of mesh's faces listed, face except left out, each cut
    // as toFan cuts it; FLT_MAX when none is left.
    static float toFacesBut(const KRVec3f& point, const KRMesh& mesh, const KRArray<int>& faces, int except);

    // To the mesh of tree; reach when nothing of it lies within reach.
    static float toSurface(const KRMeshTreeCache& tree, const KRVec3f& point, float reach);

    // To the face cut into the fan from its first corner, as OBJ readers
    // do; positions[v] is vertex v's position.
    template <class Positions>
    static float toFan(const KRVec3f& point, const KRStaticArray<const int>& face, const Positions& positions) {
        float best = FLT_MAX;
        for (long long k = 1; k + 1 < face.size(); ++k) {
            best = std::min(best, toTriangle(point, positions[face[0]], positions[face[k]], positions[face[k + 1]]));
        }
        return best;
    }
};
