#include "remesher/param/KRAutoRetopoTELFilters.h"

#include "framework/core/KRArrayServer.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/param/KRUVCutServer.h"

#include <algorithm>

namespace {

enum class Combine { Min, Max, Mean };

void filterPass(ARA_SubMeshData& part, Combine mode, float selfWeight, KRArray<float>& outU, KRArray<float>& outV) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    const KRArray<float>& U = part.triTEL[0];
    const KRArray<float>& V = part.triTEL[1];
    const int T = static_cast<int>(std::min(U.size(), V.size()));
    outU.resize(T, 0.0f);
    outV.resize(T, 0.0f);
    for (int t = 0; t < T; ++t) {
        float u = U[t];
        float v = V[t];
        float sumU = selfWeight * u;
        float sumV = selfWeight * v;
        float countU = selfWeight;
        float countV = selfWeight;
        for (int k = 3 * t; k < 3 * t + 3; ++k) {
            const int e = topo.fae[k];
            const int n = e >= 0 ? KRUVCutServer::otherFace(topo.e2c, e, t) : -1;
            if (n < 0 || n >= T) {
                continue;
            }
            bool allowU = true;
            bool allowV = true;
            if (e < part.constrainedEdgeFlags.size() && part.constrainedEdgeFlags[e] != 0) {
                allowU = KRArrayServer::isTagged(part.edgeUseFollowsGradU, k);
                allowV = !allowU;
            }
            const bool odd = e < part.edgeJumpsForGradU.size() && (part.edgeJumpsForGradU[e] & 1) != 0;
            const float nu = odd ? V[n] : U[n];
            const float nv = odd ? U[n] : V[n];
            if (mode == Combine::Min) {
                u = allowU ? std::min(u, nu) : u;
                v = allowV ? std::min(v, nv) : v;
            } else if (mode == Combine::Max) {
                u = allowU ? std::max(u, nu) : u;
                v = allowV ? std::max(v, nv) : v;
            } else {
                sumU += allowU ? nu : 0.0f;
                countU += allowU ? 1.0f : 0.0f;
                sumV += allowV ? nv : 0.0f;
                countV += allowV ? 1.0f : 0.0f;
            }
        }
        if (mode == Combine::Mean) {
            u = countU != 0.0f ? sumU / countU : u;
            v = countV != 0.0f ? sumV / countV : v;
        }
        outU[t] = u;
        outV[t] = v;
    }
}

void runFilter(ARA_SubMeshData& part, Combine mode, int passes, float selfWeight, KRArray<float>* work0,
               KRArray<float>* work1) {
    KRArray<float> local0;
    KRArray<float> local1;
    KRArray<float>& w0 = work0 != nullptr ? *work0 : local0;
    KRArray<float>& w1 = work1 != nullptr ? *work1 : local1;
    for (int pass = 0; pass < passes; ++pass) {
        filterPass(part, mode, selfWeight, w0, w1);
        part.triTEL[0].swap(w0);
        part.triTEL[1].swap(w1);
    }
}

}  // namespace

void applyMinFilter(ARA_SubMeshData& part, int passes, KRArray<float>* work0, KRArray<float>* work1) {
    runFilter(part, Combine::Min, passes, 1.0f, work0, work1);
}

void applyMaxFilter(ARA_SubMeshData& part, int passes, KRArray<float>* work0, KRArray<float>* work1) {
    runFilter(part, Combine::Max, passes, 1.0f, work0, work1);
}

void smoothTEL(ARA_SubMeshData& part, int passes, float selfWeight, KRArray<float>* work0, KRArray<float>* work1) {
    runFilter(part, Combine::Mean, passes, selfWeight, work0, work1);
}
