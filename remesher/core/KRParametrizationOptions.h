#pragma once

// The options of a part's UV parametrization (computeUVs). Internal
// switches: a run keeps these defaults.
struct KRParametrizationOptions {
    // Relaxed-solve method of the UV solve.
    int uvSolveParam = 1;
    // Weight factor of the scale rows of the UV gradient equations.
    float gradEqWeightC = 0.55f;
    // The UV solve rounds its integer variables.
    bool uvRoundingOn = true;
    // Rounding step 2: the largest rounding error it accepts (0: no step 2).
    float uvStep2Param = 0.5f;
    // Rounds of rounding step 1.
    int uvStep1Rounds = 1;
    // Smoothing iterations of the weights in rounding step 1.
    int uvStep1SmoothIterations = 10;
    // Rounding step 2 adds the anti-spiral constraints.
    bool uvAntiSpiral = true;
    // The integer unknowns are chosen together from a quantized T-mesh of
    // the relaxed map, then one solve; a part that cannot be quantized so,
    // or whose map still folds, is rounded step by step.
    bool uvQuantizeTMesh = true;
    // The folds the rounding leaves are untangled before the UVs are
    // written.
    bool uvUntangleFolds = true;
    // The reversed UV triangles are turned back after the solve.
    bool uvUnReverseAfterSolve = false;
};
