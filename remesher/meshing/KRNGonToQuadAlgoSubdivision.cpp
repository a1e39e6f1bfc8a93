/*
 * Breaks faces of more than four corners down to quads and triangles, reworking the list in place.
 * For one face at a time, the driver settles undecided corner kinds, then applies the first rule
 * that fits, from concave cuts through rectangle and grid cases to costed cuts, with triangulation
 * as the last resort. A rule hands its pieces to replaceFace, which changes the list, so corner
 * angles and kinds are computed again before the next face. Vertices added on the way stay in
 * newVertexPositions, apart from the positions of the mesh.
 */
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRGLUTrianguler.h"
#include "framework/math/KRLine.h"
#include "framework/math/KRSegment.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRGridMesh.h"
#include "remesher/meshing/KRGridMeshAlgo.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <cmath>

namespace {

using Flags = KRNGonToQuadAlgo::_CornerAngleFlags;
using ExtraData = KRNGonToQuadAlgo::NGonAloneNewFacesExtraData;

constexpr float kPi = 3.14159265358979f;
constexpr float kSpikeLimit = 2.670354f;        // 153 degrees
constexpr float kNearlyStraightTurn = kPi / 4;  // 45 degrees

// The kinds of one face of the list, read by local position (wrapping).
class FaceKinds {
public:
    // Start and size are read once while the kinds stay a reference, so an object describes its
    // face only until replaceFace changes the list.
    FaceKinds(const KRArrayByBlocs<int>& faces, const ExtraData& extra, int face)
        : m_kinds(extra.cornerFlags), m_start(faces.offsets[face]), m_n(faces.offsets[face + 1] - m_start) {}

    int n() const { return m_n; }
    int start() const { return m_start; }
    // Accepts positions below zero as well, which doPatterns needs when it looks at b - 1 with b =
    // 0.
    int wrap(int p) const { return ((p % m_n) + m_n) % m_n; }
    int item(int p) const { return m_start + wrap(p); }
    bool is(int p, int kind) const { return m_kinds[item(p)].is(kind); }
    bool convexOrSpike(int p) const { return is(p, Flags::kConvex) || is(p, Flags::kSpike); }

private:
    const KRArray<Flags>& m_kinds;
    int m_start;
    int m_n;
};

KRArray<int> faceCopy(const KRArrayByBlocs<int>& faces, int face) {
    const KRStaticArray<const int> bloc = faces.getBloc(face);
    return KRArray<int>(bloc.begin(), bloc.end());
}

// Local corners from..to, both included, forward and wrapping.
void pushInclusive(KRArray<int>& out, const KRArray<int>& corners, int from, int to) {
    const int n = static_cast<int>(corners.size());
    // Unlike __pushFacePart, the end corner is included, and from == to gives a single corner.
    for (int p = from;; p = (p + 1) % n) {
        out.push_back(corners[p]);
        if (p == to) {
            return;
        }
    }
}

}  // namespace

bool KRNGonToQuadAlgo::doNGon_Alone(KRArrayByBlocs<int>& faces, NGonAloneInputData& input) {
    NGonAloneNewFacesExtraData extra;
    const long long items = faces.getNumItems();
    // Angles and kinds supplied by the caller are used only if both arrays have one entry per
    // item. They are swapped out rather than copied, so the input arrays are left empty.
    if (input.cornerAngles.size() == items && input.cornerFlags.size() == items) {
        extra.cornerAngles.swap(input.cornerAngles);
        extra.cornerFlags.swap(input.cornerFlags);
    } else {
        calcLocalCornerAnglesAndFlags(extra.cornerAngles, extra.cornerFlags, faces);
    }
    int i = 0;
    while (i < faces.getNumBlocs()) {
        // Triangles and quads are final, including those that the rules below add to the list.
        if (faces.getBlocSize(i) <= 4) {
            ++i;
            continue;
        }
        fixUndefinedFlags(faces, extra, i);
        if (!applyFirstRule(faces, extra, i)) {
            ++i;
            continue;
        }
        // The cut face is gone and its pieces are in the list, so entries per item no longer line
        // up. The index i is not advanced, because it now stands for another face that has yet to
        // be looked at.
        calcLocalCornerAnglesAndFlags(extra.cornerAngles, extra.cornerFlags, faces);
    }
    return true;
}

// Turns undefined corners into convex or flat ones when that completes a four-cornered outline,
// and leaves the face as it is otherwise. The changes last until the kinds are next recomputed,
// which is why the driver calls this right before choosing a rule.
void KRNGonToQuadAlgo::fixUndefinedFlags(const KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra,
                                         int face) const {
    const int start = faces.offsets[face];
    const int end = faces.offsets[face + 1];
    CornerFlagStats stats;
    calcCornerFlagsStats(stats, start, end, extra.cornerFlags);
    if (stats.numUndefined == 0) {
        return;
    }
    // If the undefined corners are just what is missing to reach four, they are taken as convex
    // unless they are too sharp. The angle is the turn away from straight on: with three convex
    // corners, an undefined one at 140 degrees becomes the fourth, while one at 160 stays
    // undefined.
    if (stats.numConvex + stats.numUndefined == 4 && stats.numConcave == 0) {
        for (int c = start; c < end; ++c) {
            if (extra.cornerFlags[c].is(Flags::kUndefined) && extra.cornerAngles[c] < kSpikeLimit) {
                extra.cornerFlags[c].setKind(Flags::kConvex);
            }
        }
        // Corners at or above the limit were left alone, so the count of convex corners has to be
        // taken again before it is tested for four.
        calcCornerFlagsStats(stats, start, end, extra.cornerFlags);
    }
    if (stats.numConvex != 4 || stats.numConcave != 0) {
        return;
    }
    // With the four corners of a quad found, what is left undefined and goes
    // nearly straight on (an interior angle within 45 degrees of 180) lies
    // on a side.
    for (int c = start; c < end; ++c) {
        const float k = extra.cornerAngles[c];
        // Folds a turn to either side into 0 to 180 degrees: 350 degrees counts as a turn of 10.
        const float turn = k <= kPi ? k : 2.0f * kPi - k;
        if (extra.cornerFlags[c].is(Flags::kUndefined) && turn <= kNearlyStraightTurn) {
            extra.cornerFlags[c].setKind(Flags::kFlat);
        }
    }
}

// The order matters: the later rules count on a face without concave corners, and faces of five
// never reach the rectangle, grid and pattern rules, which expect at least six. Both chains end in
// doCheapestQuadCutOff, which always changes the face, so the driver makes progress.
bool KRNGonToQuadAlgo::applyFirstRule(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    CornerFlagStats stats;
    calcCornerFlagsStats(stats, faces.offsets[face], faces.offsets[face + 1], extra.cornerFlags);
    if (stats.numConcave > 0) {
        return doConcaveCut(faces, extra, face);
    }
    if (faces.getBlocSize(face) == 5) {
        return doPentagonFlatSplit(faces, extra, face, stats) || doCheapestQuadCutOff(faces, extra, face);
    }
    const int rectangle = doSubdividedRectangle(faces, extra, face, stats);
    if (rectangle == 1) {
        return true;
    }
    // Zero means a subdivided rectangle for which no single cut was chosen, while -1 means that
    // the outline is not one, so a grid is not tried.
    if (rectangle == 0 && doGridFill(faces, extra, face)) {
        return true;
    }
    return doQuadCutOff(faces, extra, face) || doPatterns(faces, extra, face) ||
           doCheapestQuadCutOff(faces, extra, face);
}

bool KRNGonToQuadAlgo::doConcaveCut(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    const FaceKinds kinds(faces, extra, face);
    const int n = kinds.n();
    int bestS = -1;
    int bestO = -1;
    float bestCost = 0.0f;
    for (int s = 0; s < n; ++s) {
        if (!kinds.is(s, Flags::kConcave)) {
            continue;
        }
        // A cut over d steps leaves pieces of d + 1 and n - d + 1 corners, so this range keeps
        // both at four or more. For n = 5 it is empty, and a pentagon with a concave corner goes
        // straight to the triangulation below.
        for (int d = 3; d <= n - 3; ++d) {
            const int o = kinds.wrap(s + d);
            float length = 0.0f;
            // The mesh edge test comes first and skips the geometry test. Where the latter runs,
            // it fills in length, which the cost needs.
            if (cutIsMeshEdge(faces, kinds.item(s), kinds.item(o)) ||
                cutIsIntersectingPoly(faces, face, kinds.item(s), kinds.item(o), length)) {
                continue;
            }
            const float cost = kinds.is(o, Flags::kConcave) ? length : 0.5f * length;
            if (bestS < 0 || cost < bestCost) {
                bestS = s;
                bestO = o;
                bestCost = cost;
            }
        }
    }
    if (bestS < 0) {
        doLastChanceTriangulation(faces, extra, face);
        return true;
    }
    splitFace(faces, extra, face, bestS, bestO);
    return true;
}

// Cuts a four-cornered outline with one flat corner into a quad and a triangle.
bool KRNGonToQuadAlgo::doPentagonFlatSplit(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                                           const CornerFlagStats& stats) {
    if (stats.numConvex != 4 || stats.numFlat != 1) {
        return false;
    }
    // lastFlat is an item index, whereas this splitFace takes local positions. With the flat
    // corner at 1 the cut goes to 4, giving the triangle 0, 1, 4 and the quad 1, 2, 3, 4.
    const int flat = stats.lastFlat - faces.offsets[face];
    if (cutIsMeshEdge(faces, stats.lastFlat, faces.offsets[face] + (flat + 3) % 5)) {
        return false;
    }
    splitFace(faces, extra, face, flat, (flat + 3) % 5);
    return true;
}

// Returns 1 after a cut, 0 for a subdivided rectangle left uncut and -1 for another outline. It
// looks for two opposite sides without subdivision and cuts across between the two subdivided
// ones.
int KRNGonToQuadAlgo::doSubdividedRectangle(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                                            const CornerFlagStats& stats) {
    const FaceKinds kinds(faces, extra, face);
    const int n = kinds.n();
    if (n < 6 || stats.numConvex != 4 || stats.numFlat != n - 4) {
        return -1;
    }
    int y = -1;
    int k = -1;
    // Two convex corners in a row bound an undivided side. The first such pair is stored as y, y +
    // 1 and skipped whole, so that the second, k, k + 1, cannot share a corner with it.
    for (int p = 0; p < n;) {
        if (kinds.is(p, Flags::kConvex) && kinds.is(p + 1, Flags::kConvex)) {
            if (y < 0) {
                y = p;
                p += 2;
                continue;
            }
            k = p;
            break;
        }
        ++p;
    }
    if (k < 0) {
        return 0;
    }
    // The long sides run from y + 1 to k with j - 1 edges and from k + 1 to y with m - 1 edges.
    // Below 3, a side has no flat corner for a cut to start from.
    const int j = k - y;
    const int m = y + n - k;
    if (j < 3 || m < 3) {
        return 0;
    }
    // Two edges face four here, so n is 8 and three quads fit exactly. With y = 0 and k = 3, v is
    // the lone flat corner 2, and cuts to 5 and 7 give 2-3-4-5, 5-6-7-2 and 7-0-1-2.
    if ((j == 3 && m == 5) || (j == 5 && m == 3)) {
        const int v = j == 3 ? y + 2 : k + 2;
        const int a = kinds.item(v);
        const int b = kinds.item(v + 3);
        const int c = kinds.item(v + 5);
        // Both chords of the three-way split start at a.
        if (!cutIsMeshEdge(faces, a, b) && !cutIsMeshEdge(faces, a, c)) {
            splitFace(faces, extra, face, a, b, c);
            return 1;
        }
    }
    const KRArray<int> corners = faceCopy(faces, face);
    KRArray<float> s(n, 0.0f);
    // Both sides are measured in face order and so run against each other: corners straight across
    // have values that add up to 1. The calls write separate stretches of the same array.
    calcFrontNormalizedAbcisseCurviligneInFace(s, corners, kinds.wrap(y + 1), kinds.wrap(k));
    calcFrontNormalizedAbcisseCurviligneInFace(s, corners, kinds.wrap(k + 1), kinds.wrap(y));
    int bestV = -1;
    int bestW = -1;
    float bestCost = 0.0f;
    float straightMax = 0.0f;
    for (int v = y + 2; v <= k - 1; ++v) {
        // The corner of equal rank on the other side, counted from the undivided side y, y + 1: v
        // = y + 2 pairs with y - 1.
        const int partner = kinds.wrap(y - (v - (y + 1)));
        for (int t = k + 2; t <= y + n - 1; ++t) {
            const int w = kinds.wrap(t);
            if (cutIsMeshEdge(faces, kinds.item(v), kinds.item(w))) {
                continue;
            }
            float cost = std::fabs(1.0f - s[w] - s[v]);
            // With n even, an even distance between the ends gives two pieces with odd corner
            // counts, which cannot be made of quads alone. The added 0.15 penalises even a
            // perfectly straight cut: a cost of 0.1 becomes 0.29.
            if (n % 2 == 0 && (v - w) % 2 == 0) {
                cost = 1.4f * cost + 0.15f;
            }
            if (j == m && w == partner) {
                cost *= 0.85f;
                straightMax = std::max(straightMax, cost);
            }
            if (bestV < 0 || cost < bestCost) {
                bestV = v;
                bestW = w;
                bestCost = cost;
            }
        }
    }
    // With equal edge counts a cut is made only if some equal-rank pair is off by at least half an
    // average step, 0.125 for four edges a side. Otherwise the result is 0 and doGridFill can join
    // the ranks directly.
    if (bestV >= 0 && (j != m || straightMax >= 0.5f / static_cast<float>(j - 1))) {
        splitFace(faces, extra, face, kinds.wrap(bestV), bestW);
        return 1;
    }
    return 0;
}

bool KRNGonToQuadAlgo::doGridFill(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    const FaceKinds kinds(faces, extra, face);
    const int n = kinds.n();
    int convex[4];
    int found = 0;
    // Scanning from 1 to n instead of 0 to n - 1 puts a convex corner at position 0 last, as n.
    // The four positions stay in rising order, and the side lengths below are plain differences.
    for (int p = 1; p <= n && found < 4; ++p) {
        if (kinds.is(p, Flags::kConvex)) {
            convex[found++] = p;
        }
    }
    if (found != 4) {
        return false;
    }
    const int c = convex[0] + n - convex[3];
    const int r = convex[1] - convex[0];
    // A regular grid needs equal edge counts on opposite sides. With convex corners at 2, 4, 6 and
    // 8 in a face of eight, c and r are both 2 and one inner vertex is added.
    if (convex[2] - convex[1] != c || convex[3] - convex[2] != r) {
        return false;
    }
    const KRArray<int> corners = faceCopy(faces, face);
    const int columns = c + 1;
    KRArray<int> grid(static_cast<long long>(r + 1) * columns, -1);
    auto at = [&](int i, int jj) -> int& { return grid[static_cast<long long>(i) * columns + jj]; };
    // The border is laid out in face order: top row left to right, right column down, bottom row
    // right to left, left column up. The four corners are written twice with the same vertex.
    for (int jj = 0; jj <= c; ++jj) {
        at(0, jj) = corners[kinds.wrap(convex[3] + jj)];
        at(r, c - jj) = corners[kinds.wrap(convex[1] + jj)];
    }
    for (int i = 0; i <= r; ++i) {
        at(i, c) = corners[kinds.wrap(convex[0] + i)];
        at(r - i, 0) = corners[kinds.wrap(convex[2] + i)];
    }
    // Inner points average the blend between left and right with the blend between top and bottom.
    // These read border entries only, so the filling order has no influence. With r or c equal to
    // 1 there are no inner points.
    for (int i = 1; i < r; ++i) {
        for (int jj = 1; jj < c; ++jj) {
            const float u = static_cast<float>(jj) / static_cast<float>(c);
            const float v = static_cast<float>(i) / static_cast<float>(r);
            const int p = at(i, 0);
            const int q = at(i, c);
            const int top = at(0, jj);
            const int bottom = at(r, jj);
            const KRVec3f position = (getVertexPos(p) * (1.0f - u) + getVertexPos(q) * u) * 0.5f +
                                     (getVertexPos(top) * (1.0f - v) + getVertexPos(bottom) * v) * 0.5f;
            at(i, jj) = newVertex_start(position);
            // The four weights add up to 1, and in the middle of a 2 by 2 grid each is 0.25. The
            // relaxation below moves positions but leaves these sources as recorded.
            newVertex_addFromVerticesItem(p, 0.5f * (1.0f - u));
            newVertex_addFromVerticesItem(q, 0.5f * u);
            newVertex_addFromVerticesItem(top, 0.5f * (1.0f - v));
            newVertex_addFromVerticesItem(bottom, 0.5f * v);
            closeNewVertexSources();
        }
    }
    doGridRelax(KRStaticArray<const KRVec3f>(mesh->getPositions().begin(), mesh->getPositions().end()),
                newVertexPositions, grid, r + 1, columns);
    KRArrayByBlocs<int> parts;
    parts.clear();
    for (int i = 0; i < r; ++i) {
        for (int jj = 0; jj < c; ++jj) {
            // Top edge first, then down the right side, which keeps the turning direction of the
            // original face.
            const int quad[4] = {at(i, jj), at(i, jj + 1), at(i + 1, jj + 1), at(i + 1, jj)};
            parts.addBloc(KRStaticArray<const int>(quad, 4));
        }
    }
    replaceFace(faces, extra, face, parts);
    return true;
}

// Cuts off a quad at the first pair of convex corners whose outer neighbours are neither convex
// nor spikes. If both neighbours are flat the place is passed over, which leaves it to the
// patterns or the costed cut.
bool KRNGonToQuadAlgo::doQuadCutOff(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    const FaceKinds kinds(faces, extra, face);
    for (int k = 0; k < kinds.n(); ++k) {
        if (kinds.convexOrSpike(k) || !kinds.is(k + 1, Flags::kConvex) || !kinds.is(k + 2, Flags::kConvex) ||
            kinds.convexOrSpike(k + 3) || (kinds.is(k, Flags::kFlat) && kinds.is(k + 3, Flags::kFlat)) ||
            cutIsMeshEdge(faces, kinds.item(k), kinds.item(k + 3))) {
            continue;
        }
        splitFace(faces, extra, face, k, kinds.wrap(k + 3));
        return true;
    }
    return false;
}

// Tries the three patterns from the most specific to the most general and applies the first match.
// The pattern methods take item indices, so local positions go through kinds.item.
bool KRNGonToQuadAlgo::doPatterns(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    const FaceKinds kinds(faces, extra, face);
    const int n = kinds.n();
    for (int j = 0; j < n; ++j) {
        if (kinds.is(j, Flags::kFlat) && kinds.is(j + 1, Flags::kConvex) && kinds.is(j + 2, Flags::kConvex) &&
            kinds.is(j + 3, Flags::kConvex) && kinds.is(j + 4, Flags::kFlat)) {
            return doCornerChaussette_F999F(faces, extra, face, kinds.item(j), kinds.item(j + 1), kinds.item(j + 2),
                                            kinds.item(j + 3), kinds.item(j + 4)) == 1;
        }
    }
    // The run of flats stops two corners before a, so that the remainder
    // keeps at least one corner of its own between b and a.
    for (int a = 0; a < n; ++a) {
        if (!kinds.is(a, Flags::kConvex)) {
            continue;
        }
        int t = 1;
        while (t <= n - 2 && kinds.is(a + t, Flags::kFlat)) {
            ++t;
        }
        // At least two flat corners must lie between the convex ones: the strip along them gets t
        // + 1 corners, so t = 2 would leave a triangle.
        if (t >= 3 && t <= n - 2 && kinds.is(a + t, Flags::kConvex)) {
            return doChaussette_9FxF9(faces, extra, face, kinds.item(a), kinds.item(a + t)) == 1;
        }
    }
    for (int b = 0; b < n; ++b) {
        if (kinds.is(b, Flags::kConvex) && kinds.is(b - 1, Flags::kFlat) && kinds.is(b + 1, Flags::kFlat)) {
            return doCornerChaussette_F9F(faces, extra, face, kinds.item(b - 1), kinds.item(b), kinds.item(b + 1)) == 1;
        }
    }
    return false;
}

// Compares the cuts that take a quad off the face, leaving n - 2 corners, and makes the cheapest.
// If none is allowed it triangulates, so it always returns true with the face replaced.
bool KRNGonToQuadAlgo::doCheapestQuadCutOff(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face) {
    const FaceKinds kinds(faces, extra, face);
    int best = -1;
    float bestCost = 0.0f;
    for (int i = 0; i < kinds.n(); ++i) {
        float length = 0.0f;
        if (cutIsMeshEdge(faces, kinds.item(i), kinds.item(i + 3)) ||
            cutIsIntersectingPoly(faces, face, kinds.item(i), kinds.item(i + 3), length)) {
            continue;
        }
        float cost = length;
        // A cut ending on a convex corner divides a corner that a quad could use whole, so it
        // counts as longer: by 1.5 for one such end and by 2.25 for two.
        if (kinds.is(i, Flags::kConvex)) {
            cost *= 1.5f;
        }
        if (kinds.is(i + 3, Flags::kConvex)) {
            cost *= 1.5f;
        }
        penalyseCutCostByAngles(faces, face, kinds.item(i), kinds.item(i + 3), length, cost);
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    if (best < 0) {
        doLastChanceTriangulation(faces, extra, face);
        return true;
    }
    splitFace(faces, extra, face, best, kinds.wrap(best + 3));
    return true;
}

// The pieces are appended first, so the index of the old face still holds when extra is told about
// the removal. That call needs the list with both the old face and its pieces in it, and must stay
// ahead of removeBloc.
void KRNGonToQuadAlgo::replaceFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face,
                                   const KRArrayByBlocs<int>& parts) {
    for (long long b = 0; b < parts.getNumBlocs(); ++b) {
        faces.addBloc(parts.getBloc(b));
    }
    extra.beforeRemoveFace(face, faces);
    faces.removeBloc(face);
}

// Here a and b are local positions, unlike in the three-way overload. Both end up in both pieces:
// in a face of eight, cutting 1 to 4 gives 0, 1, 4, 5, 6, 7 and 1, 2, 3, 4.
void KRNGonToQuadAlgo::splitFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a,
                                 int b) {
    if (b < a) {
        std::swap(a, b);
    }
    const KRArray<int> corners = faceCopy(faces, face);
    const int n = static_cast<int>(corners.size());
    KRArray<int> first;
    __pushFacePart(first, corners, 0, a + 1);
    __pushFacePart(first, corners, b, n);
    KRArray<int> second;
    __pushFacePart(second, corners, a, b + 1);
    KRArrayByBlocs<int> parts;
    parts.clear();
    parts.addBloc(first);
    parts.addBloc(second);
    replaceFace(faces, extra, face, parts);
}

// Takes item indices and makes two cuts that both start at a, so a is in all three pieces.
void KRNGonToQuadAlgo::splitFace(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra, int face, int a, int b,
                                 int c) {
    const int start = faces.offsets[face];
    const int n = faces.offsets[face + 1] - start;
    const KRArray<int> corners = faceCopy(faces, face);
    int la = a - start;
    int lb = b - start;
    int lc = c - start;
    // The pieces are walked from a to b, b to c and c back to a, so the ends must come in face
    // order after a. Without the swap the walks would overlap.
    if (__turningCount(la, lc, n) < __turningCount(la, lb, n)) {
        std::swap(lb, lc);
    }
    KRArray<int> first;
    pushInclusive(first, corners, la, lb);
    KRArray<int> second;
    pushInclusive(second, corners, lb, lc);
    second.push_back(corners[la]);
    KRArray<int> third;
    pushInclusive(third, corners, lc, la);
    KRArrayByBlocs<int> parts;
    parts.clear();
    parts.addBloc(first);
    parts.addBloc(second);
    parts.addBloc(third);
    replaceFace(faces, extra, face, parts);
}

// The end position is exclusive. If it is not beyond the start, the part wraps past the last
// corner.
void KRNGonToQuadAlgo::__pushFacePart(KRArray<int>& out, KRStaticArray<const int> corners, int from, int to) {
    const int n = static_cast<int>(corners.size());
    if (to > from) {
        out.insert(out.end(), corners.begin() + from, corners.begin() + to);
        return;
    }
    out.insert(out.end(), corners.begin() + from, corners.begin() + n);
    out.insert(out.end(), corners.begin(), corners.begin() + to);
}

bool KRNGonToQuadAlgo::cutIsMeshEdge(const KRArrayByBlocs<int>& faces, int a, int b) const {
    const int va = faces.items[a];
    const int vb = faces.items[b];
    // A vertex still pending is not in the mesh and can have no mesh edge, and its index must not
    // be looked up in the topology tables.
    if (mesh == nullptr || va >= newVertexBase || vb >= newVertexBase || va >= mesh->getNumVertices() ||
        vb >= mesh->getNumVertices()) {
        return false;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    if (va >= topo.v2e.getNumBlocs() || vb >= topo.v2e.getNumBlocs()) {
        return false;
    }
    return KRMeshTopoCache::findEdgeFrom2Vertices(va, vb, topo.edges, topo.v2e) >= 0;
}

// Rejects cuts that pass close to another side of the face, not just those that cross one. The
// length is written before any return, so callers may use it either way.
bool KRNGonToQuadAlgo::cutIsIntersectingPoly(const KRArrayByBlocs<int>& faces, int face, int a, int b,
                                             float& length) const {
    const KRVec3f p = getVertexPos(faces.items[a]);
    const KRVec3f q = getVertexPos(faces.items[b]);
    length = (q - p).length();
    KRVec3f direction(0.0f, 0.0f, 0.0f);
    if (std::fabs(length) > 1e-14f) {
        direction = (q - p) * (1.0f / length);
    }
    const KRLine line(p, direction);
    const int start = faces.offsets[face];
    const int end = faces.offsets[face + 1];
    for (int e = start; e < end; ++e) {
        const int next = e + 1 == end ? start : e + 1;
        // Sides that touch an end of the cut are at distance zero from it and would always count
        // as hits.
        if (e == a || e == b || next == a || next == b) {
            continue;
        }
        float t = 0.0f;
        float u = 0.0f;
        const float d = KRBasicGeom::distLineSegment(
            line, KRSegment(getVertexPos(faces.items[e]), getVertexPos(faces.items[next])), t, u);
        // The nearest point must be inside the side, nearer than 40 percent of the cut length, and
        // between the ends give or take 5 percent. A cut of length 2 is refused by a side less
        // than 0.8 away.
        if (u > 0.0001f && u < 0.9999f && d < 0.4f * length && t > -0.05f * length && t < 1.05f * length) {
            return true;
        }
    }
    return false;
}

void KRNGonToQuadAlgo::penalyseCutCostByAngles(const KRArrayByBlocs<int>& faces, int face, int a, int b, float length,
                                               float& cost) const {
    KRVec3f direction = getVertexPos(faces.items[a]) - getVertexPos(faces.items[b]);
    if (length > 0.0f) {
        direction *= 1.0f / length;
    }
    for (const int corner : {a, b}) {
        const KRVec3f at = getVertexPos(faces.items[corner]);
        KRVec3f e1 = at - getVertexPos(faces.items[prevCornerInFace(faces, corner, face)]);
        KRVec3f e2 = at - getVertexPos(faces.items[nextCornerInFace(faces, corner, face)]);
        e1.normalize();
        e2.normalize();
        const float d1 = std::fabs(direction.dot(e1));
        const float d2 = std::fabs(direction.dot(e2));
        // Rounding can push the product of unit vectors just above 1, where acos gives no number,
        // so the angle is then taken as 0.
        const float alpha1 = d1 >= 1.0f ? 0.0f : std::acos(d1);
        const float j = d2 < 1.0f ? std::fabs(alpha1 - std::acos(d2)) : alpha1;
        // The penalty grows with how unevenly the cut divides the corner. An even split keeps the
        // cost, a difference of 45 degrees multiplies it by 2.5 and one of 90 degrees by 4,
        // separately at both ends.
        cost *= 1.0f + j * 0.5f * 3.0f / (kPi / 4.0f);
    }
}

// Fills s with the share of the path length covered at each corner from one end to the other.
// Edges of length 1, 1 and 2 give 0, 0.25, 0.5 and 1. Entries off the path are not touched.
void KRNGonToQuadAlgo::calcFrontNormalizedAbcisseCurviligneInFace(KRArray<float>& s, KRStaticArray<const int> corners,
                                                                  int from, int to) const {
    const int n = static_cast<int>(corners.size());
    if (s.size() < n) {
        s.resize(n, 0.0f);
    }
    float total = 0.0f;
    s[from] = 0.0f;
    for (int p = from; p != to; p = (p + 1) % n) {
        const int q = (p + 1) % n;
        total += (getVertexPos(corners[q]) - getVertexPos(corners[p])).length();
        s[q] = total;
    }
    for (int p = from; p != to; p = (p + 1) % n) {
        s[p] = total > 0.0f ? s[p] / total : 0.0f;
    }
    // The loop stops short of the last corner, which gets exactly 1 even if the path has no
    // length.
    s[to] = 1.0f;
}

void KRNGonToQuadAlgo::doLastChanceTriangulation(KRArrayByBlocs<int>& faces, NGonAloneNewFacesExtraData& extra,
                                                 int face) {
    const int start = faces.offsets[face];
    const int n = faces.offsets[face + 1] - start;
    KRArray<KRVec3f> points(n);
    for (int j = 0; j < n; ++j) {
        points[j] = getVertexPos(faces.items[start + j]);
    }
    KRVec3f normal;
    KRMiscMeshAlgo::calcFaceNormal(normal, KRStaticArray<const KRVec3f>(points));
    KRVec3f u;
    normal.findOrthogonalVector(u);
    u.normalize();
    // With u and v both perpendicular to the normal, the dot products below give flat coordinates
    // with the face's own turning sense.
    const KRVec3f v = normal.cross(u);
    KRArray<KRVec2f> projected(n);
    for (int j = 0; j < n; ++j) {
        projected[j] = KRVec2f(points[j].dot(u), points[j].dot(v));
    }
    KRArray<int> triangles;
    KRGLUTrianguler triangulator;
    triangulator.startUsing_NonIndexed();
    const bool done = triangulator.triangulatePolygon(triangles, projected, start);
    KRArrayByBlocs<int> parts;
    parts.clear();
    // A full triangulation of n corners has n - 2 triangles. Another count, a failure or a
    // diagonal lying on a mesh edge leads to the fan instead, which needs no geometry.
    if (!done || triangles.size() != 3LL * (n - 2) || trianglesReuseMeshEdge(faces, face, triangles)) {
        const int apex = fanApexWithoutMeshEdge(faces, face);
        for (int k = 1; k <= n - 2; ++k) {
            const int triangle[3] = {faces.items[start + apex], faces.items[start + (apex + k) % n],
                                     faces.items[start + (apex + k + 1) % n]};
            parts.addBloc(KRStaticArray<const int>(triangle, 3));
        }
    } else {
        for (long long t = 0; t < triangles.size(); t += 3) {
            // The triangle entries are item indices, as start was passed along, so they are
            // resolved through faces.items before the face is replaced.
            const int triangle[3] = {faces.items[triangles[t]], faces.items[triangles[t + 1]],
                                     faces.items[triangles[t + 2]]};
            parts.addBloc(KRStaticArray<const int>(triangle, 3));
        }
    }
    replaceFace(faces, extra, face, parts);
}

bool KRNGonToQuadAlgo::trianglesReuseMeshEdge(const KRArrayByBlocs<int>& faces, int face,
                                              const KRArray<int>& triangles) const {
    const int start = faces.offsets[face];
    const int n = faces.offsets[face + 1] - start;
    for (long long t = 0; t < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const int a = triangles[t + k];
            const int b = triangles[t + (k + 1) % 3];
            const int gap = (b - a + n) % n;
            // A gap of 1 or n - 1 is a side of the face itself, which may well be a mesh edge.
            // Only diagonals are tested.
            if (gap != 1 && gap != n - 1 && cutIsMeshEdge(faces, a, b)) {
                return true;
            }
        }
    }
    return false;
}

// Looks for a corner whose diagonals all avoid mesh edges, with k from 2 to n - 2 leaving out its
// two neighbours. If there is none, the fan starts at corner 0.
int KRNGonToQuadAlgo::fanApexWithoutMeshEdge(const KRArrayByBlocs<int>& faces, int face) const {
    const int start = faces.offsets[face];
    const int n = faces.offsets[face + 1] - start;
    for (int apex = 0; apex < n; ++apex) {
        bool free = true;
        for (int k = 2; k <= n - 2 && free; ++k) {
            free = !cutIsMeshEdge(faces, start + apex, start + (apex + k) % n);
        }
        if (free) {
            return apex;
        }
    }
    return 0;
}

void KRNGonToQuadAlgo::doGridRelax(KRStaticArray<const KRVec3f> meshPositions, KRArray<KRVec3f>& pendingPositions,
                                   const KRArray<int>& grid, int rows, int columns) {
    const int base = static_cast<int>(meshPositions.size());
    // This local mesh hides the member of the same name. It holds copies of the points, so the
    // relaxation cannot touch the real positions directly.
    KRGridMesh mesh;
    mesh.rowCount = rows;
    mesh.columnCount = columns;
    mesh.points.resize(grid.size());
    for (long long i = 0; i < grid.size(); ++i) {
        mesh.points[i] = grid[i] < base ? meshPositions[grid[i]] : pendingPositions[grid[i] - base];
    }
    KRGridMeshAlgo::GridRelaxOptions options;
    KRGridMeshAlgo::doGridRelax(mesh, options);
    for (long long i = 0; i < grid.size(); ++i) {
        // Only pending vertices are written back. Grid points that belong to the mesh keep their
        // positions, whatever the relaxation made of the copies.
        if (grid[i] >= base) {
            pendingPositions[grid[i] - base] = mesh.points[i];
        }
    }
}
