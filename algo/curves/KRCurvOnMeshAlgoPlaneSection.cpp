// The section of a mesh by a plane, walked from face to face as a
// contiguous curve.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRPlane.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapter.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>

namespace {

// The edge of a face through which the section leaves it.
struct KRSectionExit {
    // While this is false the indices below keep their -1, and the caller must not use the point.
    bool found = false;
    KRVec3f point;
    // Measured from the vertex of corner towards the next vertex of the face, which may run
    // against the edge's stored direction.
    float t = 0.0f;
    int corner = -1;
    int edge = -1;
    // The use of the same edge in the neighbouring face, or -1 on a border. It becomes the entry
    // corner of the next step.
    int neighbourCorner = -1;
    int neighbourFace = -1;
};

// The last edge of face f in corner order that the plane cuts, the entry
// corner left out.
template <typename Adapter>
KRSectionExit findExit(const Adapter& adapter, const KRMeshTopoCache& cache, const KRStaticArray<KRVec3f>& positions,
                       const KRPlane& plane, int f, int entryCorner) {
    KRSectionExit exit;
    for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
        const int e = cache.fae[c];
        // Without the entry test the walk could leave by the edge it just came through and turn
        // back. A corner without an edge index has nothing to record in the curve.
        if (c == entryCorner || e == -1) {
            continue;
        }
        const KRSegment side(positions[adapter.vertex(c)], positions[adapter.vertex(adapter.next(c))]);
        KRVec3f hit;
        float t = 0.0f;
        if (KRBasicGeom::interSegmentPlane(hit, t, side, plane, 1e-4f) != KRBasicGeom::kComputed) {
            continue;
        }
        const int other = krOtherUseOfEdge(cache, e, c);
        // A later hit overwrites an earlier one. In the start face, where no corner is left out,
        // cuts at corners 0 and 2 make corner 2 the exit.
        exit = KRSectionExit{true, hit, t, c, e, other, other == -1 ? -1 : adapter.face(other)};
    }
    return exit;
}

}  // namespace

// Picks the adapter that matches the mesh type and hands over to the templated walk. Only the
// n-gon adapter needs the corner-to-face table of the topology cache. Without a mesh, or with
// another mesh type, the curve is left untouched.
void KRCurvOnMeshAlgo::buildCurvFromPointOnMeshAndDirOnPlane(KRContiguousCurvOnMesh& curve, int startFace,
                                                             const KRVec3f& point, const KRVec3f& dir,
                                                             const KRVec3f& inPlane) {
    if (mesh == nullptr) {
        return;
    }
    switch (mesh->getMeshType()) {
        case kKRNGonMeshType:
            __buildCurvFromPointOnMeshAndDirOnPlane(KRMeshTopoAdapter(*mesh, krValidTopoCache(*mesh).c2f), curve,
                                                    startFace, point, dir, inPlane);
            return;
        case kKRQuadMeshType:
            __buildCurvFromPointOnMeshAndDirOnPlane(KRQuadMeshTopoAdapter(*mesh), curve, startFace, point, dir,
                                                    inPlane);
            return;
        case kKRTriMeshType:
            __buildCurvFromPointOnMeshAndDirOnPlane(KRTriMeshTopoAdapter(*mesh), curve, startFace, point, dir, inPlane);
            return;
        default:
            return;
    }
}

template <typename Adapter>
void KRCurvOnMeshAlgo::__buildCurvFromPointOnMeshAndDirOnPlane(Adapter adapter, KRContiguousCurvOnMesh& curve,
                                                               int startFace, const KRVec3f& point, const KRVec3f& dir,
                                                               const KRVec3f& inPlane) {
    // The walk reads mesh positions and mesh edges only, so UV mode traces nothing.
    if (useUVs) {
        return;
    }
    if (startFace < 0 || startFace >= mesh->getNumFaces() || !point.isFinite() || !dir.isFinite() ||
        !inPlane.isFinite()) {
        KRLogServer::userLog("Plane section: no start face or a direction that is not finite; nothing traced");
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*mesh);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    KRBoolArray crossed(mesh->getNumFaces(), false);
    // The start face counts as crossed from the beginning, so coming back to it ends the walk.
    crossed.setBit(startFace);
    // The plane holds both directions: dir (1,0,0) and inPlane (0,1,0) give the normal (0,0,1).
    // Parallel or zero directions have a zero cross product, and the z axis then stands in as
    // normal.
    KRVec3f normal = dir.cross(inPlane);
    if (normal.normalize() == 0.0f) {
        normal = KRVec3f(0.0f, 0.0f, 1.0f);
    }
    // The offset puts point on the plane: normal (0,0,1) and point (3,4,5) give -5.
    const KRPlane plane(normal, -normal.dot(point));
    curve.reserve(100);
    // Each face is crossed at most once, so the walk ends within the face
    // count.
    int f = startFace;
    int entry = -1;
    int lastNeighbour = -1;
    while (true) {
        const KRSectionExit exit = findExit(adapter, cache, positions, plane, f, entry);
        if (!exit.found) {
            // The face entered last has no exit, so it would follow the last point with no point
            // after it. Dropping it keeps one face between two successive points, so n points have
            // n-1 faces.
            if (curve.faceIndices.size() == curve.edgeIndices.size() && !curve.faceIndices.empty()) {
                curve.faceIndices.pop_back();
            }
            lastNeighbour = -1;
            break;
        }
        // The stored parameter runs from the edge's first vertex. If the edge is stored as (7,3)
        // and the corner sits at vertex 3, t = 0.25 is recorded as 0.75.
        const bool exitAtFirst = adapter.vertex(exit.corner) == cache.edges[2 * exit.edge];
        curve.positions.push_back(exit.point);
        curve.edgeIndices.push_back(exit.edge);
        curve.edgeParams.push_back(exitAtFirst ? exit.t : 1.0f - exit.t);
        lastNeighbour = exit.neighbourFace;
        // A border or a face already crossed ends the walk after its point is stored. Only a
        // return to the start face closes the curve below.
        if (lastNeighbour == -1 || crossed.getBit(lastNeighbour)) {
            break;
        }
        curve.faceIndices.push_back(lastNeighbour);
        crossed.setBit(lastNeighbour);
        entry = exit.neighbourCorner;
        f = lastNeighbour;
    }
    // The first point is repeated to close the curve, and the start face fills the last gap. Four
    // faces F0 to F3 give the faces F1, F2, F3, F0 and five points.
    if (lastNeighbour == startFace && curve.getNumPoints() > 0) {
        curve.faceIndices.push_back(startFace);
        curve.positions.push_back(curve.positions.front());
        curve.edgeIndices.push_back(curve.edgeIndices.front());
        curve.edgeParams.push_back(curve.edgeParams.front());
    }
}
