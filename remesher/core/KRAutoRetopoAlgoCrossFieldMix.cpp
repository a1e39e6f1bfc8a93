// The mixed cross-field mode: triangles with a trusted direction are strong
// and fixed at their target angle; every other triangle is free and tied to
// its neighbours by the smoothness terms alone.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"

namespace {

constexpr float kStrongWeight = 500.0f;
constexpr unsigned char kStrong = 0;
constexpr unsigned char kWeakClass = 2;
constexpr unsigned char kClassMask = 3;
constexpr unsigned char kHasDirection = 4;

}  // namespace

int KRAutoRetopoAlgo::buildVFValidityTriFlags_MIX(ARA_SubMeshData& part) {
    KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    const int n = static_cast<int>(local.bestData.triWeights.size());
    part.vfTriFlagsMix.clear();
    part.vfTriFlagsMix.resize(n, 0);
    std::fill(part.vfMixCounts, part.vfMixCounts + 4, 0);
    for (int t = 0; t < n; ++t) {
        if (local.symSkipTriFlags.getBit(t)) {
            continue;
        }
        const bool strong = local.bestData.triWeights[t] >= kStrongWeight && triangleHasArea(part, t);
        const unsigned char cls = strong ? kStrong : kWeakClass;
        part.vfTriFlagsMix[t] = cls | kHasDirection;
        ++part.vfMixCounts[cls];
        ++part.vfMixCounts[3];
    }
    if (part.vfMixCounts[kStrong] == 0 && n > 0) {
        const int anchor = fallbackAnchorTriangle(part);
        --part.vfMixCounts[part.vfTriFlagsMix[anchor] & kClassMask];
        part.vfTriFlagsMix[anchor] = kStrong | kHasDirection;
        ++part.vfMixCounts[kStrong];
    }
    copyLocalFieldOntoMirroredHalf(part);
    return 0;
}

int KRAutoRetopoAlgo::buildSmoothVFSymmetryFlags_MIX(ARA_SubMeshData&) { return 0; }

KRPartOutcome KRAutoRetopoAlgo::buildPotentialPeriodJumpEdges_MIX(ARA_SubMeshData& part) {
    const int n = static_cast<int>(part.vfTriFlagsMix.size());
    KRBoolArray strong(n, false);
    KRBoolArray roots(n, false);
    for (int t = 0; t < n; ++t) {
        if ((part.vfTriFlagsMix[t] & kClassMask) == kStrong) {
            strong.setBit(t);
            if (!part.curvatureDirAlgo->symSkipTriFlags.getBit(t)) {
                roots.setBit(t);
            }
        }
    }
    return buildPeriodJumpCandidates(part, roots, strong);
}
