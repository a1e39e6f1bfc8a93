#pragma once

#include "framework/core/KRStringC.h"
#include "remesher/core/KRSplitOptions.h"

// Everything the remeshing driver tells the remesher before a run: the
// settings of the reference-mesh builder and those of the remesher itself,
// each under the name of the field that receives it. A plain record: the
// driver fills it from a run's settings, the remesher copies it.
struct KRAutoRetopoSettings {
    // The reference-mesh builder's settings.
    struct RefMeshBuilder {
        // The mirror axes as letters X, Y and Z; empty for no symmetry.
        KRStringC symAxis;
        bool symLocal = true;
        // 0 or less: not given.
        float targetEdgeLength = -1.0f;
        // 0 to 1.
        float denoiseStrength = 0.5f;
        bool freezeBorders = false;
        // Radians.
        float hardEdgeAngle = 0.5235988f;
        bool usePolygroups = true;
        bool useHardEdges = true;
        bool keepDecimatedCopy = false;
        bool autoDetectHardEdges = true;
    };

    RefMeshBuilder refMeshBuilder;

    // Handed to the remesher's symmetry mode.
    KRStringC symmetryMode;
    bool followBorders = true;
    bool freezeBorders = false;
    float freezeBordersCoefInv = 1.0f;
    float targetEdgeLength = -1.0f;
    // The run's quad target: the remesher's split owns it and hands it to
    // the reference-mesh builder.
    int targetQuadCount = kDefaultTargetQuadCount;
    float maxQuadRatio = 4.0f;
    bool exactQuadCount = false;
    float varDensityRatio = 4.0f;
    int numPointCirc = 16;
    bool useVertexColorMap = false;
    int sizeFieldMode = 0;
    // Empty: the variable target-edge-length file is not written.
    KRStringC variableTELFilePath;
    bool keepVertexColors = false;
    // Bound of the decimation's worker threads; 0 or less: automatic.
    int maxThreadCount = 0;
    bool curvesColorPolygroups = false;
};
