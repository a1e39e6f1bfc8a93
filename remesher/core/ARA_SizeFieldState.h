#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"

// The size field: the target edge lengths of the part. The base lengths are
// written by calcBaseTEL at the pipeline's start, before the local field and
// the cross field read baseTEL, and again by the size field phase; the rest
// by that phase (computeTEL: the frozen-border spacing and its
// border distances, the automatic local field, the vertex-colour density,
// the smoothing and the neighbour filters, the mirror copy) and scaled by
// the UV solve towards the part's quad target (saved and restored by its
// snapshots). The quad extraction reads baseTEL and the pair. Cleared by
// clearComputeUVsOutputs (the pair) and clearOutputs (the border distances).
//
// triTEL is written by the steps of the size field:
// KRAutoRetopoAlgoFreezeBorderTEL, KRAutoRetopoAlgoTELField,
// KRAutoRetopoAlgoDensityMap, KRAutoRetopoAlgoTELSmoothing,
// KRAutoRetopoTELFilters and KRUVCutServer (copyTELFromMirrorFaces), then
// KRAutoRetopoAlgoUVSolve (scaleTEL) and KRUVSolveSnapshot; the clears and
// the memory accounting in KRAutoRetopoAlgoPartData. Every other reader
// goes through the accessors below: the UV solve's cell count, gradients,
// rounding, fold untangling and feature vertices
// (KRAutoRetopoAlgoUVSolve, -UVGradients, -UVRounding, KRUVFoldUntangling,
// KRAutoRetopoAlgoUVFeatures), the variable-TEL file
// (KRAutoRetopoAlgoVariableTELFile) and the relaxation of the quad
// extraction (KRAutoRetopoAlgoRelax).
struct ARA_SizeFieldState {
    // The part's base target edge length, and along U and V; -1 unset.
    float baseTEL = -1.0f;
    float baseTELU = -1.0f;
    float baseTELV = -1.0f;
    // The range the automatic local field keeps to.
    float minTEL = -1.0f;
    float maxTEL = -1.0f;
    // Per triangle: the target edge lengths along U (0) and V (1).
    KRArray<float> triTEL[2];
    // The frozen-border distance map: per triangle its distance to the
    // border, the next triangle towards it, the border corner reached and
    // the border edge length there.
    KRArray<float> borderDistTri;
    KRArray<int> borderDistNextTri;
    KRArray<int> borderDistCorner;
    KRArray<float> borderDistEdgeLength;
    // Never filled; counted in the memory accounting only.
    KRArray<float> sweepTEL;
    // The sweep mode's border distance maps, per direction (0 U, 1 V): the
    // distance, the triangle one step closer and the border corner reached.
    KRArray<float> borderDistDirTri[2];
    KRArray<int> borderDistDirPrevTri[2];
    KRArray<int> borderDistDirCorner[2];
    // The automatic local field also shortens the lengths in the strips
    // between the part's border loops (KRBorderSizing): set by the finer
    // grid of a part that lost loops (KRPartResolveWays), for that solve.
    bool sizeToBorderStrips = false;
    // Per triangle: its length along U or V is fixed by the frozen border.
    KRBoolArray fixedTELTrisU;
    KRBoolArray fixedTELTrisV;

    // The pair holds one length per triangle of a part of triangleCount
    // triangles; the readers fall back to baseTEL otherwise.
    bool hasTELPerTriangle(long long triangleCount) const {
        return triTEL[0].size() == triangleCount && triTEL[1].size() == triangleCount;
    }
    // Both directions hold a length for triangle t.
    bool hasTELAt(long long t) const { return t < triTEL[0].size() && t < triTEL[1].size(); }
    // The target edge length along U (0) or V (1) in triangle t.
    float triangleTEL(int direction, long long t) const { return triTEL[direction][t]; }
    // The same, or fallback when that direction holds no length for t.
    float triangleTELOr(int direction, long long t, float fallback) const {
        return t < triTEL[direction].size() ? triTEL[direction][t] : fallback;
    }
};
