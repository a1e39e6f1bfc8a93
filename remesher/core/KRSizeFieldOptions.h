#pragma once

#include "framework/core/KRStringC.h"

// The options of a part's size field: its base target edge length
// (calcBaseTEL) and the field of target edge lengths (computeTEL). The
// run's settings set the first group; the rest are internal switches.
struct KRSizeFieldOptions {
    // ---- From the run's settings ----
    // The curvature-adaptive field aims at the part's quad target exactly
    // (the phase clears it when it gives up).
    bool exactQuadCount = false;
    // Points per circle of the curvature-adaptive field.
    int numPointCirc = 16;
    // Bound of the ratio of the two target edge lengths of a triangle.
    float maxQuadRatio = 4.0f;
    // Ratio of the maximum to the minimum target edge length.
    float varDensityRatio = 4.0f;
    // The vertex-colour density map scales the field.
    bool useVertexColorMap = false;
    // Size-field path switch; the driver always sets 0.
    int sizeFieldMode = 0;
    // Path of the variable target-edge-length file; empty: not written.
    KRStringC variableTELFilePath;
    // The base target edge length from frozen borders is divided by it
    // (1 / "FreezeBordersCoef").
    float freezeBordersCoefInv = 1.0f;

    // ---- Internal switches ----
    // When false and a part has freeze-border data, the base target edge
    // length comes from the frozen border edges.
    bool baseTELIgnoresFrozenBorders = false;
    // The curvature-adaptive field runs.
    bool useAutoLocalTEL = true;
    // Smoothing option: 1 smooths the adaptive field by least squares.
    int telSmoothMode = 1;
    // Weights of the least-squares smoothing: data weight and its gain,
    // minimum and factor of the smoothness weights.
    float telDataWeight = 10.0f;
    float telDataWeightGain = 100.0f;
    float telSmoothWeightMin = 20.0f;
    float telSmoothWeightFactor = 6.0f;
    // Smoothness-weight mode of the least-squares smoothing.
    int telSmoothWeightMode = 2;
    // Bounds of the vertex-colour density map.
    float colorMapMinDensity = 0.25f;
    float colorMapMaxDensity = 4.0f;
    // The sweep from frozen borders: its distance (0: none) and factor.
    float sweepDistance = 0.0f;
    float sweepFactor = 1.0f;
};
