#include "remesher/core/KRCurvDataByRadius.h"

#include <cmath>

namespace {

template <typename T>
void freeArray(KRArray<T>& array) {
    KRArray<T>().swap(array);
}

template <typename T>
long long bytesOf(const KRArray<T>& array) {
    return array.capacity() * static_cast<long long>(sizeof(T));
}

}  // namespace

void KRCurvDataByRadius::clear() {
    radius = -1.0f;
    freeArray(vtxTensors);
    freeArray(vtxNeighbourCounts);
    freeArray(triDirs);
    freeArray(minorCurvatures);
    freeArray(majorCurvatures);
    freeArray(meanCurvatures);
    freeArray(gaussCurvatures);
    reliableFlags.releaseMemory();
    stableFlags.releaseMemory();
    freeArray(triFlags);
    freeArray(triWeights);
}

long long KRCurvDataByRadius::getDynMemoryUsed() const {
    return bytesOf(vtxTensors) + bytesOf(vtxNeighbourCounts) + bytesOf(triDirs) + bytesOf(minorCurvatures) +
           bytesOf(majorCurvatures) + bytesOf(meanCurvatures) + bytesOf(gaussCurvatures) +
           reliableFlags.getDynMemoryUsed() + stableFlags.getDynMemoryUsed() + bytesOf(triFlags) + bytesOf(triWeights);
}

float KRCurvDataByRadius::relativeAnisotropy(float minor, float major) {
    if (major == 0.0f) {
        return 0.0f;
    }
    return (std::fabs(major) - std::fabs(minor)) / std::fabs(major);
}

float KRCurvDataByRadius::calcRelativeAnisotropy(int tri) const {
    return relativeAnisotropy(minorCurvatures[tri], majorCurvatures[tri]);
}

void KRCurvDataByRadius::buildRelativeAniso(KRArray<float>& out) const {
    out.resize(majorCurvatures.size());
    for (long long t = 0; t < out.size(); ++t) {
        out[t] = calcRelativeAnisotropy(static_cast<int>(t));
    }
}
