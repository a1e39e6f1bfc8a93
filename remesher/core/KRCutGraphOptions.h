#pragma once

// The options of a part's cut into a disk (computeUVCutting). An internal
// switch: a run keeps its default.
struct KRCutGraphOptions {
    // The spanning tree weights the constrained edges.
    bool constrainedEdgeCutWeighting = true;
};
