#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "remesher/core/KRRoundingErrorBuckets.h"

class KRAutoRetopoAlgo;
struct ARA_SubMeshData;

// The state of the cross-field rounding for one solve: the candidate edges
// and weak triangles not yet rounded (doubly linked lists ending in a
// sentinel, -2 marking a rounded entry), their rounding errors and values
// grouped into eight error classes, and the rows the round changed. Created
// and destroyed by the solve.
//
// The classes are kept from round to round: an error only changes with the
// angles of its triangles, so after a local update a round re-classifies the
// items next to the unknowns that update reached, and after a direct solve
// (or an update it was not told about) every item.
struct SmoothVFCSData {
    static constexpr int kNumBuckets = KRRoundingErrorBuckets::kNumBuckets;
    static constexpr int kRounded = -2;

    // Sizes the buckets and sets their thresholds.
    void initFromAlgo(KRAutoRetopoAlgo* algo, ARA_SubMeshData& part);
    // Links the candidates 0 .. edgeCandidateCount - 1 in order and maps
    // the part's edges to them.
    void linkCandidates(int edgeCount);
    // Links the flagged triangles in increasing order.
    void linkWeakTriangles(const KRArray<unsigned char>& isWeak);
    // The first class whose threshold exceeds error.
    int bucketOf(double error) const;
    void unlinkCandidate(int i);
    void unlinkWeakTriangle(int t);
    int firstCandidate() const { return edgeNext[edgeCandidateCount]; }
    int firstWeakTriangle() const { return weakTriNext[weakTriNext.size() - 1]; }
    bool isCandidateLeft(int i) const { return edgeNext[i] != kRounded; }
    bool isWeakTriangleLeft(int t) const { return t < weakTriPrev.size() && weakTriPrev[t] != kRounded; }
    // What the solver's last update changed: the given unknowns, or every
    // unknown when updated is null.
    void noteUpdate(const KRArray<int>* updated);

    double bucketThresholds[kNumBuckets] = {0, 0, 0, 0, 0, 0, 0, 0};
    KRRoundingErrorBuckets edgeBuckets;
    KRRoundingErrorBuckets triBuckets;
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
    // The candidate position of each edge of the part, -1 for none.
    KRArray<int> candidateOfEdge;
    // The last round that classified each candidate again after a local
    // update (-1: none): a candidate between two updated triangles is met
    // from both, and the second pass would find what the first did.
    KRArray<int> candidateClassifiedRound;
    // Whether every remaining item must be classified anew, else the
    // unknowns whose items must be.
    bool allUpdated = true;
    KRArray<int> updatedUnknowns;
    // The members of the class a round takes whole.
    KRArray<int> bucketMembers;
};
