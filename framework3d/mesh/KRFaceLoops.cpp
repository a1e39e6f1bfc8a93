/*
 * Cuts a face that revisits vertices into simple loops, then decides which loops are holes of
 * which others. split() must run first: it fills m_corners with the loops back to back, delimited
 * by m_loopStarts, and discards earlier hole results. findHoles() compares signed areas about the
 * face normal and tests containment in the face's plane, recording the outcome in m_holeOf.
 * getContours() reads both to deliver an outer loop with its holes. The same cornerVertices must
 * be passed to both steps, since loops store corner indices and not vertices.
 */
#include "framework3d/mesh/KRFaceLoops.h"

#include "framework/math/KRVec2f.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Newell's sum over a closed loop of corners: twice its area vector.
KRVec3f newellSum(KRStaticArray<const int> loop, const int* cornerVertices, KRStaticArray<const KRVec3f> positions) {
    // The unit square (0,0), (1,0), (1,1), (0,1) in the xy plane gives sum.z = 2, twice its area,
    // positive because it runs counter-clockwise seen from +z.
    KRVec3f sum = KRVec3f::s_zero;
    const long long n = loop.size();
    for (long long i = 0; i < n; ++i) {
        const KRVec3f& p = positions[cornerVertices[loop[i]]];
        const KRVec3f& q = positions[cornerVertices[loop[i + 1 < n ? i + 1 : 0]]];
        sum.x += (p.y - q.y) * (p.z + q.z);
        sum.y += (p.z - q.z) * (p.x + q.x);
        sum.z += (p.x - q.x) * (p.y + q.y);
    }
    return sum;
}

// The loop's corners as points of the plane through the origin normal to n.
class KRPlaneProjection {
public:
    // Expects a unit normal. m_u and m_w are then perpendicular unit vectors in the plane, so
    // projected loops keep their shape and size.
    explicit KRPlaneProjection(const KRVec3f& n) : m_n(n) {
        m_n.findOrthogonalVector(m_u);
        m_u.normalize();
        m_w = m_n.cross(m_u);
    }
    KRVec2f operator()(const KRVec3f& p) const { return KRVec2f(m_u.dot(p), m_w.dot(p)); }

private:
    KRVec3f m_n;
    KRVec3f m_u;
    KRVec3f m_w;
};

// Crossing-number test of point against the projected loop.
bool liesInside(const KRVec2f& point, KRStaticArray<const int> loop, const int* cornerVertices,
                KRStaticArray<const KRVec3f> positions, const KRPlaneProjection& project) {
    bool inside = false;
    const long long n = loop.size();
    // Starts from the last corner so that the closing edge is tested too; the loop must not be
    // empty.
    KRVec2f a = project(positions[cornerVertices[loop[n - 1]]]);
    for (long long i = 0; i < n; ++i) {
        const KRVec2f b = project(positions[cornerVertices[loop[i]]]);
        // A corner exactly at the point's height counts as below it, so a boundary passing through
        // that corner is not counted twice. Horizontal edges fail the test, which keeps the
        // division below from dividing by zero.
        if ((a.y > point.y) != (b.y > point.y)) {
            const float x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            inside = point.x < x ? !inside : inside;
        }
        a = b;
    }
    return inside;
}

bool sharesAVertex(KRStaticArray<const int> a, KRStaticArray<const int> b, const int* cornerVertices) {
    std::unordered_set<int> vertices;
    for (const int c : a) {
        vertices.insert(cornerVertices[c]);
    }
    for (const int c : b) {
        if (vertices.count(cornerVertices[c]) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void KRFaceLoops::split(const int* cornerVertices, int start, int end) {
    m_corners.clear();
    m_loopStarts.clear();
    m_holeOf.clear();
    m_numHoles = 0;
    m_faceNormal = KRVec3f::s_zero;
    m_corners.reserve(end - start);
    m_loopStarts.push_back(0);
    KRArray<int> stack;
    stack.reserve(end - start);
    std::unordered_map<int, int> placeOfVertex;
    // For vertices 7 8 9 8 10 11 at corners 0 to 5, corner 3 meets vertex 8 again at place 1.
    // Corners 1 and 2 become the first loop, corner 3 takes place 1, and corners 0, 3, 4, 5 remain
    // as the last loop, giving m_loopStarts 0, 2, 6.
    for (int c = start; c < end; ++c) {
        const auto found = placeOfVertex.find(cornerVertices[c]);
        if (found == placeOfVertex.end()) {
            placeOfVertex.emplace(cornerVertices[c], static_cast<int>(stack.size()));
            stack.push_back(c);
            continue;
        }
        const int place = found->second;
        for (long long i = place; i < stack.size(); ++i) {
            m_corners.push_back(stack[i]);
            // Vertices above the meeting place leave the stack and must be forgotten, or a later
            // visit would find a stale place. The repeated vertex keeps its entry, as its new
            // corner sits at the same place.
            if (i > place) {
                placeOfVertex.erase(cornerVertices[stack[i]]);
            }
        }
        m_loopStarts.push_back(static_cast<int>(m_corners.size()));
        stack.resize(place + 1);
        stack[place] = c;
    }
    // What is left on the stack is the last loop, closed by the face's own final edge.
    m_corners.push_back(stack);
    m_loopStarts.push_back(static_cast<int>(m_corners.size()));
}

KRStaticArray<const int> KRFaceLoops::getLoop(long long loop) const {
    return KRStaticArray<const int>(m_corners.data() + m_loopStarts[loop], m_corners.data() + m_loopStarts[loop + 1]);
}

void KRFaceLoops::findHoles(const int* cornerVertices, KRStaticArray<const KRVec3f> positions) {
    const long long loops = getNumLoops();
    m_holeOf = KRArray<long long>(loops, -1);
    m_numHoles = 0;
    // The loops' closing edges are the face's own edges, so their Newell
    // sums add up to the face's.
    KRArray<KRVec3f> sums(loops);
    m_faceNormal = KRVec3f::s_zero;
    for (long long l = 0; l < loops; ++l) {
        sums[l] = newellSum(getLoop(l), cornerVertices, positions);
        m_faceNormal += sums[l];
    }
    m_faceNormal.normalize();
    // The normal is set even when the hole search is skipped, so getFaceNormal() works for
    // single-loop faces too. Without a normal there is neither a plane to project on nor a
    // direction to compare with.
    if (loops < 2 || loops > kMaxLoopsForHoles || m_faceNormal.squaredLength() == 0.0f) {
        return;
    }
    const KRPlaneProjection project(m_faceNormal);
    KRArray<float> areas(loops);
    for (long long l = 0; l < loops; ++l) {
        // Twice the signed area: negative for loops running against the face. Loops of one or two
        // corners get zero and so can be neither hole nor outer loop.
        areas[l] = getLoop(l).size() >= 3 ? sums[l].dot(m_faceNormal) : 0.0f;
    }
    for (long long hole = 0; hole < loops; ++hole) {
        if (!(areas[hole] < 0.0f)) {
            continue;
        }
        const KRStaticArray<const int> inner = getLoop(hole);
        const KRVec2f probe = project(positions[cornerVertices[inner[0]]]);
        long long best = -1;
        for (long long outer = 0; outer < loops; ++outer) {
            const KRStaticArray<const int> around = getLoop(outer);
            // The outer area must exceed the hole's size, so it is positive and a hole never
            // becomes the outer loop of another. With areas 20, 12 and -4 and the hole inside
            // both, 12 wins. The cheap area tests come first, sparing the walks round the loops;
            // they also ensure liesInside() gets at least three corners.
            if (!(areas[outer] > -areas[hole]) || (best >= 0 && areas[outer] >= areas[best]) ||
                !liesInside(probe, around, cornerVertices, positions, project) ||
                sharesAVertex(around, inner, cornerVertices)) {
                continue;
            }
            best = outer;
        }
        if (best >= 0) {
            m_holeOf[hole] = best;
            ++m_numHoles;
        }
    }
}

void KRFaceLoops::getContours(long long outer, KRArray<int>& corners, KRArray<int>& contourStarts) const {
    corners.clear();
    contourStarts.clear();
    contourStarts.push_back(0);
    const auto add = [&](long long loop) {
        for (const int c : getLoop(loop)) {
            corners.push_back(c);
        }
        // Each contour's end is the next one's start: an outer loop of 4 corners with a hole of 3
        // gives 0, 4, 7.
        contourStarts.push_back(static_cast<int>(corners.size()));
    };
    add(outer);
    for (long long l = 0; l < getNumLoops(); ++l) {
        // Before findHoles() has run, getHoleOf() answers -1, so only the outer loop is delivered.
        if (getHoleOf(l) == outer) {
            add(l);
        }
    }
}
