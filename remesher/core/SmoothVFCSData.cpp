/*
 * Keeps the cross-field items still awaiting rounding in linked lists stored in flat arrays, next
 * to buckets that group them by error. initFromAlgo sizes those buckets from edgeCandidateCount
 * and the length of weakTriPrev, so the count must be set and the weak triangles linked before it
 * runs. Unlinking takes an item out of its list and its bucket together, and noteUpdate records
 * which unknowns call for a new classification.
 */
#include "remesher/core/SmoothVFCSData.h"

#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <cfloat>

namespace {

// Scaled by the bucket angle; they must ascend, since bucketOf takes the first threshold above the
// error. With an angle of 1, an error of 0.02 passes 0.01 but not 0.03 and lands in class 3.
const double kBucketFactors[SmoothVFCSData::kNumBuckets - 1] = {1e-4, 1e-3, 0.01, 0.03, 0.07, 0.1, 0.25};

// Unlinks i from a list whose sentinel is the last entry of next.
void unlink(KRArray<int>& next, KRArray<int>& prev, int i) {
    // The sentinel precedes the first item, so removing the head needs no special case. Item i
    // must still be linked: afterwards its prev is -2, which is no index.
    next[prev[i]] = next[i];
    if (next[i] != -1) {
        prev[next[i]] = prev[i];
    }
    next[i] = SmoothVFCSData::kRounded;
    prev[i] = SmoothVFCSData::kRounded;
}

}  // namespace

void SmoothVFCSData::initFromAlgo(KRAutoRetopoAlgo* algo, ARA_SubMeshData&) {
    if (algo->crossFieldOptions.smoothVFRoundingMethod == 0) {
        return;
    }
    edgeBuckets.reset(edgeCandidateCount);
    triBuckets.reset(static_cast<int>(weakTriPrev.size()));
    allUpdated = true;
    for (int b = 0; b + 1 < kNumBuckets; ++b) {
        bucketThresholds[b] = algo->crossFieldOptions.smoothVFBucketAngle * kBucketFactors[b];
    }
    bucketThresholds[kNumBuckets - 1] = DBL_MAX;
}

void SmoothVFCSData::linkCandidates(int edgeCount) {
    const int n = edgeCandidateCount;
    candidateOfEdge.clear();
    candidateOfEdge.resize(edgeCount, -1);
    for (int i = 0; i < n; ++i) {
        candidateOfEdge[(*candidateEdges)[i]] = i;
    }
    edgeNext.resize(n + 1);
    edgePrev.resize(n);
    for (int i = 0; i < n; ++i) {
        // Three candidates give next {1, 2, -1, 0} and prev {3, 0, 1}, with 3 as the sentinel.
        edgeNext[i] = i + 1 < n ? i + 1 : -1;
        edgePrev[i] = i == 0 ? n : i - 1;
    }
    edgeNext[n] = n > 0 ? 0 : -1;
    edgeRoundError.resize(n, 0.0);
    edgeRoundValue.resize(n, 0.0);
    candidateClassifiedRound.clear();
    candidateClassifiedRound.resize(n, -1);
}

void SmoothVFCSData::linkWeakTriangles(const KRArray<unsigned char>& isWeak) {
    const int T = static_cast<int>(isWeak.size());
    weakTriNext.clear();
    weakTriNext.resize(T + 1, kRounded);
    weakTriPrev.clear();
    weakTriPrev.resize(T, kRounded);
    int last = T;
    weakTriNext[T] = -1;
    weakTriCount = 0;
    for (int t = 0; t < T; ++t) {
        if (!isWeak[t]) {
            continue;
        }
        weakTriNext[last] = t;
        weakTriPrev[t] = last;
        weakTriNext[t] = -1;
        last = t;
        ++weakTriCount;
    }
    triRoundError.resize(T, 0.0);
    triRoundValue.resize(T, 0.0);
}

int SmoothVFCSData::bucketOf(double error) const {
    for (int b = 0; b + 1 < kNumBuckets; ++b) {
        if (bucketThresholds[b] > error) {
            return b;
        }
    }
    return kNumBuckets - 1;
}

void SmoothVFCSData::unlinkCandidate(int i) {
    unlink(edgeNext, edgePrev, i);
    // initFromAlgo returns before sizing the buckets when the rounding method is 0, hence the
    // bounds test.
    if (i < edgeBuckets.size()) {
        edgeBuckets.remove(i);
    }
}

void SmoothVFCSData::unlinkWeakTriangle(int t) {
    unlink(weakTriNext, weakTriPrev, t);
    if (t < triBuckets.size()) {
        triBuckets.remove(t);
    }
}

void SmoothVFCSData::noteUpdate(const KRArray<int>* updated) {
    allUpdated = updated == nullptr;
    updatedUnknowns.clear();
    if (updated != nullptr) {
        updatedUnknowns.push_back(*updated);
    }
}
