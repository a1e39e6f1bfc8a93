/*
 * Owns a CHOLMOD workspace and what is kept in it: a factor, a right-hand side and a list of
 * analyses with their patterns. The workspace is made on demand by start(), and everything is
 * freed against it, so releaseMemory() empties it before finishing it. A lookup hands out a copy,
 * which leaves the kept analysis intact for later solves.
 */
#include "framework/math/KRCholmodFactorization.h"

#include <cholmod.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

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
    dropAnalyses();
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

void KRCholmodFactorization::setKeptAnalysisCount(int count) {
    // The floor of 1 matters to keepAnalysisCopy, which subtracts 1 as size_t: a count of 0 would
    // wrap to a huge limit and nothing would be dropped.
    m_keptAnalysisCount = std::max(1, count);
    dropOldestAnalysesBeyond(static_cast<size_t>(m_keptAnalysisCount));
}

cholmod_factor* KRCholmodFactorization::analysisFor(const cholmod_sparse& a, cholmod_common* into) {
    const int* starts = static_cast<const int*>(a.p);
    const int* rows = static_cast<const int*>(a.i);
    const auto samePattern = [&](const KeptAnalysis& kept) {
        // The order of the tests bounds the reads: equal column counts make the starts comparable,
        // and an equal last start means a has as many row indices as the kept pattern.
        return a.stype == kept.stype && a.ncol + 1 == kept.starts.size() &&
               std::equal(kept.starts.begin(), kept.starts.end(), starts) &&
               std::equal(kept.rows.begin(), kept.rows.end(), rows);
    };
    const auto found = std::find_if(m_analyses.begin(), m_analyses.end(), samePattern);
    if (found == m_analyses.end()) {
        return nullptr;
    }
    // Moves the match to the front and shifts the ones before it back by one: A, B, C with C found
    // becomes C, A, B.
    std::rotate(m_analyses.begin(), found, found + 1);
    cholmod_factor* copy = cholmod_copy_factor(m_analyses.front().factor, into);
    // A failed copy is not counted, and the caller gets null just as when no pattern matches.
    m_reusedAnalyses += copy != nullptr ? 1 : 0;
    return copy;
}

void KRCholmodFactorization::keepAnalysisCopy(const cholmod_sparse& a, cholmod_factor* copy) {
    const int* starts = static_cast<const int*>(a.p);
    const int* rows = static_cast<const int*>(a.i);
    const size_t entries = static_cast<size_t>(starts[a.ncol]);
    // The oldest make room first.
    dropOldestAnalysesBeyond(static_cast<size_t>(m_keptAnalysisCount) - 1);
    try {
        KeptAnalysis kept;
        kept.starts.assign(starts, starts + a.ncol + 1);
        kept.rows.assign(rows, rows + entries);
        kept.stype = a.stype;
        kept.factor = copy;
        m_analyses.insert(m_analyses.begin(), std::move(kept));
    } catch (const std::bad_alloc&) {
        // KeptAnalysis does not free its factor, so the copy taken over from the caller must be
        // freed here when it could not be stored.
        cholmod_free_factor(&copy, m_common);
    }
}

void KRCholmodFactorization::keepAnalysisOf(const cholmod_sparse& a, cholmod_factor* analysis) {
    start();
    if (!m_common) {
        return;
    }
    // Copied into this store's own workspace, because that is the one dropOldestAnalysesBeyond
    // frees it against.
    cholmod_factor* copy = cholmod_copy_factor(analysis, m_common);
    if (copy) {
        keepAnalysisCopy(a, copy);
    }
}

void KRCholmodFactorization::dropOldestAnalysesBeyond(size_t count) {
    while (m_analyses.size() > count) {
        cholmod_free_factor(&m_analyses.back().factor, m_common);
        m_analyses.pop_back();
    }
}

void KRCholmodFactorization::dropAnalyses() { dropOldestAnalysesBeyond(0); }
