#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRLine.h"
#include "framework/math/KRSegment.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

// Snapping of curve points that lie inside a face onto a corner vertex or an
// edge of that face, and the geometric kernels of the joins between curve
// points: the crossing of the line between points of two adjacent faces with
// their common edge, and the closest points of two lines and of a line and a
// segment. Pure functions of their arguments.
//
// Positions are those of the traced embedding (KRVec3f, or KRVec2f handled as
// the point (u, v, 0)); edge e joins edgeVertices[2e] and edgeVertices[2e+1];
// cornerEdges is the topology cache's corner-to-edge array.

// A face item within reach of a corner vertex becomes that vertex (the last
// qualifying corner in face order wins), otherwise within reach of the line of
// one of its edges becomes that edge (last qualifying edge wins) with the
// position moved to the foot on the line, and that foot may in turn snap to an
// end of the edge (the second end wins over the first). Distances are squared
// and compared with sqrSnapDist; vertex snapping only with snapToVertices.
// Vertex and edge items are left as they are.
template <typename Adapter, typename Position>
void snapItem(KRTopoItem& item, KRVec3f& position, Adapter adapter, const KRArray<int>& cornerVertices,
              const KRStaticArray<const Position>& positions, const KRArray<int>& edgeVertices,
              const KRArray<int>& cornerEdges, bool snapToVertices, float sqrSnapDist);

// The crossing of the line from `from` towards `to` with the edge the faces of
// the two points share, and its parameter t along the edge (first vertex 0,
// second 1; not clamped). A line parallel to the edge within 1e-4 of it
// crosses at the edge's middle. False for a parallel line farther away, for an
// edge of zero length and for any crossing that is not finite.
template <typename Position>
bool getEdgeIntersectForAdjFaces(KRVec3f& crossing, double& t, int edge, const KRVec3f& from, const KRVec3f& to,
                                 const KRArray<int>& edgeVertices, const KRStaticArray<const Position>& positions);

// Closest points of two lines of unit directions: l1.point + s1 l1.dir and
// l2.point + s2 l2.dir. Lines whose directions' cross product is shorter than
// 1e-5 count as parallel: s2 = 0, s1 = the foot of l2's point on l1, and the
// result is the distance between the lines; otherwise the result is 0.
double myInterLineLine(const KRLine_d& l1, const KRLine_d& l2, double& s1, double& s2, bool& parallel);
float myInterLineLine(const KRLine& l1, const KRLine& l2, float& s1, float& s2, bool& parallel);
// The same with the segment's line, t being the parameter along the segment
// (0 at a, 1 at b, not clamped). A segment of zero length counts as parallel
// at t = 0, the result being the distance from its point to the line.
double myInterLineSegment(const KRLine_d& line, const KRSegment_d& segment, double& s, double& t, bool& parallel);
float myInterLineSegment(const KRLine& line, const KRSegment& segment, float& s, float& t, bool& parallel);
