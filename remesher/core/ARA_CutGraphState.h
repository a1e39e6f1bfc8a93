#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec2f.h"

// The cut graph and the gradient choice that follows it. Written by the
// UV cutting (computeUVCutting: the mirrored half, the cut edges, the
// genus and partial-pole cuts, the per-triangle gradient directions);
// edgeUseFollowsGradU and the constrained edges are brought up to date
// again by the size field and the UV solve (calcUVs_updateEdgeUseFollowsVFForGradU).
// Cleared by clearComputeUVsOutputs, which leaves extraCutEdges,
// extraCutEdgeFlags and partialPoleVertices as they are. Read by the size
// field, the UV solve and the quad extraction.
//
// Per-triangle, per-corner and per-edge arrays follow the part mesh.
struct ARA_CutGraphState {
    // The cut edges, as a list and as flags.
    KRArray<int> cutEdgeList;
    KRBoolArray cutEdges;
    // The cuts that open the part's handles.
    KRArray<int> genusCutEdges;
    KRBoolArray genusCutEdgeFlags;
    // The extra cuts to the partial poles, and those poles.
    KRArray<int> extraCutEdges;
    KRBoolArray extraCutEdgeFlags;
    KRArray<int> partialPoleVertices;
    // The triangles of the mirrored half the solve skips, and their count.
    KRBoolArray symmetrySkipTris;
    int symmetrySkipTriCount = 0;
    // Per corner: its edge follows the U gradient.
    KRBoolArray edgeUseFollowsGradU;
    // Per triangle: the directions of the U and V gradients in the triangle
    // frame and which of the four field directions U follows (0..3).
    KRArray<KRVec2f> triGradUDir;
    KRArray<KRVec2f> triGradVDir;
    KRArray<int> triGradUChoice;
    // Per edge: the jump of the gradient choice across it.
    KRArray<int> edgeJumpsForGradU;
    // The edges that must lie on grid lines (borders, the symmetry plane,
    // the interpolating curves), as a list and one flag byte per edge.
    KRArray<int> constrainedEdges;
    KRArray<unsigned char> constrainedEdgeFlags;
};
