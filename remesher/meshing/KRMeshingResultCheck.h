#pragma once

#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

struct ARA_SubMeshData;

// The check of a part's finished result against the part's own surface,
// written into the part's resultReport (KRPartResultReport). It checks:
// - pieces (faces joined through edges) and border loops
//   (KRMiscMeshAlgo::countBorderLoops), as many as the part's;
// - the genus of each piece, the part's;
// - no non-manifold edge and no degenerate face beyond the part's own, a
//   degenerate face being one with a vertex twice (by index or position) or
//   an area of at most 1e-12 times the sum of its squared edge lengths;
// - no face turned over: its area vector against the normals of the part
//   triangles its vertices were traced on and, where it points against
//   them, against the part triangle nearest its centre among those its
//   vertices stand on (KRMeshingOrientation::partNormalUnder: a vertex on
//   a crease stands on both sides), exact where a thin part's other side
//   lies nearer than its own;
// - a sampled two-sided distance: the centres of (at most kMaxSamples of)
//   the part's triangles to the result and of the result's faces to the
//   part; a centre farther than kFarCells grid cells (the part's cell,
//   sqrt(area / quad target)) is far, and the far centres' areas make the
//   shares of the surface missed and of the result off it, unless they come
//   to less than one cell's area;
// - the UV folds the tracing found, kept for the report only.
class KRMeshingResultCheck {
public:
    KRMeshingResultCheck() = delete;

    static constexpr double kFarCells = 2.0;
    static constexpr int kMaxSamples = 20000;

    // The faces turned over, while every result vertex still knows the part
    // triangle it was traced on (the final clean-up renumbers them).
    static int countTurnedFaces(const ARA_SubMeshData& part);
    // Checks the finished result; turnedFaces from countTurnedFaces.
    static void check(ARA_SubMeshData& part, int turnedFaces);
    // A face of these vertices at these positions is degenerate as the
    // check counts it.
    static bool isDegenerateFace(const KRStaticArray<const KRVec3f>& positions,
                                 const KRStaticArray<const int>& vertices);
};
