#pragma once

#include "framework/core/KRStringC.h"

class KRMesh;
class Zozedude_RemeshingData;

// The checks of a run's settings before any work starts: numbers a host or
// a settings file gave that would reach the remesher as NaN, infinities or
// values no integer holds, and sizes no machine could build; and of the
// loaded mesh: faces the remesher cannot take, a mesh without a surface.
class ZozedudeRunChecks {
public:
    ZozedudeRunChecks() = delete;

    // The most quads a run may ask for, whichever setting asks.
    static constexpr int kMaxQuadCount = 10000000;
    static constexpr float kMinNumPointCirc = 1.0f;
    // The run squares the edge length (a quad's area) and multiplies it by
    // its size ratios in single precision: past this length those products
    // overflow and the run fails. Every shorter length that asks for fewer
    // quads than a part's least count runs at that count.
    static constexpr float kMaxTargetEdgeLength = 1e18f;
    static constexpr float kMaxNumPointCirc = 1000000.0f;
    // The most corners an input face may have. A face is cut into triangles
    // of its own corners only, so a huge one becomes slivers that span it,
    // on which the curvature and UV phases grow faster than linearly and,
    // past some tens of thousands of corners, fail.
    static constexpr int kMaxFaceCorners = 16384;

    // Every number of the settings finite, TargetEdgeLength at most
    // kMaxTargetEdgeLength, VarDensityRatio (the ratio of the largest quad
    // size to the smallest, by which the run divides) above 0, NumPointCirc
    // within its range. False, with the setting named in message, otherwise.
    static bool checkNumbers(const Zozedude_RemeshingData& handle, KRStringC& message);
    // The quad count of the loaded mesh: a positive
    // TargetQuadCountAsInputPercentage replaces TargetQuadCount by that share
    // of the mesh's faces (truncated); then no setting may ask for more than
    // kMaxQuadCount quads, TargetEdgeLength counting the mesh's area over the
    // square of the length. False, with the setting named in message,
    // otherwise.
    static bool applyTargetSize(Zozedude_RemeshingData& handle, const KRMesh& mesh, KRStringC& message);
    // No face of more than kMaxFaceCorners corners. False, with the first
    // such face named in message (counting from 1, in the file's order),
    // otherwise.
    static bool checkFaceSizes(const KRMesh& mesh, KRStringC& message);
    // A surface to remesh: the faces' vertices not all on one point, the
    // faces not all without area (on one line). False, with what is wrong in
    // message, otherwise.
    static bool checkSurface(const KRMesh& mesh, KRStringC& message);
    // The worker-thread bound the remesher receives: a request above the
    // machine's hardware threads is lowered to them.
    static int boundThreadCount(int requested);
};
