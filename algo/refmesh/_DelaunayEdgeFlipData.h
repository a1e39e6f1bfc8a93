#pragma once

class KRBoolArray;
class KRMesh;

// Options and results of one Delaunay flip pass of the reference mesh
// builder. Every caller fills all the options before each pass.
struct _DelaunayEdgeFlipData {
    static constexpr int kDensifyPrePass = 0;
    static constexpr int kAfterDensifyIteration = 1;
    static constexpr int kDensifyFinalPass = 2;
    static constexpr int kFlatTriangleRepair = 3;

    // One of the k... modes above; -1 behaves as the modes without a vertex
    // range and never asks for another pass.
    int flipMode = -1;
    // Index of this pass among the caller's repeated passes (after a
    // densification iteration: the iterations done before it).
    int passIndex = 0;
    // Radians (1 degree).
    float maxDihedralAngle = 0.017453292f;
    // Radians (20 degrees).
    float maxCornerAngle = 0.34906584f;
    // After a densification iteration: the new vertices [firstNewVertex,
    // endNewVertex); -1 for no range.
    int firstNewVertex = -1;
    int endNewVertex = -1;
    // Results.
    int flipCount = 0;
    bool mustRepeat = false;
};

// One batch of Delaunay flips on a triangle mesh, never flipping an edge
// flagged in notFlippable (one flag per edge of the topology cache). After a
// densification iteration the folded edges between the new vertices are
// flipped too.
void _doDelaunayEdgeFlip(KRMesh& mesh, const KRBoolArray& notFlippable, _DelaunayEdgeFlipData& data);
