#pragma once

#include "KRStringC.h"

class KRMesh;
class Zozedude_RemeshingData;

// The checks of a run's settings before any work starts: numbers a host or
// a settings file gave that would reach the remesher as NaN, infinities or
// values no integer holds, and sizes no machine could build.
class ZozedudeRunChecks {
public:
    ZozedudeRunChecks() = delete;

    // The most quads a run may ask for, whichever setting asks.
    static constexpr int kMaxQuadCount = 10000000;
    static constexpr float kMinNumPointCirc = 1.0f;
    static constexpr float kMaxNumPointCirc = 1000000.0f;

    // Every number of the settings finite, NumPointCirc within its range.
    // False, with the setting named in message, otherwise.
    static bool checkNumbers(const Zozedude_RemeshingData& handle, KRStringC& message);
    // The quad count of the loaded mesh: a positive
    // TargetQuadCountAsInputPercentage replaces TargetQuadCount by that share
    // of the mesh's faces (truncated); then no setting may ask for more than
    // kMaxQuadCount quads, TargetEdgeLength counting the mesh's area over the
    // square of the length. False, with the setting named in message,
    // otherwise.
    static bool applyTargetSize(Zozedude_RemeshingData& handle, const KRMesh& mesh, KRStringC& message);
    // The worker-thread bound the remesher receives: a request above the
    // machine's hardware threads is lowered to them.
    static int boundThreadCount(int requested);
};
