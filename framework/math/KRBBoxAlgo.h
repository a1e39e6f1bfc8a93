#pragma once

#include "framework/math/KRBBox2f.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRMatrix4f.h"

// Carries a 3D box through a 4x4 matrix: through a camera projection, with
// the corners that lie behind the eye handled apart, or through a plain
// transform. Single precision; nothing is allocated.
class KRBBoxAlgo {
public:
    // Projects the eight corners of box with KRBasicGeom::cameraProjPoint.
    // Corners whose projected z exceeds zLimit lie behind the eye (their x
    // and y come out negated); the others lie in front. out grows by the box
    // of the front corners (an empty out becomes that box). Unless frontOnly,
    // when some corners lie behind and out is non-empty, out also grows by
    // the x-y extent of the behind corners at the smallest positive normal
    // depth.
    // Result with frontOnly false: 1 only front corners, 3 both kinds,
    // 2 only behind corners (out unchanged if it was empty), 0 neither (NaN
    // corners). With frontOnly true: 1 when some corner lies in front, else 0.
    static int cameraProjBBox(KRBBox3f& out, const KRBBox3f& box, const KRMatrix4f& m, float zLimit, bool frontOnly);
    // The same into a 2D box: the x-y extent of the front corners, grown as
    // above by the behind corners when there are front corners, is added to
    // out as two points (out unchanged when no corner lies in front).
    // Result: 1 only front, 3 both, 2 only behind, 0 neither.
    static int cameraProjBBox(KRBBox2f& out, const KRBBox3f& box, const KRMatrix4f& m, float zLimit);
    // out = the box of the eight corners of box carried by the projective
    // transform m (KRMatrixCode::multMatrixVec3f), whatever out held before.
    // box is not tested for emptiness.
    static void transformBBox(KRBBox3f& out, const KRBBox3f& box, const KRMatrix4f& m);
};
