#pragma once

#include "framework/core/KRArray.h"

struct ARA_SubMeshData;

// Neighbour filters of a part's target edge length pair (triTEL[0] along U,
// triTEL[1] along V). Each looks across the triangle's edges with exactly two
// uses, exchanging U and V across an odd grad-U jump; across a constrained
// edge only the direction the edge use follows takes part. A pass reads only
// the previous pass's values. The work arrays may be lent by the caller so
// that one allocation serves several calls; null uses local ones.
void applyMinFilter(ARA_SubMeshData& part, int passes, KRArray<float>* work0, KRArray<float>* work1);
void applyMaxFilter(ARA_SubMeshData& part, int passes, KRArray<float>* work0, KRArray<float>* work1);
// Mean of the triangle's own value (weighted by selfWeight) and its allowed
// neighbours'.
void smoothTEL(ARA_SubMeshData& part, int passes, float selfWeight, KRArray<float>* work0, KRArray<float>* work1);
