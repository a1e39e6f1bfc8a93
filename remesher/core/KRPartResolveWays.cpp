#include "remesher/core/KRPartResolveWays.h"

#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/KRBorderSizing.h"

#include <algorithm>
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

// The factor on the part's cells that puts kEdgesRoundLoop quad edges round
// its shortest loop, at most kMaxHoleGridFactor and within the quads the
// run lets one part add; 0 where the part's loops ask for no finer grid.
double holeGridFactor(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part) {
    const float loop = KRBorderSizing::shortestHoleLoop(*part.inputRefMesh);
    const double area = static_cast<double>(part.inputRefMesh->getMeshArea());
    if (!std::isfinite(loop) || !(loop > 0.0f) || !(area > 0.0)) {
        return 0.0;
    }
    const double edge = static_cast<double>(loop) / KRBorderSizing::kEdgesRoundLoop;
    const double wanted = area / (edge * edge) / part.targetQuadCount;
    const double allowed = 1.0 + KRPartResolveWays::kHoleGridShareOfRun * algo.splitQuadTotal() / part.targetQuadCount;
    return std::min({wanted, allowed, KRPartResolveWays::kMaxHoleGridFactor});
}

bool finerGrid(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part) {
    const bool lostLoops = lostBorderLoops(part.resultReport);
    const double step = 1.0 + densityStep(algo);
    const double factor = lostLoops && part.targetQuadCount > 0 ? std::max(step, holeGridFactor(algo, part)) : step;
    if (!scaleDensity(part, factor)) {
        return false;
    }
    part.sizeToBorderStrips = lostLoops;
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
