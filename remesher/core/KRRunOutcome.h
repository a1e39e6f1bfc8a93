#pragma once

// What a whole remeshing run answers: the remesher's to the engine, and the
// engine's steps (load, remesh, delivery) to the engine's entry points, which
// alone turn it into the result codes of the C interface.
enum class KRRunOutcome {
    // The result was computed (and, in the engine, delivered).
    kDone,
    // The progress bar asked the run to stop.
    kAborted,
    // The input could not be loaded or converted, its settings are refused,
    // or the remesher has no input mesh or cannot split it into parts.
    kBadInput,
    // A part could not be remeshed, an exception escaped, or no remesher is
    // built in: the output is missing or incomplete.
    kFailed,
    // Memory ran out.
    kOutOfMemory,
    // The engine's: no face in the result, or the output could not be
    // written or handed over.
    kNotDelivered,
};
