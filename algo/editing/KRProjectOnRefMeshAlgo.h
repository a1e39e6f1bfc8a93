#pragma once

#include "framework/core/KRBoolArray.h"

#include <functional>

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshTreeCache;

// Moves the vertices of a mesh to the closest points of a reference mesh,
// the finer surface it was made from: only within maxDistance and where the
// reference faces the way the mesh does at the vertex, so that no vertex
// jumps to the other side of a thin part. Border vertices, and those of
// lockedVertices when given, stay where they are.
class KRProjectOnRefMeshAlgo {
public:
    // The number of vertices moved; 0 without a reference, a distance or a
    // face, and 0 with the mesh as it was when a stop is asked.
    int projectVertices(KRMesh& mesh) const;

    const KRMesh* refMesh = nullptr;
    float maxDistance = 0.0f;
    // The cosine between the vertex normal and the reference face's normal
    // below which the vertex stays.
    float minNormalCos = 0.5f;
    const KRBoolArray* lockedVertices = nullptr;
    // Asked every few thousand vertices (a result of 700,000 vertices takes
    // a good part of a second), by the calling thread only; empty: never.
    std::function<bool()> stopAsked;

private:
    // Moves position to the reference when v may move and the closest face
    // within reach faces its way; false when it stays.
    bool projectVertex(const KRMeshTreeCache& tree, const KRArray<KRVec3f>& refNormals, const KRBoolArray& border,
                       const KRVec3f& normal, KRVec3f& position, int v) const;
};
