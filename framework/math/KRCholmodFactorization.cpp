#include "KRCholmodFactorization.h"

#include <cholmod.h>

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
