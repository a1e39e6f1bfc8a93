#include "algo/curves/KRCutFaceRec.h"

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework/math/KRVec3d.h"

#include <cmath>

namespace {

bool isWhole(double p) { return p == std::floor(p); }
int sideOf(double p) { return static_cast<int>(std::floor(p)); }
double fracOf(double p) { return p - std::floor(p); }

// The value n names corner 0; the ends are put in boundary order.
void normalizeSegment(_CuttingSegment& s, int n) {
    if (s.param0 == n) {
        s.param0 = 0.0;
    }
    if (s.param1 == n) {
        s.param1 = 0.0;
    }
    if (s.param1 < s.param0) {
        s.swapEnds();
    }
}

// Both ends on the closure of one side of an n-gon, for ends in boundary
// order. Side n - 1 ends at corner 0, whose parameter is 0, so a segment from
// corner 0 into that side comes in as (0, p) with p at least n - 1.
bool isFlat(const _CuttingSegment& s, int n) {
    const int k = sideOf(s.param0);
    if (s.param1 <= k + 1) {
        return true;
    }
    return (s.param1 == 0.0 && k == n - 1) || (s.param0 == 0.0 && s.param1 >= n - 1);
}

// What a recursion level needs: the vertex positions and where crossing
// vertices go.
struct CutContext {
    KRArray<KRVec3f>& newVertices;
    const KRStaticArray<KRVec3f>& meshPositions;
    bool triangleMesh;

    int oldCount() const { return static_cast<int>(meshPositions.size()); }
    KRVec3d position(int v) const { return KRVec3d(VertexPos(v, oldCount(), meshPositions, newVertices)); }
    int addVertex(const KRVec3d& p) {
        newVertices.push_back(KRVec3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
        return oldCount() + static_cast<int>(newVertices.size()) - 1;
    }
};

enum class Region { Before, AtStart, Between, AtEnd, After };

// The first segment S of a level, the two pieces it makes and the maps from
// the polygon's boundary parameters to theirs.
struct Chord {
    _CuttingSegment s;
    int k0 = 0;
    int k1 = 0;
    double f0 = 0.0;
    double f1 = 0.0;
    // A point inserted into the boundary: one piece only.
    bool single = false;
    // Corners of S's ends in A, and of its second end in B (its first is 0).
    int a0 = 0;
    int a1 = 0;
    int b1 = 0;
    KRArray<int> cornersA;
    KRArray<int> cornersB;
    KRArray<_CuttingSegment> segmentsA;
    KRArray<_CuttingSegment> segmentsB;
    // Crossing vertices of this level by their exact fraction along S.
    KRArray<double> crossingFractions;
    KRArray<int> crossingVertices;

    double t0() const { return s.param0; }
    double t1() const { return s.param1; }

    Region region(double u) const {
        if (u < t0()) {
            return Region::Before;
        }
        if (u == t0()) {
            return Region::AtStart;
        }
        if (u < t1()) {
            return Region::Between;
        }
        return u == t1() ? Region::AtEnd : Region::After;
    }
    double mapBefore(double u) const { return sideOf(u) == k0 ? k0 + fracOf(u) / f0 : u; }
    double mapBetween(double u) const { return sideOf(u) == k0 ? (fracOf(u) - f0) / (1.0 - f0) : u - k0; }
    double mapAfter(double u) const { return sideOf(u) == k1 ? a1 + (fracOf(u) - f1) / (1.0 - f1) : u + a1 - k1; }
    // Parameter in A of a point at or beyond the start of S in A's order.
    double mapToA(double u, Region r) const {
        switch (r) {
            case Region::Before:
                return mapBefore(u);
            case Region::AtStart:
                return a0;
            case Region::AtEnd:
                return a1;
            default:
                return mapAfter(u);
        }
    }
    double mapToB(double u, Region r) const {
        switch (r) {
            case Region::AtStart:
                return 0.0;
            case Region::AtEnd:
                return b1;
            default:
                return mapBetween(u);
        }
    }
};

void addSegment(KRArray<_CuttingSegment>& out, double p0, double p1, int v0, int v1) {
    _CuttingSegment s;
    s.param0 = p0;
    s.param1 = p1;
    s.vertex0 = v0;
    s.vertex1 = v1;
    out.push_back(s);
}

// Takes the first segment that cuts: point segments at corners are dropped,
// and on a triangle mesh a point inside a side becomes the chord to the corner
// after the side's end. False when no segment is left.
bool takeFirstSegment(Chord& chord, KRArray<_CuttingSegment>& segments, const KRArray<int>& corners,
                      bool triangleMesh) {
    const int n = static_cast<int>(corners.size());
    while (!segments.empty()) {
        _CuttingSegment s = segments[0];
        segments.erase(segments.begin());
        if (s.isPointSegment() && isWhole(s.param0)) {
            continue;
        }
        if (s.isPointSegment() && triangleMesh) {
            const int c = (sideOf(s.param0) + 2) % n;
            s.param1 = c;
            s.vertex1 = corners[c];
            normalizeSegment(s, n);
        }
        chord.s = s;
        return true;
    }
    return false;
}

void appendCorners(KRArray<int>& out, const KRArray<int>& corners, int from, int to) {
    for (int i = from; i <= to; ++i) {
        out.push_back(corners[i]);
    }
}

void buildPieces(Chord& chord, const KRArray<int>& corners) {
    const int n = static_cast<int>(corners.size());
    const _CuttingSegment& s = chord.s;
    chord.k0 = sideOf(s.param0);
    chord.k1 = sideOf(s.param1);
    chord.f0 = fracOf(s.param0);
    chord.f1 = fracOf(s.param1);
    chord.single = s.isPointSegment();
    appendCorners(chord.cornersA, corners, 0, chord.k0);
    if (chord.single) {
        chord.cornersA.push_back(s.vertex0);
        appendCorners(chord.cornersA, corners, chord.k0 + 1, n - 1);
        chord.a0 = chord.k0 + 1;
        chord.a1 = chord.k0 + 1;
        return;
    }
    if (chord.f0 != 0.0) {
        chord.cornersA.push_back(s.vertex0);
    }
    chord.a0 = chord.f0 != 0.0 ? chord.k0 + 1 : chord.k0;
    chord.a1 = chord.a0 + 1;
    chord.cornersA.push_back(s.vertex1);
    appendCorners(chord.cornersA, corners, chord.k1 + 1, n - 1);
    chord.cornersB.push_back(s.vertex0);
    appendCorners(chord.cornersB, corners, chord.k0 + 1, chord.k1);
    if (chord.f1 != 0.0) {
        chord.cornersB.push_back(s.vertex1);
    }
    chord.b1 = chord.k1 - chord.k0 + (chord.f1 != 0.0 ? 1 : 0);
}

// The fraction along S and the vertex where segment g crosses it.
void findCrossing(double& lambda, int& vertex, Chord& chord, const _CuttingSegment& g, CutContext& ctx) {
    const KRVec3d p0 = ctx.position(chord.s.vertex0);
    const KRVec3d p1 = ctx.position(chord.s.vertex1);
    KRVec3d x;
    double distance = 0.0;
    double length = 0.0;
    const int code = KRBasicGeom::interSegmentSegment(x, distance, length, KRSegment_d(p0, p1),
                                                      KRSegment_d(ctx.position(g.vertex0), ctx.position(g.vertex1)));
    vertex = -1;
    if (code != KRBasicGeom::kComputed || length == 0.0) {
        lambda = 0.5;
        x = (p0 + p1) * 0.5;
    } else {
        lambda = distance / length;
    }
    const bool hasStart = g.vertex0 == chord.s.vertex0 || g.vertex1 == chord.s.vertex0;
    const bool hasEnd = g.vertex0 == chord.s.vertex1 || g.vertex1 == chord.s.vertex1;
    // A crossing at an end of S that the segment shares is that end's vertex;
    // a crossing at any other end is moved just off it, so that no second
    // vertex stands on S's end.
    if (lambda == 0.0 && hasStart) {
        vertex = chord.s.vertex0;
    } else if (lambda == 0.0) {
        lambda = 1e-12;
        x = p0 * 0.999999999999 + p1 * 1e-12;
    } else if (lambda == 1.0 && hasEnd) {
        vertex = chord.s.vertex1;
    } else if (lambda == 1.0) {
        lambda = 0.999999999999;
        x = p0 * 9.999778782798785e-13 + p1 * 0.999999999999;
    }
    if (vertex != -1) {
        return;
    }
    const long long known = chord.crossingFractions.find(lambda);
    if (known >= 0) {
        vertex = chord.crossingVertices[known];
        return;
    }
    vertex = ctx.addVertex(x);
    chord.crossingFractions.push_back(lambda);
    chord.crossingVertices.push_back(vertex);
}

// A part of a split segment, dropped when it has shrunk to one parameter.
void addPart(KRArray<_CuttingSegment>& out, double p0, double p1, int v0, int v1) {
    if (p0 != p1) {
        addSegment(out, p0, p1, v0, v1);
    }
}

void splitAtCrossing(Chord& chord, const _CuttingSegment& g, Region r0, CutContext& ctx) {
    double lambda = 0.5;
    int x = -1;
    findCrossing(lambda, x, chord, g, ctx);
    const int nA = static_cast<int>(chord.cornersA.size());
    const int nB = static_cast<int>(chord.cornersB.size());
    double inA = chord.a0 + lambda;
    double inB = chord.b1 + (1.0 - lambda);
    inA = inA == nA ? 0.0 : inA;
    inB = inB == nB ? 0.0 : inB;
    if (r0 == Region::Before) {
        addPart(chord.segmentsA, chord.mapBefore(g.param0), inA, g.vertex0, x);
        addPart(chord.segmentsB, inB, chord.mapBetween(g.param1), x, g.vertex1);
        return;
    }
    addPart(chord.segmentsB, chord.mapBetween(g.param0), inB, g.vertex0, x);
    addPart(chord.segmentsA, inA, chord.mapAfter(g.param1), x, g.vertex1);
}

bool outsideS(Region r) { return r == Region::Before || r == Region::After; }

// Which piece a segment in boundary order goes to whole: 0 for A, 1 for B, -1
// when it crosses S.
int pieceOf(Region r0, Region r1) {
    if (r0 == Region::AtStart) {
        return r1 == Region::AtEnd || r1 == Region::After ? 0 : 1;
    }
    if (r0 == Region::AtEnd || r1 == Region::AtStart) {
        return 0;
    }
    if (r1 == Region::AtEnd) {
        return r0 == Region::Between ? 1 : 0;
    }
    if (outsideS(r0) && outsideS(r1)) {
        return 0;
    }
    return r0 == Region::Between && r1 == Region::Between ? 1 : -1;
}

// Hands segment g (in boundary order) to the piece it lies in, or splits it
// where it crosses S. A repeat of S is dropped.
void placeSegment(Chord& chord, const _CuttingSegment& g, CutContext& ctx) {
    if (g.vertex0 == chord.s.vertex0 && g.vertex1 == chord.s.vertex1) {
        return;
    }
    const Region r0 = chord.region(g.param0);
    const Region r1 = chord.region(g.param1);
    switch (pieceOf(r0, r1)) {
        case 0:
            addSegment(chord.segmentsA, chord.mapToA(g.param0, r0), chord.mapToA(g.param1, r1), g.vertex0, g.vertex1);
            return;
        case 1:
            addSegment(chord.segmentsB, chord.mapToB(g.param0, r0), chord.mapToB(g.param1, r1), g.vertex0, g.vertex1);
            return;
        default:
            splitAtCrossing(chord, g, r0, ctx);
    }
}

void cutPolygon(const KRArray<int>& corners, KRArray<_CuttingSegment>& segments, CutContext& ctx,
                KRArrayByBlocs<int>& out);

// A piece of at least three corners, cut by its segments when it has some.
void emitPiece(const KRArray<int>& corners, KRArray<_CuttingSegment>& segments, CutContext& ctx,
               KRArrayByBlocs<int>& out) {
    if (corners.size() < 3) {
        return;
    }
    if (segments.empty()) {
        out.addBloc(corners);
        return;
    }
    cutPolygon(corners, segments, ctx, out);
}

void cutPolygon(const KRArray<int>& corners, KRArray<_CuttingSegment>& segments, CutContext& ctx,
                KRArrayByBlocs<int>& out) {
    const int n = static_cast<int>(corners.size());
    for (_CuttingSegment& s : segments) {
        normalizeSegment(s, n);
    }
    // Pieces have sides of their own: a segment running along one of them
    // only inserts its inner ends.
    CleanFlatCut(segments, n);
    Chord chord;
    if (!takeFirstSegment(chord, segments, corners, ctx.triangleMesh)) {
        out.addBloc(corners);
        return;
    }
    buildPieces(chord, corners);
    chord.segmentsA.reserve(segments.size());
    chord.segmentsB.reserve(segments.size());
    for (_CuttingSegment g : segments) {
        normalizeSegment(g, n);
        placeSegment(chord, g, ctx);
    }
    if (chord.single) {
        chord.segmentsA.push_back(chord.segmentsB);
        emitPiece(chord.cornersA, chord.segmentsA, ctx, out);
        return;
    }
    emitPiece(chord.cornersA, chord.segmentsA, ctx, out);
    emitPiece(chord.cornersB, chord.segmentsB, ctx, out);
}

}  // namespace

void CleanFlatCut(KRArray<_CuttingSegment>& segments, int cornerCount) {
    long long count = segments.size();
    long long i = 0;
    while (i < count) {
        normalizeSegment(segments[i], cornerCount);
        const _CuttingSegment s = segments[i];
        const bool removed = s.param0 == s.param1 ? s.vertex0 != s.vertex1
                                                  : isFlat(s, cornerCount) && isWhole(s.param0) && isWhole(s.param1);
        if (removed) {
            segments.erase(segments.begin() + i);
            --count;
            continue;
        }
        if (s.param0 != s.param1 && isFlat(s, cornerCount)) {
            if (isWhole(s.param0)) {
                segments[i].setPoint(s.param1, s.vertex1);
            } else {
                segments[i].setPoint(s.param0, s.vertex0);
                if (!isWhole(s.param1)) {
                    _CuttingSegment extra;
                    extra.setPoint(s.param1, s.vertex1);
                    segments.push_back(extra);
                }
            }
        }
        ++i;
    }
}

void CutFaceRec(KRArrayByBlocs<int>& polygon, KRArray<KRVec3f>& newVertices,
                const KRStaticArray<KRVec3f>& meshPositions, KRArray<_CuttingSegment>& segments, bool triangleMesh) {
    if (segments.empty() || polygon.getNumBlocs() != 1) {
        return;
    }
    const KRStaticArray<const int> bloc = polygon.getBloc(0);
    const KRArray<int> corners(bloc.begin(), bloc.end());
    CutContext ctx{newVertices, meshPositions, triangleMesh};
    KRArrayByBlocs<int> pieces;
    cutPolygon(corners, segments, ctx, pieces);
    polygon.offsets.swap(pieces.offsets);
    polygon.items.swap(pieces.items);
}
