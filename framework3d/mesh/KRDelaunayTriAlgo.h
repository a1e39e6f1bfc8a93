#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2d.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

// Two-dimensional constrained Delaunay triangulation of point sets with
// constraint segments, and of planar mesh faces.
//
// Segments are a flat list of point-index pairs counted from 0. Every segment
// becomes an edge of the triangulation; segments that cross are split at
// their crossing, computed exactly, and the crossing becomes a new point
// numbered after the input points. With convexHull the whole convex hull of
// the points is triangulated; without it only the region enclosed by the
// segments is kept: walking in from outside, each crossed segment enters or
// leaves the region, so a loop nested in another bounds a hole.
//
// Every call appends to outTriangles (three point indices per triangle,
// counter-clockwise); callers that reuse one object empty it themselves. A
// call that fails appends nothing and leaves outPoints as it was: fewer than
// three points, a coordinate that is not finite, a segment naming a point that
// does not exist, points that are all on one line, or a failure inside the
// triangulator.
//
// The triangulator lives in the source unit only; this header is cheap to
// include. Short-lived: created, used for one job, destroyed.
class KRDelaunayTriAlgo {
public:
    KRDelaunayTriAlgo();
    ~KRDelaunayTriAlgo();
    KRDelaunayTriAlgo(const KRDelaunayTriAlgo&) = delete;
    KRDelaunayTriAlgo& operator=(const KRDelaunayTriAlgo&) = delete;

    // On success outPoints becomes the input points followed by the points
    // the triangulation added. True when triangulated.
    bool triangulatePointSetWithSegments(const KRArray<KRVec2d>& points, const KRArray<int>& segments, bool convexHull);
    // The same from single-precision points; outPoints is not touched.
    bool triangulatePointSetWithSegments(const KRArray<KRVec2f>& points, const KRArray<int>& segments, bool convexHull);

    // The polygon positions[faceVertices[i]], flattened onto the plane of its
    // Newell normal (a scaled copy of the face) and bounded by its own edges;
    // the triangles index the polygon's corners 0 .. n - 1 and follow its
    // orientation. False, nothing appended, for fewer than three corners, an
    // index outside positions, two consecutive corners (the last and the
    // first included) at the same flattened point, a boundary that needs
    // added points (a self-intersecting face), or any failure above.
    bool triangulateMeshFace(const KRStaticArray<const int>& faceVertices,
                             const KRStaticArray<const KRVec3f>& positions);

    // Diagnostic: writes the loop's points and the triangulation of their
    // convex hull to the log; the result is discarded.
    void triangulateLoop2D(const KRArray<KRVec2f>& loop);

    KRArray<int> outTriangles;
    KRArray<KRVec2d> outPoints;
};
