/*
 * Measures the turning angle at the corners of polygon faces and sorts the corners into convex,
 * flat, concave, spike or undefined. measureFace takes the raw angles from the geometry and
 * classifies them one by one, then FaceCorrection settles undefined corners by looking at the
 * outline as a whole. The angle and kind arrays run parallel to the items of the face blocs, so
 * appended faces can be measured without redoing earlier ones. The remaining helpers count kinds
 * and step around a face with wrap-around.
 */
#include "algo/topology/KRMiscMeshAlgo.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

using Kinds = KRArray<KRNGonToQuadAlgo::_CornerAngleFlags>;
using Flags = KRNGonToQuadAlgo::_CornerAngleFlags;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Limits on the turning angle, where 0 goes straight on and pi doubles back. The gaps between the
// bands, 27 to 54 and 126 to 153 degrees, stay undefined for FaceCorrection to settle.
constexpr double kFlatLimit = 0.47123894;    // 27 degrees
constexpr double kConvexLow = 0.9424779;     // 54 degrees
constexpr double kConvexHigh = 2.1991148;    // 126 degrees
constexpr double kSpikeLimit = 2.670354;     // 153 degrees
constexpr double kHexMaxAbove = 3.7699115;   // 216 degrees
constexpr double kHexBelowPiMax = 2.576106;  // 147.6 degrees
constexpr double kHexMinAbove = 0.5654867;   // 32.4 degrees
constexpr double kQuadLikeLow = kPi / 4.0;   // 45 degrees
constexpr double kQuadLikeHigh = 3.0 * kPi / 4.0;
constexpr double kQuadTurnTolerance = 0.3490658503988659;  // 20 degrees

double unsignedTurn(double k) { return k <= kPi ? k : kTwoPi - k; }

// The signed turning angle at pos(j), between the incoming a and outgoing b.
double turningAngle(const KRVec3f& a, const KRVec3f& b, const KRVec3f& normal) {
    // Coinciding points give a side without a direction, which counts as straight on instead of
    // dividing by zero.
    const double lengths = static_cast<double>(a.length()) * static_cast<double>(b.length());
    if (lengths == 0.0) {
        return 0.0;
    }
    const double x = static_cast<double>(a.dot(b)) / lengths;
    // Rounding can push the cosine past 1 or -1, where acos returns NaN, so both ends are answered
    // directly.
    if (x >= 1.0) {
        return 0.0;
    }
    if (x <= -1.0) {
        return kPi;
    }
    const double alpha = std::acos(x);
    // A left turn about the normal keeps its angle; a right turn is stored as 2 pi minus it, so 90
    // degrees to the right becomes 270.
    if (a.cross(b).dot(normal) > 0.0f) {
        return alpha;
    }
    return alpha == 0.0 ? 0.0 : kTwoPi - alpha;
}

int kindOfTurn(double k) {
    const double l = unsignedTurn(k);
    if (l >= kConvexLow && l <= kConvexHigh) {
        return k <= kPi ? Flags::kConvex : Flags::kConcave;
    }
    if (l <= kFlatLimit) {
        return Flags::kFlat;
    }
    if (l >= kSpikeLimit) {
        return Flags::kSpike;
    }
    return Flags::kUndefined;
}

// The corrections that push an almost-quad outline to four convex corners,
// on the corners [d, d + n).
class FaceCorrection {
public:
    FaceCorrection(KRArray<float>& angles, Kinds& kinds, int d, int n)
        : m_angles(angles), m_kinds(kinds), m_d(d), m_n(n) {
        // The turn sum counts quarter turns, and a simple closed outline makes four: a square
        // gives 4, an L shape 5 - 1 = 4. Flat and undefined corners add nothing.
        for (int j = d; j < d + n; ++j) {
            switch (kinds[j].kind()) {
                case Flags::kConvex:
                    ++m_turnSum;
                    break;
                case Flags::kConcave:
                    --m_turnSum;
                    m_hasConcaveOrSpike = true;
                    break;
                case Flags::kSpike:
                    m_turnSum += 2;
                    m_hasConcaveOrSpike = true;
                    break;
                case Flags::kUndefined:
                    ++m_undefined;
                    break;
                default:
                    break;
            }
        }
    }

    void run() {
        applyHexagonRule();
        if (m_turnSum == 3) {
            correctTurnSumThree();
            return;
        }
        if (m_hasConcaveOrSpike) {
            stepH();
            return;
        }
        stepT();
    }

private:
    double angle(int j) const { return m_angles[j]; }

    // Recognises a six-corner L shape. Turns of 90, 90, 90, 50, 130 and 270 degrees pass the three
    // limits, so the 270 becomes concave and the rest convex. The counters keep their old values,
    // but with no undefined corner left the later steps change nothing.
    void applyHexagonRule() {
        if (m_n != 6 || m_undefined == 0) {
            return;
        }
        int maxCorner = m_d;
        double minAngle = angle(m_d);
        double belowPi = 0.0;
        for (int j = m_d; j < m_d + m_n; ++j) {
            if (angle(j) > angle(maxCorner)) {
                maxCorner = j;
            }
            minAngle = std::min(minAngle, angle(j));
            if (angle(j) < kPi) {
                belowPi = std::max(belowPi, angle(j));
            }
        }
        if (angle(maxCorner) > kHexMaxAbove && belowPi < kHexBelowPiMax && minAngle > kHexMinAbove) {
            for (int j = m_d; j < m_d + m_n; ++j) {
                m_kinds[j].setKind(Flags::kConvex);
            }
            m_kinds[maxCorner].setKind(Flags::kConcave);
        }
    }

    // One quarter turn is missing, so the undefined corner nearest to 90 degrees is made convex:
    // of 50 and 135 the gaps are 40 and 45, and 50 wins. On a tie the first corner stays.
    void correctTurnSumThree() {
        int best = -1;
        double bestGap = 0.0;
        for (int j = m_d; j < m_d + m_n; ++j) {
            const double l = unsignedTurn(angle(j));
            if (!m_kinds[j].is(Flags::kUndefined) || l < kFlatLimit || l > kSpikeLimit) {
                continue;
            }
            const double gap = std::fabs(l - kPi / 2.0);
            if (best < 0 || gap < bestGap) {
                best = j;
                bestGap = gap;
            }
        }
        if (best < 0) {
            if (!m_hasConcaveOrSpike) {
                stepT();
            }
            return;
        }
        m_kinds[best].setKind(Flags::kConvex);
        --m_undefined;
        if (m_hasConcaveOrSpike) {
            if (m_undefined > 0) {
                stepG();
            }
            return;
        }
        if (m_undefined <= 4) {
            // The promoted corner supplies the fourth quarter turn; with the old sum, stepH would
            // refuse when stepA falls back to it.
            m_turnSum = 4;
            stepA();
            return;
        }
        stepG();
    }

    void stepT() {
        if (m_undefined > 4) {
            stepH();
            return;
        }
        stepA();
    }

    // Makes the undefined corners convex together when they alone turn like a quad: between 45 and
    // 135 degrees apiece, and 360 in total within 20. A slanted parallelogram with turns of 50,
    // 130, 50 and 130 passes. No kind changes before both tests are met.
    void stepA() {
        double sum = 0.0;
        for (int j = m_d; j < m_d + m_n; ++j) {
            if (!m_kinds[j].is(Flags::kUndefined)) {
                continue;
            }
            if (angle(j) < kQuadLikeLow || angle(j) > kQuadLikeHigh) {
                stepH();
                return;
            }
            sum += angle(j);
        }
        if (std::fabs(sum - kTwoPi) >= kQuadTurnTolerance) {
            stepH();
            return;
        }
        for (int j = m_d; j < m_d + m_n; ++j) {
            if (m_kinds[j].is(Flags::kUndefined)) {
                m_kinds[j].setKind(Flags::kConvex);
            }
        }
    }

    // Flattening adds no turn, so it needs known corners whose sum is already a multiple of four.
    void stepH() {
        if (m_turnSum % 4 != 0 || m_undefined == 0) {
            return;
        }
        stepG();
    }

    // Flattens undefined corners of up to 54 degrees; those in the 126 to 153 gap turn too sharply
    // and stay undefined.
    void stepG() {
        for (int j = m_d; j < m_d + m_n; ++j) {
            if (m_kinds[j].is(Flags::kUndefined) && unsignedTurn(angle(j)) <= kConvexLow) {
                m_kinds[j].setKind(Flags::kFlat);
            }
        }
    }

    KRArray<float>& m_angles;
    Kinds& m_kinds;
    int m_d;
    int m_n;
    int m_turnSum = 0;
    int m_undefined = 0;
    bool m_hasConcaveOrSpike = false;
};

}  // namespace

// The size of angles on entry tells how many items were measured before: with 8 angles and offsets
// 0, 4, 8, 13 just the last face is measured. After changing an earlier face, a caller must
// shorten or empty angles to have it measured again.
void KRNGonToQuadAlgo::calcLocalCornerAnglesAndFlags(KRArray<float>& angles, KRArray<_CornerAngleFlags>& kinds,
                                                     const KRArrayByBlocs<int>& faces) const {
    const long long measured = angles.size();
    const long long items = faces.getNumItems();
    angles.resize(items, -100.0f);
    kinds.resize(items, _CornerAngleFlags());
    for (long long f = 0; f < faces.getNumBlocs(); ++f) {
        if (faces.offsets[f + 1] > measured) {
            measureFace(angles, kinds, faces, static_cast<int>(f));
        }
    }
}

void KRNGonToQuadAlgo::measureFace(KRArray<float>& angles, KRArray<_CornerAngleFlags>& kinds,
                                   const KRArrayByBlocs<int>& faces, int face) const {
    const int d = faces.offsets[face];
    const int n = faces.offsets[face + 1] - d;
    if (n == 0) {
        return;
    }
    KRArray<KRVec3f> points(n);
    for (int j = 0; j < n; ++j) {
        points[j] = getVertexPos(faces.items[d + j]);
    }
    KRVec3f normal;
    KRMiscMeshAlgo::calcFaceNormal(normal, KRStaticArray<const KRVec3f>(points));
    for (int j = 0; j < n; ++j) {
        const KRVec3f& p = points[(j + n - 1) % n];
        const KRVec3f& q = points[(j + 1) % n];
        const double k = turningAngle(points[j] - p, q - points[j], normal);
        angles[d + j] = static_cast<float>(k);
        kinds[d + j].setKind(kindOfTurn(k));
    }
    FaceCorrection(angles, kinds, d, n).run();
}

// The range excludes end, and lastFlat is an index into kinds, not a position within the face.
void KRNGonToQuadAlgo::calcCornerFlagsStats(CornerFlagStats& stats, int first, int end,
                                            const KRArray<_CornerAngleFlags>& kinds) {
    stats = CornerFlagStats();
    for (int c = first; c < end; ++c) {
        switch (kinds[c].kind()) {
            case _CornerAngleFlags::kConvex:
                ++stats.numConvex;
                break;
            case _CornerAngleFlags::kFlat:
                ++stats.numFlat;
                stats.lastFlat = c;
                break;
            case _CornerAngleFlags::kConcave:
                ++stats.numConcave;
                break;
            case _CornerAngleFlags::kSpike:
                ++stats.numSpike;
                break;
            default:
                ++stats.numUndefined;
                break;
        }
    }
}

int KRNGonToQuadAlgo::nextCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face) {
    return nextCornerInFace(faces, corner, face, 1);
}

int KRNGonToQuadAlgo::nextCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face, int steps) {
    const int start = faces.offsets[face];
    const int n = faces.offsets[face + 1] - start;
    // The second modulo brings a negative remainder back into the face. With corners 10 to 13, two
    // steps from 13 give 11. The face must not be empty.
    return start + ((corner - start + steps) % n + n) % n;
}

int KRNGonToQuadAlgo::prevCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face) {
    return prevCornerInFace(faces.offsets, corner, face, 1);
}

int KRNGonToQuadAlgo::prevCornerInFace(const KRArrayByBlocs<int>& faces, int corner, int face, int steps) {
    return prevCornerInFace(faces.offsets, corner, face, steps);
}

int KRNGonToQuadAlgo::prevCornerInFace(const KRArray<int>& offsets, int corner, int face) {
    return prevCornerInFace(offsets, corner, face, 1);
}

int KRNGonToQuadAlgo::prevCornerInFace(const KRArray<int>& offsets, int corner, int face, int steps) {
    const int start = offsets[face];
    const int n = offsets[face + 1] - start;
    return start + ((corner - start - steps) % n + n) % n;
}

// Walks forward with wrap-around: from 13 to 11 in a face of corners 10 to 14 takes 3 steps. After
// 500 steps the search gives up with 0, the same answer as for equal corners.
int KRNGonToQuadAlgo::distFromCornerToCornerInFace(const KRArray<int>& offsets, int from, int to, int face) {
    const int start = offsets[face];
    const int n = offsets[face + 1] - start;
    int corner = from;
    for (int steps = 0; steps < 501; ++steps) {
        if (corner == to) {
            return steps;
        }
        corner = corner + 1 == start + n ? start : corner + 1;
    }
    return 0;
}
