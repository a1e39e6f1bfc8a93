#pragma once

// What a phase of a part's pipeline (the local field, the cross field, the
// UV cutting, the size field, the UV solve, the quad extraction and the
// steps inside them) and the pipeline of a whole part answer.
//
// A part whose result came back damaged is still kDone: its damage is told by
// its result report (KRPartResultReport), which the pipeline reads to solve
// the part again.
enum class KRPartOutcome {
    kDone,
    // The phase could not compute (no usable radius for the local field, a
    // solve that did not converge, ...); the reason is in the user log.
    kFailed,
    // A phase found no usable input from the phases before it (no cut
    // graph, no integer grid to extract).
    kMissingInput,
    // The progress bar asked the run to stop.
    kAborted,
    // Memory ran out inside the part's pipeline.
    kOutOfMemory,
};
