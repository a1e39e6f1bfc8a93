#pragma once

// The quad target of a run when its settings give none.
constexpr int kDefaultTargetQuadCount = 5000;

// The options of the split of the working mesh into parts and of the share
// of the quad target each part gets (splitRefMesh). The run's settings set
// them; the reference-mesh builder is handed the quad target for its build.
struct KRSplitOptions {
    // The quad count of the whole result; with symmetry, the split shares
    // out the part of it that falls on the half the builder kept. A part
    // target below 20 is raised to 20 when this exceeds 400.
    int targetQuadCount = kDefaultTargetQuadCount;
    // When positive, the total quad count is the mesh area divided by its
    // square, and every part keeps it as its own target edge length.
    float targetEdgeLength = -1.0f;
};
