/*
 * Saves OpenMP's limit on active parallel levels, sets it to 0 and restores it on destruction.
 */
#include "framework/math/KRCholmodOnCallingThread.h"

#include <omp.h>

KRCholmodOnCallingThread::KRCholmodOnCallingThread() : m_maxActiveLevels(omp_get_max_active_levels()) {
    omp_set_max_active_levels(0);
}

KRCholmodOnCallingThread::~KRCholmodOnCallingThread() { omp_set_max_active_levels(m_maxActiveLevels); }
