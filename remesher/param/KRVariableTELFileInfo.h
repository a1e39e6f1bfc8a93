#pragma once

// The header record of the variable target-edge-length file: what is needed
// to interpret its per-vertex lengths. Fields in file order.
struct KRVariableTELFileInfo {
    int targetQuadCount = 0;
    float baseTEL = 0.0f;
    float meshArea = 0.0f;
    float varDensityRatio = 0.0f;
    bool useVertexColorMap = false;
    float colorMapMinDensity = 0.0f;
    float colorMapMaxDensity = 0.0f;
    int sizeFieldMode = 0;
};
