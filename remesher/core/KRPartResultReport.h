#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

// What the check of a part's result found against the part's own surface
// (the quad extraction fills it when the result is finished; see
// KRMeshingResultCheck for what is measured and its tolerances). The part
// pipeline reads it to solve a damaged part again, the run to tell the user
// which parts came back damaged and how.
struct KRPartResultReport {
    bool checked = false;
    // Pieces (faces joined through edges) and border loops.
    int inputPieces = 0;
    int resultPieces = 0;
    int inputLoops = 0;
    int resultLoops = 0;
    // The genus of each piece, ascending.
    KRArray<int> inputGenus;
    KRArray<int> resultGenus;
    // Non-manifold edges and degenerate faces of the result beyond those of
    // the part.
    int newNonManifoldEdges = 0;
    int newDegenerateFaces = 0;
    // Faces turned against the part surface they were traced on.
    int turnedFaces = 0;
    // Shares (0 to 1) of the part's area farther from the result than the
    // distance tolerance, and of the result's area farther from the part.
    double missedShare = 0.0;
    double offSurfaceShare = 0.0;
    // The UV folds the tracing found (not damage by themselves: the
    // extraction mends many of them, and what it does not shows above).
    int flippedUVTriangles = 0;
    int flatUVTriangles = 0;

    // Damage counted in units a user can see: each piece, loop or handle
    // gained or lost, each new non-manifold edge or degenerate face, each
    // turned face, and each whole percent of the surface missed or off it
    // (rounded up). 0 for a whole result (or one not checked).
    long long problemCount() const;
    bool isDamaged() const { return problemCount() > 0; }
    // "2 border loops for 3, 4 faces turned over": what differs, in words;
    // empty for a whole result.
    KRStringC describe() const;
};
