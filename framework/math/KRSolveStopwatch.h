#pragma once

// A caller-owned record of the time spent in repeated phases of work, read
// from the application clock (KRTimeServer::getAppTimeInS, whole seconds).
//
// start() turns the accumulated seconds into a start mark (seconds = now -
// seconds) and stop() turns the mark back into a total (seconds = now -
// seconds), so each start-stop pair adds the time elapsed between them.
// While running, `seconds` holds the mark, not a duration.
struct KRSolveStopwatch {
    double seconds = 0.0;
    bool running = false;

    void start();
    void stop();
};
