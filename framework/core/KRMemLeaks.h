#pragma once

// The framework's memory-leak counters, written to the log by a developer
// command of the desktop program. No counters are kept in this build (the
// sanitizers and the leak checker find leaks instead), so the log gets
// nothing.
class KRMemLeaks {
public:
    static void logCounters();
};
