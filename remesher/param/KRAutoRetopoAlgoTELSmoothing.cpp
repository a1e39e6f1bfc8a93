// The last stage of the size field: one weighted least-squares problem in
// which every target edge length stays near its value (strongly where it
// carries information: curvature refinement, a nearby frozen border, a large
// triangle) and equals the length of the same direction across each edge.
#include "KRAutoRetopoAlgo.h"

#include "KRCurvDataByRadius.h"
#include "KRLinearSolver.h"
#include "KRMeshTopoCache.h"
#include "KRMeshTrianglesCache.h"
#include "KRProgressBar.h"
#include "KRSparseMatrixAlgo.h"
#include "KRUVCutServer.h"

#include <algorithm>

namespace {

constexpr double kBorderWeightFactor = 1000.0;
constexpr float kBorderReach = 6.0f;
constexpr int kCholmodOrdering = 6;

// The rows of the system: at most two cells each, with one right-hand value
// and one weight per row.
struct TELRows {
    KRSparseMatrixDyn<double> M;
    KRArray<double> rhs;
    KRArray<double> weights;

    void add(KRSparseVectorDyn<double>& row, double value, double weight) {
        row.reorderAndAddAfterSomePush();
        M.lines.push_back(row);
        rhs.push_back(value);
        weights.push_back(weight);
    }
};

}  // namespace

int KRAutoRetopoAlgo::smoothTELByLeastSquares(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int n = mesh.getNumCorners() / 3;
    const int E = topo.numEdges;
    const bool frozen = part.fbVtxFlags != nullptr;
    KRArray<float>& U = part.triTEL[0];
    KRArray<float>& V = part.triTEL[1];
    const auto skipped = [&](int t) { return KRUVCutServer::isSet(part.symmetrySkipTris, t); };

    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return kPartAborted;
    }
    TELRows rows;
    const long long reserve = 2LL * (n - part.symmetrySkipTriCount + E);
    rows.M.lines.reserve(reserve);
    rows.rhs.reserve(reserve);
    rows.weights.reserve(reserve);
    if (frozen) {
        updateFreezeBorderFixedTELFlags(part, 0);
    }
    // Slot 2t is U of t, 2t + 1 its V; -1 for a slot that is no unknown.
    KRArray<int> unknownOfSlot(2LL * n, -1);
    int unknowns = 0;
    for (int t = 0; t < n; ++t) {
        if (skipped(t)) {
            continue;
        }
        if (!(frozen && KRUVCutServer::isSet(part.fixedTELTrisU, t))) {
            unknownOfSlot[2 * t] = unknowns++;
        }
        if (!(frozen && KRUVCutServer::isSet(part.fixedTELTrisV, t))) {
            unknownOfSlot[2 * t + 1] = unknowns++;
        }
    }
    const auto value = [&](int slot) { return static_cast<double>(slot % 2 == 0 ? U[slot / 2] : V[slot / 2]); };

    KRArray<double> w(2LL * n, 1.0);
    const KRArray<unsigned char>& curvFlags = part.curvatureDirAlgo->bestData.triFlags;
    const double span = static_cast<double>(part.maxTEL) - part.minTEL;
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.buildTriangleNormalsAndArea();
    const KRArray<float>& areas = triangles.triangleAreas;
    const double A = mesh.getMeshArea();
    for (int t = 0; t < n; ++t) {
        if (skipped(t)) {
            continue;
        }
        if (t < curvFlags.size() && (curvFlags[t] & KRCurvDataByRadius::kCurvaturesSet) != 0) {
            for (int k = 0; k < 2; ++k) {
                const double r = span > 0.0 ? (part.maxTEL - value(2 * t + k)) / span : 0.0;
                w[2 * t + k] = telDataWeight * (1.0 + telDataWeightGain * std::clamp(r, 0.0, 1.0));
            }
        }
        const int c = frozen && t < part.borderDistCorner.size() ? part.borderDistCorner[t] : -1;
        if (c >= 0 && !(part.hasUnfrozenEdges && KRUVCutServer::isSet(part.unfrozenEdges, topo.fae[c])) &&
            part.borderDistTri[t] < kBorderReach * part.baseTEL) {
            const int parity = borderPathParity(part, topo, t, c / 3);
            const int follows = KRUVCutServer::isSet(part.edgeUseFollowsGradU, c) ? 1 : 0;
            w[2 * t + (follows == parity ? 0 : 1)] *= kBorderWeightFactor;
        }
        const double scale = A > 0.0 && t < areas.size() ? (n / (2.0 * A)) * areas[t] : 1.0;
        w[2 * t] *= scale;
        w[2 * t + 1] *= scale;
    }

    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return kPartAborted;
    }
    KRSparseVectorDyn<double> row;
    for (int slot = 0; slot < 2 * n; ++slot) {
        if (unknownOfSlot[slot] >= 0) {
            row.cells.clear();
            row.cells.push_back(KRSparseVectorDyn<double>::Cell(unknownOfSlot[slot], 1.0));
            rows.add(row, value(slot), w[slot]);
        }
    }

    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return kPartAborted;
    }
    for (int e = 0; e < E; ++e) {
        if (topo.e2c.getBlocSize(e) != 2) {
            continue;
        }
        const int c0 = topo.e2c.getBloc(e)[0];
        const int a = c0 / 3;
        const int b = topo.e2c.getBloc(e)[1] / 3;
        if (skipped(a) || skipped(b) || a == b) {
            continue;
        }
        const bool odd = e < part.edgeJumpsForGradU.size() && (part.edgeJumpsForGradU[e] & 1) != 0;
        const int pairs[2][2] = {{2 * a, 2 * b + (odd ? 1 : 0)}, {2 * a + 1, 2 * b + (odd ? 0 : 1)}};
        const bool constrained = e < part.constrainedEdgeFlags.size() && part.constrainedEdgeFlags[e] != 0;
        const bool followsU = KRUVCutServer::isSet(part.edgeUseFollowsGradU, c0);
        for (int k = 0; k < 2; ++k) {
            if (constrained && (k == 0) != followsU) {
                continue;
            }
            const int p = pairs[k][0];
            const int q = pairs[k][1];
            row.cells.clear();
            double rhs = 0.0;
            if (unknownOfSlot[p] >= 0) {
                row.cells.push_back(KRSparseVectorDyn<double>::Cell(unknownOfSlot[p], 1.0));
            } else {
                rhs -= value(p);
            }
            if (unknownOfSlot[q] >= 0) {
                row.cells.push_back(KRSparseVectorDyn<double>::Cell(unknownOfSlot[q], -1.0));
            } else {
                rhs += value(q);
            }
            if (row.cells.empty()) {
                continue;
            }
            double weight = telSmoothWeightMin;
            if (telSmoothWeightMode == 1) {
                weight = std::max<double>(telSmoothWeightMin, std::max(w[p], w[q]) * telSmoothWeightFactor);
            } else if (telSmoothWeightMode == 2) {
                weight = std::max<double>(telSmoothWeightMin, 0.5 * (w[p] + w[q]) * telSmoothWeightFactor);
            }
            rows.add(row, rhs, weight);
        }
    }
    rows.M.nRows = static_cast<int>(rows.M.lines.size());
    rows.M.nCols = unknowns;

    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return kPartAborted;
    }
    KRSparseMatrix<double> byColumns;
    KRSparseMatrixAlgo<double>::convertToOtherMajorMode(byColumns, rows.M);
    KRSparseMatrixAlgo<double>::KRDoMtWMOptions options;
    options.triangleKind = 1;
    options.rowMajor = true;
    options.dropThreshold = 1e-16;
    KRSparseMatrix<double> N;
    KRSparseMatrixAlgo<double>::doMtWM(N, rows.M, byColumns, rows.weights, options);
    KRSparseMatrixAlgo<double>::convertSymTriangularToFullMatrix(N);
    KRArray<double> r(unknowns, 0.0);
    for (int i = 0; i < rows.M.lines.size(); ++i) {
        for (const KRSparseVectorDyn<double>::Cell& cell : rows.M.lines[i].cells) {
            r[cell.index] += rows.weights[i] * rows.rhs[i] * cell.value;
        }
    }

    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return kPartAborted;
    }
    KRArray<double> x;
    KRLinearSolver solver;
    solver.setCHOLMODOrdering(kCholmodOrdering);
    if (unknowns == 0 || !solver.solveWithCHOLMOD(x, N, r) || x.size() != unknowns) {
        return unknowns == 0 ? 0 : kPartFailed;
    }
    for (int slot = 0; slot < 2 * n; ++slot) {
        if (unknownOfSlot[slot] >= 0) {
            (slot % 2 == 0 ? U : V)[slot / 2] = static_cast<float>(x[unknownOfSlot[slot]]);
        }
    }
    if (part.symmetrySkipTriCount != 0) {
        KRUVCutServer::copyTELFromMirrorFaces(part);
    }
    return 0;
}
