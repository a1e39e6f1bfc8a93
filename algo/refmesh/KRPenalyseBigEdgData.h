#pragma once

#include <cfloat>

// The extra collapse cost of long edges: a collapse cheaper than maxCost
// whose edge is longer than sqrt(minLengthSq) costs
// (squared length - lengthSqOffset) x penaltyFactor more. The default adds
// nothing.
struct KRPenalyseBigEdgData {
    float maxCost = 0.0f;
    float minLengthSq = FLT_MAX;
    float penaltyFactor = 0.0f;
    float lengthSqOffset = 0.0f;
};
