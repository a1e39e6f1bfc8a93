#pragma once

#include "framework/core/KRParallelServer.h"

// The bound of KRParallelServer for one scope, for tests that compare a
// loop on one thread with the same loop on a team.
class KRThreadBound {
public:
    explicit KRThreadBound(int count) : m_saved(KRParallelServer::getMaxThreadCount()) {
        KRParallelServer::setMaxThreadCount(count);
    }
    ~KRThreadBound() { KRParallelServer::setMaxThreadCount(m_saved); }
    KRThreadBound(const KRThreadBound&) = delete;
    KRThreadBound& operator=(const KRThreadBound&) = delete;

private:
    int m_saved;
};
