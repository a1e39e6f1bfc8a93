#pragma once

#include "framework/math/KRVec2f.h"

// Where a grid line (fixed value of one UV coordinate) meets the edges of one
// UV triangle. Local edge k runs from corner k to corner k + 1.
//
// Whether an edge is crossed, and whether the crossing is at a corner, is
// decided from exact comparisons of the corners' fixed coordinate with the
// line, and every comparison of a crossing with a value along the line is
// the sign of an exact orientation: a line through a corner or along an edge
// is seen the same way from every triangle sharing that corner or edge.
// Crossing parameters and values are computed in double.
class KRGridLineCrossings {
public:
    struct Crossing {
        int edge = -1;
        // Parameter along the edge (0 at its first corner).
        double t = 0.0;
        // Value of the moving coordinate at the crossing.
        double value = 0.0;
        // Local corner the crossing lies on, -1.
        int corner = -1;
    };

    // movingCoord: 0 when u moves along the line (v fixed), 1 otherwise.
    KRGridLineCrossings(const KRVec2f corners[3], int movingCoord, double fixedValue);

    // The crossing of edge k; false when the line misses the edge or runs
    // along it. With a tolerance (in UV units) an edge that the line misses by
    // less is taken as crossed at its nearer end.
    bool crossEdge(int k, Crossing& out, double tolerance = 0.0) const;
    // Both corners of edge k lie on the line.
    bool runsAlong(int k) const;
    // The exact sign of (crossing value - value).
    int compare(const Crossing& crossing, double value) const;
    // The exact sign of (corner k's moving coordinate - value).
    int compareCorner(int k, double value) const;
    // The local corner whose UV equals p exactly, -1.
    int cornerAt(const KRVec2f& p) const;
    // Two corners share their UV.
    bool hasCoincidentCorners() const;
    // The local edge on which p lies (exact orientation test), -1; p is a
    // point of the triangle.
    int edgeThrough(const KRVec2f& p) const;
    double movingOf(int k) const { return movingCoordOf(m_corners[k]); }
    double fixedOf(int k) const { return fixedCoordOf(m_corners[k]); }
    // The UV point of the line at a value of the moving coordinate.
    KRVec2f pointAt(double value) const;

private:
    double movingCoordOf(const KRVec2f& p) const { return m_moving == 0 ? p.x : p.y; }
    double fixedCoordOf(const KRVec2f& p) const { return m_moving == 0 ? p.y : p.x; }
    // The sign of (fixed coordinate of corner k - line).
    int sideOf(int k) const;

    KRVec2f m_corners[3];
    int m_moving;
    double m_fixed;
};
