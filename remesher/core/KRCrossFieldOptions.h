#pragma once

// The options of the smooth cross field (computeSmoothVF) and of the
// singular vertices it leaves. Internal switches: a run keeps these
// defaults.
struct KRCrossFieldOptions {
    // 0 smoothing, 1 interpolating, 2 mixed; with this default the system
    // always runs mode 0. The local field reads it too.
    int vfMode = 0;
    // On: mode 0 solves the field in one global solve of the crosses as
    // fourth powers, with the period jumps read off the angles, and the
    // rounding rounds below solve only the parts whose constraints that
    // solve cannot hold. Off by default: with it on, result vertices at low
    // quad counts land where later stages leave them off the surface or
    // with a colour from elsewhere (WusonOBJ and the painted sphere), and
    // fewer of Suzanne's creases come back.
    bool smoothVFGlobalSolve = false;
    // Rounding of the solve: 1 adds equations round by round, 0 uses
    // integer variables.
    int smoothVFRoundingMethod = 1;
    // Conjugate-gradient tolerance of the solve.
    float smoothVFCGTolerance = 0.1f;
    // Conjugate-gradient iteration bound of the solve.
    int smoothVFCGMaxIterations = 50;
    // Rounds between two full direct solves.
    int smoothVFFullSolvePeriod = 250;
    // Update mode of the solve.
    int smoothVFUpdateMode = 102;
    // Relaxed-solve method of the solve.
    int smoothVFRelaxedSolveMethod = 1;
    // Scale of the rounding buckets (30 degrees taken from a float).
    double smoothVFBucketAngle = 0.5235987901687622;
    // Per-round rounding budget.
    double smoothVFRoundingBudget = 0.5235987901687622;
    // Weight of the smoothness terms.
    double smoothVFEdgeWeight = 200.0;
    // The first rounding round fixes the strong triangles.
    bool smoothVFFixStrongAtFirstRound = true;
    // Vertices passing the turning test are recorded as singular.
    bool singularTurningTest = true;
    // Non-zero leaves the singular-vertex lists empty.
    int skipSingularities = 0;
};
