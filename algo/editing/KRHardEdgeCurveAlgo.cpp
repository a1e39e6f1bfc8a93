/*
 * Turns a mesh area and a quad count into two lengths, each the side of a square holding one
 * quad's share of that area.
 */
#include "algo/editing/KRHardEdgeCurveAlgo.h"

#include <algorithm>
#include <cmath>

void KRHardEdgeCurveAlgo::setMinLengthFromMeshAreaAndQuadCount(float area, int quadCount, bool smallCounts) {
    const int lowest = smallCounts ? 10 : 1000;
    const int n = std::clamp(quadCount, lowest, 10000);
    minCurveLength = std::sqrt(area / static_cast<float>(n));
    const float count = static_cast<float>(quadCount);
    refEdgeLength = count > 1.0f ? std::sqrt(area / count) : std::sqrt(area);
}
