#pragma once

#include "framework/core/KRArrayByBlocs.h"
#include "framework/math/KRVec3f.h"

class KRMeshTopoCache;

// The angle conventions every step of the cross field shares: signed angles
// about a normal in (-pi, pi], quarter turns rounded half away from zero,
// and the first and second face of an edge.
class KRCrossFieldServer {
public:
    // A quarter turn in single precision, as the system's rows and rounding
    // use it.
    static constexpr double kQuarterTurnF = 1.5707963705062866;

    // The angle from a to b about n, in (-pi, pi], computed in double
    // precision; 0 when either vector is zero.
    static double signedAngle(const KRVec3f& a, const KRVec3f& b, const KRVec3f& n);
    // Halves away from zero: 2.5 gives 3, -2.5 gives -3.
    static int roundHalfAwayFromZero(double x);
    // angle / (pi/2) in double precision, taken to single precision and
    // rounded half away from zero.
    static int roundQuarterTurns(double angle);
    // v rotated by angle about the unit axis (Rodrigues' formula).
    static KRVec3f rotate(const KRVec3f& v, const KRVec3f& axis, double angle);
    // The faces of the first and second corner of an edge with exactly two
    // corners; false for any other edge.
    static bool edgeFaces(const KRArrayByBlocs<int>& edgeCorners, int edge, int& first, int& second);
    // The face across edge j (0 to 2) of triangle t, that edge, and whether
    // t is the edge's first face; false for a border or non-manifold edge,
    // and for an edge whose two faces are not t and another.
    static bool faceAcrossEdge(const KRMeshTopoCache& topo, int t, int j, int& edge, int& across, bool& tIsFirst);
};
