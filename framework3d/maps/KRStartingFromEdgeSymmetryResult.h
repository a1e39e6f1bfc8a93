#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

// What one growth of a topological symmetry from a start edge reached: the
// mirror maps of faces, edges and vertices (-1 for an element not reached),
// the faces grown on the up side, how many faces found a mirror (a face
// mirrored onto itself once, a pair twice) and the length of the spine the
// growth started from.
struct KRStartingFromEdgeSymmetryResult {
    KRArray<int> symFaces;
    KRArray<int> symEdges;
    KRArray<int> symVertices;
    KRBoolArray faceUpFlags;
    int numSymFaces = 0;
    int spineLength = 0;
};
