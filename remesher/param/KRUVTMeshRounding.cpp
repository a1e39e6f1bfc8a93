// A part's integer unknowns read off a quantized T-mesh of its relaxed map.
#include "remesher/param/KRUVTMeshRounding.h"

#include "framework/math/KRLinearSolver.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/param/KRSparseMatrixDyn.h"
#include "remesher/param/KRUVSystemServer.h"

#include <algorithm>
#include <cmath>

namespace {

// Pulls each unknown towards its relaxed value with this weight against
// the arcs' ties of weight 1: enough to give the solve a unique answer,
// far too little to move an unknown the ties name.
constexpr double kRelaxedPull = 1e-9;
// How far a tied integer unknown may come out from an integer.
constexpr double kIntegerTolerance = 1e-3;
// A replace equation's terms are unknowns; deeper chains are not expected.
constexpr int kMaxExpansionDepth = 8;
// The ties are meant to be short rows; a seam relation of a high-genus part
// expands into rows whose normal product would cost more than the greedy
// rounding it replaces.
constexpr long long kMaxRowTerms = 4096;
// The quantized arc lengths may move the relaxed ones by this share of
// their sum at most, so that the one solve is decided on before it runs:
// maps whose lengths moved by 1.2 % to 7 % (the torus and the sphere at
// 5,000 quads, the sphere and the bumpy sphere at 1,000) came out
// fold-free but with more skewed quads than the step-by-step rounding, and
// the sphere at 1,000 quads drifted from its exact count by 4.8 % instead
// of 0.4 %.
constexpr double kMostLengthDeviation = 0.01;

struct Term {
    int index = -1;
    double coef = 0.0;
};

// An affine expression in two components over the system's variables
// (indices below V) and the T-nodes' coordinates (V + 2 node + component).
struct Affine {
    KRArray<Term> terms[2];
    double constant[2] = {0.0, 0.0};

    void addPoint(int firstIndex, double coef) {
        terms[0].push_back({firstIndex, coef});
        terms[1].push_back({firstIndex + 1, coef});
    }
    // A quarter turn counter-clockwise: (x, y) -> (-y, x).
    void turn(int quarterTurns) {
        for (int k = 0; k < (quarterTurns & 3); ++k) {
            for (Term& t : terms[1]) {
                t.coef = -t.coef;
            }
            terms[0].swap(terms[1]);
            const double c0 = constant[0];
            constant[0] = -constant[1];
            constant[1] = c0;
        }
    }
};

KRVec2d axis(int dir) {
    static const KRVec2d axes[4] = {KRVec2d(1.0, 0.0), KRVec2d(0.0, 1.0), KRVec2d(-1.0, 0.0), KRVec2d(0.0, -1.0)};
    return axes[dir & 3];
}

// The rows the arcs tie the unknowns with, then their least squares solve.
class Ties {
public:
    Ties(const ARA_SubMeshData& part, const KRArray<double>& solution, const KRTMeshTracer::Result& tmesh)
        : m_part(part), m_solution(solution), m_tmesh(tmesh), m_V(static_cast<int>(part.varToReplaceEquIndex.size())) {
        m_columnOfUnknown.resize(solution.size(), -1);
        m_columnOfAux.resize(2 * tmesh.nodes.size(), -1);
    }

    bool addArc(const KRTMeshTracer::Arc& arc, int length) {
        Affine e;
        startPoint(arc.from, e);
        int dir = arc.dir;
        for (const KRTMeshTracer::SeamCrossing& seam : arc.seams) {
            e.addPoint(2 * seam.fromUV, -1.0);
            e.turn(seam.rotation);
            e.addPoint(2 * seam.toUV, 1.0);
            dir = (dir + seam.rotation) & 3;
        }
        startPoint(arc.to, e, -1.0);
        const KRVec2d step = axis(dir) * static_cast<double>(length);
        for (int c = 0; c < 2; ++c) {
            if (!addRow(e.terms[c], -(e.constant[c] + step[c]))) {
                return false;
            }
        }
        return true;
    }

    // The values of the integer unknowns; false when one is left unnamed.
    bool solve(const KRArray<int>& integerVars, KRArray<double>& values, KRStringC& whyNot) {
        const int n = static_cast<int>(m_x0.size());
        KRSparseMatrixDyn<double> normal;
        normal.nRows = n;
        normal.nCols = n;
        normal.lines.resize(n);
        KRArray<double> rhs(n, 0.0);
        for (int i = 0; i < n; ++i) {
            normal.lines[i].cells.push_back(KRIndexAndValueCell<double>(i, kRelaxedPull));
            rhs[i] = kRelaxedPull * m_x0[i];
        }
        for (int r = 0; r + 1 < m_rowStarts.size(); ++r) {
            for (int a = m_rowStarts[r]; a < m_rowStarts[r + 1]; ++a) {
                const Term& ta = m_entries[a];
                rhs[ta.index] += ta.coef * m_rhs[r];
                for (int b = m_rowStarts[r]; b < m_rowStarts[r + 1]; ++b) {
                    normal.lines[ta.index].cells.push_back(
                        KRIndexAndValueCell<double>(m_entries[b].index, ta.coef * m_entries[b].coef));
                }
            }
        }
        for (KRSparseVectorDyn<double>& line : normal.lines) {
            line.reorderAndAddAfterSomePush();
        }
        normal.symmetric = true;
        KRLinearSolver solver;
        KRArray<double> x;
        if (!solver.solveWithCHOLMOD(x, normal, rhs) || x.size() != n) {
            whyNot = "the arcs' ties cannot be solved";
            return false;
        }
        values.clear();
        for (int u : integerVars) {
            const int column = u >= 0 && u < m_columnOfUnknown.size() ? m_columnOfUnknown[u] : -1;
            const double value = column >= 0 ? x[column] : 0.0;
            if (column < 0) {
                whyNot = "the T-mesh leaves an integer unknown unnamed";
                return false;
            }
            if (std::fabs(value - std::round(value)) > kIntegerTolerance) {
                whyNot = "the T-mesh's arcs tie an integer unknown to no integer";
                return false;
            }
            values.push_back(std::round(value));
        }
        return true;
    }

private:
    void startPoint(const KRTMeshTracer::End& end, Affine& e, double coef = 1.0) const {
        if (end.uv >= 0) {
            e.addPoint(2 * end.uv, coef);
        } else {
            e.addPoint(m_V + 2 * end.node, coef);
        }
    }

    // Appends the terms of variable var times coef, as columns.
    bool expand(int var, double coef, int depth) {
        if (var >= m_V) {
            const int aux = var - m_V;
            if (m_columnOfAux[aux] < 0) {
                m_columnOfAux[aux] = static_cast<int>(m_x0.size());
                m_x0.push_back(m_tmesh.nodes[aux / 2].uv[aux % 2]);
            }
            m_row.push_back({m_columnOfAux[aux], coef});
            return true;
        }
        const int u = var >= 0 ? m_part.varToUnknown[var] : -1;
        if (u >= 0) {
            if (m_columnOfUnknown[u] < 0) {
                m_columnOfUnknown[u] = static_cast<int>(m_x0.size());
                m_x0.push_back(m_solution[u]);
            }
            m_row.push_back({m_columnOfUnknown[u], coef});
            return true;
        }
        const int e = var >= 0 ? m_part.varToReplaceEquIndex[var] : -1;
        if (e < 0 || depth >= kMaxExpansionDepth) {
            return false;
        }
        for (const KRIndexAndValueCell<double>& t : m_part.replaceEquations[e].terms.cells) {
            if (!expand(t.index, coef * t.value, depth + 1)) {
                return false;
            }
        }
        return m_row.size() <= kMaxRowTerms;
    }

    bool addRow(const KRArray<Term>& terms, double rhs) {
        m_row.clear();
        for (const Term& t : terms) {
            if (!expand(t.index, t.coef, 0)) {
                return false;
            }
        }
        std::sort(m_row.begin(), m_row.end(), [](const Term& a, const Term& b) { return a.index < b.index; });
        if (m_rowStarts.empty()) {
            m_rowStarts.push_back(0);
        }
        for (long long i = 0; i < m_row.size();) {
            Term merged = m_row[i];
            for (++i; i < m_row.size() && m_row[i].index == merged.index; ++i) {
                merged.coef += m_row[i].coef;
            }
            if (merged.coef != 0.0) {
                m_entries.push_back(merged);
            }
        }
        m_rowStarts.push_back(static_cast<int>(m_entries.size()));
        m_rhs.push_back(rhs);
        return true;
    }

    const ARA_SubMeshData& m_part;
    const KRArray<double>& m_solution;
    const KRTMeshTracer::Result& m_tmesh;
    const int m_V;
    KRArray<int> m_columnOfUnknown;
    KRArray<int> m_columnOfAux;
    KRArray<double> m_x0;
    KRArray<Term> m_row;
    KRArray<Term> m_entries;
    KRArray<int> m_rowStarts;
    KRArray<double> m_rhs;
};

// The quantized lengths' change from the relaxed ones, as a share of
// the relaxed lengths' sum.
double lengthDeviation(const KRTMeshTracer::Result& tmesh, const KRArray<int>& lengths) {
    double moved = 0.0;
    double total = 0.0;
    for (int a = 0; a < tmesh.arcs.size(); ++a) {
        moved += std::fabs(lengths[a] - tmesh.arcs[a].length);
        total += tmesh.arcs[a].length;
    }
    return total > 0.0 ? moved / total : 0.0;
}

}  // namespace

bool KRUVTMeshRounding::integerValues(const ARA_SubMeshData& part, const KRArray<double>& solution,
                                      const KRArray<int>& integerVars, const Quantize& quantize,
                                      KRArray<double>& values, KRStringC& whyNot) {
    whyNot.clear();
    if (!coversFeatures(part, whyNot)) {
        return false;
    }
    if (part.singularVertices.empty()) {
        whyNot = "no singular vertex";
        return false;
    }
    KRArray<double> vars;
    KRUVSystemServer::variableValues(part, solution, vars);
    const KRMeshUVs& uvSet = KRUVSystemServer::uvSet(part);
    KRArray<KRVec2d> uvs(uvSet.getNumUVCoords());
    for (int k = 0; k < uvs.size() && 2 * k + 1 < vars.size(); ++k) {
        uvs[k] = KRVec2d(vars[2 * k], vars[2 * k + 1]);
    }
    KRTMeshTracer::Map map;
    map.corners = &part.inputRefMesh->getCornerIndices();
    map.uvCorners = &uvSet.getCornerIndices();
    map.uvs = &uvs;
    map.singularVertices = &part.singularVertices;
    KRTMeshTracer::Result tmesh;
    if (!KRTMeshTracer::trace(map, tmesh, whyNot)) {
        return false;
    }
    KRArray<int> lengths;
    if (!quantize(tmesh, lengths, whyNot)) {
        return false;
    }
    if (lengths.size() != tmesh.arcs.size()) {
        whyNot = "the quantization gave no length to some arcs";
        return false;
    }
    const double deviation = lengthDeviation(tmesh, lengths);
    if (deviation > kMostLengthDeviation) {
        whyNot.printf("the quantization moves the arcs' lengths by %.1f %%", 100.0 * deviation);
        return false;
    }
    Ties ties(part, solution, tmesh);
    for (int a = 0; a < tmesh.arcs.size(); ++a) {
        if (!ties.addArc(tmesh.arcs[a], lengths[a])) {
            whyNot = "an arc ties variables the system does not solve";
            return false;
        }
    }
    return ties.solve(integerVars, values, whyNot);
}

bool KRUVTMeshRounding::coversFeatures(const ARA_SubMeshData& part, KRStringC& whyNot) {
    whyNot.clear();
    if (part.uvSymmetric) {
        whyNot = "a mirrored part";
    } else if (part.fbVtxFlags != nullptr) {
        whyNot = "frozen borders";
    } else if (!part.constrainedEdges.empty()) {
        whyNot = "curves or followed borders";
    }
    return whyNot.empty();
}

int KRUVTMeshRounding::foldedTriangles(const ARA_SubMeshData& part, const KRArray<double>& solution) {
    KRArray<double> vars;
    KRUVSystemServer::variableValues(part, solution, vars);
    const KRArray<int>& corners = KRUVSystemServer::uvSet(part).getCornerIndices();
    int folded = 0;
    for (long long c = 0; c + 2 < corners.size(); c += 3) {
        const int a = 2 * corners[c];
        const int b = 2 * corners[c + 1];
        const int d = 2 * corners[c + 2];
        if (d + 1 >= vars.size() || b + 1 >= vars.size() || a + 1 >= vars.size()) {
            continue;
        }
        const double area =
            (vars[b] - vars[a]) * (vars[d + 1] - vars[a + 1]) - (vars[b + 1] - vars[a + 1]) * (vars[d] - vars[a]);
        folded += area <= 0.0 ? 1 : 0;
    }
    return folded;
}
