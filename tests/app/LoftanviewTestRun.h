#pragma once

#include <functional>

// One whole normal run of the program ("loftanview -hostApp <host>") on the
// platform the tests have: `during` runs in its event loop once the program
// is up, then the run quits through the "quit" command. Should the quit
// never come, the loop ends after a minute and `timedOut` is set. Answers
// the run's exit status. The run's timers die with it, so none fires into a
// later event loop.
int runLoftanviewOnce(const char* host, const std::function<void()>& during, bool& timedOut);
