// The rounding rounds of the cross-field solve: the period jumps of the
// candidate edges and the branches of the weak triangles whose current values
// are closest to integers are fixed first, within an error budget per round,
// by adding their terms to the system; the solver then updates the angles
// and asks again until nothing is left.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"
#include "remesher/core/SmoothVFCSData.h"
#include "remesher/param/KRConstrainedSolver.h"

#include <cmath>

namespace {

constexpr float kStrongWeight = 500.0f;

struct RoundedValue {
    double value;
    double error;
};

RoundedValue roundQuarterTurnValue(double k) {
    const double l = KRCrossFieldServer::roundHalfAwayFromZero(k);
    return RoundedValue{l, std::fabs(k - l)};
}

}  // namespace

double KRAutoRetopoAlgo::currentFieldAngle(const ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event,
                                           int t) const {
    const int u = (*part.roundingContext.varToUnknown)[t];
    return u >= 0 ? (*event.solution)[u] : part.triFieldAngles[t];
}

void KRAutoRetopoAlgo::onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) {
    runCrossFieldRound(event, false);
}

void KRAutoRetopoAlgo::onChooseVarsToRound_MixVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) {
    runCrossFieldRound(event, true);
}

void KRAutoRetopoAlgo::onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRChooseVarsToRoundEvent<double>&) {}

void KRAutoRetopoAlgo::onRoundingDone_SmoothVF(KRRoundingDoneEvent<double>& event) {
    if (event.chooseEvent == nullptr) {
        return;
    }
    ARA_SubMeshData* part = static_cast<ARA_SubMeshData*>(event.chooseEvent->userData);
    if (part != nullptr && part->smoothVFCSData != nullptr) {
        part->smoothVFCSData->noteUpdate(event.iterativeUpdate ? event.updatedUnknowns : nullptr);
    }
}

void KRAutoRetopoAlgo::runCrossFieldRound(KRChooseVarsToRoundEvent<double>& event, bool mix) {
    ARA_SubMeshData* partPtr = static_cast<ARA_SubMeshData*>(event.userData);
    if (partPtr == nullptr || partPtr->smoothVFCSData == nullptr || partPtr->roundingContext.solver == nullptr) {
        return;
    }
    ARA_SubMeshData& part = *partPtr;
    SmoothVFCSData& data = *part.smoothVFCSData;
    event.keepChosenUnmarked = true;
    data.changedRows.clear();
    if (data.allUpdated) {
        classifyAllItems(part, event);
    } else {
        classifyUpdatedItems(part, event);
    }
    // Until the solver reports a local update, the next round assumes that
    // every angle moved.
    data.allUpdated = true;
    if (event.round == 0 && crossFieldOptions.smoothVFFixStrongAtFirstRound && !mix) {
        fixStrongUnknowns(part, event);
    }
    const int edges = addRoundedEdges(part, event);
    const int triangles = addRoundedBranches(part, event);
    data.roundedEdgeCount += edges;
    data.roundedTriCount += triangles;
    progressBar->startNextStep(static_cast<float>(edges + triangles));
    if (progressBar->mustAbort()) {
        return;
    }
    const bool added = edges + triangles > 0;
    if (added) {
        event.touchedUnknowns = &data.changedRows;
        event.systemChanged = true;
    }
    event.lastRound =
        !added || (data.roundedEdgeCount == data.edgeCandidateCount && data.roundedTriCount == data.weakTriCount);
    event.result = 1;
}

void KRAutoRetopoAlgo::classifyAllItems(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    data.edgeBuckets.reset(data.edgeCandidateCount);
    data.triBuckets.reset(data.triBuckets.size());
    for (int i = data.firstCandidate(); i != -1; i = data.edgeNext[i]) {
        classifyCandidate(part, event, i);
    }
    for (int t = data.firstWeakTriangle(); t != -1; t = data.weakTriNext[t]) {
        classifyWeakTriangle(part, event, t);
    }
}

void KRAutoRetopoAlgo::classifyUpdatedItems(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    const KRArray<int>& unknownToTri = *part.roundingContext.unknownToVar;
    const KRArray<int>& triangleEdges = part.inputRefMesh->getTopoCache(true)->fae;
    for (const int u : data.updatedUnknowns) {
        const int t = unknownToTri[u];
        if (data.isWeakTriangleLeft(t)) {
            classifyWeakTriangle(part, event, t);
        }
        for (int j = 0; j < 3; ++j) {
            const int e = triangleEdges[3 * t + j];
            const int i = e >= 0 ? data.candidateOfEdge[e] : -1;
            if (i >= 0 && data.isCandidateLeft(i) && data.candidateClassifiedRound[i] != event.round) {
                data.candidateClassifiedRound[i] = event.round;
                classifyCandidate(part, event, i);
            }
        }
    }
}

void KRAutoRetopoAlgo::classifyCandidate(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event, int i) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    const int e = (*data.candidateEdges)[i];
    int A = -1;
    int B = -1;
    KRCrossFieldServer::edgeFaces(*data.edgeCorners, e, A, B);
    const double k = (part.adjRefDirAngles[e] - currentFieldAngle(part, event, A) + currentFieldAngle(part, event, B)) /
                     KRCrossFieldServer::kQuarterTurnF;
    const RoundedValue r = roundQuarterTurnValue(k);
    data.edgeRoundError[i] = r.error;
    data.edgeRoundValue[i] = r.value;
    data.edgeBuckets.classify(i, r.error, data.bucketOf(r.error));
}

void KRAutoRetopoAlgo::classifyWeakTriangle(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event,
                                            int t) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    if (t >= data.triBuckets.size()) {
        return;
    }
    const double k = (currentFieldAngle(part, event, t) - part.triTargetAngles[t]) / KRCrossFieldServer::kQuarterTurnF;
    const RoundedValue r = roundQuarterTurnValue(k);
    data.triRoundError[t] = r.error;
    data.triRoundValue[t] = r.value;
    data.triBuckets.classify(t, r.error, data.bucketOf(r.error));
}

void KRAutoRetopoAlgo::fixStrongUnknowns(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event) {
    const KRArray<float>& weights = part.curvatureDirAlgo->bestData.triWeights;
    const KRArray<int>& triToUnknown = *part.roundingContext.varToUnknown;
    for (int t = 0; t < weights.size() && t < triToUnknown.size(); ++t) {
        const int u = triToUnknown[t];
        if (weights[t] >= kStrongWeight && u >= 0) {
            part.roundingContext.solver->eliminateVariable(u, (*event.solution)[u]);
        }
    }
}

bool KRAutoRetopoAlgo::takesEdgeBucketWhole(SmoothVFCSData& data, int bucket, double spent, double& sum) {
    const double budget = crossFieldOptions.smoothVFRoundingBudget;
    double lo = 0.0;
    double hi = 0.0;
    if (data.edgeBuckets.sumBounds(bucket, lo, hi)) {
        // Adding to spent is monotone, so bounds of the class's sum that
        // fall on one side of the budget decide as the sum itself would.
        if (spent + lo > budget) {
            return false;
        }
        if (spent + hi <= budget) {
            sum = data.edgeBuckets.membersInItemOrder(bucket, data.bucketMembers);
            return true;
        }
    }
    sum = data.edgeBuckets.membersInItemOrder(bucket, data.bucketMembers);
    return spent + sum <= budget;
}

int KRAutoRetopoAlgo::addRoundedEdges(ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    const double budget = crossFieldOptions.smoothVFRoundingBudget;
    double spent = 0.0;
    int count = 0;
    for (int b = 0; b < SmoothVFCSData::kNumBuckets; ++b) {
        double sum = 0.0;
        if (takesEdgeBucketWhole(data, b, spent, sum)) {
            for (const int i : data.bucketMembers) {
                AddEquationIterMethod_addEdgeEquation(part, i, event);
                ++count;
            }
            spent += sum;
            continue;
        }
        // The bucket that crosses the budget is taken smallest error first,
        // the candidate order breaking ties.
        for (int i = data.edgeBuckets.smallest(b); i != -1; i = data.edgeBuckets.smallest(b)) {
            const double error = data.edgeRoundError[i];
            if (spent + error > budget) {
                if (count == 0) {
                    AddEquationIterMethod_addEdgeEquation(part, i, event);
                    ++count;
                }
                break;
            }
            AddEquationIterMethod_addEdgeEquation(part, i, event);
            ++count;
            spent += error;
        }
        break;
    }
    return count;
}

int KRAutoRetopoAlgo::addRoundedBranches(ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    if (data.triBuckets.size() == 0) {
        return 0;
    }
    const double budget = 2.0 * crossFieldOptions.smoothVFRoundingBudget;
    double spent = 0.0;
    int count = 0;
    for (int b = 0; b < SmoothVFCSData::kNumBuckets && spent <= budget; ++b) {
        const double sum = data.triBuckets.membersInItemOrder(b, data.bucketMembers);
        for (const int t : data.bucketMembers) {
            AddEquationIterMethod_addTPJEquation(part, t, event);
            ++count;
        }
        spent += sum;
    }
    return count;
}

void KRAutoRetopoAlgo::AddEquationIterMethod_addEdgeEquation(ARA_SubMeshData& part, int candidate,
                                                             KRChooseVarsToRoundEvent<double>&) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    const KRArray<int>& triToUnknown = *part.roundingContext.varToUnknown;
    const int e = (*data.candidateEdges)[candidate];
    int A = -1;
    int B = -1;
    KRCrossFieldServer::edgeFaces(*data.edgeCorners, e, A, B);
    const int uA = triToUnknown[A];
    const int uB = triToUnknown[B];
    const double w = crossFieldOptions.vfMode == 0 ? crossFieldOptions.smoothVFEdgeWeight : 1.0;
    const double term =
        w * (part.adjRefDirAngles[e] - KRCrossFieldServer::kQuarterTurnF * data.edgeRoundValue[candidate]);
    KRSparseMatrixDyn<double>& matrix = part.smoothVFMatrix;
    if (uA >= 0) {
        KRSparseVectorDyn<double>& row = matrix.lines[uA];
        row.addValue(uA, w);
        if (uB >= 0) {
            row.addValue(uB, -w);
        } else {
            part.smoothVFRhs[uA] += w * part.triFieldAngles[B];
        }
        part.smoothVFRhs[uA] += term;
        data.changedRows.push_back(uA);
    }
    if (uB >= 0) {
        KRSparseVectorDyn<double>& row = matrix.lines[uB];
        if (uA >= 0) {
            row.addValue(uA, -w);
        } else {
            part.smoothVFRhs[uB] += w * part.triFieldAngles[A];
        }
        row.addValue(uB, w);
        part.smoothVFRhs[uB] -= term;
        data.changedRows.push_back(uB);
    }
    data.unlinkCandidate(candidate);
}

void KRAutoRetopoAlgo::AddEquationIterMethod_addTPJEquation(ARA_SubMeshData& part, int triangle,
                                                            KRChooseVarsToRoundEvent<double>&) {
    SmoothVFCSData& data = *part.smoothVFCSData;
    const int u = (*part.roundingContext.varToUnknown)[triangle];
    if (u >= 0) {
        part.smoothVFMatrix.lines[u].addValue(u, 1.0);
        part.smoothVFRhs[u] +=
            KRCrossFieldServer::kQuarterTurnF * data.triRoundValue[triangle] + part.triTargetAngles[triangle];
        data.changedRows.push_back(u);
    }
    data.unlinkWeakTriangle(triangle);
}
