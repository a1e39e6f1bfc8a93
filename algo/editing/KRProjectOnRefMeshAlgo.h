#pragma once

#include "framework/core/KRBoolArray.h"

#include <functional>

class KRMesh;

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
    // a good part of a second); empty: never.
    std::function<bool()> stopAsked;
};
