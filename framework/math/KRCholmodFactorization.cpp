#include "framework/math/KRCholmodFactorization.h"

#include <cholmod.h>

#include <algorithm>
#include <cstddef>
#include <new>

KRCholmodFactorization::KRCholmodFactorization() = default;

KRCholmodFactorization::~KRCholmodFactorization() { releaseMemory(); }

void KRCholmodFactorization::start() {
    if (m_common) {
        return;
    }
    cholmod_common* common = new (std::nothrow) cholmod_common;
    if (!common) {
        return;
    }
    cholmod_start(common);
    m_common = common;
}

void KRCholmodFactorization::releaseMemory() {
    if (!m_common) {
        return;
    }
    if (m_factor) {
        cholmod_free_factor(&m_factor, m_common);
    }
    if (m_rhs) {
        cholmod_free_dense(&m_rhs, m_common);
    }
    dropAnalysis();
    cholmod_finish(m_common);
    delete m_common;
    m_common = nullptr;
}

void KRCholmodFactorization::replaceFactor(cholmod_factor* factor) {
    if (m_factor && m_factor != factor) {
        cholmod_free_factor(&m_factor, m_common);
    }
    m_factor = factor;
}

void KRCholmodFactorization::replaceRightHandSide(cholmod_dense* rhs) {
    if (m_rhs && m_rhs != rhs) {
        cholmod_free_dense(&m_rhs, m_common);
    }
    m_rhs = rhs;
}

void KRCholmodFactorization::releaseFactor() {
    replaceFactor(nullptr);
    replaceRightHandSide(nullptr);
}

cholmod_factor* KRCholmodFactorization::analysisFor(const cholmod_sparse& a) {
    if (!m_analysis || a.stype != m_analysisStype || a.ncol + 1 != m_analysisStarts.size()) {
        return nullptr;
    }
    const int* starts = static_cast<const int*>(a.p);
    const int* rows = static_cast<const int*>(a.i);
    if (!std::equal(m_analysisStarts.begin(), m_analysisStarts.end(), starts) ||
        !std::equal(m_analysisRows.begin(), m_analysisRows.end(), rows)) {
        return nullptr;
    }
    return cholmod_copy_factor(m_analysis, m_common);
}

void KRCholmodFactorization::keepAnalysisCopy(const cholmod_sparse& a, cholmod_factor* copy) {
    dropAnalysis();
    const int* starts = static_cast<const int*>(a.p);
    const int* rows = static_cast<const int*>(a.i);
    const size_t entries = static_cast<size_t>(starts[a.ncol]);
    try {
        m_analysisStarts.assign(starts, starts + a.ncol + 1);
        m_analysisRows.assign(rows, rows + entries);
    } catch (const std::bad_alloc&) {
        dropAnalysis();
        cholmod_free_factor(&copy, m_common);
        return;
    }
    m_analysisStype = a.stype;
    m_analysis = copy;
}

void KRCholmodFactorization::forgetAnalysisPattern() {
    std::vector<int>().swap(m_analysisStarts);
    std::vector<int>().swap(m_analysisRows);
}

void KRCholmodFactorization::dropAnalysis() {
    if (m_analysis) {
        cholmod_free_factor(&m_analysis, m_common);
    }
    forgetAnalysisPattern();
}
