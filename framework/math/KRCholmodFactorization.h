#pragma once

#include <cstddef>
#include <vector>

struct cholmod_common_struct;
struct cholmod_sparse_struct;
struct cholmod_factor_struct;
struct cholmod_dense_struct;

// A CHOLMOD workspace that outlives single solves, with the factor of the
// last solve made through it (and, when asked, that solve's right-hand-side
// buffer), so that KRLinearSolver::solveAgain can solve further right-hand
// sides without factorising again.
//
// Attach it with KRLinearSolver::setStoreCholmodFactorizationPtr; it must
// outlive every solve that uses it. Each solve replaces the factor; a failed
// solve leaves no usable factor. Not copyable; one thread at a time.
class KRCholmodFactorization {
public:
    KRCholmodFactorization();
    ~KRCholmodFactorization();
    KRCholmodFactorization(const KRCholmodFactorization&) = delete;
    KRCholmodFactorization& operator=(const KRCholmodFactorization&) = delete;

    // Makes and starts the workspace (cholmod_start) when there is none yet.
    // Without memory for it, there is still no workspace afterwards.
    void start();
    // Frees the factor, the kept right-hand side and the workspace. A later
    // solve starts a new workspace.
    void releaseMemory();

    // When set (the default), a solve leaves its right-hand-side buffer here
    // for solveAgain to reuse instead of freeing it.
    void setKeepRightHandSide(bool keep) { m_keepRightHandSide = keep; }
    bool getKeepRightHandSide() const { return m_keepRightHandSide; }

    // When set, the analysis (ordering and symbolic factor) of the last
    // matrices solved is kept, and a solve of a matrix with exactly the
    // pattern of one of them (size, triangle, column starts and row indices)
    // factorises a copy of it instead of analysing again. The analysis
    // depends on the pattern alone, so the factor and the solution are those
    // of a fresh analysis: a chain of solves whose eliminations leave the
    // pattern as it was pays for one analysis.
    void setKeepAnalysis(bool keep) { m_keepAnalysis = keep; }
    bool getKeepAnalysis() const { return m_keepAnalysis; }
    // How many analyses of distinct patterns are kept (at least 1, the
    // default): the most recently used ones. Several serve a sequence of
    // solves made again from the start, such as a system rebuilt with other
    // values and its rounding repeated; each costs its pattern and symbolic
    // factor in memory. Lowering the count drops the oldest ones.
    void setKeptAnalysisCount(int count);
    int getKeptAnalysisCount() const { return m_keptAnalysisCount; }
    int keptAnalyses() const { return static_cast<int>(m_analyses.size()); }
    // How many solves factorised a kept analysis instead of analysing.
    long long reusedAnalyses() const { return m_reusedAnalyses; }
    // Frees the factor and the kept right-hand side; the workspace and the
    // kept analysis stay.
    void releaseFactor();

    bool hasWorkspace() const { return m_common != nullptr; }
    bool hasFactor() const { return m_factor != nullptr; }
    bool hasKeptRightHandSide() const { return m_rhs != nullptr; }

private:
    friend class KRLinearSolver;
    // A solve its caller stopped waiting for takes the kept analyses along.
    friend struct KRLinearSolveJob;

    // Replaces the factor, freeing the previous one unless it is the same.
    void replaceFactor(cholmod_factor_struct* factor);
    // Replaces the kept right-hand side, freeing the previous one unless it
    // is the same.
    void replaceRightHandSide(cholmod_dense_struct* rhs);
    // An analysis and the pattern it was made for.
    struct KeptAnalysis {
        cholmod_factor_struct* factor = nullptr;
        int stype = 0;
        std::vector<int> starts;
        std::vector<int> rows;
    };

    // A copy, made in the workspace into, of the kept analysis of a's
    // pattern (made the most recently used one) when there is one, else
    // null.
    cholmod_factor_struct* analysisFor(const cholmod_sparse_struct& a, cholmod_common_struct* into);
    // Keeps copy (owned from now on), a copy of the analysis of a made in
    // this store's workspace, as the most recently used one, dropping the
    // oldest beyond the count.
    void keepAnalysisCopy(const cholmod_sparse_struct& a, cholmod_factor_struct* copy);
    // Keeps a copy of analysis, made in another workspace, as the analysis
    // of a; nothing when memory is lacking.
    void keepAnalysisOf(const cholmod_sparse_struct& a, cholmod_factor_struct* analysis);
    void dropAnalyses();
    void dropOldestAnalysesBeyond(size_t count);

    bool m_keepRightHandSide = true;
    cholmod_common_struct* m_common = nullptr;
    cholmod_factor_struct* m_factor = nullptr;
    cholmod_dense_struct* m_rhs = nullptr;
    bool m_keepAnalysis = false;
    int m_keptAnalysisCount = 1;
    // The most recently used first.
    std::vector<KeptAnalysis> m_analyses;
    long long m_reusedAnalyses = 0;
};
