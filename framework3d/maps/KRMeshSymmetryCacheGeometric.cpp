/*
 * Finds a mirror plane for a mesh and pairs vertices with their mirror images by position, either
 * from scratch or to fill gaps left by a topological growth. build() picks the route. The
 * geometric one derives a tolerance, sorts the vertices along the plane normal and hands that
 * order to a shared sweep, which fills the vertex map and the up flags. The sweep relies on the
 * order being sorted by the same key the plane returns. An accepted plane then yields the plane
 * equation and the mirror and projection matrices. In the map, -1 means unpaired and a vertex
 * mapped to itself lies on the plane.
 */
#include "framework3d/maps/KRMeshSymmetryCache.h"

#include "framework/math/KRBBox3f.h"
#include "framework/math/KRIndexedSort.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/maps/KRSymCacheComparator.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Fraction of the bounding box diameter used as matching distance: a diameter of 2 gives 0.0002.
constexpr float kDefaultToleranceFactor = 1e-4f;
// Floor for the derived tolerance, so that a mesh whose points coincide does not end with 0, which
// would read as unset. Its square, 1e-38, is still a nonzero float, as the strict squared-distance
// tests in the sweep need.
constexpr float kSmallestTolerance = 1e-19f;
// With a tolerance of 0.02, a match closer than 0.0001 counts as fine and ends the search.
constexpr float kFineMatchDivisor = 200.0f;
// An axis pairing more than this share is taken at once, without trying the axes after it.
constexpr float kImmediateShare = 0.95f;
// In the automatic search an axis must pair more than this share to be considered.
constexpr float kCandidateShare = 0.2f;
constexpr float kRequestedAxisShare = 0.5f;
constexpr int kAxisOrder[3] = {0, 1, 2};

KRBBox3f boxOf(const KRMesh& mesh) {
    KRBBox3f box;
    box.add(mesh.getPositions());
    return box;
}

KRVec3f centreOf(const KRBBox3f& box) { return (box.m_min + box.m_max) * 0.5f; }

// The key a sweep sorts by and the mirror image of a point, for a coordinate
// plane and for a plane of any unit normal.
struct KRAxisPlane {
    int axis;
    float c;

    float key(const KRVec3f& p) const { return p[axis]; }
    KRVec3f mirror(const KRVec3f& p) const {
        KRVec3f m = p;
        // With c = 1 a coordinate of 3 becomes 2 - 3 = -1; the other two stay as they are.
        m[axis] = 2.0f * c - p[axis];
        return m;
    }
};

struct KRNormalPlane {
    KRVec3f n;
    float c;

    float key(const KRVec3f& p) const { return p.dot(n); }
    // Holds only for a unit n, where p.dot(n) - c is the signed distance; a longer normal would
    // overshoot the mirror point.
    KRVec3f mirror(const KRVec3f& p) const { return p - n * (2.0f * (p.dot(n) - c)); }
};

// One sweep over the vertices of order (ascending key): each vertex below
// the plane is paired with the vertex whose mirror image lies closest to it
// within the tolerance, each vertex above it within the tolerance lies on the
// plane. map is indexed by vertex and holds the pairs found before (-1 for
// none). In completion mode a vertex on the plane keeps looking for a fine
// match, and no count or side is recorded (count and up may be null).
template <typename Plane>
void sweepPairs(KRArray<int>& map, KRBoolArray* up, int* count, const KRStaticArray<const KRVec3f>& points,
                const KRArray<int>& order, const Plane& plane, float tolerance, bool completion) {
    const float fine2 = (tolerance / kFineMatchDivisor) * (tolerance / kFineMatchDivisor);
    const float coarse2 = tolerance * tolerance;
    const long long n = order.size();
    // Writes both directions, so that following the map twice leads back to the start. A vertex on
    // the plane counts once, a pair counts as two vertices.
    const auto pair = [&](int v, int w) {
        map[v] = w;
        map[w] = v;
        if (count != nullptr) {
            *count += v == w ? 1 : 2;
        }
    };
    long long firstUp = -1;
    // Where the backward search starts. Keys of v rise with i, so the mirrored target falls, and
    // entries too high for one vertex are too high for the later ones as well. top therefore only
    // moves down, which spares rescanning them.
    long long top = n - 1;
    for (long long i = 0; i < n; ++i) {
        const int v = order[i];
        const float x = plane.key(points[v]);
        bool searching = true;
        if (x > plane.c) {
            // Recorded before the test on map, so that a vertex already paired from below still
            // marks where the upper side begins.
            if (firstUp < 0) {
                firstUp = i;
            }
            if (map[v] != -1) {
                continue;
            }
            // Keys ascend, so the remaining vertices lie even farther above the plane; partners
            // for them were sought while the lower side was visited.
            if (x > plane.c + tolerance) {
                break;
            }
            // Still unpaired after the lower side was searched, and within tolerance of the plane,
            // so it becomes its own mirror.
            pair(v, v);
            if (!completion) {
                continue;
            }
            searching = false;
        } else if (map[v] != -1) {
            continue;
        }
        // The mirrored key: with c = 1 and x = 0.4 the partner is sought around 1.6, and a key
        // farther off than the tolerance cannot belong to a close enough point.
        const float target = 2.0f * plane.c - x;
        int candidate = -1;
        float best2 = coarse2;
        long long firstInWindow = -1;
        for (long long j = top; j >= 0; --j) {
            const int w = order[j];
            const float y = plane.key(points[w]);
            if (y > target + tolerance) {
                continue;
            }
            if (y < target - tolerance) {
                break;
            }
            // Paired vertices are taken. The exception lets a vertex that completion mode has just
            // paired with itself meet itself again, which ends the search if it already is a fine
            // match.
            if (map[w] != -1 && !(completion && w == v)) {
                continue;
            }
            if (firstInWindow < 0) {
                firstInWindow = j;
            }
            // A vertex slightly below the plane can reach itself here: with c = 0 and a tolerance
            // of 0.01, one at -0.003 lies 0.006 from its own image and may be paired with itself.
            const float d2 = plane.mirror(points[w]).squaredDistance(points[v]);
            if (d2 < fine2) {
                // A vertex already mapped to itself is paired anew only when the fine match is a
                // different vertex.
                if (w != v || searching) {
                    pair(v, w);
                }
                candidate = -1;
                break;
            }
            if (searching && d2 < best2) {
                best2 = d2;
                candidate = w;
            }
        }
        if (candidate >= 0 && map[v] == -1) {
            pair(v, candidate);
        }
        // The highest unpaired entry in the window; the entries above it were too high or already
        // paired, so the next vertex can start here.
        if (firstInWindow >= 0) {
            top = firstInWindow;
        }
    }
    // The order is ascending, so the rest of it is up, including the entries the loop left out by
    // its break. A key equal to c is not up.
    if (up != nullptr && firstUp >= 0) {
        for (long long i = firstUp; i < n; ++i) {
            up->setBit(order[i]);
        }
    }
}

template <typename Plane>
void sweepAllPoints(KRArray<int>& map, KRBoolArray& up, int& count, const KRStaticArray<const KRVec3f>& points,
                    const KRArray<int>& order, const Plane& plane, float tolerance) {
    const long long n = points.size();
    // Old entries have to go first, because sweepPairs passes over vertices that already have a
    // partner.
    map.clear();
    map.resize(n, -1);
    up.assign(n, false);
    count = 0;
    sweepPairs(map, &up, &count, points, order, plane, tolerance, false);
}

// Rejects NaN, infinite and zero-length normals; unit is meaningful only after a true result.
bool unitNormalOf(const KRVec3f& normal, KRVec3f& unit) {
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) {
        return false;
    }
    return normal.getNormalized(unit) > 0.0f && unit != KRVec3f::s_zero;
}

KRMatrix4f product(const KRMatrix4f& a, const KRMatrix4f& b) {
    KRMatrix4f out;
    KRMatrixCode::multMatrices(out.m, a.m, b.m);
    out.updateMatrixType();
    return out;
}

}  // namespace

// ---- Build ----

void KRMeshSymmetryCache::build() {
    KRCacheBuildTimer timer(buildTime);
    // Set before the work starts, so a build that finds no symmetry also leaves the cache marked
    // valid.
    flags |= kValidFlag;
    try {
        if (m_inputTopologicalFlag) {
            computeSymmetry_GrowingFromCentralSpine();
            if (m_symmetryFound) {
                // The growth may stop short of some vertices; positions fill in the rest unless
                // the face count shows that all faces are already paired.
                const int numFaces = mesh != nullptr ? mesh->getNumFaces() : 0;
                if (numFaces == 0 || m_numSymFaces != numFaces) {
                    completeCacheGeometrically();
                }
                // Keeps the lazy edge completion from running over the growth's result. The face
                // queries still rebuild their map while m_numSymFaces is -1.
                flags |= kEdgesCompleteFlag | kFacesCompleteFlag;
                // Point queries compare against m_tolerance even when no sweep has needed it.
                deriveToleranceIfUnset();
                return;
            }
            if (!m_geometricFallback) {
                return;
            }
        }
        if (!buildGeometrically()) {
            setFailureState();
        }
    } catch (const std::bad_alloc&) {
        // A half-filled map must not pass for a result, so the cache is cleared before the caller
        // sees the exception.
        clearCache();
        throw;
    }
}

void KRMeshSymmetryCache::deriveToleranceIfUnset() {
    // Zero stands for unset; a tolerance given beforehand is kept.
    if (m_tolerance != 0.0f || mesh == nullptr) {
        return;
    }
    m_tolerance = std::max(kSmallestTolerance, kDefaultToleranceFactor * boxOf(*mesh).getDiameter());
}

void KRMeshSymmetryCache::setFailureState() {
    m_symmetryFound = false;
    m_symVertices.clear();
    m_vertexUpFlags.clearArray();
    resetPlane();
}

// False on failure (no mesh, no points, no usable plane); a requested axis
// matching too few vertices gives no symmetry but keeps the plane fields.
bool KRMeshSymmetryCache::buildGeometrically() {
    if (mesh == nullptr) {
        return false;
    }
    deriveToleranceIfUnset();
    float ratio = 0.0f;
    // A normal vector takes priority over an axis index, and its plane is accepted whatever share
    // it pairs. An index of -1 asks for the search over the three axes.
    if (m_inputSymmetryPlaneAxisVec != KRVec3f::s_zero) {
        if (!computeWithUserSymmetryPlane_Vec(ratio, m_symVertices, m_vertexUpFlags, m_inputSymmetryPlaneAxisVec,
                                              m_inputSymmetryPlaneCenter)) {
            return false;
        }
        m_symPlaneAxisIndex = -1;
        m_symPlaneAxis = m_inputSymmetryPlaneAxisVec;
        m_symPlaneCenter = m_inputSymmetryPlaneCenter;
    } else if (m_inputSymmetryPlaneAxis == -1) {
        int axis = -1;
        KRVec3f center;
        if (!computeBestSymmetryPlane(axis, center, ratio, m_axisSymRatios, m_symVertices, m_vertexUpFlags)) {
            return false;
        }
        m_symPlaneAxisIndex = axis;
        m_symPlaneAxis = KRVec3f::s_axis[2 * axis];
        m_symPlaneCenter = center;
    } else {
        const int axis = m_inputSymmetryPlaneAxis;
        if (axis < 0 || axis > 2 ||
            !computeWithUserSymmetryPlane(ratio, m_symVertices, m_vertexUpFlags, axis, m_inputSymmetryPlaneCenter)) {
            return false;
        }
        // Returning true keeps build() from calling setFailureState(), which would also reset the
        // plane.
        if (ratio < kRequestedAxisShare) {
            KRArray<int>().swap(m_symVertices);
            m_vertexUpFlags.clearArray();
            return true;
        }
        m_symPlaneAxis = KRVec3f::s_axis[2 * axis];
        m_symPlaneCenter = m_inputSymmetryPlaneCenter;
        m_symPlaneAxisIndex = axis;
    }
    setPlaneAndMatrices(m_symPlaneAxis, m_symPlaneCenter);
    m_symmetryFound = true;
    return true;
}

// ---- Plane and matrices ----

void KRMeshSymmetryCache::setPlaneAndMatrices(const KRVec3f& normal, const KRVec3f& center) {
    KRVec3f unit;
    if (unitNormalOf(normal, unit)) {
        m_symPlane.m_normal = unit;
    }
    // The sign makes normal.dot(p) + d zero on the plane: a normal (0, 1, 0) through y = 2 gives d
    // = -2.
    m_symPlane.m_d = -m_symPlane.m_normal.dot(center);
    computeMatrices(m_projMat, m_symMat, normal, center);
}

void KRMeshSymmetryCache::computeMatrices(KRMatrix4f& proj, KRMatrix4f& sym, int axis, const KRVec3f& center) {
    KRVec3f mirrorScale(1.0f, 1.0f, 1.0f);
    KRVec3f projScale(1.0f, 1.0f, 1.0f);
    // Scaling is about center: where center is 3, a coordinate of 5 goes to 1 in the mirror matrix
    // and to 3 in the projection.
    mirrorScale[axis] = -1.0f;
    projScale[axis] = 0.0f;
    sym.setScale(mirrorScale, center);
    proj.setScale(projScale, center);
}

bool KRMeshSymmetryCache::computeMatrices(KRMatrix4f& proj, KRMatrix4f& sym, const KRVec3f& normal,
                                          const KRVec3f& center) {
    KRVec3f unit;
    if (!unitNormalOf(normal, unit)) {
        return false;
    }
    const int axis = computePlaneType(unit);
    if (axis >= 0) {
        computeMatrices(proj, sym, axis, center);
        return true;
    }
    // A tilted plane is moved to x = 0, x is flipped or flattened there, and the result is moved
    // back. proj and sym are written only once the inverse exists.
    KRMatrix4f toPlane;
    toPlane.setRotationFromTo(KRVec3f::s_axis[0], unit, KRVec3f::s_zero, center);
    KRMatrix4f fromPlane = toPlane;
    bool inverted = false;
    fromPlane.inverse(inverted);
    if (!inverted) {
        return false;
    }
    sym = product(product(toPlane, KRMatrix4f::scale(KRVec3f(-1.0f, 1.0f, 1.0f))), fromPlane);
    proj = product(product(toPlane, KRMatrix4f::scale(KRVec3f(0.0f, 1.0f, 1.0f))), fromPlane);
    return true;
}

// ---- Sweeps ----

bool KRMeshSymmetryCache::computeCacheForOneAxis(KRArray<int>& map, KRBoolArray& up, int& count,
                                                 const KRStaticArray<const KRVec3f>& points, int axis,
                                                 const KRVec3f& center, float tolerance) {
    if (points.empty() || axis < 0 || axis > 2) {
        return false;
    }
    KRArray<int> order;
    indexedSort(order, static_cast<int>(points.size()), points.data(), krSymCacheComparator{axis});
    sweepAllPoints(map, up, count, points, order, KRAxisPlane{axis, center[axis]}, tolerance);
    return true;
}

bool KRMeshSymmetryCache::computeCacheForOneAxis_Vec(KRArray<int>& map, KRBoolArray& up, int& count,
                                                     const KRStaticArray<const KRVec3f>& points, const KRVec3f& normal,
                                                     const KRVec3f& center, float tolerance) {
    KRVec3f unit;
    if (points.empty() || !unitNormalOf(normal, unit)) {
        return false;
    }
    // A normal along an axis takes the coordinate path, which reads one component instead of
    // computing dot products.
    const int axis = computePlaneType(unit);
    if (axis >= 0) {
        return computeCacheForOneAxis(map, up, count, points, axis, center, tolerance);
    }
    KRArray<int> order;
    indexedSort(order, static_cast<int>(points.size()), points.data(), krSymCacheComparator_Vec{unit});
    sweepAllPoints(map, up, count, points, order, KRNormalPlane{unit, center.dot(unit)}, tolerance);
    return true;
}

// Tries one plane per axis through the centre of the bounding box. Each sweep fills local arrays,
// so map and up stay untouched when no axis qualifies.
bool KRMeshSymmetryCache::computeBestSymmetryPlane(int& axis, KRVec3f& center, float& ratio, float* ratios,
                                                   KRArray<int>& map, KRBoolArray& up) {
    axis = -1;
    if (mesh == nullptr) {
        return false;
    }
    const KRStaticArray<const KRVec3f> points = mesh->getPositions();
    const KRVec3f c = centreOf(boxOf(*mesh));
    // -1 marks an axis that was not tried: shares of 0.6 and 0.97 on the first two axes select the
    // second and leave ratios[2] at -1.
    std::fill(ratios, ratios + 3, -1.0f);
    KRArray<int> bestMap;
    KRBoolArray bestUp;
    float bestRatio = 0.0f;
    int best = -1;
    for (int k : kAxisOrder) {
        KRArray<int> axisMap;
        KRBoolArray axisUp;
        int count = 0;
        if (!computeCacheForOneAxis(axisMap, axisUp, count, points, k, c, m_tolerance)) {
            return false;
        }
        // The sweep refuses an empty point list, so the divisor is nonzero here.
        const float share = static_cast<float>(count) / static_cast<float>(points.size());
        ratios[k] = share;
        if (share > kImmediateShare) {
            best = k;
            bestRatio = share;
            bestMap.swap(axisMap);
            bestUp.swap(axisUp);
            break;
        }
        // Strictly greater, so on a tie the earlier axis stays.
        if (share > kCandidateShare && share > bestRatio) {
            best = k;
            bestRatio = share;
            bestMap.swap(axisMap);
            bestUp.swap(axisUp);
        }
    }
    if (best < 0) {
        return false;
    }
    map.swap(bestMap);
    up.swap(bestUp);
    axis = best;
    center = c;
    ratio = bestRatio;
    return true;
}

namespace {

// The share of the mesh's vertices a sweep paired; false without a mesh or
// when the sweep fails.
template <typename Sweep>
bool sweepMesh(const KRMesh* mesh, float& ratio, Sweep sweep) {
    if (mesh == nullptr) {
        return false;
    }
    const KRStaticArray<const KRVec3f> points = mesh->getPositions();
    int count = 0;
    if (!sweep(points, count)) {
        return false;
    }
    ratio = static_cast<float>(count) / static_cast<float>(points.size());
    return true;
}

}  // namespace

bool KRMeshSymmetryCache::computeWithUserSymmetryPlane(float& ratio, KRArray<int>& map, KRBoolArray& up, int axis,
                                                       const KRVec3f& center) {
    return sweepMesh(mesh, ratio, [&](const KRStaticArray<const KRVec3f>& points, int& count) {
        return computeCacheForOneAxis(map, up, count, points, axis, center, m_tolerance);
    });
}

bool KRMeshSymmetryCache::computeWithUserSymmetryPlane_Vec(float& ratio, KRArray<int>& map, KRBoolArray& up,
                                                           const KRVec3f& normal, const KRVec3f& center) {
    return sweepMesh(mesh, ratio, [&](const KRStaticArray<const KRVec3f>& points, int& count) {
        return computeCacheForOneAxis_Vec(map, up, count, points, normal, center, m_tolerance);
    });
}

// The vertices a topological growth did not reach are paired by position,
// within half the shortest edge around them: close enough to tell
// neighbours apart on a deformed shape.
bool KRMeshSymmetryCache::completeCacheGeometrically() {
    if (mesh == nullptr) {
        return false;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const KRStaticArray<const KRVec3f> points = mesh->getPositions();
    if (m_symVertices.size() != points.size()) {
        return false;
    }
    KRArray<int> unmatched;
    float shortest2 = std::numeric_limits<float>::infinity();
    for (int v = 0; v < points.size(); ++v) {
        if (m_symVertices[v] >= 0) {
            continue;
        }
        unmatched.push_back(v);
        // A vertex past the last bloc has no edge list to read.
        if (v >= topo.v2e.getNumBlocs()) {
            continue;
        }
        for (int e : topo.v2e.getBloc(v)) {
            const KRVec3f& a = points[topo.edges[2LL * e]];
            const KRVec3f& b = points[topo.edges[2LL * e + 1]];
            shortest2 = std::min(shortest2, a.squaredDistance(b));
        }
    }
    if (unmatched.empty()) {
        return false;
    }
    deriveToleranceIfUnset();
    // A shortest edge of 0.2 gives 0.1. Without edges around the unmatched vertices shortest2
    // stays infinite and the general tolerance serves instead.
    const float tolerance = std::isfinite(shortest2) ? 0.5f * std::sqrt(shortest2) : m_tolerance;
    KRVec3f unit;
    if (!unitNormalOf(m_symPlaneAxis, unit)) {
        return true;
    }
    KRArray<int> sortedPositions;
    indexedSort(sortedPositions, static_cast<int>(unmatched.size()), unmatched.data(),
                CompareVec_ByAxis_SubSel{points.data(), unit});
    // sortedPositions indexes into unmatched, while the sweep needs vertex numbers: unmatched {4,
    // 7, 9} with positions {2, 0, 1} becomes {9, 4, 7}.
    KRArray<int> order(unmatched.size());
    for (long long i = 0; i < order.size(); ++i) {
        order[i] = unmatched[sortedPositions[i]];
    }
    // The order holds only unmatched vertices, so pairs made by the growth are neither changed nor
    // offered as candidates.
    sweepPairs(m_symVertices, nullptr, nullptr, points, order, KRNormalPlane{unit, m_symPlaneCenter.dot(unit)},
               tolerance, true);
    return true;
}
