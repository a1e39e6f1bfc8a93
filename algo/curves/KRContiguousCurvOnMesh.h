#pragma once

#include "KRArray.h"
#include "KRVec3f.h"

// A curve that crosses a mesh edge by edge: its points in order, the edge
// each point lies on (-1 when it lies inside a face or on a vertex) and the
// face each segment runs through (-1 for none), one entry per segment.
struct KRContiguousCurvOnMesh {
    KRArray<KRVec3f> positions;
    KRArray<int> edgeIndices;
    KRArray<int> segmentFaces;
};
