#pragma once

#include "framework/core/KRArray.h"

class KRMesh;

// Welds vertices of a mesh onto other vertices: every corner using a source
// vertex is redirected to its target, and the faces that lose corners
// through it are rebuilt or dropped, in one edit that renumbers maps,
// selections and caches. The welded vertices stay in the vertex array, used
// by no face; removing them is the caller's business.
//
// One object per run, built on the stack; the mesh is not owned.
class KRTargetWeldAlgo {
public:
    KRTargetWeldAlgo() = default;

    void setMesh(KRMesh* edited) { mesh = edited; }

    // Pair i welds sources[i] onto targets[i] (targets at least as long).
    // Pairs are not chained: each redirects the corners its source has before
    // the call, so callers give final targets. A face keeps a corner unless
    // the next corner has become the same vertex; a face left with fewer
    // than three corners is dropped. A quad mesh left with a face that is no
    // longer a quad becomes an n-gon mesh. Always 1.
    int targetWeld(const KRArray<int>& sources, const KRArray<int>& targets);

    KRMesh* mesh = nullptr;
    // Face maps follow the new face numbering.
    bool keepFaceMaps = true;
    // Edge and edge-use maps (hard edges among them, kept per edge use)
    // follow the new corner numbering.
    bool keepEdgeMaps = true;
};
