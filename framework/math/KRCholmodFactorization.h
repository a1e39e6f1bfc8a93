#pragma once

struct cholmod_common_struct;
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

    bool hasWorkspace() const { return m_common != nullptr; }
    bool hasFactor() const { return m_factor != nullptr; }
    bool hasKeptRightHandSide() const { return m_rhs != nullptr; }

private:
    friend class KRLinearSolver;

    // Replaces the factor, freeing the previous one unless it is the same.
    void replaceFactor(cholmod_factor_struct* factor);
    // Replaces the kept right-hand side, freeing the previous one unless it
    // is the same.
    void replaceRightHandSide(cholmod_dense_struct* rhs);

    bool m_keepRightHandSide = true;
    cholmod_common_struct* m_common = nullptr;
    cholmod_factor_struct* m_factor = nullptr;
    cholmod_dense_struct* m_rhs = nullptr;
};
