#include "remesher/core/KRPartResolveWays.h"

#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <cmath>

namespace {

// The part asks for factor times the cells: its quad target, or its edge
// length where the run asks for one. A frozen border fixes the spacing
// along it and thereby the part's size field: no other density exists.
bool scaleDensity(ARA_SubMeshData& part, double factor) {
    if (part.fbVtxFlags != nullptr || part.targetQuadCount <= 0) {
        return false;
    }
    part.targetQuadCount = static_cast<int>(std::lround(part.targetQuadCount * factor));
    if (part.targetEdgeLength > 0.0f) {
        part.targetEdgeLength = static_cast<float>(part.targetEdgeLength / std::sqrt(factor));
    }
    return true;
}

double densityStep(const KRAutoRetopoAlgo& algo) {
    return algo.sizeFieldOptions.exactQuadCount ? KRPartResolveWays::kExactCountDensityStep
                                                : KRPartResolveWays::kDensityStep;
}

// A part that came back with fewer border loops than it has: the walks
// crossed the strips between them, narrower than the cells there.
bool lostBorderLoops(const KRPartResultReport& report) {
    return report.checked && report.inputLoops >= 2 && report.resultLoops < report.inputLoops;
}

bool finerGrid(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    if (!scaleDensity(part, 1.0 + densityStep(algo))) {
        return false;
    }
    part.sizeToBorderStrips = lostBorderLoops(part.resultReport);
    return true;
}

bool coarserGrid(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    return part.targetQuadCount >= KRPartResolveWays::kMinCoarserTarget && scaleDensity(part, 1.0 - densityStep(algo));
}

}  // namespace

const KRArray<KRPartResolveWays::Way>& KRPartResolveWays::all() {
    static const KRArray<Way> ways = {
        {"a finer grid", finerGrid},
        {"a coarser grid", coarserGrid},
    };
    return ways;
}
