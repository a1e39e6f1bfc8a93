/*
 * Builds the option sets for three kinds of mesh-to-triangle conversion and runs such a conversion
 * in place. Each row starts from one shared set of switches and adds only what differs, so a
 * change to the shared set reaches all three. The in-place path converts into a local mesh, gives
 * that mesh the vertex array and then swaps it with the caller's.
 */
#include "algo/refmesh/KRRefMeshTriangulation.h"

#include "framework3d/mesh/KRMesh.h"

namespace {

// The switches common to the three rows: quads split at valence-2 vertices,
// polygons by the Delaunay triangulator, maps carried and moved, vertices
// shared, a retry without the costly quad rules when memory runs out.
KRMeshTriMeshBridge::ConvertOptions commonRow() {
    KRMeshTriMeshBridge::ConvertOptions options;
    options.splitQuadsAtValence2 = true;
    options.delaunayForPolygons = true;
    options.carryMapsB = true;
    options.moveVertexMaps = true;
    options.shareVertices = true;
    options.retryOnOutOfMemory = true;
    return options;
}

}  // namespace

KRMeshTriMeshBridge::ConvertOptions KRRefMeshTriangulation::inputRow(bool withPolygroups) {
    KRMeshTriMeshBridge::ConvertOptions options = commonRow();
    options.splitQuadsByAngles = true;
    options.carryMapsA = withPolygroups;
    return options;
}

KRMeshTriMeshBridge::ConvertOptions KRRefMeshTriangulation::finalRow(bool mirrored) {
    KRMeshTriMeshBridge::ConvertOptions options = commonRow();
    options.symmetric = mirrored;
    options.splitQuadsByAngles = true;
    options.carryMapsA = true;
    options.consumeInput = true;
    return options;
}

KRMeshTriMeshBridge::ConvertOptions KRRefMeshTriangulation::cleanUpRow(bool withPolygroups) {
    KRMeshTriMeshBridge::ConvertOptions options = commonRow();
    // Unlike the other two rows, this one leaves splitQuadsByAngles at its default.
    options.carryMapsA = withPolygroups;
    return options;
}

bool KRRefMeshTriangulation::triangulateTakingVertices(KRMesh& out, KRMesh& in,
                                                       KRMeshTriMeshBridge::ConvertOptions& options) {
    if (!KRMeshTriMeshBridge::meshToTriMesh(out, in, options)) {
        return false;
    }
    // The old mesh dies at the end of triangulateInPlace, so an array still owned by it would go
    // too and leave the triangles without positions. Nothing is handed over when the arrays differ
    // or out already owns its own.
    if (&out.getVerticesArray() == &in.getVerticesArray() && out.isExternalVertices()) {
        out.swapVertexArrayOwner(in);
    }
    return true;
}

void KRRefMeshTriangulation::triangulateInPlace(KRMesh& mesh, KRMeshTriMeshBridge::ConvertOptions options) {
    if (mesh.getMeshType() == kKRTriMeshType) {
        return;
    }
    KRMesh triangles;
    // A refused conversion skips the swap, so mesh keeps its polygons and the caller gets no
    // signal of it.
    if (triangulateTakingVertices(triangles, mesh, options)) {
        mesh.swap(triangles);
    }
}
