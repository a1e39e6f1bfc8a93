#pragma once

#include "remesher/core/KRRunOutcome.h"

// The result codes the engine answers its callers (the command-line job's
// exit status, the pipeline's entry points, the progress file's reader): the
// one place a run's outcome becomes a number. The values are the documented
// ones and never change.
namespace Zozedude {

constexpr int kRunDone = 0;
// An exception after the load, a remesher that failed or is not built in.
constexpr int kRunFailed = 100;
// The input could not be loaded or its settings are refused.
constexpr int kRunBadInput = 101;
// No face in the result, or the output could not be written.
constexpr int kRunNotDelivered = 103;
constexpr int kRunAborted = 104;
constexpr int kRunOutOfMemory = 106;

int resultCodeOf(KRRunOutcome outcome);

}  // namespace Zozedude
