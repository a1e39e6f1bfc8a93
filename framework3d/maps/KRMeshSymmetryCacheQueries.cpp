/*
 * Answers which side of the mirror plane a vertex, edge, face or point is on and which element
 * mirrors it. The vertex map and up flags are the source: the edge map is derived from them on
 * first demand, the face map likewise, and the list of plane edges from the edge map. Flags record
 * which of these exist, so each derivation has to run before its array is read. Region codes are 1
 * for up, 0 for down, 2 for on or across the plane, and -1 where no answer is possible.
 */
#include "framework3d/maps/KRMeshSymmetryCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>

namespace {

// These have to agree with the type values that KRTopoItem carries.
constexpr int kVertexType = 1;
constexpr int kEdgeType = 2;
constexpr int kFaceType = 4;

// A vertex outside the flag array reads as down, so an empty array puts everything below the
// plane.
bool isUpFlag(const KRBoolArray& up, int v) { return v >= 0 && v < up.size() && up.getBit(v); }

// 1 above the plane beyond the tolerance, 2 within it (and for unordered
// values such as NaN), 0 below.
int regionOfValue(float value, float planeValue, float tolerance) {
    // Both limits belong to the plane band: with the plane at 1 and a tolerance of 0.25, the
    // values 0.75 and 1.25 give 2, while 1.5 gives 1 and 0.5 gives 0.
    if (value > planeValue + tolerance) {
        return 1;
    }
    return planeValue - tolerance <= value || std::isnan(value) ? 2 : 0;
}

}  // namespace

// ---- Plane and ratios ----

int KRMeshSymmetryCache::computePlaneType(const KRVec3f& normal) {
    // Expects a unit vector: (0, 2, 0) has the direction of an axis but matches no entry and would
    // be treated as a general plane. Callers normalise first.
    for (int axis = 0; axis < 3; ++axis) {
        if (normal == KRVec3f::s_axis[2 * axis]) {
            return axis;
        }
    }
    return -1;
}

float KRMeshSymmetryCache::getSymVerticesRatio() const {
    const int numVertices = mesh != nullptr ? mesh->getNumVertices() : 0;
    // The vertex count is tested first, so a missing or empty mesh gives 0 instead of a division
    // by zero.
    return numVertices > 0 ? static_cast<float>(m_numSymVertices) / static_cast<float>(numVertices) : 0.0f;
}

float KRMeshSymmetryCache::getSymFacesRatio() const {
    ensureFacesComplete();
    const int numFaces = mesh != nullptr ? mesh->getNumFaces() : 0;
    return numFaces > 0 ? static_cast<float>(m_numSymFaces) / static_cast<float>(numFaces) : 0.0f;
}

bool KRMeshSymmetryCache::isFullTopoSym() const {
    ensureFacesComplete();
    return mesh != nullptr && m_numSymFaces == mesh->getNumFaces();
}

// The const queries complete sub-results in place: the completion is part of
// the cache's lazily built content.
bool KRMeshSymmetryCache::ensureEdgesComplete() const {
    // The first call through a const reference may write members, so threads sharing a cache need
    // the maps completed beforehand.
    if ((flags & kEdgesCompleteFlag) != 0) {
        return true;
    }
    return const_cast<KRMeshSymmetryCache*>(this)->completeEdgesCache();
}

bool KRMeshSymmetryCache::ensureFacesComplete() const {
    // Both conditions matter: build() sets the flag after a topological growth, but a count of -1
    // still means the faces have not been counted.
    if (m_numSymFaces != -1 && (flags & kFacesCompleteFlag) != 0) {
        return true;
    }
    return const_cast<KRMeshSymmetryCache*>(this)->completeFacesCache();
}

const KRArray<int>& KRMeshSymmetryCache::getSymEdgesInd() const {
    ensureEdgesComplete();
    return m_symEdges;
}

const KRArray<int>& KRMeshSymmetryCache::getSymFacesInd() const {
    ensureFacesComplete();
    return m_symFaces;
}

const KRArray<int>& KRMeshSymmetryCache::getSymPlaneEdges() const {
    updateSymPlaneEdgesCache();
    return m_symPlaneEdges;
}

// Reads the maps as they stand and does not complete them; for edges and faces, getSymEdgesInd()
// or getSymFacesInd() has to come first. An unpaired or out-of-range item gives a default
// KRTopoItem.
KRTopoItem KRMeshSymmetryCache::getSymTopoItem(KRTopoItem item) const {
    const KRArray<int>* map = nullptr;
    switch (item.type) {
        case kVertexType:
            map = &m_symVertices;
            break;
        case kEdgeType:
            map = &m_symEdges;
            break;
        case kFaceType:
            map = &m_symFaces;
            break;
        default:
            return KRTopoItem();
    }
    if (item.index < 0 || item.index >= map->size() || (*map)[item.index] == -1) {
        return KRTopoItem();
    }
    KRTopoItem mirror;
    mirror.type = item.type;
    mirror.index = (*map)[item.index];
    return mirror;
}

// ---- Sides ----

bool KRMeshSymmetryCache::vertexInUpRegion(int v) const { return isUpFlag(m_vertexUpFlags, v); }

int KRMeshSymmetryCache::getVertexRegion(int v, const KRArray<int>& map, const KRBoolArray& up) {
    if (v < 0 || v >= map.size()) {
        return -1;
    }
    // Tested before the flag, because a vertex on the plane may carry either flag value. An
    // unpaired vertex still gets a side from its flag.
    if (map[v] == v) {
        return 2;
    }
    return isUpFlag(up, v) ? 1 : 0;
}

int KRMeshSymmetryCache::getEdgeRegion(int e) const {
    if (mesh == nullptr) {
        return -1;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    if (e < 0 || e >= topo.numEdges) {
        return -1;
    }
    const int a = topo.edges[2LL * e];
    const int b = topo.edges[2LL * e + 1];
    if (a < 0 || b < 0 || a >= m_symVertices.size() || b >= m_symVertices.size()) {
        return -1;
    }
    const int ma = m_symVertices[a];
    const int mb = m_symVertices[b];
    const bool upA = isUpFlag(m_vertexUpFlags, a);
    const bool upB = isUpFlag(m_vertexUpFlags, b);
    // With one end on the plane the other end decides, even if that one is unpaired; this is why
    // these tests come before the one for -1.
    if (ma == a) {
        return mb == b ? 2 : (upB ? 1 : 0);
    }
    if (mb == b) {
        return upA ? 1 : 0;
    }
    if (ma == -1 || mb == -1) {
        return -1;
    }
    if (upA == upB) {
        return upA ? 1 : 0;
    }
    // The ends are on opposite sides. If vertex 3 maps to 8, edge (3, 8) crosses the plane
    // symmetrically and gives 2; an edge from 3 to another upper or lower vertex across the plane
    // gives -1.
    return ma == b ? 2 : -1;
}

int KRMeshSymmetryCache::getFaceRegion(int f) const {
    if (mesh == nullptr || f < 0 || f >= mesh->getNumFaces()) {
        return -1;
    }
    int numUp = 0;
    int numDown = 0;
    for (int v : mesh->getFaceVertices(f)) {
        // Vertices on the plane take no side, so a triangle with two of them is placed by its
        // third vertex.
        if (v >= 0 && v < m_symVertices.size() && m_symVertices[v] == v) {
            continue;
        }
        if (isUpFlag(m_vertexUpFlags, v)) {
            ++numUp;
        } else {
            ++numDown;
        }
    }
    if (numUp > 0 && numDown == 0) {
        return 1;
    }
    if (numDown > 0 && numUp == 0) {
        return 0;
    }
    // Decided by counts alone: a quad with two vertices up and two down gives 2, a triangle with
    // two up and one down gives -1. A face lying wholly on the plane has both counts at 0 and also
    // gives -1.
    return numUp > 0 && numUp == numDown ? 2 : -1;
}

int KRMeshSymmetryCache::getPointRegion(const KRVec3f& p) const {
    // m_symPlaneAxis is used at the length it was given, so the tolerance is a true distance only
    // for a unit normal. With length 2, a tolerance of 0.01 spans 0.005 to each side.
    const float planeValue = m_symPlaneAxis.dot(m_symPlaneCenter);
    const float value = m_symPlaneAxis.dot(p);
    if (value > planeValue + m_tolerance) {
        return 1;
    }
    return value < planeValue - m_tolerance ? 0 : 2;
}

bool KRMeshSymmetryCache::vertexInUpRegion(const KRVec3f& p) const {
    // No tolerance applies, and a point exactly on the plane counts as up, whereas the sweep flags
    // a vertex as up only when its key is above the plane.
    return m_symPlaneAxis.dot(p) >= m_symPlaneAxis.dot(m_symPlaneCenter);
}

void KRMeshSymmetryCache::getPointsRegion(KRBoolArray& out, const KRArray<KRVec3f>& points) const {
    computeRegion_Vec(out, points, m_symPlaneAxis, m_symPlaneCenter);
}

void KRMeshSymmetryCache::getPointsType(KRArray<int>& out, const KRArray<KRVec3f>& points) const {
    computePointsType_Vec(out, points, m_symPlaneAxis, m_symPlaneCenter, m_tolerance);
}

void KRMeshSymmetryCache::computeRegion(KRBoolArray& out, const KRArray<KRVec3f>& points, int axis,
                                        const KRVec3f& center) {
    out.assign(points.size(), false);
    for (long long i = 0; i < points.size(); ++i) {
        // Same rule as the single-point test: a coordinate equal to the centre's is up.
        if (points[i][axis] >= center[axis]) {
            out.setBit(i);
        }
    }
}

void KRMeshSymmetryCache::computeRegion_Vec(KRBoolArray& out, const KRArray<KRVec3f>& points, const KRVec3f& normal,
                                            const KRVec3f& center) {
    const float planeValue = normal.dot(center);
    out.assign(points.size(), false);
    for (long long i = 0; i < points.size(); ++i) {
        if (normal.dot(points[i]) >= planeValue) {
            out.setBit(i);
        }
    }
}

int KRMeshSymmetryCache::computePointRegion(const KRVec3f& p, int axis, const KRVec3f& center, float tolerance) {
    return regionOfValue(p[axis], center[axis], tolerance);
}

int KRMeshSymmetryCache::computePointRegion_Vec(const KRVec3f& p, const KRVec3f& normal, const KRVec3f& center,
                                                float tolerance) {
    return regionOfValue(normal.dot(p), normal.dot(center), tolerance);
}

void KRMeshSymmetryCache::computePointsType(KRArray<int>& out, const KRArray<KRVec3f>& points, int axis,
                                            const KRVec3f& center, float tolerance) {
    out.resize(points.size(), 0);
    for (long long i = 0; i < points.size(); ++i) {
        out[i] = computePointRegion(points[i], axis, center, tolerance);
    }
}

void KRMeshSymmetryCache::computePointsType_Vec(KRArray<int>& out, const KRStaticArray<const KRVec3f>& points,
                                                const KRVec3f& normal, const KRVec3f& center, float tolerance) {
    out.resize(points.size(), 0);
    for (long long i = 0; i < points.size(); ++i) {
        out[i] = computePointRegion_Vec(points[i], normal, center, tolerance);
    }
}

// ---- Corners of triangle meshes ----

namespace {

// The corners of mirror triangle m that hold the mirrors of the vertices of
// triangle t, the mirror running the other way round; -1 each when the
// vertices do not match in that way.
void mirrorCorners(int out[3], int t, int m, const KRArray<int>& corners, const KRArray<int>& symVertices) {
    out[0] = out[1] = out[2] = -1;
    // t is not tested for being negative, so callers have to check it. The products are widened to
    // avoid int overflow on large meshes.
    if (m < 0 || 3LL * m + 2 >= corners.size() || 3LL * t + 2 >= corners.size()) {
        return;
    }
    int mirrored[3];
    for (int k = 0; k < 3; ++k) {
        const int v = corners[3LL * t + k];
        // -1 stands for a missing mirror and equals no valid vertex index, so such a triangle
        // falls through the three cases below.
        mirrored[k] = v >= 0 && v < symVertices.size() ? symVertices[v] : -1;
    }
    const int w0 = corners[3LL * m];
    const int w1 = corners[3LL * m + 1];
    const int w2 = corners[3LL * m + 2];
    const int f = mirrored[0];
    const int g = mirrored[1];
    const int h = mirrored[2];
    const int base = 3 * m;
    // Reflection reverses the winding, so f, g, h must appear in m as w0, w2, w1 or a rotation of
    // that. Example: mirrors 5, 6, 7 and triangle 4 holding (5, 7, 6) give corners 12, 14, 13; if
    // it holds (7, 6, 5), the third case gives 14, 13, 12. The order (5, 6, 7) matches none and
    // leaves -1.
    if (f == w0 && g == w2 && h == w1) {
        out[0] = base;
        out[1] = base + 2;
        out[2] = base + 1;
    } else if (g == w0 && h == w2 && f == w1) {
        out[0] = base + 1;
        out[1] = base;
        out[2] = base + 2;
    } else if (h == w0 && f == w2 && g == w1) {
        out[0] = base + 2;
        out[1] = base + 1;
        out[2] = base;
    }
}

}  // namespace

int KRMeshSymmetryCache::getSymCorner(int c) const {
    if (mesh == nullptr || c < 0) {
        return -1;
    }
    // Corners are numbered three to a triangle: corner 7 is slot 1 of triangle 2. The face map is
    // read as it stands, so it has to be complete for a full answer.
    const int t = c / 3;
    if (t >= m_symFaces.size() || m_symFaces[t] == -1) {
        return -1;
    }
    int mapped[3];
    mirrorCorners(mapped, t, m_symFaces[t], mesh->getCornerIndices(), m_symVertices);
    return mapped[c % 3];
}

// corners has to be the index list of the triangles that m_symFaces describes, since the mirror
// index from that map is used to read it.
void KRMeshSymmetryCache::getSymCornersOfTri(int& c0, int& c1, int& c2, int t, const KRArray<int>& corners) const {
    int mapped[3] = {-1, -1, -1};
    if (t >= 0 && t < m_symFaces.size()) {
        mirrorCorners(mapped, t, m_symFaces[t], corners, m_symVertices);
    }
    c0 = mapped[0];
    c1 = mapped[1];
    c2 = mapped[2];
}

// ---- Completion of the edge and face maps ----

bool KRMeshSymmetryCache::completeEdgesCache() {
    if (mesh == nullptr) {
        return false;
    }
    // Set before the early return as well, so that a cache without vertex pairs is not examined
    // again on each query.
    flags |= kEdgesCompleteFlag;
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    if (m_symVertices.empty()) {
        return true;
    }
    const int numEdges = topo.numEdges;
    // A map of the right size keeps the pairs it already holds and only its gaps are filled; any
    // other size is discarded.
    if (m_symEdges.size() != numEdges) {
        m_symEdges.clear();
        m_symEdges.resize(numEdges, -1);
    }
    const long long numVertices = m_symVertices.size();
    for (int e = 0; e < numEdges; ++e) {
        if (m_symEdges[e] >= 0) {
            continue;
        }
        const int a = topo.edges[2LL * e];
        const int b = topo.edges[2LL * e + 1];
        if (a < 0 || b < 0 || a >= numVertices || b >= numVertices) {
            continue;
        }
        const int ma = m_symVertices[a];
        const int mb = m_symVertices[b];
        // The lookup goes through the edge list of ma, which therefore needs a bloc in v2e.
        if (ma < 0 || mb < 0 || ma >= topo.v2e.getNumBlocs()) {
            continue;
        }
        const int mirror = KRMeshTopoCache::findEdgeFrom2Vertices(ma, mb, topo.edges, topo.v2e);
        if (mirror >= 0) {
            // Storing both directions lets the loop skip the partner later. An edge with both ends
            // on the plane is its own mirror, and both writes hit the same entry.
            m_symEdges[e] = mirror;
            m_symEdges[mirror] = e;
        }
    }
    return true;
}

bool KRMeshSymmetryCache::completeFacesCache() {
    if (mesh == nullptr) {
        return false;
    }
    flags |= kFacesCompleteFlag;
    const int numFaces = mesh->getNumFaces();
    if (m_symVertices.empty()) {
        m_symFaces.clear();
        m_symFaces.resize(numFaces, -1);
        return true;
    }
    // Faces are matched through triangle lookup, so other mesh types get a map of -1 and a false
    // result.
    if (mesh->getMeshType() != kKRTriMeshType) {
        m_symFaces.clear();
        m_symFaces.resize(numFaces, -1);
        return false;
    }
    mesh->getTopoCache(true);
    // Unlike the edge map, the face map is rebuilt from nothing, which keeps m_numSymFaces in step
    // with its entries.
    m_symFaces.clear();
    m_symFaces.resize(numFaces, -1);
    m_numSymFaces = 0;
    const KRArray<int>& corners = mesh->getCornerIndices();
    const long long numVertices = m_symVertices.size();
    const auto mirrorOf = [&](int v) { return v >= 0 && v < numVertices ? m_symVertices[v] : -1; };
    for (int t = 0; t < numFaces; ++t) {
        if (m_symFaces[t] >= 0) {
            continue;
        }
        const int a = mirrorOf(corners[3LL * t]);
        const int b = mirrorOf(corners[3LL * t + 1]);
        const int c = mirrorOf(corners[3LL * t + 2]);
        const int mirror = mesh->findTriangleFromIndices(a, b, c);
        // A duplicate triangle may already be paired: the map stays symmetric.
        if (mirror < 0 || (mirror != t && m_symFaces[mirror] >= 0)) {
            continue;
        }
        m_symFaces[t] = mirror;
        // A triangle that mirrors itself counts once, a pair twice: with 0 paired to 3 and 1 to
        // itself the count is 3.
        if (mirror == t) {
            m_numSymFaces += 1;
        } else {
            m_symFaces[mirror] = t;
            m_numSymFaces += 2;
        }
    }
    return true;
}

void KRMeshSymmetryCache::updateSymPlaneEdgesCache() {
    if ((flags & kPlaneEdgesBuiltFlag) != 0) {
        return;
    }
    // Once set, the list is not rebuilt here, so whatever changes the vertex or edge map has to
    // clear this flag too.
    flags |= kPlaneEdgesBuiltFlag;
    ensureEdgesComplete();
    if (m_symEdges.empty()) {
        return;
    }
    m_symPlaneEdges.clear();
    // A first guess at the size, since a line across a surface holds roughly the square root of
    // its edges: 10000 edges reserve 100 entries. The list can still grow past it.
    m_symPlaneEdges.reserve(static_cast<long long>(std::sqrt(static_cast<double>(m_symEdges.size()))));
    for (int e = 0; e < m_symEdges.size(); ++e) {
        // Besides edges lying in the plane, this takes in edges that cross it with ends mirroring
        // each other.
        if (m_symEdges[e] == e) {
            m_symPlaneEdges.push_back(e);
        }
    }
}

void KRMeshSymmetryCache::updateSymPlaneEdgesCache() const {
    const_cast<KRMeshSymmetryCache*>(this)->updateSymPlaneEdgesCache();
}
