/*
 * Keeps the curves used in cutting a mesh: the curve laid on the input mesh, the contiguous curves
 * converted from it, and the curve projected on the output mesh. Each result has a validity flag,
 * and a validate call returns at once when its flag is set, without comparing the mesh or curve
 * passed in. Callers must therefore invalidate after a change, and must validate the input curve
 * before the contiguous curves. Projection and conversion go through two installed functions
 * shared by all caches.
 */
#include "framework3d/scene/KRCutMeshCurvesCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>

namespace {

KRCutMeshCurvesCache::ProjectFunction g_project = nullptr;
KRCutMeshCurvesCache::ConvertFunction g_convert = nullptr;

// True when there is at least one vertex item and the vertex and face items account for the whole
// list: 3 and 2 pass with 5 items but not with 6.
bool liesOnMesh(const KRCurvOnMesh& curve) {
    return curve.numVertexItems >= 1 && curve.numVertexItems + curve.numFaceItems == curve.items.size();
}

// The unit sum of the normals of the faces around edge e.
KRVec3f edgeNormal(const KRMeshTopoCache& topology, const KRArray<int>& cornerFaces,
                   const KRArray<KRVec3f>& faceNormals, int edge) {
    // Corners around the edge are mapped to their faces, and indices out of range are skipped.
    // Normals (0, 0, 1) and (1, 0, 0) give about (0.71, 0, 0.71); an edge out of range gives zero.
    KRVec3f sum;
    if (edge < 0 || edge >= topology.e2c.getNumBlocs()) {
        return sum;
    }
    for (int corner : topology.e2c.getBloc(edge)) {
        const int face = corner >= 0 && corner < cornerFaces.size() ? cornerFaces[corner] : -1;
        if (face >= 0 && face < faceNormals.size()) {
            sum += faceNormals[face];
        }
    }
    sum.normalize();
    return sum;
}

}  // namespace

// Replaces the functions for every cache. Results already held stay valid, and passing null makes
// later work that needs the function return false.
void KRCutMeshCurvesCache::installCurveAlgorithms(ProjectFunction project, ConvertFunction convert) {
    g_project = project;
    g_convert = convert;
}

void KRCutMeshCurvesCache::clear() {
    contiguousCurves.clear();
    curveOnInputMesh.clear();
    approxCurveOnOutputMesh.clear();
    curveOnInputMeshValid = false;
    contiguousCurvesValid = false;
    approxCurveValid = false;
}

void KRCutMeshCurvesCache::swap(KRCutMeshCurvesCache& other) {
    curveOnInputMesh.swap(other.curveOnInputMesh);
    std::swap(curveOnInputMesh.numVertexItems, other.curveOnInputMesh.numVertexItems);
    std::swap(curveOnInputMesh.numFaceItems, other.curveOnInputMesh.numFaceItems);
    std::swap(curveOnInputMesh.numEdgeItems, other.curveOnInputMesh.numEdgeItems);
    std::swap(curveOnInputMeshValid, other.curveOnInputMeshValid);
    contiguousCurves.swap(other.contiguousCurves);
    std::swap(contiguousCurvesValid, other.contiguousCurvesValid);
    approxCurveOnOutputMesh.swap(other.approxCurveOnOutputMesh);
    std::swap(approxCurveValid, other.approxCurveValid);
}

KRCutMeshCurvesCache::ProjectOptions KRCutMeshCurvesCache::inputProjectOptions(const KRMesh& mesh) {
    // The snap distance follows the size of the mesh and is passed squared: a diameter of 3 gives
    // 0.001, stored as 0.000001.
    const float snap = mesh.getBBox().getDiameter() / 3000.0f;
    ProjectOptions options;
    options.snapToFaceVertex = true;
    options.sqrSnapDist = snap * snap;
    return options;
}

KRCutMeshCurvesCache::ConvertOptions KRCutMeshCurvesCache::convertOptions(bool facePointSwitch) {
    ConvertOptions options;
    options.facePointSwitch = facePointSwitch;
    return options;
}

float KRCutMeshCurvesCache::snapDistance(const KRMesh& mesh, const ConvertOptions& options) {
    // The minimum keeps small meshes from getting a vanishing distance: factor 0.01, diameter 0.05
    // and minimum 0.001 give 0.001, not 0.0005.
    return std::max(options.snapFactor * mesh.getBBox().getDiameter(), options.snapMinimum);
}

bool KRCutMeshCurvesCache::validateCurveOnInputMesh(const KRMesh& inputMesh, const KRCurvOnMesh& curve) const {
    if (curveOnInputMeshValid) {
        return true;
    }
    // A curve already made of mesh vertices and faces is copied, so this path works with no
    // projection function installed.
    if (liesOnMesh(curve)) {
        curveOnInputMesh.points = curve.points;
        curveOnInputMesh.items = curve.items;
        curveOnInputMesh.pointTags = curve.pointTags;
        curveOnInputMeshValid = true;
        return true;
    }
    if (g_project == nullptr) {
        return false;
    }
    g_project(curveOnInputMesh, curve, inputMesh, inputProjectOptions(inputMesh));
    curveOnInputMeshValid = true;
    return true;
}

void KRCutMeshCurvesCache::invalidateCurvOnInputMesh() {
    // The contiguous curves derived from this one keep their own flag and must be invalidated
    // separately.
    curveOnInputMeshValid = false;
    curveOnInputMesh.clear();
}

bool KRCutMeshCurvesCache::validateContiguousCurvesOnInputMesh(const KRMesh& inputMesh) {
    if (contiguousCurvesValid) {
        return true;
    }
    if (g_convert == nullptr) {
        return false;
    }
    // The source is the cached input curve, not an argument, so it has to be up to date by now.
    g_convert(contiguousCurves, curveOnInputMesh, inputMesh, convertOptions(false));
    contiguousCurvesValid = true;
    return true;
}

void KRCutMeshCurvesCache::invalidateContiguousCurvesOnInputMesh() {
    contiguousCurvesValid = false;
    contiguousCurves.clear();
}

bool KRCutMeshCurvesCache::validateApproxCurveOnOutputMesh(const KRMesh& outputMesh, const KRCurvOnMesh& curve,
                                                           int skipProjection) {
    if (approxCurveValid) {
        return true;
    }
    // Here the flag means that no work is left, not that a curve was computed. A later call with
    // skipProjection 0 still returns early until invalidateCurveOnOutputMesh is called.
    if (skipProjection != 0) {
        approxCurveValid = true;
        return true;
    }
    if (g_project == nullptr) {
        return false;
    }
    // Default options are used here, not the size-dependent snapping of the input mesh.
    g_project(approxCurveOnOutputMesh, curve, outputMesh, ProjectOptions());
    approxCurveValid = true;
    return true;
}

void KRCutMeshCurvesCache::invalidateCurveOnOutputMesh() {
    approxCurveValid = false;
    approxCurveOnOutputMesh.releaseMemory();
}

void KRCutMeshCurvesCache::setCurvFromContiguousCurvOnWorkingRefMesh(KRCurvOnMesh& curve,
                                                                     const KRContiguousCurvOnMesh& contiguous,
                                                                     const KRMesh& mesh) {
    const KRArray<KRVec3f>& faceNormals = mesh.getNormalsCache(true)->getFaceNormals();
    const KRMeshTopoCache& topology = *mesh.getTopoCache(true);
    // The edge-to-corner table must be built before edgeNormal reads it in the loop.
    topology.build_edges_e2c();
    KRArray<int> scratch;
    const KRArray<int>& cornerFaces = topology.getOrFillCornerToFace(scratch);
    curve.clear();
    curve.points = contiguous.positions;
    const long long n = contiguous.positions.size();
    curve.normals.reserve(n);
    // Each point gets exactly one normal, so normals and points stay parallel. An edge index takes
    // precedence over a face index, and a face index out of range gives a zero normal.
    for (long long i = 0; i < n; ++i) {
        const int edge = i < contiguous.edgeIndices.size() ? contiguous.edgeIndices[i] : -1;
        if (edge != -1) {
            curve.normals.push_back(edgeNormal(topology, cornerFaces, faceNormals, edge));
        } else if (i + 1 < n) {
            const int face = i < contiguous.faceIndices.size() ? contiguous.faceIndices[i] : -1;
            curve.normals.push_back(face >= 0 && face < faceNormals.size() ? faceNormals[face] : KRVec3f());
        } else {
            // The last point, when not on an edge, repeats the normal before it: edge, face, no
            // edge gives the edge normal, then the face normal twice.
            curve.normals.push_back(i > 0 ? KRVec3f(curve.normals[i - 1]) : KRVec3f());
        }
    }
}

bool KRCutMeshCurvesCache::buildContiguousCurvFromInputCurve(const KRMesh& mesh,
                                                             KRArray<KRContiguousCurvOnMesh>& curves,
                                                             const KRCurvOnMesh& curve, bool facePointSwitch) {
    // Both functions are checked before any work, so curves is untouched on failure. The
    // projection goes to a local curve and the cached results are neither read nor changed.
    if (g_project == nullptr || g_convert == nullptr) {
        return false;
    }
    KRCurvOnMesh projected;
    g_project(projected, curve, mesh, inputProjectOptions(mesh));
    g_convert(curves, projected, mesh, convertOptions(facePointSwitch));
    return true;
}
