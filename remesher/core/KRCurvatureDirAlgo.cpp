#include "remesher/core/KRCurvatureDirAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/app/KRProgressBarServer.h"
#include "framework/math/KRNumericServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

const float kMinLevelXs[] = {1.0f, 50.0f, 100.0f};
const float kMinLevelYs[] = {0.12f, 0.33f, 2.0f};
const float kMaxLevelYs[] = {0.8f, 1.75f, 6.0f};

float levelFactor(float level, const float* ys) {
    return KRNumericServer::linearMapping(level, KRStaticArray<const float>(kMinLevelXs, 3),
                                          KRStaticArray<const float>(ys, 3), 0.0f, 0.0f);
}

int sampleCountForRatio(float ratio) {
    if (ratio == 1.0f) {
        return 1;
    }
    if (ratio < 1.7f) {
        return 2;
    }
    if (ratio < 3.0f) {
        return 3;
    }
    if (ratio < 4.0f) {
        return 4;
    }
    return ratio < 7.0f ? 5 : 6;
}

}  // namespace

KRCurvatureDirAlgo::KRCurvatureDirAlgo() : progressBar(&KRProgressBarServer::m_curPBar) {}

KRCurvatureDirAlgo::KRCurvatureDirAlgo(KRAutoRetopoAlgo* owner, ARA_SubMeshData* part, KRProgressBar* bar)
    : retopoAlgo(owner), subMesh(part), progressBar(bar != nullptr ? bar : &KRProgressBarServer::m_curPBar) {}

KRCurvatureDirAlgo::~KRCurvatureDirAlgo() { ThreadMgr_Finish(); }

void KRCurvatureDirAlgo::setMesh(const KRMesh* newMesh, bool reset) {
    if (newMesh == mesh) {
        return;
    }
    mesh = newMesh;
    if (reset) {
        clearOutputs();
    }
}

void KRCurvatureDirAlgo::copyOptions(const KRCurvatureDirAlgo& src, int all) {
    symmetryUse = src.symmetryUse;
    minRadiusUserLevel = src.minRadiusUserLevel;
    maxRadiusUserLevel = src.maxRadiusUserLevel;
    if (all == 0) {
        return;
    }
    eigenMethod = src.eigenMethod;
    tensorMethod = src.tensorMethod;
    tensorEvalRadius = src.tensorEvalRadius;
    minRelativeAniso = src.minRelativeAniso;
    curvatureThresholdFromBBoxRatioEnabled = src.curvatureThresholdFromBBoxRatioEnabled;
    curvatureThreshold = src.curvatureThreshold;
    curvatureEvalRadiusThresholdEnabled = src.curvatureEvalRadiusThresholdEnabled;
    curvatureEvalRadiusThresholdAngle = src.curvatureEvalRadiusThresholdAngle;
    evalRadiusThresholdFactor = src.evalRadiusThresholdFactor;
    dirNormalMaxAngle = src.dirNormalMaxAngle;
    normalCostLowAngle = src.normalCostLowAngle;
    normalCostHighAngle = src.normalCostHighAngle;
    requireFullTopoSymmetry = src.requireFullTopoSymmetry;
    radiusQuadCount = src.radiusQuadCount;
    maxMinRadiusRatio = src.maxMinRadiusRatio;
    minTensorEvalRadius = src.minTensorEvalRadius;
    maxTensorEvalRadius = src.maxTensorEvalRadius;
    numRadiusSample = src.numRadiusSample;
    radiusSpacing = src.radiusSpacing;
    radiusWindowBefore = src.radiusWindowBefore;
    radiusWindowAfter = src.radiusWindowAfter;
    smoothRadiusIndexEnabled = src.smoothRadiusIndexEnabled;
}

int KRCurvatureDirAlgo::partCount() const {
    return retopoAlgo != nullptr ? static_cast<int>(retopoAlgo->subMeshes.size()) : 1;
}

void KRCurvatureDirAlgo::updateMinMaxRadiiFromUserLevelInputs() {
    if (mesh == nullptr) {
        return;
    }
    const float area = mesh->getMeshArea();
    if (minRadiusUserLevel > 0.0f && maxRadiusUserLevel > 0.0f) {
        deriveRadiiFromUserLevels(area);
    } else if (radiusQuadCount > 0 && maxMinRadiusRatio > 0.0f) {
        deriveRadiiFromQuadCount(area);
    }
}

void KRCurvatureDirAlgo::deriveRadiiFromUserLevels(float area) {
    float length = subMesh != nullptr ? subMesh->baseTEL : -1.0f;
    if (subMesh == nullptr || subMesh->fbVtxFlags == nullptr) {
        length = std::max(length, std::sqrt(area / 10000.0f));
    }
    minTensorEvalRadius = length * levelFactor(minRadiusUserLevel, kMinLevelYs);
    maxTensorEvalRadius = length * levelFactor(maxRadiusUserLevel, kMaxLevelYs);
    if (static_cast<double>(minTensorEvalRadius) > 0.8 * static_cast<double>(maxTensorEvalRadius)) {
        minTensorEvalRadius = 0.8f * maxTensorEvalRadius;
    }
    maxMinRadiusRatio = maxTensorEvalRadius / minTensorEvalRadius;
    if (partCount() > 1) {
        // A small part among others must not reach across to its neighbours.
        const float bound = 0.5f * std::sqrt(area / 24.0f);
        maxTensorEvalRadius = std::min(maxTensorEvalRadius, bound);
        minTensorEvalRadius = std::min(minTensorEvalRadius, bound);
        if (maxMinRadiusRatio == 1.0f) {
            tensorEvalRadius = minTensorEvalRadius;
            numRadiusSample = 1;
            return;
        }
        if (minTensorEvalRadius == bound && maxTensorEvalRadius == bound) {
            minTensorEvalRadius = maxTensorEvalRadius / maxMinRadiusRatio;
        }
    }
    tensorEvalRadius = minTensorEvalRadius;
    numRadiusSample = sampleCountForRatio(maxMinRadiusRatio);
}

void KRCurvatureDirAlgo::deriveRadiiFromQuadCount(float area) {
    const float referenceArea =
        retopoAlgo != nullptr && subMesh != nullptr ? retopoAlgo->getRefMeshAreaToUseForNumQuad(*subMesh) : area;
    float radius = std::sqrt(referenceArea / static_cast<float>(radiusQuadCount));
    if (partCount() > 1) {
        radius = std::min(radius, std::sqrt(area / 24.0f));
    }
    radius *= 0.5f;
    minTensorEvalRadius = radius;
    tensorEvalRadius = radius;
    maxTensorEvalRadius = radius * maxMinRadiusRatio;
}

void KRCurvatureDirAlgo::setCurvatureThresholdFromBBoxRatio(float ratio) {
    if (mesh == nullptr) {
        return;
    }
    curvatureThreshold = 1.0f / ((mesh->getBBox().getDiameter() / 2.4f) * ratio);
}

void KRCurvatureDirAlgo::setCurvatureEvalRadiusThreshold_Angle(float a) {
    curvatureEvalRadiusThresholdAngle = a;
    evalRadiusThresholdFactor = 1.0f / (2.0f * std::tan(a / 2.0f));
}

float KRCurvatureDirAlgo::getDefaultEvalRadius(const KRMesh& m) { return 0.03f * m.getBBox().getDiameter(); }

void KRCurvatureDirAlgo::defineEvalRadii() {
    const int n = std::max(numRadiusSample, 0);
    evalRadii.resize(n);
    radiusCurvThresholds.resize(n);
    const double minR = minTensorEvalRadius;
    const double maxR = maxTensorEvalRadius;
    for (int i = 0; i < n; ++i) {
        double r = maxR;
        if (n > 1) {
            const double t = static_cast<double>(i) / (n - 1);
            const double geometric = maxR / std::pow(10.0, (1.0 - t) * std::log10(maxR / minR));
            const double linear = minR + t * (maxR - minR);
            r = radiusSpacing == 0 ? geometric : (radiusSpacing == 1 ? linear : 0.5 * (geometric + linear));
        }
        evalRadii[i] = static_cast<float>(r);
        if (i < radiusDatas.size()) {
            radiusDatas[i].radius = evalRadii[i];
        }
        radiusCurvThresholds[i] = 1.0f / (evalRadii[i] * evalRadiusThresholdFactor);
    }
}

void KRCurvatureDirAlgo::clear() {
    clearInputs();
    clearOutputs();
}

void KRCurvatureDirAlgo::clearInputs() {
    KRCurvatureDirAlgo defaults;
    copyOptions(defaults, 1);
    vfMode = defaults.vfMode;
    curves.clear();
    mesh = nullptr;
}

void KRCurvatureDirAlgo::clearOutputs() {
    ThreadMgr_ClearPart();
    releaseWorkingData();
    KRArray<float>().swap(evalRadii);
    bestData.clear();
    KRArray<float>().swap(radiusCurvThresholds);
    symSkipTriFlags.releaseMemory();
    symSkipVtxFlags.releaseMemory();
    symSkipTriCount = 0;
    clearUserVFDistMaps();
}

void KRCurvatureDirAlgo::releaseWorkingData() {
    KRArray<KRCurvDataByRadius>().swap(radiusDatas);
    KRArray<KRArray<float>>().swap(radiusWindowScores);
    KRArray<float>().swap(edgeAngles);
    KRArray<KRVec3f>().swap(edgeDirs);
    KRArray<double>().swap(edgeTensors);
    stopVtxFlags.releaseMemory();
    KRArray<float>().swap(userCurveTriDist);
    KRArray<int>().swap(bestRadiusIndex);
    KRArray<int>().swap(numReliableRadii);
    KRArray<int>().swap(numStableRadii);
    KRArray<float>().swap(vtxAngleDefects);
    KRArray<int>().swap(smoothedRadiusIndex);
}

bool KRCurvatureDirAlgo::mustAbort() const { return progressBar != nullptr && progressBar->mustAbort(); }

namespace {

template <typename T>
long long bytesOf(const KRArray<T>& array) {
    return array.capacity() * static_cast<long long>(sizeof(T));
}

}  // namespace

long long KRCurvatureDirAlgo::getDynMemoryUsed() const {
    long long total = bytesOf(curves) + bytesOf(evalRadii) + bytesOf(radiusDatas) + bestData.getDynMemoryUsed() +
                      bytesOf(radiusWindowScores) + bytesOf(radiusCurvThresholds) + symSkipTriFlags.getDynMemoryUsed() +
                      symSkipVtxFlags.getDynMemoryUsed() + bytesOf(edgeAngles) + bytesOf(edgeDirs) +
                      bytesOf(edgeTensors) + stopVtxFlags.getDynMemoryUsed() + bytesOf(userCurveVtxDist) +
                      bytesOf(userCurveVtxSeed) + bytesOf(userCurveSeedCurve) + bytesOf(userCurveSeedItem) +
                      bytesOf(userCurveTriDist) + bytesOf(bestRadiusIndex) + bytesOf(numReliableRadii) +
                      bytesOf(numStableRadii) + bytesOf(vtxAngleDefects) + bytesOf(threadDatas) +
                      bytesOf(smoothedRadiusIndex);
    for (const KRCurvDataByRadius& record : radiusDatas) {
        total += record.getDynMemoryUsed();
    }
    for (const KRArray<float>& scores : radiusWindowScores) {
        total += bytesOf(scores);
    }
    for (const KRAppThreadData_CalcVF* rec : threadDatas) {
        total += static_cast<long long>(sizeof(*rec)) + bytesOf(rec->neighbourStack) + bytesOf(rec->vtxMarks);
    }
    return total;
}

long long KRCurvatureDirAlgo::getMemoryUsed() const {
    return static_cast<long long>(sizeof(*this)) + getDynMemoryUsed();
}
