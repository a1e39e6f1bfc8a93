// Settings of curve tracing, projection of polylines onto a mesh and the test
// of a curve's last segment.

#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "framework/core/KRLogServer.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <cmath>

namespace {

// The corner vertex of a triangle nearest to position within reach (the first
// of equally near ones), -1 when none.
int nearestTriangleVertex(const KRMesh& mesh, int face, const KRVec3f& position, float sqrSnapDist) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    int best = -1;
    float bestDistance = 0.0f;
    // Three corners per face are assumed here, so the caller must rule out other mesh types before
    // calling.
    for (int c = 3 * face; c < 3 * face + 3; ++c) {
        const int v = corners[c];
        const float d2 = mesh.getPositions()[v].squaredDistance(position);
        // Both sides are squared lengths, so no root is taken. The limit is inclusive: with
        // sqrSnapDist 0 a position exactly on a vertex still snaps.
        if (d2 <= sqrSnapDist && (best == -1 || d2 < bestDistance)) {
            best = v;
            bestDistance = d2;
        }
    }
    return best;
}

// Makes room for n more entries on top of what out already holds. For a closed polyline that
// covers its n - 1 projections and the closing copy.
void reserveMore(KRCurvOnMesh& out, long long n, bool withIndices) {
    out.points.reserve(out.points.size() + n);
    out.pointFaces.reserve(out.pointFaces.size() + n);
    out.items.reserve(out.items.size() + n);
    if (withIndices) {
        out.pointTags.reserve(out.pointTags.size() + n);
    }
}

}  // namespace

void KRCurvOnMeshAlgo::setSnapDist3DFromBBox(float factor, float minimum) {
    if (mesh == nullptr) {
        return;
    }
    const float value = useUVs ? factor : factor * mesh->getBBox().getDiameter();
    // A value that is not finite falls back to minimum. With factor 0.001 and a diameter of 2 the
    // value is 0.002: a minimum of 0.0005 leaves it, a minimum of 0.01 replaces it.
    snapDist = std::isfinite(value) && !(minimum > value) ? value : minimum;
}

const KRMeshUVs* KRCurvOnMeshAlgo::getTraceableUVs(const KRMesh& mesh) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    // The tracing reads UV corners by mesh corner number, so a set with another corner count is
    // refused before its content is checked.
    if (uvs == nullptr || uvs->getNumCorners() != mesh.getNumCorners()) {
        return nullptr;
    }
    uvs->takeMeshTypeOfMesh();
    return uvs->checkTopoIntegrity(false, false, 0) ? uvs : nullptr;
}

void KRCurvOnMeshAlgo::projectCurveOnMesh(KRCurvOnMesh& out, const KRStaticArray<const KRVec3f>& points,
                                          const KRStaticArray<const int>& indices, const KRMesh& mesh,
                                          ProjectOptions& options) {
    const KRMeshTreeCache* tree = mesh.getTreeCache(true);
    if (mesh.getMeshType() != kKRTriMeshType) {
        // options belongs to the caller, so the cleared flag also holds for the curves projected
        // after this one. Without it nearestTriangleVertex would read the wrong corners on faces
        // that are not triangles.
        options.snapToFaceVertex = false;
    }
    const long long n = points.size();
    // Leaving here keeps the closed test below from reading points[0] of an empty polyline.
    if (n == 0) {
        return;
    }
    const bool withIndices = indices.size() == n;
    reserveMore(out, n, withIndices);
    // A NaN makes the ends unequal, so such a polyline is open.
    const bool closed = points[0] == points[n - 1];
    // out may already hold points of earlier calls; the closing copy must repeat the first point
    // of this polyline, not the first of out.
    const long long firstOut = out.points.size();
    int dropped = 0;
    // The repeated last point of a closed polyline is not projected again. For A B C D A the loop
    // handles A to D, and the end is copied afterwards, so both ends match exactly.
    for (long long i = 0; i < (closed ? n - 1 : n); ++i) {
        if (!points[i].isFinite()) {
            ++dropped;
            continue;
        }
        int face = -1;
        int triangle = -1;
        KRVec3f projected;
        float distance = 0.0f;
        tree->projectPointOnMesh(face, triangle, projected, distance, points[i], -1.0f);
        if (face == -1) {
            continue;
        }
        // The snap distance is measured from the position chosen here, so keepProjectedPos also
        // decides which vertices are within reach.
        KRVec3f position = options.keepProjectedPos ? projected : points[i];
        KRTopoItem item{kKRTopoItemFace, face};
        if (options.snapToFaceVertex) {
            const int v = nearestTriangleVertex(mesh, face, position, options.sqrSnapDist);
            if (v != -1) {
                // The item now names the vertex, while pointFaces still receives the face the
                // point fell on.
                item = KRTopoItem{kKRTopoItemVertex, v};
                position = mesh.getPositions()[v];
            }
        }
        out.points.push_back(position);
        out.pointFaces.push_back(face);
        out.items.push_back(item);
        if (withIndices) {
            out.pointTags.push_back(indices[i]);
        }
    }
    // One line for the whole polyline. Points for which the tree found no face are not part of
    // this count.
    if (dropped > 0) {
        KRLogServer::userLog("Curve projection: %d point(s) that are not finite dropped", dropped);
    }
    // When every point was dropped there is nothing to copy, and firstOut would lie past the end.
    if (closed && out.points.size() > firstOut) {
        out.points.push_back(out.points[firstOut]);
        out.pointFaces.push_back(out.pointFaces[firstOut]);
        out.items.push_back(out.items[firstOut]);
        if (withIndices) {
            out.pointTags.push_back(out.pointTags[firstOut]);
        }
    }
}

void KRCurvOnMeshAlgo::projectCurvesOnMesh(KRArray<KRCurvOnMesh>& out, const KRArray<KRCurvOnMesh>& in,
                                           const KRMesh& mesh, ProjectOptions& options) {
    out.resize(in.size());
    for (long long i = 0; i < in.size(); ++i) {
        projectCurveOnMesh(out[i], in[i].points, in[i].pointTags, mesh, options);
    }
}

void KRCurvOnMeshAlgo::projectCurvesOnMesh(KRArray<KRCurvOnMesh>& out, const KRArrayByBlocs<KRVec3f>& polylines,
                                           const KRMesh& mesh, ProjectOptions& options) {
    out.resize(polylines.getNumBlocs());
    for (long long i = 0; i < polylines.getNumBlocs(); ++i) {
        // The empty index array differs in size from any polyline with points, so no tags are
        // written.
        projectCurveOnMesh(out[i], polylines.getBloc(i), KRStaticArray<const int>(), mesh, options);
    }
}

namespace {

// An end of a segment across face touches it: a vertex or an edge through
// one of its corners; an end inside a face is not tested.
template <typename Adapter>
bool endTouchesFace(const Adapter& adapter, const KRMeshTopoCache& cache, int edge, float t, int face) {
    if (edge == -1) {
        return true;
    }
    if (edge < 0 || edge >= cache.numEdges) {
        return false;
    }
    // At an end of the edge the faces around that vertex count, which are more than the faces
    // beside the edge; elsewhere on the edge v is -1 and the edge's own corners are searched.
    const int v = getVtx(edge, t, cache.edges);
    const KRStaticArray<const int> corners = v != -1 ? cache.v2c.getBloc(v) : cache.e2c.getBloc(edge);
    for (int c : corners) {
        if (adapter.face(c) == face) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool checkLastItemIntegrity(KRArray<int>& edgeIndices, KRArray<float>& edgeParams, KRArray<KRVec3f>&,
                            KRArray<int>& faceIndices, const KRMeshTopology* topology) {
    // No segment yet, or a last segment along an edge: there is no face to test against.
    if (faceIndices.empty() || faceIndices.back() == -1) {
        return true;
    }
    const long long n = edgeIndices.size();
    // A segment across a face needs two points, and the reads at n - 1 and n - 2 below need a
    // parameter for each edge entry.
    if (topology == nullptr || n < 2 || edgeParams.size() != n) {
        return false;
    }
    const int face = faceIndices.back();
    if (face < 0 || face >= topology->getNumFaces()) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*topology);
    bool touches = false;
    const bool dispatched = krDispatchOnTopoAdapter(*topology, cache, [&](const auto& adapter) {
        const bool singleSegment = faceIndices.size() == 1;
        touches = (singleSegment || endTouchesFace(adapter, cache, edgeIndices[n - 2], edgeParams[n - 2], face)) &&
                  endTouchesFace(adapter, cache, edgeIndices[n - 1], edgeParams[n - 1], face);
    });
    // A topology for which no adapter was dispatched fails the test, since touches was then not
    // computed.
    return dispatched && touches;
}
