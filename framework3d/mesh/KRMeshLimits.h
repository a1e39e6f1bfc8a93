#pragma once

#include <limits>

// Every vertex, corner, face and edge index of a mesh is a 32-bit int, and the
// face-start offsets are ints too: a mesh holds at most INT_MAX - 1 vertices,
// corners, faces and edges (one value is kept free so that a count plus one
// and the last face-start entry still fit). Inputs that exceed it are refused
// at the input boundary (KRMesh::checkIntegrity and the importers).
struct KRMeshLimits {
    static constexpr long long kMaxElements = std::numeric_limits<int>::max() - 1;

    static bool fits(long long count) { return count >= 0 && count <= kMaxElements; }
};
