// The polyline files (".pol") of guide curves: one file alone, and the
// numbered series "curve001.pol", "curve002.pol", ... made of the input's
// parts cut at lines "#%%pol". Every point read must be finite, and a series
// gives one curve per file of two points or more.
#include "KRFuzzBytes.h"
#include "KRFuzzEnv.h"
#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "framework/core/KRArrayByBlocs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void requireFinite(const KRArray<KRVec3f>& points) {
    for (const KRVec3f& p : points) {
        KRFuzzEnv::require(p.isFinite(), "polyline: a point read is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KRFuzzEnv::startFolder();
    std::vector<std::string> parts = KRFuzzBytes::split(data, size, "\n#%%pol\n");
    parts.resize(std::min<size_t>(parts.size(), 4));
    const KRStringC prefix((KRFuzzEnv::folder() + "/curve").c_str());
    KRCurvOnMeshAlgo::deleteAllPolFiles(prefix);
    for (size_t i = 0; i < parts.size(); ++i) {
        KRFuzzEnv::writeFile(KRCurvOnMeshAlgo::polFileName(KRStringC("curve"), static_cast<int>(i) + 1), parts[i]);
    }

    KRArray<KRVec3f> points;
    if (KRCurvOnMeshAlgo::extractCurveFromPolFile(points, KRCurvOnMeshAlgo::polFileName(prefix, 1))) {
        requireFinite(points);
    }
    KRArrayByBlocs<KRVec3f> curves;
    KRCurvOnMeshAlgo::extractCurvesFromPolFiles(curves, prefix, -1);
    KRFuzzEnv::require(curves.getNumBlocs() <= static_cast<long long>(parts.size()),
                       "polyline: a series gives more curves than it has files");
    for (long long c = 0; c < curves.getNumBlocs(); ++c) {
        KRFuzzEnv::require(curves.getBlocSize(c) >= 2, "polyline: a curve of fewer than two points");
    }
    requireFinite(curves.items);
    return 0;
}
