/*
 * Turns 2D and 3D polygons into triangle index lists by driving a GLU tessellator. A caller first
 * picks a mode with a startUsing call, and a run made in the wrong mode returns false. Each run
 * checks its input, parks pointers to the caller's arrays in members, and feeds the contours with
 * every vertex reduced to a number packed in a pointer. The static callbacks then reach the object
 * through the polygon data, gather each primitive, and unfold it into triangles at its end. 3D
 * polygons are projected to a plane and take the non-indexed path. Failures only set flags during
 * the run, and finishRun turns them into the returned result.
 */
#include "framework/math/KRGLUTrianguler.h"

#include <GL/glu.h>

#include <climits>
#include <cmath>

namespace {

bool isFinite(const KRVec2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Vertex numbers and contour positions are ints, so larger arrays are refused before any cast
// could cut their size.
template <typename Array>
bool fitsInt(const Array& a) {
    return a.size() <= INT_MAX;
}

// Hands the closed contours to the tessellator: contour k is the vertices
// [starts[k], starts[k + 1]), vertex i at pointOf(i) with data dataOf(i).
// The tessellator copies the coordinates, so one buffer serves every vertex;
// the callbacks run inside gluTessEndPolygon.
template <typename PointOf, typename DataOf>
void tessellateContours(GLUtesselator* tess, void* polygonData, const KRArray<int>& starts, PointOf pointOf,
                        DataOf dataOf) {
    gluTessBeginPolygon(tess, polygonData);
    GLdouble coords[3] = {0.0, 0.0, 0.0};
    // A list of n starts describes n - 1 contours: {0, 4, 7} gives vertices 0 to 3 and then 4 to
    // 6. The last entry is only an end mark.
    for (long long k = 0; k + 1 < starts.size(); ++k) {
        gluTessBeginContour(tess);
        for (int i = starts[k]; i < starts[k + 1]; ++i) {
            const KRVec2f& p = pointOf(i);
            coords[0] = p.x;
            coords[1] = p.y;
            coords[2] = 0.0;
            gluTessVertex(tess, coords, dataOf(i));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

template <typename PointOf, typename DataOf>
void tessellateContour(GLUtesselator* tess, void* polygonData, int count, PointOf pointOf, DataOf dataOf) {
    // The single contour is the start list {0, count}. The temporary array lives until the call
    // returns, which is after all callbacks have run.
    tessellateContours(tess, polygonData, KRArray<int>{0, count}, pointOf, dataOf);
}

// Contour starts that begin at 0 and never decrease up to count.
bool areContourStarts(const KRArray<int>& starts, long long count) {
    // The last start must equal count, so that every vertex belongs to exactly one contour and
    // none is read past the end. Equal neighbours pass and describe an empty contour, as in {0, 4,
    // 4, 7}.
    if (starts.size() < 2 || starts[0] != 0 || starts.back() != count) {
        return false;
    }
    for (long long k = 0; k + 1 < starts.size(); ++k) {
        if (starts[k + 1] < starts[k]) {
            return false;
        }
    }
    return true;
}

// The value recorded for one merged pair of vertices numbered a and b with
// weights wa and wb: the smaller number plus twice the weight of the vertex
// with the larger number. The tessellator's weights of one crossing edge sum
// to one half, so the fraction is the position along the edge from its
// lower-numbered end.
float pairWeight(int a, float wa, int b, float wb) {
    // Vertices 3 and 7 with weights 0.1 and 0.4 give 3 + 2 * 0.4 = 3.8, a point 80 percent of the
    // way from 3 to 7. Passing the pair in the other order gives the same 3.8.
    if (b < a) {
        return static_cast<float>(b) + 2.0f * wa;
    }
    return static_cast<float>(a) + 2.0f * wb;
}

// Newell's normal of the closed polygon, normalised.
KRVec3f newellNormal(int count, const KRVec3f* const* corners) {
    // The sum runs over all edges, so concave and slightly bent polygons still get a usable
    // direction. The unit square (0,0), (1,0), (1,1), (0,1) at z = 0 sums to (0, 0, 2) and becomes
    // (0, 0, 1): the normal points to the side from which the corners run counterclockwise.
    KRVec3f n = KRVec3f::s_zero;
    for (int i = 0; i < count; ++i) {
        const KRVec3f& p = *corners[i];
        const KRVec3f& q = *corners[i + 1 < count ? i + 1 : 0];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.x + q.x) * (p.z - q.z);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    n.normalize();
    return n;
}

}  // namespace

KRGLUTrianguler::KRGLUTrianguler() = default;

KRGLUTrianguler::~KRGLUTrianguler() { releaseTessellator(); }

// Dropping the mode together with the tessellator makes every run return false until the next
// successful start, so no run can reach a null tessellator.
void KRGLUTrianguler::releaseTessellator() {
    if (m_tessellator) {
        gluDeleteTess(m_tessellator);
        m_tessellator = nullptr;
    }
    m_mode = Mode::None;
}

void KRGLUTrianguler::startUsing_NonIndexed() { startUsing(Mode::NonIndexed); }

void KRGLUTrianguler::startUsing_Indexed() { startUsing(Mode::Indexed); }

// Starting again discards the old tessellator, and with it any winding rule set on it. If GLU
// cannot create a new one, the mode stays None and the runs report failure.
void KRGLUTrianguler::startUsing(Mode mode) {
    releaseTessellator();
    m_tessellator = gluNewTess();
    if (!m_tessellator) {
        return;
    }
    m_mode = mode;
    if (m_vertexList.capacity() < 15) {
        m_vertexList.reserve(15);
    }
    gluTessProperty(m_tessellator, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    // With the nonzero rule an inner contour cuts a hole only when it runs opposite to the outer
    // one (1 - 1 = 0). Run in the same direction it sums to 2 and is filled.
    gluTessProperty(m_tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // No edge-flag callback: the tessellator may emit strips and fans, which
    // the end callbacks unfold into separate triangles.
    gluTessCallback(m_tessellator, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&gluTessBeginDataCB));
    gluTessCallback(m_tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&gluTessVertexDataCB));
    // The end callback is fixed here for the life of the tessellator, which is why each run
    // compares m_mode with the kind of output it needs.
    if (mode == Mode::Indexed) {
        gluTessCallback(m_tessellator, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&gluTessEndDataCB_indexed));
    } else {
        gluTessCallback(m_tessellator, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&gluTessEndDataCB));
    }
    gluTessCallback(m_tessellator, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&errorCallback));
    // Registered even for runs that cannot store new points: without a combine callback GLU
    // reports an error at a crossing. Here such a run is recognised by m_combineFlag instead.
    gluTessCallback(m_tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&gluTessCombineDataCB));
}

// Call this after startUsing, which creates the tessellator and sets the nonzero rule. The choice
// then holds for all runs until the next start. An unknown rule leaves the current one in place.
bool KRGLUTrianguler::setWindingRuleProperty(int rule) {
    if (!m_tessellator) {
        return false;
    }
    switch (rule) {
        case GLU_TESS_WINDING_ODD:
        case GLU_TESS_WINDING_NONZERO:
        case GLU_TESS_WINDING_POSITIVE:
        case GLU_TESS_WINDING_NEGATIVE:
        case GLU_TESS_WINDING_ABS_GEQ_TWO:
            gluTessProperty(m_tessellator, GLU_TESS_WINDING_RULE, rule);
            return true;
        default:
            return false;
    }
}

// The pointer only carries a number and is never dereferenced. Going through unsigned int keeps a
// negative n from being sign-extended, and numberOfData takes the low 32 bits back, so every int
// survives the round trip.
void* KRGLUTrianguler::dataOfNumber(int n) {
    return reinterpret_cast<void*>(s_basePointer + static_cast<std::uintptr_t>(static_cast<unsigned int>(n)));
}

int KRGLUTrianguler::numberOfData(const void* data) {
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(data) - s_basePointer;
    return static_cast<int>(static_cast<std::uint32_t>(offset));
}

// Runs call this before their checks, so an early false return leaves no pointer or flag from a
// previous run behind.
void KRGLUTrianguler::resetRun() {
    forgetCallerArrays();
    m_failed = false;
    // Cleared for every run, indexed ones included: a flag left over from an
    // earlier polygon would reject a clean result or hide a created vertex.
    m_combineFlag = false;
}

// The pointers are valid only while a run is active, and some aim at locals of run3D. Null outputs
// also have a meaning: emitPrimitive fails on them, and combine takes them as a sign that new
// points are not wanted.
void KRGLUTrianguler::forgetCallerArrays() {
    m_cornerList = nullptr;
    m_pointList = nullptr;
    m_pointCount = 0;
    m_cornerCount = 0;
    m_triangleOutput = nullptr;
    m_cornerOutput = nullptr;
    m_indexOffset = 0;
    m_newPointOutput = nullptr;
    m_weightOutput = nullptr;
}

// A created vertex makes the result false even when newPoints and weights received it. In that
// case the output arrays still hold what was written, so false does not mean that they are
// untouched.
bool KRGLUTrianguler::finishRun() {
    forgetCallerArrays();
    return !m_failed && !m_combineFlag;
}

// Without arrays for new points a self-crossing polygon is rejected. Triangles are appended, and
// those emitted before a failure was known stay in the array.
bool KRGLUTrianguler::triangulatePolygon(KRArray<int>& triangles, const KRArray<KRVec2f>& points, int indexOffset) {
    return runNonIndexed(triangles, nullptr, nullptr, points, indexOffset);
}

// Crossings are stored here: the vertex at position k of newPoints has index points.size() + k +
// indexOffset, and each one adds two entries to weights.
bool KRGLUTrianguler::triangulatePolygon(KRArray<int>& triangles, KRArray<KRVec2f>& newPoints, KRArray<float>& weights,
                                         const KRArray<KRVec2f>& points, int indexOffset) {
    return runNonIndexed(triangles, &newPoints, &weights, points, indexOffset);
}

bool KRGLUTrianguler::triangulatePolygon(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                                         KRArray<float>& weights, const KRArray<int>& polygon,
                                         const KRArray<KRVec2f>& points) {
    return runIndexed(triangles, corners, newPoints, weights, polygon, points, nullptr);
}

bool KRGLUTrianguler::triangulatePolygon(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                                         KRArray<float>& weights, const KRArray<int>& polygon,
                                         const KRArray<KRVec2f>& points, const KRArray<KRVec2f>& morePoints) {
    return runIndexed(triangles, corners, newPoints, weights, polygon, points, &morePoints);
}

bool KRGLUTrianguler::triangulatePolygon(KRArray<int>& triangles, const KRArray<KRVec2f>& points,
                                         const KRArray<int>& contourStarts, int indexOffset) {
    return runNonIndexed(triangles, nullptr, nullptr, points, indexOffset, &contourStarts);
}

bool KRGLUTrianguler::runNonIndexed(KRArray<int>& triangles, KRArray<KRVec2f>* newPoints, KRArray<float>* weights,
                                    const KRArray<KRVec2f>& points, int indexOffset,
                                    const KRArray<int>* contourStarts) {
    resetRun();
    // The mode test also guarantees a live tessellator. Contour starts are positions in points, so
    // they are checked against its size.
    if (m_mode != Mode::NonIndexed || !fitsInt(points) ||
        (contourStarts && !areContourStarts(*contourStarts, points.size()))) {
        return false;
    }
    // NaN has no order, and the tessellator sorts vertices by their coordinates, so bad values
    // must be stopped before the polygon begins.
    for (const KRVec2f& p : points) {
        if (!isFinite(p)) {
            return false;
        }
    }
    // Reserved before the tessellator starts a polygon, so that a failed
    // allocation cannot leave it in the middle of one.
    if (newPoints) {
        // newPoints and weights come as a pair: weights is used without a test of its own whenever
        // newPoints is given. The sizes 5 and 10 reflect two weights per point.
        newPoints->reserve(newPoints->size() + 5);
        weights->reserve(weights->size() + 10);
    }
    m_pointList = &points;
    m_pointCount = static_cast<int>(points.size());
    m_triangleOutput = &triangles;
    m_indexOffset = indexOffset;
    m_newPointOutput = newPoints;
    m_weightOutput = weights;
    const auto pointOf = [&points](int i) -> const KRVec2f& { return points[i]; };
    const auto dataOf = [](int i) { return dataOfNumber(i); };
    if (contourStarts) {
        tessellateContours(m_tessellator, this, *contourStarts, pointOf, dataOf);
    } else {
        tessellateContour(m_tessellator, this, m_pointCount, pointOf, dataOf);
    }
    return finishRun();
}

bool KRGLUTrianguler::runIndexed(KRArray<int>& triangles, KRArray<int>& corners, KRArray<KRVec2f>& newPoints,
                                 KRArray<float>& weights, const KRArray<int>& polygon, const KRArray<KRVec2f>& points,
                                 const KRArray<KRVec2f>* morePoints) {
    resetRun();
    // points and morePoints are read as one list. With 10 points and 4 more, index 12 means
    // morePoints[2], and the first created point, if newPoints was empty, gets index 14.
    const long long first = points.size();
    const long long total = first + (morePoints ? morePoints->size() : 0);
    if (m_mode != Mode::Indexed || !fitsInt(polygon) || total > INT_MAX) {
        return false;
    }
    const auto pointOf = [&points, morePoints, first](int i) -> const KRVec2f& {
        return i < first ? points[i] : (*morePoints)[i - first];
    };
    for (int index : polygon) {
        if (index < 0 || index >= total || !isFinite(pointOf(index))) {
            return false;
        }
    }
    newPoints.reserve(newPoints.size() + 5);
    weights.reserve(weights.size() + 10);
    m_cornerList = &polygon;
    m_pointList = &points;
    // Created points come after every point the polygon may name, so that
    // their indices never alias the more points.
    m_pointCount = static_cast<int>(total);
    m_cornerCount = static_cast<int>(polygon.size());
    m_triangleOutput = &triangles;
    m_cornerOutput = &corners;
    m_newPointOutput = &newPoints;
    m_weightOutput = &weights;
    // The vertex data is the position in polygon, not the point index. A point named twice
    // therefore stays two distinct corners, and the corners output can tell them apart.
    tessellateContour(
        m_tessellator, this, m_cornerCount, [&](int i) -> const KRVec2f& { return pointOf(polygon[i]); },
        [](int i) { return dataOfNumber(i); });
    return finishRun();
}

// The resulting indices are positions in polygon, not indices into points; callers map them
// through polygon themselves. Here the normal is derived from the corners.
bool KRGLUTrianguler::triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                                           const KRStaticArray<const KRVec3f>& points) {
    return run3D(triangles, polygon, nullptr, points, nullptr, nullptr);
}

bool KRGLUTrianguler::triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                                           const KRStaticArray<const KRVec3f>& points, const KRVec3f& normal) {
    return run3D(triangles, polygon, nullptr, points, nullptr, &normal);
}

bool KRGLUTrianguler::triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                                           const KRStaticArray<const KRVec3f>& points,
                                           const KRArray<KRVec3f>& morePoints, const KRVec3f& normal) {
    return run3D(triangles, polygon, nullptr, points, &morePoints, &normal);
}

bool KRGLUTrianguler::triangulatePolygon3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                                           const KRArray<int>& contourStarts,
                                           const KRStaticArray<const KRVec3f>& points, const KRVec3f& normal) {
    return run3D(triangles, polygon, &contourStarts, points, nullptr, &normal);
}

// Replaces triangles on success and leaves it unchanged on failure, unlike the 2D runs, which
// append as they go. Any crossing in the projected polygon counts as failure, since no new points
// are stored.
bool KRGLUTrianguler::run3D(KRArray<int>& triangles, const KRStaticArray<const int>& polygon,
                            const KRArray<int>* contourStarts, const KRStaticArray<const KRVec3f>& points,
                            const KRArray<KRVec3f>* morePoints, const KRVec3f* normal) {
    resetRun();
    const long long first = points.size();
    const long long total = first + (morePoints ? morePoints->size() : 0);
    if (m_mode != Mode::NonIndexed || polygon.size() > INT_MAX) {
        return false;
    }
    const int count = static_cast<int>(polygon.size());
    KRArray<const KRVec3f*> corners(count);
    for (int i = 0; i < count; ++i) {
        const long long index = polygon[i];
        if (index < 0 || index >= total) {
            return false;
        }
        corners[i] = index < first ? &points[index] : &(*morePoints)[index - first];
        if (!corners[i]->isFinite()) {
            return false;
        }
    }
    // The derived normal treats all corners as one closed loop. That holds because the form with
    // several contours always supplies its own normal.
    const KRVec3f n = normal ? *normal : newellNormal(count, corners.data());
    KRVec3f u;
    n.findOrthogonalVector(u);
    // u, w and n form a right-handed frame, so a polygon that is counterclockwise about n stays so
    // in 2D. For n = (0, 0, 1) and u = (1, 0, 0), w is (0, 1, 0) and a point maps to its x and y.
    // A normal that is not of unit length only stretches w.
    const KRVec3f w = n.cross(u);
    KRArray<KRVec2f> planar(count);
    for (int i = 0; i < count; ++i) {
        planar[i].set(u.dot(*corners[i]), w.dot(*corners[i]));
    }
    KRArray<int> found;
    // Offset 0 makes the indices plain corner positions. This call also rejects projected
    // coordinates that are not finite, for instance from a NaN normal, and checks the contour
    // starts against the corner count.
    if (!runNonIndexed(found, nullptr, nullptr, planar, 0, contourStarts)) {
        return false;
    }
    // Belt and braces: only positions in the corner list make a result.
    for (int index : found) {
        if (index < 0 || index >= count) {
            return false;
        }
    }
    triangles.swap(found);
    return true;
}

// Maps a vertex number to the index written to triangles. In indexed mode with 4 corners and 10
// points, number 2 gives the point named by corner 2, and number 4, the first created vertex,
// gives 10. In non-indexed mode the offset is added to created vertices too. The sums use long
// long so that overflow is detected; a failure yields -1 and marks the run.
int KRGLUTrianguler::outputIndex(int n) {
    if (m_mode == Mode::Indexed) {
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        if (n < m_cornerCount) {
            return (*m_cornerList)[n];
        }
        const long long index = static_cast<long long>(m_pointCount) + (n - m_cornerCount);
        if (index > INT_MAX) {
            m_failed = true;
            return -1;
        }
        return static_cast<int>(index);
    }
    const long long index = static_cast<long long>(n) + m_indexOffset;
    if (index < INT_MIN || index > INT_MAX) {
        m_failed = true;
        return -1;
    }
    return static_cast<int>(index);
}

// corners grows in step with triangles: entry i of both describes the same triangle corner,
// provided they started with equal sizes. For a created vertex corners receives its number, not
// its point index.
void KRGLUTrianguler::emitVertex(void* vertexData, bool indexed) {
    const int n = numberOfData(vertexData);
    m_triangleOutput->push_back(outputIndex(n));
    if (indexed) {
        m_cornerOutput->push_back(n);
    }
}

void KRGLUTrianguler::emitPrimitive(bool indexed) {
    if (!m_triangleOutput || (indexed && !m_cornerOutput)) {
        m_failed = true;
        return;
    }
    void* const* e = m_vertexList.data();
    const long long m = m_vertexList.size();
    switch (m_primitiveType) {
        // The bound j + 2 < m drops an incomplete triangle at the end and emits nothing for an
        // empty list.
        case GL_TRIANGLES:
            for (long long j = 0; j + 2 < m; j += 3) {
                emitVertex(e[j], indexed);
                emitVertex(e[j + 1], indexed);
                emitVertex(e[j + 2], indexed);
            }
            break;
        // Vertices 0 to 4 unfold into (0, 1, 2), (1, 3, 2) and (2, 3, 4).
        case GL_TRIANGLE_STRIP:
            // Every other triangle of a strip is reversed to keep one winding.
            for (long long j = 0; j + 2 < m; ++j) {
                const bool odd = (j % 2) != 0;
                emitVertex(e[j], indexed);
                emitVertex(e[odd ? j + 2 : j + 1], indexed);
                emitVertex(e[odd ? j + 1 : j + 2], indexed);
            }
            break;
        // Vertices 0 to 4 unfold into (0, 1, 2), (0, 2, 3) and (0, 3, 4), all sharing the first
        // vertex.
        case GL_TRIANGLE_FAN:
            for (long long i = 1; i + 1 < m; ++i) {
                emitVertex(e[0], indexed);
                emitVertex(e[i], indexed);
                emitVertex(e[i + 1], indexed);
            }
            break;
        default:
            break;
    }
}

// Called when the tessellator needs a vertex at a crossing or merges coinciding ones. The returned
// data becomes that vertex's identity, and it may come back as a neighbour in a later combine.
void* KRGLUTrianguler::combine(const double coords[3], void* const vertexData[4], const float weight[4]) {
    m_combineFlag = true;
    if (!m_newPointOutput || !m_weightOutput) {
        // Nothing is stored: the number only has to differ from the polygon's.
        return dataOfNumber(m_pointCount + 1);
    }
    // The position is taken before the push, so newPoints[k] always has number base + k, even when
    // the caller's array already held entries. Created numbers follow directly after those of the
    // polygon, which is what outputIndex relies on.
    const long long k = m_newPointOutput->size();
    const long long base = m_mode == Mode::Indexed ? m_cornerCount : m_pointCount;
    if (base + k > INT_MAX) {
        m_failed = true;
        return dataOfNumber(0);
    }
    const int number = static_cast<int>(base + k);
    m_newPointOutput->push_back(KRVec2f(static_cast<float>(coords[0]), static_cast<float>(coords[1])));
    const int a = numberOfData(vertexData[0]);
    const int b = numberOfData(vertexData[1]);
    const int c = numberOfData(vertexData[2]);
    const int d = numberOfData(vertexData[3]);
    // In the bow-tie (0,0), (1,1), (1,0), (0,1) the edges 0-1 and 2-3 cross in their middles with
    // four weights of 0.25. The two entries are then 0.5 and 2.5, one position for each edge.
    m_weightOutput->push_back(pairWeight(a, weight[0], b, weight[1]));
    m_weightOutput->push_back(pairWeight(c, weight[2], d, weight[3]));
    return dataOfNumber(number);
}

// The callbacks run inside GLU's C code: no exception may leave them. A
// failed allocation marks the run as failed instead.

void KRGLUTrianguler::gluTessBeginDataCB(unsigned int type, void* polygonData) {
    // One polygon may produce several primitives, so the list starts empty for each of them.
    KRGLUTrianguler* self = static_cast<KRGLUTrianguler*>(polygonData);
    self->m_primitiveType = static_cast<int>(type);
    self->m_vertexList.clear();
}

// Vertices are only collected here, because how they form triangles depends on the primitive type
// and is worked out in the end callback.
void KRGLUTrianguler::gluTessVertexDataCB(void* vertexData, void* polygonData) {
    KRGLUTrianguler* self = static_cast<KRGLUTrianguler*>(polygonData);
    try {
        self->m_vertexList.push_back(vertexData);
    } catch (...) {
        self->m_failed = true;
    }
}

void KRGLUTrianguler::gluTessEndDataCB(void* polygonData) {
    KRGLUTrianguler* self = static_cast<KRGLUTrianguler*>(polygonData);
    try {
        self->emitPrimitive(false);
    } catch (...) {
        self->m_failed = true;
    }
}

void KRGLUTrianguler::gluTessEndDataCB_indexed(void* polygonData) {
    KRGLUTrianguler* self = static_cast<KRGLUTrianguler*>(polygonData);
    try {
        self->emitPrimitive(true);
    } catch (...) {
        self->m_failed = true;
    }
}

void KRGLUTrianguler::gluTessCombineDataCB(double coords[3], void* vertexData[4], float weight[4], void** outData,
                                           void* polygonData) {
    KRGLUTrianguler* self = static_cast<KRGLUTrianguler*>(polygonData);
    try {
        *outData = self->combine(coords, vertexData, weight);
    } catch (...) {
        // The tessellator goes on with whatever outData holds, so it must be set on failure too.
        // Number 0 merely fills the slot, as the failed flag already rejects the run.
        self->m_failed = true;
        *outData = dataOfNumber(0);
    }
}

// An error does not interrupt the run here; it is only recorded, and finishRun reports it once the
// tessellator has returned.
void KRGLUTrianguler::errorCallback(unsigned int /*error*/, void* polygonData) {
    // Errors met outside a polygon (a property call) come without a polygon.
    if (polygonData) {
        static_cast<KRGLUTrianguler*>(polygonData)->m_failed = true;
    }
}
