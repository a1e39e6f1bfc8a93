// Settings, the choice of the source side, the plane position, the pre-cut
// and the dispatch of the mirror by mesh type.

#include "algo/editing/KRMirrorAndWeldAlgo.h"

#include "algo/editing/KRDensifyAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>

namespace {

// The plane of a mirror is put at exactly 0 when the box centre is this close
// to it, relative to the box diameter.
constexpr double kCentreZeroRatio = 1e-7;
// Applied by doMirror when no threshold was set: a box diameter of 2 gives a snap distance of
// 2e-6.
constexpr double kDefaultSnapRatio = 1e-6;

}  // namespace

// The threshold of -1 means not chosen yet; doMirror replaces a negative value by one taken from
// the mesh size. Source side mode 3 goes with keepPositiveSide false, as setMirrorSourceSide would
// set it.
KRMirrorAndWeldAlgo::KRMirrorAndWeldAlgo()
    : mesh(nullptr),
      preCut(false),
      mirrorAxis(0),
      sourceSideMode(3),
      cutOnly(false),
      planeAtBBoxCentre(true),
      useGivenPlaneOffset(false),
      planeOffset(0.0f),
      defineSymmetry(true),
      transferVertexMaps(true),
      transferFaceMaps(true),
      transferHardEdges(true),
      keepPositiveSide(false),
      projectEdgeRatio(0.2f),
      planeSnapThreshold(-1.0f),
      usedPlaneOffset(0.0f) {}

// Length of the box diagonal, 13 for a box of 3 by 4 by 12. The differences and squares are taken
// in double, so large float coordinates do not overflow when squared. An empty box gives 0.
float KRMirrorAndWeldAlgo::meshDiameter() const {
    const KRBBox3f box = mesh->getBBox();
    if (box.isEmpty()) {
        return 0.0f;
    }
    const double dx = static_cast<double>(box.m_max.x) - box.m_min.x;
    const double dy = static_cast<double>(box.m_max.y) - box.m_min.y;
    const double dz = static_cast<double>(box.m_max.z) - box.m_min.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void KRMirrorAndWeldAlgo::setPlaneSnapThresholdFromBBoxRatio(float ratio) {
    // The ratio is turned into a distance at once, so the mesh has to be set before; without one
    // the threshold stays as it was.
    if (mesh != nullptr) {
        planeSnapThreshold = ratio * meshDiameter();
    }
}

float KRMirrorAndWeldAlgo::planePosition(float zeroThreshold) {
    if (planeAtBBoxCentre) {
        const KRBBox3f box = mesh->getBBox();
        // A box from -1 to 3 along the axis puts the plane at 1.
        float m = box.isEmpty() ? 0.0f : (box.m_min[mirrorAxis] + box.m_max[mirrorAxis]) / 2.0f;
        if (std::fabs(m) < zeroThreshold) {
            m = 0.0f;
        }
        // The centre found is also written to planeOffset, overwriting a given offset, which is
        // read only when planeAtBBoxCentre is off.
        planeOffset = m;
        return m;
    }
    return useGivenPlaneOffset ? planeOffset : 0.0f;
}

void KRMirrorAndWeldAlgo::setMirrorSourceSide(int mode, const ViewAxes* view) {
    sourceSideMode = mode;
    // Modes other than 0 and 1 need no view: 2 keeps the positive side, the rest the negative one,
    // and the axis is unchanged.
    if (mode != 0 && mode != 1) {
        keepPositiveSide = mode == 2;
        return;
    }
    if (view == nullptr) {
        return;
    }
    // The view's right-hand direction picks the axis. Looking along -z with y up gives (1, 0, 0),
    // hence axis 0, where mode 0 keeps the positive side and mode 1 the negative.
    const KRVec3f right = view->viewDirection.cross(view->upVector);
    const float ax = std::fabs(right.x);
    const float ay = std::fabs(right.y);
    const float az = std::fabs(right.z);
    // X has to beat both others strictly; a tie between x and y goes to y, and one between y and z
    // to z.
    mirrorAxis = ax > ay && ax > az ? 0 : ay > az ? 1 : 2;
    keepPositiveSide = mode == 0 ? right[mirrorAxis] > 0.0f : right[mirrorAxis] < 0.0f;
}

void KRMirrorAndWeldAlgo::autoChoosePositiveOrNegativeAxisSide() {
    const float m = planePosition(static_cast<float>(kCentreZeroRatio * meshDiameter()));
    long long above = 0;
    long long below = 0;
    for (const KRVec3f& p : mesh->getPositions()) {
        if (p[mirrorAxis] > m) {
            // A vertex exactly on the plane counts for neither side, while a NaN coordinate fails
            // both comparisons and is counted below.
            ++above;
        } else if (!(p[mirrorAxis] == m)) {
            ++below;
        }
    }
    // Equal counts, as on an already symmetric mesh, choose the positive side.
    keepPositiveSide = above >= below;
}

bool KRMirrorAndWeldAlgo::doMirror() {
    if (mesh == nullptr) {
        return false;
    }
    if (planeSnapThreshold < 0.0f) {
        // Settled before the pre-cut, which uses it as the half width of the band around the
        // plane.
        planeSnapThreshold = static_cast<float>(kDefaultSnapRatio * meshDiameter());
    }
    if (preCut) {
        doPreCutWithPlane();
    }
    if (!krHasTopoAdapter(mesh->getMeshType())) {
        return false;
    }
    // Fetched after the pre-cut, which changes the topology; a cache taken earlier would describe
    // the uncut mesh.
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    return krVisitTopoAdapter(*mesh, cache.c2f, [this](const auto& adapter) { return doMirror_Project(adapter); });
}

void KRMirrorAndWeldAlgo::doPreCutWithPlane() {
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const float m = planePosition(planeSnapThreshold);
    usedPlaneOffset = m;
    const float t = planeSnapThreshold;
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    // -1 below the plane, 0 on it, 1 above.
    const auto side = [&](int v) {
        const float x = p[v][mirrorAxis];
        // Both comparisons are strict, so a vertex exactly t away still counts as on the plane.
        return x < m - t ? -1 : x > m + t ? 1 : 0;
    };
    KRArray<int> edges;
    KRArray<KRVec3f> points;
    KRArray<float> ratios;
    // A plane is expected to cross in the order of the square root of the edge count: 10000 edges
    // reserve 210 entries. This only saves reallocations, and more crossings still fit.
    const long long expected = 2LL * static_cast<long long>(std::sqrt(static_cast<double>(cache.numEdges))) + 10;
    edges.reserve(expected);
    points.reserve(expected);
    ratios.reserve(expected);
    for (int e = 0; e < cache.numEdges; ++e) {
        const int a = cache.edges[2 * e];
        const int b = cache.edges[2 * e + 1];
        const int sideA = side(a);
        const int sideB = side(b);
        // An edge is split only when its ends lie clearly on opposite sides. One that touches the
        // band already has a vertex at the plane, and a cut there would make a sliver.
        if (sideA == 0 || sideB == 0 || sideA == sideB) {
            continue;
        }
        // Ratio from the first end to the second: coordinates -1 and 3 with the plane at 0 give
        // 0.25. The divisor cannot be 0, since the ends are on opposite sides.
        const float w = (m - p[a][mirrorAxis]) / (p[b][mirrorAxis] - p[a][mirrorAxis]);
        KRVec3f point = p[a] * (1.0f - w) + p[b] * w;
        // The blend can miss the plane by rounding; writing m puts the new vertex exactly on it.
        point[mirrorAxis] = m;
        edges.push_back(e);
        points.push_back(point);
        ratios.push_back(w);
    }
    KRDensifyAlgo densify;
    densify.setMesh(mesh);
    densify.setHandleSymmetry(false);
    densify.interpolateVertexMaps = true;
    densify.keepFaceMaps = true;
    densify.keepEdgeMaps = true;
    densify.triangulateOneSplitQuads = mesh->getMeshType() == kKRTriMeshType;
    densify.twoAdjacentSplitQuadMode = 1;
    // The three arrays run in parallel: entry i names the edge, its new point and the ratio
    // measured from that edge's first vertex.
    densify.tesselateEdgesAndFaces(edges, points, ratios, nullptr);
}

bool KRMirrorAndWeldAlgo::doMirror_Clip() { return true; }

KRStringC _mirrorAxisStr(int axis) {
    switch (axis) {
        case 0:
            return "X";
        case 1:
            return "Y";
        case 2:
            return "Z";
        default:
            return "";
    }
}
