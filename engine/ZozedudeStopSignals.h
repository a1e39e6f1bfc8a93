#pragma once

#include <csignal>

// SIGINT and SIGTERM ask the command-line job to stop, as a host's abort
// does: for the object's life their handlers ask every run to stop
// (KRProgressBar::askEveryRunToStop, one async-signal-safe store); each
// phase then stops at its next check and the job ends with 104, leaving no
// output. The former handlers come back, and the request is withdrawn, when
// the object goes. Only the command-line entry installs them: a host keeps
// its own signals.
class ZozedudeStopSignals {
public:
    ZozedudeStopSignals();
    ~ZozedudeStopSignals();
    ZozedudeStopSignals(const ZozedudeStopSignals&) = delete;
    ZozedudeStopSignals& operator=(const ZozedudeStopSignals&) = delete;

private:
    struct sigaction m_formerInt {};
    struct sigaction m_formerTerm {};
};
