/*
 * Ties the flag to the mutex's life, so only an initialised mutex is destroyed.
 */
#include "framework/core/KRCriticalSection.h"

KRCriticalSection::KRCriticalSection(bool initNow) : m_mutex() {
    if (initNow) {
        init();
    }
}

KRCriticalSection::~KRCriticalSection() {
    if (m_initialized) {
        pthread_mutex_destroy(&m_mutex);
        m_initialized = false;
    }
}

bool KRCriticalSection::init() {
    if (!m_initialized) {
        // On failure the flag stays false, and a later call tries again.
        m_initialized = pthread_mutex_init(&m_mutex, nullptr) == 0;
    }
    return m_initialized;
}
