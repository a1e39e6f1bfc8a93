#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

// The loops of one face that comes back to some of its vertices. Real files
// hold such faces: faces that touch themselves, and polygons with holes as
// LightWave and others write them, one boundary running round the outside,
// over a bridge edge, round the hole and back over the bridge.
//
// split() walks the face's corners keeping a stack of them, each vertex on
// it once: a vertex met again closes a loop from its place on the stack, and
// its new corner (whose edge goes on along the face) takes that place. Each
// loop then visits its vertices once, and every corner of the face lies in
// exactly one loop; a bridge walked there and back leaves a loop of two
// corners.
//
// findHoles() finds the loops that are holes: a loop of three corners or
// more that runs the other way round (about the face's own normal) than a
// loop it lies inside, sharing no vertex with it, is a hole of the smallest
// such loop. Faces of more than kMaxLoopsForHoles loops are left without
// holes: each test walks the outer loop.
class KRFaceLoops {
public:
    static constexpr long long kMaxLoopsForHoles = 64;

    // The face [start, end) of the corner list cornerVertices (corner to
    // vertex).
    void split(const int* cornerVertices, int start, int end);
    void findHoles(const int* cornerVertices, KRStaticArray<const KRVec3f> positions);

    long long getNumLoops() const { return m_loopStarts.size() - 1; }
    // The loop's corners (indices into the corner list), in face order.
    KRStaticArray<const int> getLoop(long long loop) const;
    // The loop that loop is a hole of, or -1.
    long long getHoleOf(long long loop) const { return m_holeOf.empty() ? -1 : m_holeOf[loop]; }
    int getNumHoles() const { return m_numHoles; }
    // The outer loop and then each of its holes: their corners one after the
    // other, and where each contour begins (one entry more than contours).
    void getContours(long long outer, KRArray<int>& corners, KRArray<int>& contourStarts) const;
    // The face's Newell normal, unit length (zero without area); set by
    // findHoles().
    const KRVec3f& getFaceNormal() const { return m_faceNormal; }

private:
    KRArray<int> m_corners;
    KRArray<int> m_loopStarts;
    KRArray<long long> m_holeOf;
    int m_numHoles = 0;
    KRVec3f m_faceNormal = KRVec3f::s_zero;
};
