#pragma once

#include "KRArray.h"
#include "KRArrayByBlocs.h"

class KRAutoRetopoAlgo;
struct ARA_SubMeshData;

// The state of the cross-field rounding for one solve: the candidate edges
// and weak triangles not yet rounded (doubly linked lists ending in a
// sentinel, -2 marking a rounded entry), their rounding errors and values of
// the current round grouped into eight error classes, and the rows the round
// changed. Created and destroyed by the solve.
struct SmoothVFCSData {
    static constexpr int kNumBuckets = 8;
    static constexpr int kRounded = -2;

    // Sizes the buckets and sets their thresholds.
    void initFromAlgo(KRAutoRetopoAlgo* algo, ARA_SubMeshData& part);
    // Links the candidates 0 .. edgeCandidateCount - 1 in order.
    void linkCandidates();
    // Links the flagged triangles in increasing order.
    void linkWeakTriangles(const KRArray<unsigned char>& isWeak);
    // The first class whose threshold exceeds error.
    int bucketOf(double error) const;
    void unlinkCandidate(int i);
    void unlinkWeakTriangle(int t);
    int firstCandidate() const { return edgeNext[edgeCandidateCount]; }
    int firstWeakTriangle() const { return weakTriNext[weakTriNext.size() - 1]; }

    double bucketThresholds[kNumBuckets] = {0, 0, 0, 0, 0, 0, 0, 0};
    KRArray<int> edgeBuckets[kNumBuckets];
    KRArray<int> triBuckets[kNumBuckets];
    const KRArray<int>* candidateEdges = nullptr;
    KRArray<int> edgeNext;
    KRArray<int> edgePrev;
    KRArray<int> weakTriNext;
    KRArray<int> weakTriPrev;
    const KRArrayByBlocs<int>* edgeCorners = nullptr;
    KRArray<double> edgeRoundError;
    KRArray<double> edgeRoundValue;
    KRArray<double> triRoundError;
    KRArray<double> triRoundValue;
    int roundedEdgeCount = 0;
    int edgeCandidateCount = 0;
    int roundedTriCount = 0;
    int weakTriCount = 0;
    KRArray<int> changedRows;
};
