// The last stage of the size field: one weighted least-squares problem in
// which every target edge length stays near its value (strongly where it
// carries information: curvature refinement, a nearby frozen border, a large
// triangle) and equals the length of the same direction across each edge.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRArrayServer.h"
#include "framework/math/KRLinearSolver.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "remesher/core/KRCurvDataByRadius.h"
#include "remesher/param/KRJacobiCGSolver.h"
#include "remesher/param/KRSparseMatrixAlgo.h"
#include "remesher/param/KRUVCutServer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kBorderWeightFactor = 1000.0;
constexpr float kBorderReach = 6.0f;
constexpr int kCholmodOrdering = 6;
// The iterative solve of the system: its residual goal and its limit.
constexpr double kCGRelativeResidual = 1e-6;
constexpr int kCGMaxIterations = 2000;

// The unknowns and rows of the system. Slot 2t is the U length of triangle
// t, 2t + 1 its V length; a slot is an unknown unless its triangle is in the
// mirrored half or its value is fixed by a frozen border. Rows hold at most
// two cells, with one right-hand value and one weight each.
class TELSystem {
public:
    explicit TELSystem(ARA_SubMeshData& part)
        : m_part(part),
          m_topo(*part.inputRefMesh->getTopoCache(true)),
          m_n(part.inputRefMesh->getNumCorners() / 3),
          m_unknownOfSlot(2LL * m_n, -1) {}

    int unknownCount() const { return m_unknowns; }
    double value(int slot) const { return m_part.triTEL[slot % 2][slot / 2]; }

    void numberUnknowns() {
        // A data row of one cell per slot, up to two rows of two cells per
        // edge.
        const long long dataRows = 2LL * (m_n - m_part.symmetrySkipTriCount);
        const long long reserve = dataRows + 2LL * m_topo.numEdges;
        const long long cells = dataRows + 4LL * m_topo.numEdges;
        m_rows.lineStarts.reserve(reserve + 1);
        m_rows.indices.reserve(cells);
        m_rows.values.reserve(cells);
        m_rhs.reserve(reserve);
        m_weights.reserve(reserve);
        const bool frozen = m_part.fbVtxFlags != nullptr;
        for (int t = 0; t < m_n; ++t) {
            if (skipped(t)) {
                continue;
            }
            if (!(frozen && KRArrayServer::isTagged(m_part.fixedTELTrisU, t))) {
                m_unknownOfSlot[2 * t] = m_unknowns++;
            }
            if (!(frozen && KRArrayServer::isTagged(m_part.fixedTELTrisV, t))) {
                m_unknownOfSlot[2 * t + 1] = m_unknowns++;
            }
        }
    }

    void addDataRows(const KRArray<double>& w) {
        for (int slot = 0; slot < 2 * m_n; ++slot) {
            if (m_unknownOfSlot[slot] >= 0) {
                addCell(m_unknownOfSlot[slot], 1.0);
                endRow(value(slot), w[slot]);
            }
        }
    }

    // One row per kept pair of slots across every edge between two
    // computed triangles; a constrained edge ties only the direction its
    // first use follows.
    void addEdgeRows(const KRArray<double>& w, int weightMode, double weightMin, double weightFactor) {
        for (int e = 0; e < m_topo.numEdges; ++e) {
            if (m_topo.e2c.getBlocSize(e) != 2) {
                continue;
            }
            const int c0 = m_topo.e2c.getBloc(e)[0];
            const int a = c0 / 3;
            const int b = m_topo.e2c.getBloc(e)[1] / 3;
            if (skipped(a) || skipped(b) || a == b) {
                continue;
            }
            const bool odd = e < m_part.edgeJumpsForGradU.size() && (m_part.edgeJumpsForGradU[e] & 1) != 0;
            const int pairs[2][2] = {{2 * a, 2 * b + (odd ? 1 : 0)}, {2 * a + 1, 2 * b + (odd ? 0 : 1)}};
            const bool constrained = e < m_part.constrainedEdgeFlags.size() && m_part.constrainedEdgeFlags[e] != 0;
            const bool followsU = KRArrayServer::isTagged(m_part.edgeUseFollowsGradU, c0);
            for (int k = 0; k < 2; ++k) {
                if (constrained && (k == 0) != followsU) {
                    continue;
                }
                const int p = pairs[k][0];
                const int q = pairs[k][1];
                double weight = weightMin;
                if (weightMode == 1) {
                    weight = std::max(weightMin, std::max(w[p], w[q]) * weightFactor);
                } else if (weightMode == 2) {
                    weight = std::max(weightMin, 0.5 * (w[p] + w[q]) * weightFactor);
                }
                addEqualityRow(p, q, weight);
            }
        }
        m_rows.nRows = static_cast<int>(m_rows.lineCount());
        m_rows.nCols = m_unknowns;
    }

    // N = M^t W M, its upper triangle by rows, and its right-hand side.
    void buildNormalSystem(KRSparseMatrix<double>& N, KRArray<double>& r) const {
        KRSparseMatrix<double> byColumns;
        KRSparseMatrixAlgo<double>::convertToOtherMajorMode(byColumns, m_rows);
        KRSparseMatrixAlgo<double>::KRDoMtWMOptions options;
        options.triangleKind = 1;
        options.rowMajor = true;
        options.dropThreshold = 1e-16;
        KRSparseMatrixAlgo<double>::doMtWM(N, m_rows, byColumns, m_weights, options);
        r.clear();
        r.resize(m_unknowns, 0.0);
        for (int i = 0; i < m_rows.lineCount(); ++i) {
            for (int k = m_rows.lineStarts[i]; k < m_rows.lineStarts[i + 1]; ++k) {
                r[m_rows.indices[k]] += m_weights[i] * m_rhs[i] * m_rows.values[k];
            }
        }
    }

    // The rows are not needed once the normal system is built, and the
    // factorization that follows is the size field's peak.
    void releaseRows() {
        m_rows = KRSparseMatrix<double>();
        KRArray<double>().swap(m_rhs);
        KRArray<double>().swap(m_weights);
    }

    // The lengths the field has now, the start of the iterative solve: the
    // data rows hold every unknown near them.
    void currentValues(KRArray<double>& x) const {
        x.clear();
        x.resize(m_unknowns, 0.0);
        for (int slot = 0; slot < 2 * m_n; ++slot) {
            if (m_unknownOfSlot[slot] >= 0) {
                x[m_unknownOfSlot[slot]] = value(slot);
            }
        }
    }

    void writeBack(const KRArray<double>& x) {
        for (int slot = 0; slot < 2 * m_n; ++slot) {
            if (m_unknownOfSlot[slot] >= 0) {
                m_part.triTEL[slot % 2][slot / 2] = static_cast<float>(x[m_unknownOfSlot[slot]]);
            }
        }
    }

private:
    bool skipped(int t) const { return KRArrayServer::isTagged(m_part.symmetrySkipTris, t); }

    // Rows are appended to flat arrays, their cells in ascending unknowns:
    // a row of its own per line (a block and a line record each, a hundred
    // thousand lines on a part of 50,000 triangles) cost several times the
    // cells and left the freed blocks scattered through the heap.
    void addCell(int unknown, double cellValue) {
        m_rows.indices.push_back(unknown);
        m_rows.values.push_back(cellValue);
    }

    void endRow(double rhs, double weight) {
        m_rows.lineStarts.push_back(static_cast<int>(m_rows.indices.size()));
        m_rhs.push_back(rhs);
        m_weights.push_back(weight);
    }

    // p - q = 0, a fixed side moving to the right-hand side; nothing when
    // both sides are fixed. p and q are slots of two triangles, so their
    // unknowns differ.
    void addEqualityRow(int p, int q, double weight) {
        const int up = m_unknownOfSlot[p];
        const int uq = m_unknownOfSlot[q];
        double rhs = 0.0;
        if (up < 0) {
            rhs -= value(p);
        }
        if (uq < 0) {
            rhs += value(q);
        }
        if (up < 0 && uq < 0) {
            return;
        }
        if (up >= 0 && (uq < 0 || up < uq)) {
            addCell(up, 1.0);
        }
        if (uq >= 0) {
            addCell(uq, -1.0);
        }
        if (up >= 0 && uq >= 0 && up > uq) {
            addCell(up, 1.0);
        }
        endRow(rhs, weight);
    }

    ARA_SubMeshData& m_part;
    const KRMeshTopoCache& m_topo;
    const int m_n;
    KRArray<int> m_unknownOfSlot;
    int m_unknowns = 0;
    KRSparseMatrix<double> m_rows;
    KRArray<double> m_rhs;
    KRArray<double> m_weights;
};

// The system is diagonally heavy (every length has its data row) and its
// start close: a preconditioned conjugate gradient solves it in a few dozen
// products where a factorisation took a second on large parts. The direct
// solve stays for a system the iterations do not bring to the goal.
bool solveTELSystem(KRArray<double>& x, const KRSparseMatrix<double>& N, const KRArray<double>& r,
                    const TELSystem& system, KRProgressBar& progressBar) {
    system.currentValues(x);
    KRJacobiCGSolver<double> cg;
    cg.relativeResidual = kCGRelativeResidual;
    cg.maxIterations = kCGMaxIterations;
    if (cg.solve(x, N, r)) {
        return true;
    }
    KRLinearSolver solver;
    solver.setCHOLMODOrdering(kCholmodOrdering);
    solver.whileSolving = progressBar.throttledRefresh();
    return solver.solveWithCHOLMOD(x, N, r) && x.size() == system.unknownCount();
}

}  // namespace

void KRAutoRetopoAlgo::computeTELDataWeights(ARA_SubMeshData& part, KRArray<double>& w) const {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int n = mesh.getNumCorners() / 3;
    const bool frozen = part.fbVtxFlags != nullptr;
    const KRArray<unsigned char>& curvFlags = part.curvatureDirAlgo->bestData.triFlags;
    const double span = static_cast<double>(part.maxTEL) - part.minTEL;
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.buildTriangleNormalsAndArea();
    const KRArray<float>& areas = triangles.triangleAreas;
    const double A = mesh.getMeshArea();
    w.clear();
    w.resize(2LL * n, 1.0);
    for (int t = 0; t < n; ++t) {
        if (KRArrayServer::isTagged(part.symmetrySkipTris, t)) {
            continue;
        }
        if (t < curvFlags.size() && (curvFlags[t] & KRCurvDataByRadius::kCurvaturesSet) != 0) {
            for (int k = 0; k < 2; ++k) {
                const double r = span > 0.0 ? (part.maxTEL - part.triTEL[k][t]) / span : 0.0;
                w[2 * t + k] = sizeFieldOptions.telDataWeight *
                               (1.0 + sizeFieldOptions.telDataWeightGain * std::clamp(r, 0.0, 1.0));
            }
        }
        const int c = frozen && t < part.borderDistCorner.size() ? part.borderDistCorner[t] : -1;
        if (c >= 0 && !(part.hasUnfrozenEdges && KRArrayServer::isTagged(part.unfrozenEdges, topo.fae[c])) &&
            part.borderDistTri[t] < kBorderReach * part.baseTEL) {
            const int parity = borderPathParity(part, topo, t, c / 3);
            const int follows = KRArrayServer::isTagged(part.edgeUseFollowsGradU, c) ? 1 : 0;
            w[2 * t + (follows == parity ? 0 : 1)] *= kBorderWeightFactor;
        }
        // A triangle of mean area keeps its weight.
        const double scale = A > 0.0 && t < areas.size() ? (n / (2.0 * A)) * areas[t] : 1.0;
        w[2 * t] *= scale;
        w[2 * t + 1] *= scale;
    }
}

KRPartOutcome KRAutoRetopoAlgo::smoothTELByLeastSquares(ARA_SubMeshData& part) {
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (part.fbVtxFlags != nullptr) {
        updateFreezeBorderFixedTELFlags(part, 0);
    }
    TELSystem system(part);
    system.numberUnknowns();
    KRArray<double> w;
    computeTELDataWeights(part, w);
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    system.addDataRows(w);
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    system.addEdgeRows(w, sizeFieldOptions.telSmoothWeightMode, sizeFieldOptions.telSmoothWeightMin,
                       sizeFieldOptions.telSmoothWeightFactor);
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    KRSparseMatrix<double> N;
    KRArray<double> r;
    system.buildNormalSystem(N, r);
    system.releaseRows();
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (system.unknownCount() == 0) {
        return KRPartOutcome::kDone;
    }
    KRArray<double> x;
    if (!solveTELSystem(x, N, r, system, *progressBar)) {
        return KRPartOutcome::kFailed;
    }
    system.writeBack(x);
    if (part.symmetrySkipTriCount != 0) {
        KRUVCutServer::copyTELFromMirrorFaces(part);
    }
    return KRPartOutcome::kDone;
}
