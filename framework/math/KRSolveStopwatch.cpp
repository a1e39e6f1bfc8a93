/*
 * Adds up elapsed time by one repeated subtraction, so starts and stops must alternate: from 5,
 * start at 100 stores 95 and stop at 103 gives 8.
 */
#include "framework/math/KRSolveStopwatch.h"

#include "framework/core/KRTimeServer.h"

void KRSolveStopwatch::start() {
    seconds = KRTimeServer::getAppTimeInS() - seconds;
    running = true;
}

void KRSolveStopwatch::stop() {
    seconds = KRTimeServer::getAppTimeInS() - seconds;
    running = false;
}
