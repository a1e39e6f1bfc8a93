#pragma once

#include "framework/core/KRArray.h"

class KRMesh;

// The longest quad edges the strips between a part's border loops allow: a
// grid whose cells are wider than the strip between two holes (or a hole
// and the outer border) walks across it, and the two loops come out as one
// (elephant-with-holes at 5,000 quads: strips under a cell wide between
// holes 4 to 7 cells round, 94 loops for 106).
class KRBorderSizing {
public:
    KRBorderSizing() = delete;

    // A strip between two loops is this many quad edges across at the
    // least: over one, the walks beside it cross it as soon as the grid
    // leans.
    static constexpr float kEdgesAcrossStrip = 2.0f;
    // A hole is this many quad edges round at the least: a quad's four
    // sides are the least a ring of cells can keep open.
    static constexpr float kEdgesRoundLoop = 4.0f;

    // Per triangle of mesh, the width of the narrowest strip through its
    // corners over kEdgesAcrossStrip. A corner's strip is the shortest
    // path, along the edges, from its nearest loop through it to the
    // nearest other loop. Infinite where no two loops meet, and for every
    // triangle of a mesh with fewer than two loops.
    static KRArray<float> longestEdges(const KRMesh& mesh);
    // The length of the mesh's shortest border loop (along its edges);
    // infinite for a mesh with fewer than two loops, whose lone loop bounds
    // no hole.
    static float shortestHoleLoop(const KRMesh& mesh);
};
