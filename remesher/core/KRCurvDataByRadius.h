#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRSymMatrix3d.h"
#include "framework/math/KRVec3f.h"

// The local-field data of one evaluation radius, per vertex (the curvature
// tensors, freed once every radius is done) and per triangle (direction,
// signed curvatures, reliability). The same record holds the chosen result of
// every triangle in KRCurvatureDirAlgo::bestData, whose flags and weights are
// meaningful only there.
//
// triFlags bits: 1 direction set, 2 curvatures set, 4 imposed by a user curve
// or the symmetry spine, 8 imposed by a border or the symmetry spine.
class KRCurvDataByRadius {
public:
    static constexpr unsigned char kDirSet = 1;
    static constexpr unsigned char kCurvaturesSet = 2;
    static constexpr unsigned char kImposedByCurve = 4;
    static constexpr unsigned char kImposedByBorder = 8;
    static constexpr unsigned char kUserCurveFlags = kImposedByCurve | kDirSet;
    static constexpr unsigned char kBorderFlags = kImposedByBorder | kDirSet;
    static constexpr unsigned char kSymSpineFlags = kImposedByBorder | kImposedByCurve | kDirSet;
    static constexpr unsigned char kImposedFlags = kImposedByCurve | kImposedByBorder;

    // Frees every array; the radius goes back to -1.
    void clear();
    long long getDynMemoryUsed() const;

    // (|major| - |minor|) / |major| of one triangle, 0 when major is 0.
    float calcRelativeAnisotropy(int tri) const;
    static float relativeAnisotropy(float minor, float major);
    // out gets the relative anisotropy of every triangle.
    void buildRelativeAniso(KRArray<float>& out) const;

    float radius = -1.0f;
    KRArray<KRSymMatrix3d> vtxTensors;
    KRArray<int> vtxNeighbourCounts;
    KRArray<KRVec3f> triDirs;
    KRArray<float> minorCurvatures;
    KRArray<float> majorCurvatures;
    KRArray<float> meanCurvatures;
    KRArray<float> gaussCurvatures;
    KRBoolArray reliableFlags;
    KRBoolArray stableFlags;
    KRArray<unsigned char> triFlags;
    KRArray<float> triWeights;
};
