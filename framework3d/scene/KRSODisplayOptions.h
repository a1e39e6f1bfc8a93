#pragma once

#include "framework/math/KRColor4ub.h"

// How a shape object is shown. The tri-states hold 0 (not set: the
// fallback's answer), 1 (yes) or anything else (no).
class KRSODisplayOptions {
public:
    // Own value set: true exactly when it is 1. Not set: true without a
    // fallback, else the fallback's value decides the same way (not set
    // there too gives true). One level of fallback only.
    bool mustDrawFaces(const KRSODisplayOptions* fallback) const;
    bool mustDrawEdges(const KRSODisplayOptions* fallback) const;
    bool mustDisplayMeshCurves(const KRSODisplayOptions* fallback) const;

    bool displaySwitchA = true;
    unsigned char drawFaces = 0;
    unsigned char drawEdges = 0;
    KRColor4ub edgeColor{0, 0, 0, 20};
    bool displaySwitchB = true;
    bool displaySwitchC = true;
    bool displaySwitchD = true;
    bool displaySwitchE = true;
    unsigned char displayMeshCurves = 0;
    // Weight of the polygon-group palette colours against white.
    float displayValue = 1.0f;
};
