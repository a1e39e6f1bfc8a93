#pragma once

#include "framework/core/KRBoolArray.h"

// The freeze-border cache. Written by the pipeline right after the
// builder's cut and densification (clearFreezeBorderCacheDatas, then
// updateFreezeBorderCacheDatas); read by the base target edge length, the
// local field, the cut graph, the size field, the UV solve, the quad
// extraction (tracing, border completion, hole fixing, relaxation) and the
// resolve's choice of ways.
struct ARA_FreezeBorderState {
    // The update rebuilds the cache only while this is false.
    bool fbCacheBuilt = false;
    bool hasUnfrozenEdges = false;
    // Per part edge: the edge is not frozen; released to empty when no edge
    // was marked outside half-space mode.
    KRBoolArray unfrozenEdges;
    // The values of the part mesh's "FB_vtxFlags" map; null without one.
    // Points into the part mesh, never freed here.
    const unsigned char* fbVtxFlags = nullptr;
};
