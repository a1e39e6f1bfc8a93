/*
 * Swaps in SIGINT and SIGTERM handlers on construction and puts the former ones back on
 * destruction.
 */
#include "engine/ZozedudeStopSignals.h"

#include "framework/app/KRProgressBar.h"

namespace {

void askTheRunToStop(int) { KRProgressBar::askEveryRunToStop(); }

}  // namespace

ZozedudeStopSignals::ZozedudeStopSignals() {
    KRProgressBar::withdrawEveryRunStop();
    struct sigaction stop {};
    stop.sa_handler = &askTheRunToStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, &m_formerInt);
    sigaction(SIGTERM, &stop, &m_formerTerm);
}

ZozedudeStopSignals::~ZozedudeStopSignals() {
    sigaction(SIGINT, &m_formerInt, nullptr);
    sigaction(SIGTERM, &m_formerTerm, nullptr);
    // Withdrawn last: a signal arriving before the former handlers return could set the request
    // again.
    KRProgressBar::withdrawEveryRunStop();
}
