#pragma once

// The part's quad budget. Written by the split, changed by the resolve of a
// damaged part (and restored from its solve start); cleared with the
// record's internal data. Read by the base target edge length, the cross
// field's singularity count, the size field, the UV solve, the hole fixing
// and the result check.
struct ARA_SplitState {
    // The part's share of the run's quad target, -1 unset.
    int targetQuadCount = -1;
    // The part's target edge length, -1 unset.
    float targetEdgeLength = -1.0f;
};
