#pragma once

#include "framework/core/KRTimeServer.h"

// A stopwatch on the application clock (KRTimeServer::getAppTimeInS) that
// adds up over several start/stop pairs: while it runs, seconds holds the
// start time minus the time already counted; when stopped, the time counted.
class KRChrono {
public:
    double seconds = 0.0;
    bool running = false;

    void start() {
        seconds = KRTimeServer::getAppTimeInS() - seconds;
        running = true;
    }
    void stop() {
        seconds = KRTimeServer::getAppTimeInS() - seconds;
        running = false;
    }
    // The time counted so far, the running period included.
    double getSeconds() const { return running ? KRTimeServer::getAppTimeInS() - seconds : seconds; }
};

// Runs a stopwatch for the lifetime of the guard, whatever way the scope is
// left.
class KRAutoStopChrono {
public:
    explicit KRAutoStopChrono(KRChrono& chrono) : m_chrono(chrono) { m_chrono.start(); }
    ~KRAutoStopChrono() { m_chrono.stop(); }
    KRAutoStopChrono(const KRAutoStopChrono&) = delete;
    KRAutoStopChrono& operator=(const KRAutoStopChrono&) = delete;

private:
    KRChrono& m_chrono;
};
