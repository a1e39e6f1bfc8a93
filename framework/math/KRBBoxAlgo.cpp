/*
 * Carries a box through a matrix by its eight corners: each corner is transformed and the results
 * are boxed again, so the output bounds the carried corners. Both projection overloads share one
 * path: projectCorners sorts the corners by depth into two boxes, the front box is used first, the
 * behind box then adds its x-y extent, and sidesCode reports which kinds occurred. The plain
 * transform does no sorting and replaces its output instead of growing it.
 */
#include "framework/math/KRBBoxAlgo.h"

#include <cfloat>

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRMatrixCode.h"

namespace {

// The eight corners of a box, z varying fastest, then y, then x.
void boxCorners(KRVec3f* corners, const KRBBox3f& box) {
    // Bits 2, 1 and 0 of i pick the maximum in x, y and z: i = 5 (binary 101) gives (max.x, min.y,
    // max.z).
    for (int i = 0; i < 8; ++i) {
        corners[i].set((i & 4) ? box.m_max.x : box.m_min.x, (i & 2) ? box.m_max.y : box.m_min.y,
                       (i & 1) ? box.m_max.z : box.m_min.z);
    }
}

// The projected corners split by side of the eye.
struct ProjectedCorners {
    KRBBox3f front;
    KRBBox3f behind;
};

ProjectedCorners projectCorners(const KRBBox3f& box, const KRMatrix4f& m, float zLimit) {
    KRVec3f corners[8];
    boxCorners(corners, box);
    ProjectedCorners result;
    for (const KRVec3f& corner : corners) {
        KRVec3f q;
        KRBasicGeom::cameraProjPoint(q, corner, m, zLimit);
        // Strict test: a corner exactly at zLimit, or with a NaN depth, goes to front. A NaN x
        // leaves an empty box empty, so both boxes can end up empty.
        if (q.z > zLimit) {
            result.behind.add(q);
        } else {
            result.front.add(q);
        }
    }
    return result;
}

// Behind corners are kept only by their x-y extent, put at the smallest
// positive depth so that they never move a near plane computed from the box.
void addBehindExtent(KRBBox3f& target, const KRBBox3f& behind) {
    target.add(KRVec3f(behind.m_min.x, behind.m_min.y, FLT_MIN));
    target.add(KRVec3f(behind.m_max.x, behind.m_max.y, FLT_MIN));
}

int sidesCode(bool hasFront, bool hasBehind) {
    if (hasBehind) {
        return hasFront ? 3 : 2;
    }
    return hasFront ? 1 : 0;
}

}  // namespace

int KRBBoxAlgo::cameraProjBBox(KRBBox3f& out, const KRBBox3f& box, const KRMatrix4f& m, float zLimit, bool frontOnly) {
    const ProjectedCorners p = projectCorners(box, m, zLimit);
    const bool hasFront = !p.front.isEmpty();
    const bool hasBehind = !p.behind.isEmpty();
    if (hasFront) {
        out.add(p.front);
    }
    if (frontOnly) {
        return hasFront ? 1 : 0;
    }
    // Tests out after the front corners went in, so content from an earlier call also lets a box
    // lying wholly behind widen it.
    if (hasBehind && !out.isEmpty()) {
        addBehindExtent(out, p.behind);
    }
    return sidesCode(hasFront, hasBehind);
}

int KRBBoxAlgo::cameraProjBBox(KRBBox2f& out, const KRBBox3f& box, const KRMatrix4f& m, float zLimit) {
    const ProjectedCorners p = projectCorners(box, m, zLimit);
    const bool hasFront = !p.front.isEmpty();
    const bool hasBehind = !p.behind.isEmpty();
    KRBBox3f extent;
    if (hasFront) {
        extent.add(p.front);
    }
    // Here the test is on the local extent, so what out already holds plays no part, unlike in the
    // 3D form.
    if (hasBehind && !extent.isEmpty()) {
        addBehindExtent(extent, p.behind);
    }
    if (!extent.isEmpty()) {
        out.add(KRVec2f(extent.m_min.x, extent.m_min.y));
        out.add(KRVec2f(extent.m_max.x, extent.m_max.y));
    }
    return sidesCode(hasFront, hasBehind);
}

void KRBBoxAlgo::transformBBox(KRBBox3f& out, const KRBBox3f& box, const KRMatrix4f& m) {
    KRVec3f corners[8];
    // The corners are copied before out is written, so out may be the same object as box.
    boxCorners(corners, box);
    for (int i = 0; i < 8; ++i) {
        const float in[3] = {corners[i].x, corners[i].y, corners[i].z};
        float t[3];
        KRMatrixCode::multMatrixVec3f(t, m.m, in);
        const KRVec3f q(t[0], t[1], t[2]);
        if (i == 0) {
            out = KRBBox3f(q, q);
        } else {
            out.add(q);
        }
    }
}
